/*
 * Builds an options dialog with one tab for each format bit set in pages. Each control starts from
 * the current value of its field in the I/O component's Params and adds a store lambda to FStores.
 * Store runs those lambdas only when OK is pressed, so Cancel leaves Params untouched. The free
 * DoPreviews function first converts the bitmap to 24-bit, then offers the OnDoPreviews handler
 * the chance to replace the dialog, and otherwise runs the dialog. A copy of the bitmap, scaled to
 * fit, is shown beside the tabs.
 */
#include "platform/proc/io_previews_dialog.h"

#include "platform/view/bitmap_image.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The preview label is at least this many pixels on each side, and the image is scaled to fit
// inside such a square.
constexpr int kPreviewSide = 200;

// Bit depths a page offers, and how each is stored as bits per sample × samples per pixel.
struct TDepth {
    int Bits, BitsPerSample, SamplesPerPixel;
};
// Most depths are one sample of that many bits. 15 is stored as 5 bits × 3 samples and 24 as 8 ×
// 3.
constexpr TDepth kDepths[] = {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}, {6, 6, 1}, {7, 7, 1}, {8, 8, 1}, {15, 5, 3}, {24, 8, 3}};

const TDepth& DepthOf(int bits)
{
    for (const TDepth& d : kDepths)
        if (d.Bits == bits) return d;
    // A bit count not in the table falls back to the last entry, 24 bits as 8 × 3.
    return kDepths[std::size(kDepths) - 1];
}

// Builds one page's form and collects how to store it.
class TPageBuilder {
public:
    // FStores refers to the dialog's vector, so the lambdas pushed here outlive the builder, which
    // is returned by value for each page.
    TPageBuilder(QWidget* page, std::vector<std::function<void(TIOParamsVals&)>>& stores) : FForm(new QFormLayout(page)), FStores(stores) {}

    // Combo index plus offset gives the enum value. The field's value minus offset is clamped into
    // the list, so a value of 12 with 9 items selects index 8. The lambda keeps a reference to
    // field, which therefore has to live as long as the dialog.
    template <class T>
    void Choice(const QString& label, const QStringList& items, T& field, int offset = 0)
    {
        auto* combo = Named(new QComboBox, label);
        combo->addItems(items);
        combo->setCurrentIndex(std::clamp(int(field) - offset, 0, int(items.size()) - 1));
        FForm->addRow(label, combo);
        FStores.push_back([combo, &field, offset](TIOParamsVals&) { field = T(combo->currentIndex() + offset); });
    }
    void Number(const QString& label, int min, int max, int& field)
    {
        // QSpinBox clamps the initial value to the range set just before it, so a stored value
        // above max shows, and is later stored back, as max.
        auto* spin = Named(new QSpinBox, label);
        spin->setRange(min, max);
        spin->setValue(field);
        FForm->addRow(label, spin);
        FStores.push_back([spin, &field](TIOParamsVals&) { field = spin->value(); });
    }
    void Flag(const QString& label, bool& field)
    {
        auto* box = Named(new QCheckBox(label), label);
        box->setChecked(field);
        FForm->addRow(box);
        FStores.push_back([box, &field](TIOParamsVals&) { field = box->isChecked(); });
    }
    void Text(const QString& label, std::string& field)
    {
        // The text round-trips through QString and is converted back by toStdString when stored.
        auto* edit = Named(new QLineEdit(QString::fromStdString(field)), label);
        FForm->addRow(label, edit);
        FStores.push_back([edit, &field](TIOParamsVals&) { field = edit->text().toStdString(); });
    }
    // The current depth is BitsPerSample × SamplesPerPixel, so 8 × 3 selects "24". Each item
    // carries its bit count as item data.
    void BitDepth(const TIOParamsVals& params, std::initializer_list<int> offered)
    {
        const QString label = "Bits per pixel";
        auto* combo = Named(new QComboBox, label);
        const int current = params.BitsPerSample * params.SamplesPerPixel;
        for (int bits : offered) {
            combo->addItem(QString::number(bits), bits);
            if (bits == current) combo->setCurrentIndex(combo->count() - 1);
        }
        // Adding the first item to an empty combo makes it current, so the item data is compared
        // as well. A depth that is not offered, such as 16 on the PNG page, selects the last and
        // largest entry.
        if (combo->currentIndex() < 0 || combo->itemData(combo->currentIndex()).toInt() != current) combo->setCurrentIndex(combo->count() - 1);
        FForm->addRow(label, combo);
        // The chosen count is split back through DepthOf into both fields. These are written on
        // the Params passed to the lambda, not on a captured reference.
        FStores.push_back([combo](TIOParamsVals& p) {
            const TDepth& d = DepthOf(combo->currentData().toInt());
            p.BitsPerSample = d.BitsPerSample;
            p.SamplesPerPixel = d.SamplesPerPixel;
        });
    }

private:
    template <class W>
    W* Named(W* widget, const QString& name)
    {
        // Each control is named after its label for accessibility, so it can be found by that
        // name.
        widget->setAccessibleName(name);
        return widget;
    }
    QFormLayout* FForm;
    std::vector<std::function<void(TIOParamsVals&)>>& FStores;
};

} // namespace

