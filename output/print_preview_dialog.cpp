/*
 * Builds the modal print preview: a TPagePreview widget draws the paper, the image and the margin
 * outline at reduced scale, and a side panel of controls edits the placement. Every control change
 * calls Changed, which rebuilds a TPrintPlacement from the controls and hands it to the widget to
 * repaint. Printing uses the same Placement() and PrintToCanvas, so the page shown and the page
 * printed both come from PlacementRect. The image is reduced once, when the widget is built, by
 * drawing it through PrintToCanvas onto a picture canvas. Gamma is reapplied to that small picture
 * only when its value changes.
 */
#include "output/print_preview_dialog.h"

#include "platform/dialogs/dialogs.h"
#include "platform/errors/errors.h"
#include "platform/printer/printer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The longest side of the picture kept for drawing the page; enough for a full screen.
constexpr int PreviewSide = 1600;

// Indexed as vertical place × 3 + horizontal place, the same ids the position buttons get; entry 5
// names the button in row 1, column 2.
const char* const PositionNames[9] = {"Top left", "Top centre", "Top right", "Centre left", "Centre",
                                      "Centre right", "Bottom left", "Bottom centre", "Bottom right"};

// A canvas that paints bands into a picture, for drawing the page small.
class TPictureCanvas : public TPrintCanvas {
public:
    // The painter stays open on picture for the whole lifetime of the canvas, so picture must
    // outlive the canvas.
    explicit TPictureCanvas(QImage& picture) : FPicture(picture), FPainter(&picture) {}
    // Reports the picture as the device area and 96 for every other capability, so PlacementRect
    // sees a page of picture width / 96 inches.
    int DeviceCaps(TDeviceCap index) const override
    {
        switch (index) {
        case HORZRES: return FPicture.width();
        case VERTRES: return FPicture.height();
        default: return 96;
        }
    }
    // Drawing never stops early: each band is painted and true is returned.
    bool DrawBand(const QRect& target, const QImage& band) override
    {
        FPainter.drawImage(target, band);
        return true;
    }

private:
    QImage& FPicture;
    QPainter FPainter;
};

// The image reduced to fit PreviewSide, averaged as printing averages it.
QImage PreviewPicture(TImageIO& io)
{
    const TIEBitmap* bitmap = io.IEBitmap();
    if (!bitmap || bitmap->Empty()) return QImage();
    // The scale is 1600 over the longer side, never above 1. For example, 3200 × 2400 gives 0.5
    // and a 1600 × 1200 picture, and 800 × 600 stays as it is. The max(1, …) keeps a 10000 × 3
    // image at least one row high.
    const double scale = std::min(1.0, double(PreviewSide) / std::max(bitmap->Width(), bitmap->Height()));
    QImage picture(std::max(1, int(bitmap->Width() * scale)), std::max(1, int(bitmap->Height() * scale)),
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    TPictureCanvas canvas(picture);
    TPrintPlacement whole;
    // Stretches over the picture's page through the same banded path as printing, so a larger
    // image is averaged down the way DrawReduced averages it for the printer.
    whole.SizeMode = smStretchToPage;
    // The preview's own drawing must not move the document's progress bar.
    auto progress = std::exchange(io.OnProgress, nullptr);
    PrintToCanvas(io, &canvas, whole);
    io.OnProgress = std::move(progress);
    return picture;
}

QImage WithGamma(const QImage& picture, double gamma)
{
    // Same test that PrintToCanvas uses for its table: gamma 1, a non-positive gamma or a null
    // picture leave the picture as it is.
    if (gamma == 1 || gamma <= 0 || picture.isNull()) return picture;
    // Each channel goes through the printing gamma table; with gamma 2, 64 becomes 128.
    const auto table = GammaTable(gamma);
    QImage out = picture;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] = qRgb(table[qRed(row[x])], table[qGreen(row[x])], table[qBlue(row[x])]);
    }
    return out;
}

// A position button's icon: a sheet with a block at its place.
QIcon PositionIcon(int vertical, int horizontal)
{
    // The 24 × 30 sheet holds 6 × 8 cells starting 3 pixels in, so the bottom-right block
    // (horizontal 2, vertical 2) covers x 15–20 and y 19–26, inside the outline.
    QPixmap pixmap(24, 30);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(0, 0, 23, 29);
    p.fillRect(3 + horizontal * 6, 3 + vertical * 8, 6, 8, QColor(40, 90, 170));
    return QIcon(pixmap);
}

