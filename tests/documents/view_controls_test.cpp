/*
 * Drives the main form's view controls through the TFormTest fixture and checks the view, window
 * and clipboard state that results. Tests open generated BMP pages with Open, then act through the
 * zoom combo's edit text, the track bar, the rotate, flip and mirror handlers with undo, mouse
 * presses on a view's viewport, and the copy and paste handlers. Form, View, PixelAt, TabText and
 * Enabled read the outcome back. PixelAt's array is in blue, green, red order. Two tests start
 * with no document to show what the controls do in an empty window.
 */
#include "tests/documents/form_fixture.h"

#include "platform/proc/image_proc.h"
#include "platform/view/image_view.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMouseEvent>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>

namespace {

using TViewControlsTest = TFormTest;

TEST_F(TViewControlsTest, TypedZoomTextsFollowTheTrackBarRules)
{
    Open(MakeBmp("page.bmp", 50, 50));
    // Each edit runs the handler: typing 150 passes through 1 % and 15 %.
    const std::pair<const char*, double> steps[] = {{"1", 1.0},     {"15", 15.0},   {"150", 150.0}, {"", 10.0},
                                                    {"12.34", 12.3}, {"5000", 2000.0}, {"abc", 10.0},  {"0", 10.0}};
    // Each setEditText fires the zoom handler at once. Empty, non-numeric and zero texts all fall
    // back to 10 %, "12.34" is cut to the tenth 12.3, and "5000" is clamped to 2000.
    for (auto [text, expected] : steps) {
        Form->zoom->setEditText(text);
        EXPECT_NEAR(View()->Zoom(), expected, 1e-9) << text;
    }
    // After the last text, "0", the track bar is expected at 0 while the zoom itself reads 10 %.
    EXPECT_EQ(Form->TrackBar1->value(), 0);
    // A typed zoom leaves automatic fitting off.
    EXPECT_FALSE(View()->AutoFit());
}

TEST_F(TViewControlsTest, FitTextRoundsTheFittedZoomDownToATenth)
{
    Open(MakeBmp("tall.bmp", 2000, 3000));
    Form->zoom->setEditText("50");
    // The fit text is entered after a typed zoom of 50, so the result must come from fitting and
    // not from the earlier value.
    Form->zoom->setEditText("Ajuster");
    // The image at the final zoom fits the window without scroll bars, and a tenth of a percent
    // more would not.
    const QSize area = View()->maximumViewportSize();
    // Positions are in tenths of a percent. For a 600 × 900 viewport, position 300 gives 2000 ×
    // 300 = 600000 ≤ 600000 and 3000 × 300 = 900000 ≤ 900000, while 301 overflows both sides.
    const auto fits = [&](int position) { return 2000 * position <= area.width() * 1000 && 3000 * position <= area.height() * 1000; };
    const int position = Form->TrackBar1->value();
    EXPECT_TRUE(fits(position)) << position << " in " << area.width() << "x" << area.height();
    EXPECT_FALSE(fits(position + 1)) << position << " in " << area.width() << "x" << area.height();
    // The zoom equals the track bar position in tenths, so fitting rounds down to the track bar's
    // grid.
    EXPECT_NEAR(View()->Zoom(), position / 10.0, 1e-9);
    // Fitting through the text is a one-time zoom and does not switch on automatic fitting.
    EXPECT_FALSE(View()->AutoFit());
}

TEST_F(TViewControlsTest, TrackBarWithoutDocumentDoesNothing)
{
    // Captures the visible state before the change, to show that the handler alters none of it
    // without a document.
    const QString status = Form->StatusText(), title = Form->windowTitle(), zoom = Form->zoom->currentText();
    Form->TrackBar1->setValue(5000);  // a new position: the handler runs
    EXPECT_EQ(Form->DocumentCount(), 0);
    EXPECT_EQ(Form->StatusText(), status);
    EXPECT_EQ(Form->windowTitle(), title);
    EXPECT_EQ(Form->zoom->currentText(), zoom);
}

TEST_F(TViewControlsTest, RotateFlipMirrorAndTheirUndo)
{
    Open(MakeBmp("page.bmp", 100, 50));
    TIEBitmap& b = View()->IEBitmap();
    const auto topRight = PixelAt(b, 99, 0), bottomRight = PixelAt(b, 99, 49);
    // Rotating the 100 × 50 page swaps its sides, giving 50 × 100.
    Form->retour45Click();
    ASSERT_EQ(b.Width(), 50);
    ASSERT_EQ(b.Height(), 100);
    // The new top row is the old right-hand column read downwards.
    EXPECT_EQ(PixelAt(b, 0, 0), topRight);
    EXPECT_EQ(PixelAt(b, 49, 0), bottomRight);
    EXPECT_EQ(View()->Tag, 1);

    // Flip stores no copy: undo goes back past it to before the rotation.
    Form->vertClick();
    // Undo after the flip must restore the pre-rotation 100-wide image, so the flip left no undo
    // copy of its own.
    Form->Annuler1_oldClick();
    EXPECT_EQ(b.Width(), 100);
    EXPECT_EQ(PixelAt(b, 99, 0), topRight);
}

TEST_F(TViewControlsTest, MirrorOnAFreshImageCannotBeUndone)
{
    Open(MakeBmp("page.bmp", 10, 4));
    Form->horClick();
    const auto mirrored = PixelAt(View()->IEBitmap(), 0, 0);
    // Blue stores x, so a first byte of 9 at x = 0 means the last column of the 10-wide image
    // moved to the front.
    EXPECT_EQ(mirrored[0], 9);
    // With no copy stored before the mirror, undo leaves the mirrored pixels as they are.
    Form->Annuler1_oldClick();
    EXPECT_EQ(PixelAt(View()->IEBitmap(), 0, 0), mirrored);
    EXPECT_EQ(View()->Tag, 1);
}

TEST_F(TViewControlsTest, PressSetsTheModeOfThePressedView)
{
    Open(MakeBmp("a.bmp", 20, 20));
    TImageView* older = View();
    Open(MakeBmp("b.bmp", 20, 20));
    TImageView* newer = View();
    // Makes the older document's tab current, so the form's buttons act on that view.
    Form->PageControl2->setCurrentIndex(0);
    // Sends a full left press and release at (5, 5) of the viewport, as a click would arrive.
    auto press = [](TImageView* view) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &up);
    };
    // "Choisir" is down at start: the first press switches a view to scrolling.
    press(older);
    EXPECT_EQ(older->MouseInteract(), miScroll);
    // Only the pressed view changes mode; the other view keeps its own.
    EXPECT_EQ(newer->MouseInteract(), miSelect);

    // The button puts the current, older view back into selection mode.
    Form->SpeedButton10->click();
    EXPECT_EQ(older->MouseInteract(), miSelect);
    newer->SetMouseInteract(miScroll);
    Form->PopupMenu1AutoPopup = false;
    // With the newer view set to scrolling and auto-popup switched off, another press on the older
    // view must leave both modes unchanged, restore the standard cursor and switch auto-popup back
    // on.
    press(older);
    EXPECT_EQ(older->MouseInteract(), miSelect);
    EXPECT_EQ(newer->MouseInteract(), miScroll);
    EXPECT_EQ(older->Cursor(), crImageViewStandard);
    EXPECT_TRUE(Form->PopupMenu1AutoPopup);

    older->SetSelection(QRect(1, 1, 5, 5));
    // Unselect clears a selection set directly on the view.
    Form->Unselect1_oldClick();
    EXPECT_FALSE(older->Selected());
}

