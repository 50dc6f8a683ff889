/*
 * Tests that printing with no printer installed shows the print dialog and then one error message,
 * whatever the copy count chosen, and leaves no copies pending, an empty status and no job
 * running.
 */
#include "platform/printer/printer.h"
#include "platform/view/image_view.h"
#include "tests/harness/gui_test.h"

#include <QPrinter>

namespace {
class NoPrinter : public TGuiTest {};
}  // namespace

TEST_F(NoPrinter, PrintingSaysNoPrinterIsInstalledOnce)
{
    auto form = CreateForm();
    TImageView* view = AddDocument(*form);
    view->IEBitmap().Allocate(30, 20, ipf24RGB);
    Script().ConfirmPrint(true, 3).AcceptError();
    Call(*form, &TForm1::Imprimer1_oldClick);
    // Exactly two windows: the confirmed print dialog and a single error, although three copies
    // were asked for.
    ASSERT_EQ(Script().Shown().size(), 2u);
    EXPECT_EQ(Script().Shown()[1].Text, QStringLiteral("Aucune imprimante n'est installée."));
    EXPECT_EQ(form->CopiesLeft, 0);
    EXPECT_TRUE(form->StatusText().isEmpty());
    EXPECT_FALSE(Printer().Printing());
}