QDoubleSpinBox* InchBox(double value, QWidget* parent)
{
    // Margins and given sizes take 0 to 100 inches, in steps of 0.1, shown to two decimals.
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, 100);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setSuffix(QStringLiteral(" in"));
    box->setValue(value);
    return box;
}

}  // namespace

// The page on its desk: the sheet to scale with its shadow, the image where placement puts it
// and the margins as a dashed outline.
class TPagePreview : public QWidget {
public:
    // The reduced picture is made once, here; FShown stays null until the first SetPlacement.
    TPagePreview(TImageIO& io, QWidget* parent) : QWidget(parent), FIO(io), FPicture(PreviewPicture(io))
    {
        setMinimumSize(240, 300);
        setAccessibleName(QStringLiteral("Page preview"));
    }
    void SetPlacement(const TPrintPlacement& placement)
    {
        // The gamma copy is rebuilt only when gamma changes or none exists yet, so moving a margin
        // repaints without reprocessing pixels.
        if (placement.Gamma != FPlacement.Gamma || FShown.isNull()) FShown = WithGamma(FPicture, placement.Gamma);
        FPlacement = placement;
        update();
    }
    // Draws into any painter at any size, so that paintEvent and Snapshot can share it.
    void Paint(QPainter& p, QSize size) const
    {
        p.fillRect(QRect(QPoint(), size), QColor(128, 128, 128));
        const TPrinter& printer = Printer();
        const QRect paper = printer.PaperRect();
        const QRect printable = printer.PrintableRect();
        // With no paper size, only the grey background is drawn.
        if (paper.isEmpty()) return;
        const int border = 24;
        // Fits the paper inside a 24-pixel border. For a 640 × 480 widget and 5100 × 6600-dot
        // paper, scale = min(592 / 5100, 432 / 6600) ≈ 0.0655, which gives a sheet of about 334 ×
        // 432 with its corner at (153, 24).
        const double scale = std::min((size.width() - 2.0 * border) / paper.width(),
                                      (size.height() - 2.0 * border) / paper.height());
        if (scale <= 0) return;
        const QSizeF sheetSize(paper.width() * scale, paper.height() * scale);
        const QPointF origin((size.width() - sheetSize.width()) / 2, (size.height() - sheetSize.height()) / 2);
        const QRectF sheet(origin, sheetSize);
        p.setRenderHint(QPainter::Antialiasing, false);
        // Six translucent copies shifted 1 to 6 pixels overlap most near the sheet, so the shadow
        // fades outward.
        for (int i = 6; i >= 1; --i)
            p.fillRect(sheet.translated(i, i), QColor(0, 0, 0, 24));
        p.fillRect(sheet, Qt::white);
        p.setPen(QColor(60, 60, 60));
        p.drawRect(sheet);

        // Device dots of the printable area to the widget.
        auto map = [&](const QRectF& dots) {
            // Device coordinates start at the corner of the printable area, so its offset within
            // the paper is added before scaling.
            return QRectF(origin.x() + (printable.left() + dots.left()) * scale,
                          origin.y() + (printable.top() + dots.top()) * scale, dots.width() * scale,
                          dots.height() * scale);
        };
        const TDeviceGeometry device{printer.DeviceCaps(LOGPIXELSX), printer.DeviceCaps(LOGPIXELSY),
                                     printer.DeviceCaps(HORZRES), printer.DeviceCaps(VERTRES)};
        const TIEBitmap* bitmap = FIO.IEBitmap();
        if (!FShown.isNull() && bitmap && !bitmap->Empty()) {
            // The real pixel size and resolution decide the rectangle; only the drawn picture is
            // the reduced one, stretched into it.
            const QRect rect = PlacementRect(device, QSize(bitmap->Width(), bitmap->Height()), PrintResolution(FIO),
                                             FPlacement);
            if (rect.width() > 0 && rect.height() > 0) {
                p.save();
                // Clipped to the printable area, so a placement that runs past it is cut off
                // there.
                p.setClipRect(map(QRectF(0, 0, device.HorzRes, device.VertRes)));
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                p.drawImage(map(rect), FShown);
                p.restore();
            }
        }
        // Margins are inches times device dots per inch, measured inside the printable area;
        // 1-inch margins at 600 dpi start 600 dots in.
        const QRectF margins(FPlacement.LeftMargin * device.DpiX, FPlacement.TopMargin * device.DpiY,
                             device.HorzRes - (FPlacement.LeftMargin + FPlacement.RightMargin) * device.DpiX,
                             device.VertRes - (FPlacement.TopMargin + FPlacement.BottomMargin) * device.DpiY);
        QPen dashed(QColor(30, 30, 200));
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        p.setBrush(Qt::NoBrush);
        p.drawRect(map(margins));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        Paint(p, size());
    }

private:
    TImageIO& FIO;
    QImage FPicture;
    QImage FShown;
    TPrintPlacement FPlacement;
};