TEST_F(TViewControlsTest, CopyAndPasteThroughTheClipboard)
{
    Open(MakeBmp("page.bmp", 64, 48));
    Form->Copier1_oldClick();
    // Pixel (x, y) of the file is red 77, green y, blue x.
    const QImage whole = QApplication::clipboard()->image();
    EXPECT_EQ(whole.size(), QSize(64, 48));
    // With red 77, green y and blue x, pixel (5, 6) reads back as qRgb(77, 6, 5).
    EXPECT_EQ(whole.pixel(5, 6), qRgb(77, 6, 5));
    EXPECT_EQ(whole.pixel(63, 47), qRgb(77, 47, 63));
    Form->Coller1_oldClick();
    ASSERT_EQ(Form->DocumentCount(), 2);
    // Pasted documents are named after their tab index: "Image 1" here as the second tab, "Image
    // 0" in an empty window.
    EXPECT_EQ(TabText(1), "Image 1");
    EXPECT_EQ(View()->Tag, 1);
    EXPECT_EQ(PixelAt(View()->IEBitmap(), 5, 6), (std::array<uint8_t, 3>{5, 6, 77}));
    EXPECT_TRUE(Enabled("CustomItem1"));

    View()->SetSelection(QRect(10, 10, 20, 5));
    Form->Copy1_oldClick();
    const QImage part = QApplication::clipboard()->image();
    // Only the 20 × 5 selection is copied. Its pixel (0, 0) is source (10, 10), and its pixel (19,
    // 4) is source (29, 14), giving qRgb(77, 14, 29).
    EXPECT_EQ(part.size(), QSize(20, 5));
    EXPECT_EQ(part.pixel(0, 0), qRgb(77, 10, 10));
    EXPECT_EQ(part.pixel(19, 4), qRgb(77, 14, 29));
}

TEST_F(TViewControlsTest, PasteIntoAnEmptyWindow)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(qRgb(1, 2, 3));
    // One distinct pixel lets the test check both position and channel order after the paste.
    picture.setPixel(7, 9, qRgb(200, 100, 50));
    QApplication::clipboard()->setImage(picture);
    Form->Coller1_oldClick();
    ASSERT_EQ(Form->DocumentCount(), 1);
    EXPECT_EQ(Form->StatusText(), "Image copiée / Longueur: 640 pixels / Largeur: 480 pixels");
    EXPECT_EQ(Form->LastImageWidth, 640);
    EXPECT_EQ(Form->LastImageHeight, 480);
    EXPECT_EQ(TabText(0), "Image 0");
    // The view's bitmap stores blue, green, red, so qRgb(200, 100, 50) reads as {50, 100, 200}.
    EXPECT_EQ(PixelAt(View()->IEBitmap(), 7, 9), (std::array<uint8_t, 3>{50, 100, 200}));
    EXPECT_EQ(PixelAt(View()->IEBitmap(), 8, 9), (std::array<uint8_t, 3>{3, 2, 1}));
    // A pasted image enables copying, zoom and mirroring but not rotation or the two speed
    // buttons.
    for (const char* off : {"retour45", "SpeedButton10", "SpeedButton9"}) EXPECT_FALSE(Enabled(off)) << off;
    for (const char* on : {"Copier1", "zoom", "hor"}) EXPECT_TRUE(Enabled(on)) << on;

    QApplication::clipboard()->clear();
    // With an empty clipboard, paste adds no document.
    Form->Coller1_oldClick();
    EXPECT_EQ(Form->DocumentCount(), 1);
}

} // namespace