TIOPreviewsDialog::TIOPreviewsDialog(TImageIO& io, int pages, QWidget* parent) : QDialog(parent), FIO(io)
{
    setWindowTitle("Options");
    // p refers to io.Params itself, so every store lambda writes straight into the component's
    // fields.
    TIOParamsVals& p = io.Params;
    FTabs = new QTabWidget;
    FTabs->setAccessibleName("Pages");
    auto page = [this](const char* title) {
        auto* widget = new QWidget;
        FTabs->addTab(widget, title);
        return TPageBuilder(widget, FStores);
    };
    // Tabs always appear in the order JPEG, TIFF, GIF, BMP, PNG whatever the order of the mask
    // bits. Bits not tested here add nothing, and a mask of 0 gives a dialog with no tabs.
    if (pages & ioppJPEG) {
        TPageBuilder b = page("JPEG");
        b.Number("Quality", 1, 100, p.JpegQuality);
        b.Choice("Colour space", {"RGB", "Grey", "YCbCr", "CMYK", "YCbCrK"}, p.JpegColorSpace);
        b.Choice("DCT method", {"Accurate integer", "Fast integer", "Floating point"}, p.JpegDctMethod);
        b.Number("Smoothing", 0, 100, p.JpegSmooth);
        b.Flag("Optimal Huffman", p.JpegOptimalHuffman);
        b.Flag("Progressive", p.JpegProgressive);
    }
    if (pages & ioppTIFF) {
        TPageBuilder b = page("TIFF");
        b.Choice("Compression", {"None", "CCITT Huffman", "CCITT G3", "CCITT G3 2D", "CCITT G4", "LZW", "Old JPEG", "JPEG", "PackBits"},
                 p.TiffCompression);
        b.Choice("Photometric", {"White is zero", "Black is zero", "RGB", "Palette", "Mask", "CMYK", "YCbCr", "CIELab"}, p.TiffPhotometric);
        b.BitDepth(p, {1, 4, 8, 24});
        b.Text("Document name", p.TiffDocumentName);
        b.Text("Image description", p.TiffImageDescription);
        b.Text("Page name", p.TiffPageName);
        b.Number("Page number", 0, 65535, p.TiffPageNumber);
        b.Number("Page count", 0, 65535, p.TiffPageCount);
    }
    if (pages & ioppGIF) {
        TPageBuilder b = page("GIF");
        b.BitDepth(p, {1, 2, 3, 4, 5, 6, 7, 8});
        b.Number("Left", 0, 65535, p.GifXPos);
        b.Number("Top", 0, 65535, p.GifYPos);
        b.Number("Delay (1/100 s)", 0, 65535, p.GifDelayTime);
        b.Flag("Transparent", p.GifTransparent);
        b.Flag("Interlaced", p.GifInterlaced);
    }
    if (pages & ioppBMP) {
        TPageBuilder b = page("BMP");
        b.BitDepth(p, {1, 4, 8, 15, 24});
        b.Choice("Compression", {"None", "Run-length"}, p.BmpCompression);
    }
    if (pages & ioppPNG) {
        TPageBuilder b = page("PNG");
        b.BitDepth(p, {1, 8, 24});
        b.Flag("Interlaced", p.PngInterlaced);
        b.Choice("Filter", {"None", "Sub", "Paeth"}, p.PngFilter);
        b.Number("Compression", 0, 9, p.PngCompression);
    }

    auto* preview = new QLabel;
    preview->setAccessibleName("Preview");
    preview->setMinimumSize(kPreviewSide, kPreviewSide);
    preview->setAlignment(Qt::AlignCenter);
    // Without a bitmap, or with an empty one, the preview label stays blank at its minimum size.
    if (TIEBitmap* bitmap = io.IEBitmap(); bitmap && !bitmap->Empty()) {
        const QImage image = BitmapToQImage(*bitmap);
        preview->setPixmap(QPixmap::fromImage(image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Store runs before accept, so Params are written only when OK is pressed.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(preview);
    top->addWidget(FTabs, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

void TIOPreviewsDialog::Store()
{
    // Stores run in creation order. When the TIFF and PNG pages are both present, both write the
    // depth fields, and the PNG value, written later, is the one kept.
    for (const auto& store : FStores) store(FIO.Params);
}

bool DoPreviews(TImageIO& io, int pages, QWidget* parent)
{
    // Non-empty bitmaps that are not 1-bit are converted to 24-bit before the handler or the
    // dialog sees them.
    if (TIEBitmap* bitmap = io.IEBitmap(); bitmap && !bitmap->Empty() && bitmap->PixelFormat() != ipf1Bit)
        bitmap->ConvertTo(ipf24RGB);
    if (io.OnDoPreviews) {
        bool handled = false;
        // The handler receives io and a flag. Setting the flag skips the dialog and makes the
        // result true.
        io.OnDoPreviews(&io, handled);
        if (handled) return true;
    }
    TIOPreviewsDialog dialog(io, pages, parent);
    return dialog.exec() == QDialog::Accepted;
}