TPrintPreviewDialog::TPrintPreviewDialog(TImageIO& io, QWidget* parent) : QDialog(parent), FIO(io)
{
    setWindowTitle(QStringLiteral("Print preview"));
    setObjectName(QStringLiteral("PrintPreviewDialog"));
    FPage = new TPagePreview(io, this);

    auto* panel = new QWidget(this);
    panel->setFixedWidth(300);
    auto* side = new QVBoxLayout(panel);
    side->setContentsMargins(0, 0, 0, 0);

    auto* position = new QGroupBox(QStringLiteral("Position"), panel);
    auto* grid = new QGridLayout(position);
    Positions = new QButtonGroup(this);
    // Button ids are v × 3 + h, matching PositionNames and the decoding in Placement().
    for (int v = 0; v < 3; ++v)
        for (int h = 0; h < 3; ++h) {
            auto* button = new QToolButton(position);
            button->setCheckable(true);
            button->setIcon(PositionIcon(v, h));
            button->setIconSize(QSize(24, 30));
            button->setAccessibleName(QString::fromLatin1(PositionNames[v * 3 + h]));
            button->setToolTip(button->accessibleName());
            Positions->addButton(button, v * 3 + h);
            grid->addWidget(button, v, h, Qt::AlignCenter);
        }
    // Centre starts checked. Margins start at 1 inch, and the given size at 6 × 4 inches.
    Positions->button(vpCentre * 3 + hpCentre)->setChecked(true);
    side->addWidget(position);

    auto* margins = new QGroupBox(QStringLiteral("Margins"), panel);
    auto* marginForm = new QFormLayout(margins);
    LeftMargin = InchBox(1, margins);
    TopMargin = InchBox(1, margins);
    RightMargin = InchBox(1, margins);
    BottomMargin = InchBox(1, margins);
    marginForm->addRow(QStringLiteral("&Left:"), LeftMargin);
    marginForm->addRow(QStringLiteral("&Top:"), TopMargin);
    marginForm->addRow(QStringLiteral("&Right:"), RightMargin);
    marginForm->addRow(QStringLiteral("&Bottom:"), BottomMargin);
    side->addWidget(margins);

    auto* size = new QGroupBox(QStringLiteral("Size"), panel);
    auto* sizeForm = new QFormLayout(size);
    SizeMode = new QComboBox(size);
    // The items are listed in TSizeMode order, because Placement() and Changed() use the index
    // directly as a size mode.
    SizeMode->addItems({QStringLiteral("Normal"), QStringLiteral("Fit to page"), QStringLiteral("Stretch to page"),
                        QStringLiteral("Specified size")});
    GivenWidth = InchBox(6, size);
    GivenHeight = InchBox(4, size);
    sizeForm->addRow(QStringLiteral("&Location/size:"), SizeMode);
    sizeForm->addRow(QStringLiteral("&Width:"), GivenWidth);
    sizeForm->addRow(QStringLiteral("&Height:"), GivenHeight);
    side->addWidget(size);

    auto* tone = new QGroupBox(QStringLiteral("Colour"), panel);
    auto* toneForm = new QFormLayout(tone);
    Gamma = new QDoubleSpinBox(tone);
    // The range keeps gamma positive, so the preview and printing always build a table unless the
    // value is exactly 1.
    Gamma->setRange(0.1, 10);
    Gamma->setDecimals(2);
    Gamma->setSingleStep(0.1);
    Gamma->setValue(1);
    toneForm->addRow(QStringLiteral("&Gamma:"), Gamma);
    side->addWidget(tone);

    side->addStretch(1);
    FPrinterInfo = new QLabel(panel);
    FPrinterInfo->setWordWrap(true);
    side->addWidget(FPrinterInfo);
    PrinterSetup = new QPushButton(QStringLiteral("Printer &setup..."), panel);
    PrintButton = new QPushButton(QStringLiteral("&Print"), panel);
    CloseButton = new QPushButton(QStringLiteral("&Close"), panel);
    // No button takes the Enter key on focus, so Print stays the default button.
    for (QPushButton* button : {PrinterSetup, PrintButton, CloseButton}) {
        button->setAutoDefault(false);
        side->addWidget(button);
    }
    PrintButton->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(FPage, 1);
    layout->addWidget(panel);

    for (QDoubleSpinBox* box : {LeftMargin, TopMargin, RightMargin, BottomMargin, GivenWidth, GivenHeight, Gamma})
        connect(box, &QDoubleSpinBox::valueChanged, this, &TPrintPreviewDialog::Changed);
    connect(SizeMode, &QComboBox::currentIndexChanged, this, &TPrintPreviewDialog::Changed);
    // idToggled fires both for the button that turns off and for the one that turns on; only the
    // second calls Changed, giving one redraw per choice.
    connect(Positions, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) Changed();
    });
    connect(PrinterSetup, &QPushButton::clicked, this, [this] { Guarded([this] { SetUpPrinter(); }); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { Guarded([this] { PrintOne(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    // The printer label is filled before the first Changed draws the page.
    ShowPrinter();
    Changed();
}

TPrintPlacement TPrintPreviewDialog::Placement() const
{
    TPrintPlacement placement;
    placement.LeftMargin = LeftMargin->value();
    placement.TopMargin = TopMargin->value();
    placement.RightMargin = RightMargin->value();
    placement.BottomMargin = BottomMargin->value();
    // checkedId is -1 when no button is checked, and max turns that into top left. Id 5 gives
    // vertical place 1 and horizontal place 2, the button PositionNames calls Centre right.
    const int position = std::max(0, Positions->checkedId());
    placement.VerticalPlace = TVerticalPlace(position / 3);
    placement.HorizontalPlace = THorizontalPlace(position % 3);
    placement.SizeMode = TSizeMode(SizeMode->currentIndex());
    placement.GivenWidth = GivenWidth->value();
    placement.GivenHeight = GivenHeight->value();
    placement.Gamma = Gamma->value();
    return placement;
}

QImage TPrintPreviewDialog::Snapshot() const
{
    // Painted off screen at the widget's current size, so it matches what the widget shows.
    QImage image(FPage->size(), QImage::Format_RGB32);
    QPainter p(&image);
    FPage->Paint(p, image.size());
    return image;
}

void TPrintPreviewDialog::Changed()
{
    // Width and height matter only in specified-size mode and are disabled otherwise; their values
    // are still passed on.
    const bool given = SizeMode->currentIndex() == smGivenSize;
    GivenWidth->setEnabled(given);
    GivenHeight->setEnabled(given);
    FPage->SetPlacement(Placement());
}

void TPrintPreviewDialog::SetUpPrinter()
{
    // The paper may have changed, so the label is rewritten and the page repainted with the new
    // geometry.
    Dialogs().PrinterSetupDialog(Printer().Settings());
    ShowPrinter();
    FPage->update();
}

void TPrintPreviewDialog::ShowPrinter()
{
    QPrinter& settings = Printer().Settings();
    const QPageLayout layout = settings.pageLayout();
    // The full paper size in inches; an A4 portrait page reads 8.27 × 11.69 in. An empty printer
    // name shows as (none).
    const QSizeF inches = layout.fullRect(QPageLayout::Inch).size();
    const QString name = settings.printerName().isEmpty() ? QStringLiteral("(none)") : settings.printerName();
    FPrinterInfo->setText(QStringLiteral("Printer: %1\nPaper: %2, %3, %4 × %5 in")
                              .arg(name, layout.pageSize().name(),
                                   layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                                  : QStringLiteral("portrait"))
                              .arg(inches.width(), 0, 'f', 2)
                              .arg(inches.height(), 0, 'f', 2));
}

void TPrintPreviewDialog::PrintOne()
{
    TPrinter& printer = Printer();
    // One job, titled with the dialog title; the null canvas sends the bands to the printer's
    // canvas.
    printer.BeginDoc(windowTitle());
    try {
        PrintToCanvas(FIO, nullptr, Placement());
        printer.EndDoc();
    } catch (...) {
        // On failure the job is aborted, so none is left open, and the error is passed on.
        printer.Abort();
        throw;
    }
}

void ShowPrintPreview(TImageIO& io, int kind, QWidget* parent)
{
    TPrintPreviewDialog dialog(io, parent);
    if (kind == 1) {
        // The whole work area also where no window manager maximises.
        if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
            dialog.setGeometry(screen->availableGeometry());
        dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    } else {
        dialog.resize(960, 720);
    }
    dialog.exec();
}
