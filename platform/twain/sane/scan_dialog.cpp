/*
 * Builds and runs the Qt dialog in which the user sets source, pixel type, resolution, scan area,
 * brightness and contrast, and can take a preview. Create builds the widgets once from the
 * capabilities' options, then FillFromDevice copies the device's current values into them. Each
 * widget's handler writes one setting to the device or the capabilities and then calls
 * FillFromDevice again, because one option can change the others' ranges. The Updating flag keeps
 * those refills from firing the handlers back into the device. RunPreview scans the whole bed at
 * low resolution on a TScanReader and then restores the saved settings, and Scan, Cancel and
 * closing the window all end in Finish.
 */
#include "platform/twain/sane/scan_dialog.h"

#include "platform/twain/sane/device_faults.h"
#include "platform/twain/sane/preview_area.h"
#include "platform/twain/sane/reader_wait.h"
#include "platform/twain/sane/source_capabilities.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The area is kept in millimetres and converted with this both for the unit shown and for TWAIN
// frames, which are in inches.
constexpr double MmPerInch = 25.4;
// Target dpi for a preview: clamped into a device's range, or used as the floor when picking from
// a list.
constexpr double PreviewDpi = 40;
// Offered when the device gives only a range; a range of 75..600 shows 75 through 600 from this
// list.
constexpr double CommonResolutions[] = {50, 75, 100, 150, 200, 240, 300, 400, 600, 1200, 2400};

// One set of texts per language; each is used both as a visible label and as an accessible name.
struct TTexts {
    const char *Title, *Source, *Mode, *Resolution, *Units, *Mm, *Inches, *Left, *Top, *Right, *Bottom,
        *Brightness, *Contrast, *Preview, *Scan, *Cancel, *Colour, *Grey, *BlackWhite, *PreviewFailed;
};

constexpr TTexts French{"Numérisation", "Source", "Mode", "Résolution (ppp)", "Unités", "millimètres", "pouces",
                        "Gauche", "Haut", "Droite", "Bas", "Luminosité", "Contraste", "Aperçu", "Scanner",
                        "Annuler", "Couleur", "Niveaux de gris", "Noir et blanc", "Aperçu impossible : "};
constexpr TTexts English{"Scanning", "Source", "Mode", "Resolution (dpi)", "Units", "millimetres", "inches",
                         "Left", "Top", "Right", "Bottom", "Brightness", "Contrast", "Preview", "Scan",
                         "Cancel", "Colour", "Greyscale", "Black and white", "Preview failed: "};

} // namespace

struct TScanDialog::TImpl {
    // Device and Caps are borrowed from Create's caller, which must keep both alive as long as the
    // dialog.
    TSaneDevice* Device = nullptr;
    TSourceCapabilities* Caps = nullptr;
    std::function<void(bool)> Done;
    // Also compared with &French to pick the language of a preview failure message.
    const TTexts* T = &English;

    QDialog Window;
    QComboBox* Source = nullptr;
    QComboBox* Mode = nullptr;
    QComboBox* Resolution = nullptr;
    QComboBox* Units = nullptr;
    QDoubleSpinBox* Edge[4] = {};  // left, top, right, bottom, shown in the chosen unit
    QSlider* Brightness = nullptr;
    QSlider* Contrast = nullptr;
    QPushButton* PreviewButton = nullptr;
    QPushButton* ScanButton = nullptr;
    QLabel* Message = nullptr;
    TPreviewArea* Preview = nullptr;
    // Set while FillFromDevice writes into the widgets, so the change signals from those writes do
    // not send values back to the device.
    bool Updating = false;
    // Makes Finish run once, since the Scan button, the Cancel button and the rejected signal can
    // each reach it.
    bool Finished = false;

    // The options as the capabilities last read them; FillFromDevice refreshes them before use.
    const TSaneOptions& O() const { return Caps->Options(); }
    // Index 1 is inches: a box value times UnitMm gives millimetres, so 8.5 inches becomes 215.9
    // mm.
    double UnitMm() const { return Units->currentIndex() == 1 ? MmPerInch : 1.0; }

