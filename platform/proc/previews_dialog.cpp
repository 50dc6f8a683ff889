/*
 * Shows a tabbed dialog of image effects with before, after and, for FFT, spectrum previews. A
 * static table describes each effect: its mask bit, its two-language title, its parameters and an
 * Apply function that maps an image, the parameter values and keepSize to a result. The
 * constructor adds a tab for each table entry whose bit is in pages, keeps one TValueControl per
 * value and connects every change to SchedulePreview. That restarts a zero-delay single-shot timer
 * whose timeout runs RefreshPreview on a scaled-down copy. ApplyTo runs the current tab's effect
 * on any image, and the caller uses it at full size once the user confirms.
 */
#include "platform/proc/previews_dialog.h"

#include "platform/proc/dialog_texts.h"
#include "platform/proc/effects.h"
#include "platform/proc/image_proc.h"
#include "platform/proc/rotate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {

// Previews are at most this many pixels on a side, and larger sources are scaled down to fit.
constexpr int kPreviewSide = 220;

enum TParamKind { pkSlider, pkChoice, pkKernel };

// For a slider, Min and Max bound both the slider and its spin box, and Default is the starting
// value. For a choice, Default is the starting index into Choices. For a kernel, Min and Max bound
// each of nine cells, and Default is not read.
struct TEffectParam {
    TDialogText Label;
    TParamKind Kind;
    int Min, Max, Default;
    std::vector<TDialogText> Choices = {};
};

using TApply = std::function<QImage(const QImage&, const std::vector<int>&, bool keepSize)>;

} // namespace

// Bit is tested against the pages mask. Apply receives the values in the order of Params, and a
// kernel supplies nine of them.
struct TEffectPageInfo {
    int Bit;
    TDialogText Title;
    std::vector<TEffectParam> Params;
    TApply Apply;
};

