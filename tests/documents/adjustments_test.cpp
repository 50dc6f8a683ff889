#include "tests/documents/form_fixture.h"

#include "platform/controls/radio_group.h"

#include "platform/proc/previews_dialog.h"
#include "platform/view/image_view.h"

#include <QTabWidget>
#include <QToolButton>

namespace {

using TAdjustmentsTest = TFormTest;

// Number of white pixels of a 1-bit bitmap.
int WhitePixels(const TIEBitmap& b)
{
    int white = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) white += (b.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1;
    return white;
}

// Every one-step operation changes the picture as it says, marks the document modified and can
// be taken back once. Pixel (3, 4) of the page is blue 3, green 4, red 77.
TEST_F(TAdjustmentsTest, OneStepOperationsMarkModifiedAndUndo)
{
    using TBgr = std::array<uint8_t, 3>;
    const struct {
        const char* Name;
        void (TForm1::*Operation)();
        std::function<void(const TIEBitmap&)> Check;
    } operations[] = {
        {"negative", &TForm1::Ngatif1_oldClick, [](const TIEBitmap& b) { EXPECT_EQ(PixelAt(b, 3, 4), (TBgr{252, 251, 178})); }},
        // (77 × 21 + 4 × 71 + 3 × 8) / 100
        {"grey", &TForm1::EchelledeGris1_oldClick, [](const TIEBitmap& b) { EXPECT_EQ(PixelAt(b, 3, 4), (TBgr{19, 19, 19})); }},
        // Every pixel is darker than 12 %: ordered dithering leaves most of them black.
        {"black and white", &TForm1::NoirBlanc1_oldClick,
         [](const TIEBitmap& b) {
             ASSERT_EQ(b.PixelFormat(), ipf1Bit);
             EXPECT_LT(WhitePixels(b), 16 * 16 / 4);
         }},
        {"true colour", &TForm1::Couluersvraies1_oldClick, [](const TIEBitmap& b) { EXPECT_EQ(PixelAt(b, 3, 4), (TBgr{3, 4, 77})); }},
    };
    for (const auto& [name, operation, check] : operations) {
        SCOPED_TRACE(name);
        Open(MakeBmp("page.bmp", 16, 16));
        TIEBitmap& b = View()->IEBitmap();
        const auto before = PixelAt(b, 3, 4);
        (Form.get()->*operation)();
        check(b);
        EXPECT_EQ(View()->Tag, 1);
        Form->Annuler1_oldClick();
        Form->Annuler1_oldClick();  // the copy is not consumed
        EXPECT_EQ(b.PixelFormat(), ipf24RGB);
        EXPECT_EQ(PixelAt(b, 3, 4), before);
    }
}

TEST_F(TAdjustmentsTest, OnlyTheLastChangeIsKept)
{
    Open(MakeBmp("page.bmp", 8, 8));
    Form->Ngatif1_oldClick();
    const auto negative = PixelAt(View()->IEBitmap(), 2, 2);
    Form->EchelledeGris1_oldClick();
    Form->Annuler1_oldClick();
    EXPECT_EQ(PixelAt(View()->IEBitmap(), 2, 2), negative);
}

TEST_F(TAdjustmentsTest, DialogsMarkModifiedWhetherConfirmedOrNot)
{
    Open(MakeBmp("page.bmp", 8, 8));
    const auto start = PixelAt(View()->IEBitmap(), 1, 1);
    const auto effects = WhenModal<TPreviewsDialog>([](TPreviewsDialog& d) {
        EXPECT_EQ(d.PageTitles().first(), "Filtre personnalisé");
        d.reject();
    });
    Form->SpeedButton9->click();  // the colour button opens the effects
    EXPECT_EQ(View()->Tag, 1);
    EXPECT_EQ(PixelAt(View()->IEBitmap(), 1, 1), start);

    View()->Tag = 0;
    Form->langage->SetItemIndex(1);  // the dialog follows the window's language
    const auto colours = WhenModal<TPreviewsDialog>([](TPreviewsDialog& d) {
        EXPECT_EQ(d.PageTitles().first(), "Contrast");
        EXPECT_EQ(d.windowTitle(), "Previews");
        d.Pages()->setCurrentIndex(3);  // RGB
        d.SetValue(3, 0, 100);
        d.accept();
    });
    Form->AjustagedesCouleurs1_oldClick();
    EXPECT_EQ(View()->Tag, 1);
    EXPECT_EQ(PixelAt(View()->IEBitmap(), 1, 1)[2], 177);
    Form->Annuler1_oldClick();
    EXPECT_EQ(PixelAt(View()->IEBitmap(), 1, 1), start);
}

TEST_F(TAdjustmentsTest, ClearKeepsTheSizeAndSwitchesTheCommandsOff)
{
    Open(MakeBmp("page.bmp", 30, 20));
    Form->Effacerlimage1_oldClick();
    TIEBitmap& b = View()->IEBitmap();
    EXPECT_EQ(b.Width(), 30);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_EQ(PixelAt(b, 29, 19), (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(View()->Tag, 0);
    EXPECT_EQ(Form->StatusText(), "");
    EXPECT_EQ(Form->DocumentCount(), 1);
    for (const char* off : {"fermer", "Annuler1", "Copier1", "zoom"}) EXPECT_FALSE(Enabled(off)) << off;
    // After another image switches the commands on, undo brings the cleared one back.
    Open(MakeBmp("other.bmp", 5, 5));
    Form->PageControl2->setCurrentIndex(0);
    Form->Annuler1_oldClick();
    EXPECT_EQ(PixelAt(View()->IEBitmap(), 29, 19)[0], 29);
}

} // namespace
