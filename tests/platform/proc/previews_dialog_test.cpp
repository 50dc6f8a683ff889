/*
 * Tests the effects preview dialog. The mask chooses the pages, and the language sets the titles
 * and the control names. The preview follows the controls, and the image is changed through the
 * view's Proc().DoPreviews. SetValue(page, control, value) takes a page's position in the tab
 * widget under the given mask, so the same index can mean different pages for different masks.
 * Confirming applies the current page to the selection only, or to the whole image for Rotate.
 * Cancelling leaves the image and the undo state untouched.
 */
#include "platform/proc/image_proc.h"
#include "platform/proc/previews_dialog.h"
#include "platform/view/image_view.h"
#include "tests/support/modal_step.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

[[nodiscard]] test_support::TModalStep WhenDialogShows(std::function<void(TPreviewsDialog&)> act)
{
    return test_support::WhenModal<TPreviewsDialog>(std::move(act));
}

TEST(PreviewsDialog, MasksChooseThePagesInOrderInEachLanguage)
{
    const QImage image(8, 8, QImage::Format_RGB32);
    struct TCase {
        int Mask;
        TDialogLanguage Language;
        QStringList Titles;
    };
    // 4190 + 4000 = 8190: the two smaller masks split the twelve pages, and each list keeps the
    // same fixed order.
    const TCase cases[] = {
        {4190, dlEnglish, {"Contrast", "HSV", "HSL", "RGB", "Equalization", "FFT"}},
        {4000, dlEnglish, {"User filter", "Bump map", "Lens", "Wave", "Morph filters", "Rotate"}},
        {8190, dlEnglish, {"Contrast", "HSV", "HSL", "RGB", "User filter", "Equalization", "Bump map", "Lens", "Wave", "Morph filters",
                           "Rotate", "FFT"}},
        {4190, dlFrench, {"Contraste", "TSV", "TSL", "RVB", "Égalisation", "FFT"}},
        {4000, dlFrench, {"Filtre personnalisé", "Relief", "Lentille", "Ondulation", "Filtres morphologiques", "Rotation"}},
    };
    for (const TCase& c : cases) {
        TPreviewsDialog dialog(image, c.Mask, false, c.Language);
        EXPECT_EQ(dialog.PageTitles(), c.Titles) << c.Mask;
        for (int i = 0; i < dialog.Pages()->count(); ++i) EXPECT_EQ(dialog.Pages()->tabText(i), c.Titles[i]);
    }
    // The controls speak the same language as their page.
    TPreviewsDialog french(image, ppeRGB, false, dlFrench);
    QStringList names;
    for (const QWidget* w : french.Pages()->widget(0)->findChildren<QWidget*>()) names << w->accessibleName();
    EXPECT_TRUE(names.contains("Rouge") && names.contains("Vert") && names.contains("Bleu")) << names.join(',').toStdString();
    EXPECT_EQ(french.windowTitle(), "Aperçus");
    EXPECT_EQ(french.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(), "Annuler");
}

TEST(PreviewsDialog, PreviewFollowsTheControls)
{
    QImage image(300, 150, QImage::Format_RGB32);
    image.fill(qRgb(100, 100, 100));
    TPreviewsDialog dialog(image, 4190, false);
    // The 300-pixel-wide image is previewed at no more than 220 wide.
    EXPECT_LE(dialog.PreviewResult().width(), 220);
    EXPECT_EQ(dialog.PreviewResult().pixel(0, 0), qRgb(100, 100, 100));
    // Under mask 4190 the RGB page comes after Contrast, HSV and HSL.
    dialog.Pages()->setCurrentIndex(3);  // RGB
    dialog.SetValue(3, 0, 50);
    // Pending events run before the preview is read.
    QApplication::processEvents();
    // Adding 50 on control 0 takes red from 100 to 150.
    EXPECT_EQ(dialog.PreviewResult().pixel(0, 0), qRgb(150, 100, 100));
    // ApplyTo works on the full-size image, so its far corner changes too.
    EXPECT_EQ(dialog.ApplyTo(image).pixel(299, 149), qRgb(150, 100, 100));
}

struct TDocument {
    TImageView view;
    TDocument()
    {
        TIEBitmap& b = view.IEBitmap();
        b.Allocate(20, 10, ipf24RGB);
        // Every byte is set to 100, which is a grey of 100.
        b.Fill(100);
        view.Update();
    }
    // Reads the three bytes at 3·x in stored order.
    TRGB At(int x, int y) { return TRGB{view.IEBitmap().ScanLine(y)[3 * x], view.IEBitmap().ScanLine(y)[3 * x + 1], view.IEBitmap().ScanLine(y)[3 * x + 2]}; }
};

TEST(PreviewsDialog, CancelChangesNothingAndStoresNoUndo)
{
    TDocument doc;
    const auto step = WhenDialogShows([](TPreviewsDialog& d) {
        d.SetValue(0, 1, 80);
        d.reject();
    });
    // Rejecting returns false, and the edited value never reaches the image.
    EXPECT_FALSE(doc.view.Proc().DoPreviews(4000));
    EXPECT_EQ(doc.At(0, 0), CreateRGB(100, 100, 100));
    EXPECT_FALSE(doc.view.Proc().CanUndo());
}

TEST(PreviewsDialog, ConfirmAppliesTheCurrentPageToTheSelectionOnly)
{
    TDocument doc;
    doc.view.SetSelection(QRect(5, 2, 4, 3));
    const auto step = WhenDialogShows([](TPreviewsDialog& d) {
        d.Pages()->setCurrentIndex(3);  // RGB
        // Control 2 drives the channel that ends at 0 in the expectations below.
        d.SetValue(3, 2, -100);
        d.accept();
    });
    EXPECT_TRUE(doc.view.Proc().DoPreviews(4190));
    // The selection at (5, 2), 4 × 3 in size, covers columns 5–8 and rows 2–4. The inner corners
    // change and the pixels just outside do not.
    EXPECT_EQ(doc.At(5, 2), CreateRGB(100, 100, 0));
    EXPECT_EQ(doc.At(8, 4), CreateRGB(100, 100, 0));
    EXPECT_EQ(doc.At(4, 2), CreateRGB(100, 100, 100));
    EXPECT_EQ(doc.At(9, 4), CreateRGB(100, 100, 100));
    // Confirming stored an undo copy, and this brings back the grey.
    doc.view.Proc().Undo();
    EXPECT_EQ(doc.At(5, 2), CreateRGB(100, 100, 100));
}

TEST(PreviewsDialog, RotatePageResizesTheWholeImage)
{
    TDocument doc;
    const auto step = WhenDialogShows([](TPreviewsDialog& d) {
        // Under mask 4000, Rotate is the sixth page.
        d.Pages()->setCurrentIndex(5);  // Rotate
        d.SetValue(5, 0, 90);
        d.accept();
    });
    EXPECT_TRUE(doc.view.Proc().DoPreviews(4000));
    // A 90° turn makes the 20 × 10 image 10 × 20.
    EXPECT_EQ(doc.view.IEBitmap().Width(), 10);
    EXPECT_EQ(doc.view.IEBitmap().Height(), 20);
}

} // namespace