namespace {

const std::vector<TEffectPageInfo>& PageTable()
{
    // The order of this table is the tab order. As a function-local static it is built once, on
    // the first call.
    static const std::vector<TEffectPageInfo> table = {
        {ppeColorAdjust, {"Contraste", "Contrast"},
         {{{"Contraste", "Contrast"}, pkSlider, -100, 100, 0}, {{"Luminosité", "Brightness"}, pkSlider, -100, 100, 0}},
         [](const QImage& i, const std::vector<int>& v, bool) { return AdjustContrast(i, v[0], v[1]); }},
        {ppeHSV, {"TSV", "HSV"},
         {{{"Teinte", "Hue"}, pkSlider, -180, 180, 0}, {{"Saturation", "Saturation"}, pkSlider, -100, 100, 0},
          {{"Valeur", "Value"}, pkSlider, -100, 100, 0}},
         [](const QImage& i, const std::vector<int>& v, bool) { return AdjustHSV(i, v[0], v[1], v[2]); }},
        {ppeHSL, {"TSL", "HSL"},
         {{{"Teinte", "Hue"}, pkSlider, -180, 180, 0}, {{"Saturation", "Saturation"}, pkSlider, -100, 100, 0},
          {{"Clarté", "Lightness"}, pkSlider, -100, 100, 0}},
         [](const QImage& i, const std::vector<int>& v, bool) { return AdjustHSL(i, v[0], v[1], v[2]); }},
        {ppeRGB, {"RVB", "RGB"},
         {{{"Rouge", "Red"}, pkSlider, -255, 255, 0}, {{"Vert", "Green"}, pkSlider, -255, 255, 0},
          {{"Bleu", "Blue"}, pkSlider, -255, 255, 0}},
         [](const QImage& i, const std::vector<int>& v, bool) { return AdjustRGB(i, v[0], v[1], v[2]); }},
        {ppeUserFilter, {"Filtre personnalisé", "User filter"},
         {{{"Noyau", "Kernel"}, pkKernel, -99, 99, 0}, {{"Diviseur", "Divisor"}, pkSlider, -100, 100, 1},
          {{"Décalage", "Bias"}, pkSlider, -255, 255, 0}},
         [](const QImage& i, const std::vector<int>& v, bool) {
             // Values 0 to 8 are the kernel cells row by row, 9 is the divisor and 10 the bias,
             // because the kernel pushes its nine controls before the later parameters.
             std::array<int, 9> k;
             std::copy_n(v.begin(), 9, k.begin());
             return UserFilter(i, k, v[9], v[10]);
         }},
        {ppeEqualize, {"Égalisation", "Equalization"},
         {{{"Canaux", "Channels"}, pkChoice, 0, 1, 0, {{"Luminance", "Luminance"}, {"Chaque canal", "Each channel"}}}},
         [](const QImage& i, const std::vector<int>& v, bool) { return Equalize(i, v[0] == 1); }},
        {ppeBumpMap, {"Relief", "Bump map"},
         {{{"Lumière X (%)", "Light X (%)"}, pkSlider, 0, 100, 25}, {{"Lumière Y (%)", "Light Y (%)"}, pkSlider, 0, 100, 25},
          {{"Profondeur", "Depth"}, pkSlider, 1, 100, 20}, {{"Mélange (%)", "Mix (%)"}, pkSlider, 0, 100, 100}},
         [](const QImage& i, const std::vector<int>& v, bool) { return BumpMap(i, v[0], v[1], v[2], v[3]); }},
        {ppeLens, {"Lentille", "Lens"},
         {{{"Centre X (%)", "Centre X (%)"}, pkSlider, 0, 100, 50}, {{"Centre Y (%)", "Centre Y (%)"}, pkSlider, 0, 100, 50},
          {{"Rayon (%)", "Radius (%)"}, pkSlider, 1, 100, 40}, {{"Réfraction", "Refraction"}, pkSlider, 10, 50, 17}},
         [](const QImage& i, const std::vector<int>& v, bool) { return Lens(i, v[0], v[1], v[2], v[3]); }},
        {ppeWave, {"Ondulation", "Wave"},
         {{{"Amplitude (%)", "Amplitude (%)"}, pkSlider, 0, 20, 2}, {{"Longueur d'onde (%)", "Wavelength (%)"}, pkSlider, 1, 100, 20},
          {{"Phase", "Phase"}, pkSlider, 0, 359, 0},
          {{"Bords", "Borders"}, pkChoice, 0, 1, 1, {{"Répéter", "Repeat"}, {"Refléter", "Reflect"}}}},
         [](const QImage& i, const std::vector<int>& v, bool) { return Wave(i, v[0], v[1], v[2], v[3] == 1); }},
        {ppeMorphFilters, {"Filtres morphologiques", "Morph filters"},
         {{{"Filtre", "Filter"}, pkChoice, 0, 3, 0,
           {{"Érosion", "Erode"}, {"Dilatation", "Dilate"}, {"Ouverture", "Open"}, {"Fermeture", "Close"}}},
          {{"Taille de la fenêtre", "Window size"}, pkSlider, 2, 15, 3}},
         [](const QImage& i, const std::vector<int>& v, bool) { return Morph(i, TMorphOperation(v[0]), v[1]); }},
        {ppeRotate, {"Rotation", "Rotate"},
         {{{"Angle", "Angle"}, pkSlider, -180, 180, 0},
          {{"Anticrénelage", "Antialias"}, pkChoice, 0, 1, 1, {{"Non", "Off"}, {"Oui", "On"}}}},
         [](const QImage& i, const std::vector<int>& v, bool keepSize) {
             // The angle is passed in degrees and choice index 1 turns antialiasing on. Uncovered
             // corners are always white here, and keepSize is passed through.
             return RotateImage(i, v[0], v[1] == 1, qRgb(255, 255, 255), keepSize);
         }},
        {ppeFFT, {"FFT", "FFT"},
         {{{"Filtre", "Filter"}, pkChoice, 0, 1, 0, {{"Passe-bas", "Low pass"}, {"Passe-haut", "High pass"}}},
          {{"Rayon (%)", "Radius (%)"}, pkSlider, 0, 100, 100}},
         [](const QImage& i, const std::vector<int>& v, bool) { return FftFilter(i, TFftFilter(v[0]), v[1]); }},
    };
    return table;
}

// Where a page keeps one value: a spin box (sliders follow it) or a combo box.
struct TValueControl {
    // Exactly one of Spin and Combo is set. Value reads the spin box's number or the combo's
    // index.
    QSpinBox* Spin = nullptr;
    QComboBox* Combo = nullptr;
    int Value() const { return Spin ? Spin->value() : Combo->currentIndex(); }
    void SetValue(int v) const
    {
        if (Spin) Spin->setValue(v);
        else Combo->setCurrentIndex(v);
    }
};

} // namespace

