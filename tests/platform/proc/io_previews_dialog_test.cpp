/*
 * Tests the save-options dialog, which is built from a TImageIO and a mask of page flags. The
 * tests cover which pages appear, whether inputs are named and focusable, and whether confirming
 * writes io.Params. They also check how DoPreviews converts the bitmap before the dialog or the
 * OnDoPreviews hook sees it. A modal step is set up in a local before the call that opens the
 * dialog, and it acts on the dialog once it is shown.
 */
#include "platform/proc/io_previews_dialog.h"
#include "tests/support/modal_step.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

[[nodiscard]] test_support::TModalStep WhenOptionsShow(std::function<void(TIOPreviewsDialog&)> act)
{
    // Fixes the dialog type so tests only supply the action.
    return test_support::WhenModal<TIOPreviewsDialog>(std::move(act));
}

QComboBox* ComboNamed(QWidget& parent, const QString& name)
{
    // Returns the first combo box whose accessible name matches, or null, so callers assert before
    // using it.
    for (QComboBox* combo : parent.findChildren<QComboBox*>())
        if (combo->accessibleName() == name) return combo;
    return nullptr;
}

TEST(IOPreviewsDialog, PagesFollowTheMaskAndEveryInputIsNamedAndFocusable)
{
    TImageIO io;
    TIOPreviewsDialog all(io, ioppJPEG | ioppTIFF | ioppGIF | ioppBMP | ioppPNG);
    const QStringList expected{"JPEG", "TIFF", "GIF", "BMP", "PNG"};
    ASSERT_EQ(all.Pages()->count(), expected.size());
    for (int i = 0; i < all.Pages()->count(); ++i) {
        EXPECT_EQ(all.Pages()->tabText(i), expected[i]);
        // The inputs of a page are its direct children apart from the row labels.
        for (const QWidget* w : all.Pages()->widget(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<const QLabel*>(w)) continue;
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " on " << expected[i].toStdString();
            // A set TabFocus bit means the input can be reached from the keyboard.
            EXPECT_NE(w->focusPolicy() & Qt::TabFocus, 0) << w->accessibleName().toStdString();
        }
    }
    TIOPreviewsDialog bmp(io, ioppBMP);
    ASSERT_EQ(bmp.Pages()->count(), 1);
    QComboBox* depth = ComboNamed(bmp, "Bits per pixel");
    ASSERT_NE(depth, nullptr);
    QStringList depths;
    for (int i = 0; i < depth->count(); ++i) depths << depth->itemText(i);
    EXPECT_EQ(depths, (QStringList{"1", "4", "8", "15", "24"}));
    // The default parameters, 8 bits × 3 samples, give 24.
    EXPECT_EQ(depth->currentText(), "24");  // the default parameters: 8 bits × 3 samples
}

// The BMP page edits Params only when confirmed.
TEST(IOPreviewsDialog, ConfirmStoresTheChoicesAndCancelKeepsParams)
{
    TImageIO io;
    io.IEBitmap()->Allocate(4, 4, ipf24RGB);
    // Cancel runs first on the same io, so the confirm pass still starts from the defaults.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        const auto step = WhenOptionsShow([confirm](TIOPreviewsDialog& d) {
            ComboNamed(d, "Bits per pixel")->setCurrentText("15");
            ComboNamed(d, "Compression")->setCurrentIndex(1);
            d.findChild<QDialogButtonBox*>()->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(DoPreviews(io, ioppBMP), confirm);
        // Choosing 15 bits per pixel stores 5 bits per sample across 3 samples.
        EXPECT_EQ(io.Params.BitsPerSample, confirm ? 5 : 8);
        EXPECT_EQ(io.Params.SamplesPerPixel, 3);
        EXPECT_EQ(io.Params.BmpCompression, confirm ? 1 : 0);
    }
}

// Before the dialog (or the hook standing in for it) the image becomes true colour, unless it
// is black and white or true colour already; a hook that handles the call makes it confirmed.
TEST(IOPreviewsDialog, ImageBecomesTrueColourFirstAndAHandledHookConfirms)
{
    const std::pair<TImagePixelFormat, TImagePixelFormat> cases[] = {
        {ipf8Gray, ipf24RGB}, {ipf8Palette, ipf24RGB}, {ipf1Bit, ipf1Bit}, {ipf24RGB, ipf24RGB}};
    for (auto [before, after] : cases) {
        SCOPED_TRACE(int(before));
        TImageIO io;
        io.IEBitmap()->Allocate(6, 3, before);
        TImagePixelFormat seen = ipfNone;
        // The hook records the format at the moment it is called. Setting handled makes DoPreviews
        // return true without showing a dialog.
        io.OnDoPreviews = [&](void*, bool& handled) {
            seen = io.IEBitmap()->PixelFormat();
            handled = true;
        };
        EXPECT_TRUE(DoPreviews(io, ioppBMP));
        EXPECT_EQ(seen, after);
        // The conversion keeps the image's size.
        EXPECT_EQ(io.IEBitmap()->Width(), 6);
    }
}

} // namespace