    void Build();
    void FillFromDevice();
    void ApplyArea(double leftMm, double topMm, double rightMm, double bottomMm);
    void AreaFromEdges();
    void RunPreview();
    void Finish(bool scan)
    {
        // Hides the window before reporting, and Done is called at most once.
        if (Finished) return;
        Finished = true;
        Window.hide();
        Done(scan);
    }
};

std::unique_ptr<TScanDialog> TScanDialog::Create(TSaneDevice& device, TSourceCapabilities& caps,
                                                 std::function<void(bool)> done)
{
    // Widgets need a QApplication; a console-only core application, or none at all, yields null
    // and no dialog.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    std::unique_ptr<TScanDialog> dialog(new TScanDialog);
    TImpl& f = *dialog->F;
    f.Device = &device;
    f.Caps = &caps;
    f.Done = std::move(done);
    f.T = ProgramSpeaksFrench() ? &French : &English;
    // Build needs Device, Caps and T set, and FillFromDevice fills the widgets Build created, so
    // this order is required.
    f.Build();
    f.FillFromDevice();
    f.Window.show();
    return dialog;
}

TScanDialog::TScanDialog() : F(std::make_unique<TImpl>()) {}

TScanDialog::~TScanDialog() = default;

void TScanDialog::TImpl::Build()
{
    Window.setWindowTitle(T->Title);
    Window.setObjectName("SaneScanDialog");
    auto* form = new QFormLayout;
    const auto named = [](QWidget* w, const char* name) {
        w->setAccessibleName(QString::fromUtf8(name));
        return w;
    };
    // The source box exists only when the device lists its sources; otherwise Source stays null
    // and FillFromDevice skips it.
    if (O().Source.Present && !O().Source.List.empty()) {
        Source = new QComboBox(&Window);
        for (const std::string& s : O().Source.List) Source->addItem(QString::fromStdString(s));
        form->addRow(T->Source, named(Source, T->Source));
        // A new source can change other options, so the whole dialog is refilled; a refused value
        // is ignored and the refill shows what the device kept.
        QObject::connect(Source, &QComboBox::currentTextChanged, &Window, [this](const QString& s) {
            if (Updating) return;
            std::string detail;
            Device->SetOption("source", s.toStdString(), detail);
            FillFromDevice();
        });
    }
    Mode = new QComboBox(&Window);
    // Each pixel type carries its TWAIN code as item data; any type other than RGB and gray is
    // labelled black and white.
    for (TW_UINT16 type : Caps->PixelTypes())
        Mode->addItem(type == TWPT_RGB ? T->Colour : type == TWPT_GRAY ? T->Grey : T->BlackWhite, int(type));
    form->addRow(T->Mode, named(Mode, T->Mode));
    QObject::connect(Mode, &QComboBox::currentIndexChanged, &Window, [this](int) {
        if (Updating) return;
        // The mode goes through the capabilities, which translate the TWAIN pixel type, rather
        // than straight to a device option.
        Caps->SetPixelType(TW_UINT16(Mode->currentData().toInt()));
        FillFromDevice();
    });
    Resolution = new QComboBox(&Window);
    form->addRow(T->Resolution, named(Resolution, T->Resolution));
    QObject::connect(Resolution, &QComboBox::currentIndexChanged, &Window, [this](int) {
        if (Updating) return;
        // Writes to whichever resolution option is active, the same choice ReadOptions makes.
        Device->SetNumber(Device->HasActiveOption("resolution") ? "resolution" : "x-resolution",
                          Resolution->currentData().toDouble());
        FillFromDevice();
    });
    Units = new QComboBox(&Window);
    Units->addItems({T->Mm, T->Inches});
    form->addRow(T->Units, named(Units, T->Units));
    // Changing units writes nothing to the device; the refill converts the millimetre values into
    // the new unit.
    QObject::connect(Units, &QComboBox::currentIndexChanged, &Window, [this](int) { FillFromDevice(); });
    const char* edgeNames[] = {T->Left, T->Top, T->Right, T->Bottom};
    for (int i = 0; i < 4; ++i) {
        Edge[i] = new QDoubleSpinBox(&Window);
        Edge[i]->setDecimals(2);
        // Without keyboard tracking, valueChanged waits for Enter, focus loss or the arrows, so
        // typing "210" does not apply 2 and 21 along the way.
        Edge[i]->setKeyboardTracking(false);
        form->addRow(edgeNames[i], named(Edge[i], edgeNames[i]));
        QObject::connect(Edge[i], &QDoubleSpinBox::valueChanged, &Window, [this](double) { AreaFromEdges(); });
    }
    // A slider appears only for a range with Max above Min; otherwise the member stays null.
    // Fractional bounds widen to whole numbers, so -100.5..100.5 becomes -101..101.
    const auto slider = [&](const TSaneNumbers& n, const char* name, const char* option) -> QSlider* {
        if (!n.Present || !n.IsRange || n.Max <= n.Min) return nullptr;
        auto* s = new QSlider(Qt::Horizontal, &Window);
        s->setRange(int(std::floor(n.Min)), int(std::ceil(n.Max)));
        form->addRow(name, named(s, name));
        // option points to a string literal, so the captured pointer stays valid for the slider's
        // whole life.
        QObject::connect(s, &QSlider::valueChanged, &Window, [this, option](int v) {
            if (!Updating) Device->SetNumber(option, v);
        });
        return s;
    };
    Brightness = slider(O().Brightness, T->Brightness, "brightness");
    Contrast = slider(O().Contrast, T->Contrast, "contrast");

    Preview = new TPreviewArea(&Window);
    Preview->setAccessibleName(T->Preview);
    // The selection arrives in fractions of the bed: with TlX.Min 0 and BrX.Max 215.9, a left edge
    // of 0.5 becomes 107.95 mm.
    Preview->OnSelectionChanged = [this](const QRectF& s) {
        const TSaneOptions& o = O();
        const double w = o.BrX.Max - o.TlX.Min, h = o.BrY.Max - o.TlY.Min;
        ApplyArea(o.TlX.Min + s.left() * w, o.TlY.Min + s.top() * h, o.TlX.Min + s.right() * w, o.TlY.Min + s.bottom() * h);
    };
    Message = new QLabel(&Window);
    Message->setWordWrap(true);
    PreviewButton = new QPushButton(T->Preview, &Window);
    ScanButton = new QPushButton(T->Scan, &Window);
    auto* cancel = new QPushButton(T->Cancel, &Window);
    for (QPushButton* b : {PreviewButton, ScanButton, cancel}) b->setAccessibleName(b->text());
    ScanButton->setDefault(true);
    QObject::connect(PreviewButton, &QPushButton::clicked, &Window, [this] { RunPreview(); });
    QObject::connect(ScanButton, &QPushButton::clicked, &Window, [this] { Finish(true); });
    QObject::connect(cancel, &QPushButton::clicked, &Window, [this] { Finish(false); });
    // rejected covers the close box and Escape, so closing the window counts as cancel.
    QObject::connect(&Window, &QDialog::rejected, &Window, [this] { Finish(false); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PreviewButton);
    buttons->addStretch();
    buttons->addWidget(ScanButton);
    buttons->addWidget(cancel);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(Message);
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(Preview, 1);
    auto* all = new QVBoxLayout(&Window);
    all->addLayout(top, 1);
    all->addLayout(buttons);
}

void TScanDialog::TImpl::FillFromDevice()
{
    // Refreshes first, so O() reflects what the device accepted after the last change.
    Caps->Refresh();
    const TSaneOptions& o = O();
    // Until the reset below, every widget write's signal sees Updating and returns.
    Updating = true;
    if (Source) Source->setCurrentText(QString::fromStdString(o.Source.Current));
    Mode->setCurrentIndex(Mode->findData(int(Caps->PixelType())));
    Resolution->clear();
    const TSaneNumbers& r = o.Resolution;
    // A list-constrained resolution is shown as the device gives it; a ranged one uses the common
    // values inside the range.
    std::vector<double> values = r.IsRange ? std::vector<double>{} : r.List;
    if (r.IsRange)
        for (double v : CommonResolutions)
            if (v >= r.Min && v <= r.Max) values.push_back(v);
    // The current value is always listed, so findData below can select it; at 250 dpi with a range
    // of 50..600, 250 appears between 240 and 300.
    if (std::find(values.begin(), values.end(), r.Current) == values.end()) values.push_back(r.Current);
    std::sort(values.begin(), values.end());
    for (double v : values) Resolution->addItem(QString::number(v), v);
    Resolution->setCurrentIndex(Resolution->findData(r.Current));
    const TSaneNumbers* edges[] = {&o.TlX, &o.TlY, &o.BrX, &o.BrY};
    // The edges are editable only when all four area options are in millimetres; otherwise the
    // boxes are disabled and keep their old values.
    const bool area = o.TlX.Millimetres && o.TlY.Millimetres && o.BrX.Millimetres && o.BrY.Millimetres;
    for (int i = 0; i < 4; ++i) {
        Edge[i]->setEnabled(area);
        if (!area) continue;
        const TSaneNumbers& n = *edges[i];
        // Unranged edges run from 0 up to their current value.
        Edge[i]->setRange((n.IsRange ? n.Min : 0) / UnitMm(), (n.IsRange ? n.Max : n.Current) / UnitMm());
        Edge[i]->setValue(n.Current / UnitMm());
    }
    // The preview needs a bed of positive width and height; otherwise it keeps its last size and
    // selection.
    if (area && o.BrX.Max > o.TlX.Min && o.BrY.Max > o.TlY.Min) {
        const double w = o.BrX.Max - o.TlX.Min, h = o.BrY.Max - o.TlY.Min;
        Preview->SetBedSize({w, h});
        // Selection as x, y, width and height in fractions of the bed; TlX.Current 10 on a 200 mm
        // bed starting at 0 gives x 0.05.
        Preview->SetSelection(QRectF((o.TlX.Current - o.TlX.Min) / w, (o.TlY.Current - o.TlY.Min) / h,
                                     (o.BrX.Current - o.TlX.Current) / w, (o.BrY.Current - o.TlY.Current) / h));
    }
    if (Brightness) Brightness->setValue(int(std::lround(o.Brightness.Current)));
    if (Contrast) Contrast->setValue(int(std::lround(o.Contrast.Current)));
    Updating = false;
}

void TScanDialog::TImpl::ApplyArea(double leftMm, double topMm, double rightMm, double bottomMm)
{
    // TWAIN frames are in inches, so each millimetre value is divided by 25.4 before the
    // fixed-point conversion.
    TW_FRAME frame{DoubleToFix32(leftMm / MmPerInch), DoubleToFix32(topMm / MmPerInch),
                   DoubleToFix32(rightMm / MmPerInch), DoubleToFix32(bottomMm / MmPerInch)};
    TW_UINT16 condition = 0;
    // condition is not read; the refill below shows the area the device actually kept.
    Caps->SetFrame(frame, condition);
    FillFromDevice();
}

void TScanDialog::TImpl::AreaFromEdges()
{
    // Edge values written during a refill must not feed back into the device.
    if (Updating) return;
    ApplyArea(Edge[0]->value() * UnitMm(), Edge[1]->value() * UnitMm(), Edge[2]->value() * UnitMm(),
              Edge[3]->value() * UnitMm());
}

void TScanDialog::TImpl::RunPreview()
{
    // A copy, because the device's options change during the preview and must be restored from
    // these values afterwards.
    const TSaneOptions saved = O();
    const char* resolutionName = Device->HasActiveOption("resolution") ? "resolution" : "x-resolution";
    // The whole bed at a low resolution the device offers.
    double dpi = saved.Resolution.IsRange ? std::clamp(PreviewDpi, saved.Resolution.Min, saved.Resolution.Max)
                                          : saved.Resolution.Current;
    // From a list, dpi starts at the current value and falls to the smallest offered value of at
    // least 40 below it: a list of 75, 150, 300 with 300 current gives 75. If none qualifies, the
    // current resolution is kept.
    if (!saved.Resolution.IsRange)
        for (double v : saved.Resolution.List)
            if (v >= PreviewDpi && v < dpi) dpi = v;
    Device->SetNumber(resolutionName, dpi);
    // Opens the area to the whole bed: top-left to each minimum, bottom-right to each maximum.
    for (const auto& [name, n] : {std::pair{"tl-x", saved.TlX}, std::pair{"tl-y", saved.TlY}})
        if (n.IsRange) Device->SetNumber(name, n.Min);
    for (const auto& [name, n] : {std::pair{"br-x", saved.BrX}, std::pair{"br-y", saved.BrY}})
        if (n.IsRange) Device->SetNumber(name, n.Max);

    // Both buttons stay off while the wait below keeps events flowing, so a click cannot start a
    // second scan on the same device.
    PreviewButton->setEnabled(false);
    ScanButton->setEnabled(false);
    Message->clear();
    QImage image;
    {
        // The wait is declared before the reader, so the reader is destroyed and its thread joined
        // first, while the wait its callback uses still exists.
        TReaderWait wait;
        TScanReader reader(*Device, /*blackIsZero=*/true, {}, [&wait] { wait.Wake(); });
        // Waits until the reader has left Starting, either with its frame parameters or as Failed.
        wait.Until([&] { return reader.Phase() != TScanReader::TPhase::Starting; }, reader);
        std::vector<std::uint8_t> rows;
        TScanImageInfo info;
        // Rows are taken as they arrive so the reader's ring never stays full; the loop ends once
        // everything is taken or the reader fails.
        while (reader.Phase() != TScanReader::TPhase::Failed && !reader.AllTaken()) {
            wait.Until([&] { return reader.RowsReady() > 0 || reader.AllTaken() || reader.Phase() == TScanReader::TPhase::Failed; }, reader);
            info = reader.Info();
            const std::size_t rowBytes = RowBytes(info.Kind, info.Width);
            const std::size_t had = rows.size();
            // Grows for every ready row, then trims to the count actually taken.
            rows.resize(had + rowBytes * std::size_t(std::max(0, reader.RowsReady())));
            const int n = reader.TakeRows(rows.data() + had, rowBytes, reader.RowsReady());
            rows.resize(had + rowBytes * std::size_t(n));
        }
        if (reader.Phase() == TScanReader::TPhase::Failed) {
            Message->setText(QString(T->PreviewFailed)
                             + QString::fromStdString(FaultOf(reader.Failure(), reader.FailureDetail(), T == &French).Message));
        } else {
            // Each pixel kind maps to the QImage format with the same row layout: three bytes, one
            // byte or one bit per pixel.
            const QImage::Format format = info.Kind == TPixelKind::Rgb ? QImage::Format_RGB888
                                        : info.Kind == TPixelKind::Gray ? QImage::Format_Grayscale8 : QImage::Format_Mono;
            const std::size_t rowBytes = RowBytes(info.Kind, info.Width);
            image = QImage(info.Width, info.Lines, format);
            // Index 0 black and 1 white, matching blackIsZero given to the reader.
            if (format == QImage::Format_Mono) image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            for (int y = 0; y < info.Lines; ++y) std::memcpy(image.scanLine(y), rows.data() + std::size_t(y) * rowBytes, rowBytes);
        }
    }
    // Back to the user's own resolution and area.
    Device->SetNumber(resolutionName, saved.Resolution.Current);
    // Only the options present before the preview are written back.
    for (const auto& [name, n] : {std::pair{"br-x", saved.BrX}, std::pair{"br-y", saved.BrY},
                                  std::pair{"tl-x", saved.TlX}, std::pair{"tl-y", saved.TlY}})
        if (n.Present) Device->SetNumber(name, n.Current);
    // After a failed preview the earlier image stays in place.
    if (!image.isNull()) Preview->SetImage(image);
    PreviewButton->setEnabled(true);
    ScanButton->setEnabled(true);
    ScanButton->setFocus();
    // Refills so the widgets show the restored values.
    FillFromDevice();
}