// Controls are kept in the order Values returns them, which is the order the page's Apply expects.
struct TPreviewsDialog::TPage {
    const TEffectPageInfo* Info;
    std::vector<TValueControl> Controls;
};

// The dialog's own texts beside the pages'.
constexpr TDialogText kTitle{"Aperçus", "Previews"};
constexpr TDialogText kOriginal{"Original", "Original"};
constexpr TDialogText kResult{"Résultat", "Result"};
constexpr TDialogText kSpectrum{"Spectre", "Spectrum"};
constexpr TDialogText kCancel{"Annuler", "Cancel"};

TPreviewsDialog::TPreviewsDialog(const QImage& source, int pages, bool keepSize, TDialogLanguage language, QWidget* parent)
    : QDialog(parent), FKeepSize(keepSize), FLanguage(language)
{
    setWindowTitle(kTitle.In(language));
    // A 1000×500 source becomes 220×110, while a source that fits in 220×220 is kept as it is.
    // Either way it is converted to RGB32, the same format ApplyTo gives every effect.
    FPreviewSource = source.width() > kPreviewSide || source.height() > kPreviewSide
                         ? source.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         : source;
    FPreviewSource = FPreviewSource.convertToFormat(QImage::Format_RGB32);

    FTabs = new QTabWidget;
    FTabs->setAccessibleName("Pages");
    for (const TEffectPageInfo& info : PageTable()) {
        // Pages whose bit is not set are skipped without adding a tab, so an index into FPages
        // always equals the tab index.
        if (!(pages & info.Bit)) continue;
        TPage page{&info, {}};
        auto* widget = new QWidget;
        auto* form = new QFormLayout(widget);
        for (const TEffectParam& param : info.Params) {
            const QString label = param.Label.In(language);
            if (param.Kind == pkChoice) {
                auto* combo = new QComboBox;
                for (const TDialogText& choice : param.Choices) combo->addItem(choice.In(language));
                // The signal is connected after the default is set, so building the dialog
                // schedules no preview.
                combo->setCurrentIndex(param.Default);
                combo->setAccessibleName(label);
                connect(combo, &QComboBox::currentIndexChanged, this, &TPreviewsDialog::SchedulePreview);
                form->addRow(label, combo);
                page.Controls.push_back({nullptr, combo});
            } else if (param.Kind == pkKernel) {
                auto* grid = new QGridLayout;
                for (int k = 0; k < 9; ++k) {
                    auto* spin = new QSpinBox;
                    spin->setRange(param.Min, param.Max);
                    // With the divisor's default of 1 and a bias of 0, this kernel leaves the
                    // image unchanged.
                    spin->setValue(k == 4 ? 1 : 0);  // the identity filter
                    spin->setAccessibleName(QString("%1 %2").arg(label).arg(k + 1));
                    connect(spin, &QSpinBox::valueChanged, this, &TPreviewsDialog::SchedulePreview);
                    grid->addWidget(spin, k / 3, k % 3);
                    page.Controls.push_back({spin, nullptr});
                }
                form->addRow(label, grid);
            } else {
                auto* row = new QHBoxLayout;
                auto* slider = new QSlider(Qt::Horizontal);
                auto* spin = new QSpinBox;
                slider->setRange(param.Min, param.Max);
                spin->setRange(param.Min, param.Max);
                slider->setValue(param.Default);
                spin->setValue(param.Default);
                slider->setAccessibleName(label);
                spin->setAccessibleName(label);
                // The slider and spin box update each other. Setting an equal value emits no
                // valueChanged, so the echo stops after one round, and only the spin box schedules
                // the preview.
                connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
                connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
                connect(spin, &QSpinBox::valueChanged, this, &TPreviewsDialog::SchedulePreview);
                row->addWidget(slider, 1);
                row->addWidget(spin);
                form->addRow(label, row);
                page.Controls.push_back({spin, nullptr});
            }
        }
        FTabs->addTab(widget, info.Title.In(language));
        FPages.push_back(std::move(page));
    }
    connect(FTabs, &QTabWidget::currentChanged, this, &TPreviewsDialog::SchedulePreview);

    FBefore = new QLabel;
    FAfter = new QLabel;
    FSpectrum = new QLabel;
    for (QLabel* label : {FBefore, FAfter, FSpectrum}) {
        label->setMinimumSize(kPreviewSide, kPreviewSide);
        label->setAlignment(Qt::AlignCenter);
    }
    FBefore->setPixmap(QPixmap::fromImage(FPreviewSource));
    auto* previews = new QHBoxLayout;
    for (auto [label, title] : {std::pair{FBefore, kOriginal}, std::pair{FAfter, kResult}, std::pair{FSpectrum, kSpectrum}}) {
        label->setAccessibleName(title.In(language));
        auto* box = new QGroupBox(title.In(language));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(label);
        previews->addWidget(box);
        // Adding the label to the box's layout makes the group box its parent, and that box stays
        // hidden until the FFT page is current.
        if (label == FSpectrum) FSpectrum->parentWidget()->setVisible(false);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Only Cancel gets a translated text; OK keeps Qt's default.
    buttons->button(QDialogButtonBox::Cancel)->setText(kCancel.In(language));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTabs);
    layout->addLayout(previews);
    layout->addWidget(buttons);

    FPreviewTimer = new QTimer(this);
    FPreviewTimer->setSingleShot(true);
    connect(FPreviewTimer, &QTimer::timeout, this, &TPreviewsDialog::RefreshPreview);
    // The first preview is computed at once, so the result pane is filled before the dialog is
    // shown.
    RefreshPreview();
}

TPreviewsDialog::~TPreviewsDialog() = default;

QStringList TPreviewsDialog::PageTitles() const
{
    QStringList titles;
    for (const TPage& page : FPages) titles << page.Info->Title.In(FLanguage);
    return titles;
}

std::vector<int> TPreviewsDialog::Values(int page) const
{
    std::vector<int> values;
    // at() throws std::out_of_range for a page index outside FPages, and SetValue does the same
    // for parameter.
    for (const TValueControl& control : FPages.at(page).Controls) values.push_back(control.Value());
    return values;
}

void TPreviewsDialog::SetValue(int page, int parameter, int value)
{
    FPages.at(page).Controls.at(parameter).SetValue(value);
}

QImage TPreviewsDialog::ApplyTo(const QImage& image) const
{
    const int current = FTabs->currentIndex();
    // With no tabs the image is returned unchanged.
    if (current < 0) return image;
    // The input is converted to RGB32 so that every Apply sees the same format, whether it gets
    // the preview copy or the full-size source.
    return FPages[current].Info->Apply(image.convertToFormat(QImage::Format_RGB32), Values(current), FKeepSize);
}

void TPreviewsDialog::SchedulePreview()
{
    // Coalesce a burst of slider moves into one preview.
    FPreviewTimer->start(0);
}

void TPreviewsDialog::RefreshPreview()
{
    FPreviewResult = ApplyTo(FPreviewSource);
    FAfter->setPixmap(QPixmap::fromImage(FPreviewResult));
    // The spectrum pane is shown only on the FFT page, and it is computed from the filtered
    // preview rather than from the original.
    const bool fft = FTabs->currentIndex() >= 0 && FPages[FTabs->currentIndex()].Info->Bit == ppeFFT;
    FSpectrum->parentWidget()->setVisible(fft);
    if (fft) FSpectrum->setPixmap(QPixmap::fromImage(FftSpectrum(FPreviewResult)));
}
