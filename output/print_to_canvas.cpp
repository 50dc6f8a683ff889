/*
 * Prints an image onto a device canvas. PlacementRect turns the placement, given in inches, into a
 * rectangle of device dots. PrintToCanvas then sends the image in bands of up to 8 MiB: averaged
 * down when the rectangle is narrower than the image, stretched otherwise. Each band goes to
 * DrawBand, and a false return stops drawing at once; after each band, progress goes to
 * io.OnProgress as a percent. An optional gamma table is applied to each output pixel.
 */
#include "output/print_to_canvas.h"

#include "platform/printer/printer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace {

// Bytes of one band handed to the canvas: large enough that the device compresses big blocks,
// small enough to stay a few megabytes.
constexpr qsizetype BandBytes = 8 << 20;

// Truncation toward zero, limited so that a rectangle's edges and band offsets stay within int.
int Trunc(double v)
{
    // ±2^29 keeps the sum of two such values within int. NaN gives 0, and −2.7 gives −2.
    constexpr double Limit = 1 << 29;
    if (std::isnan(v)) return 0;
    return int(std::clamp(std::trunc(v), -Limit, Limit));
}

// Maps each of count target cells onto the source cells [first, last) that fall into it.
struct TCellSpan {
    int64_t First, Last;
};
std::vector<TCellSpan> CellSpans(int64_t source, int64_t count)
{
    std::vector<TCellSpan> spans(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        // Spans split the source evenly and are never empty; min keeps first inside the source. 10
        // sources over 4 targets give [0,2), [2,5), [5,7), [7,10). When targets outnumber sources,
        // neighbours share one: 2 over 4 gives [0,1), [0,1), [1,2), [1,2).
        const int64_t first = std::min(source - 1, i * source / count);
        spans[size_t(i)] = {first, std::max(first + 1, (i + 1) * source / count)};
    }
    return spans;
}

// QImage reports a failed allocation as a null image.
QImage Checked(QImage image)
{
    if (image.isNull()) throw std::bad_alloc();
    return image;
}

int BandRows(qsizetype bytesPerLine)
{
    // Rows per band come from the 8 MiB budget, with at least one row; 16000 bytes per line gives
    // 524 rows.
    return int(std::max<qsizetype>(1, BandBytes / std::max<qsizetype>(1, bytesPerLine)));
}

QImage MonoBand(int width, int rows)
{
    QImage band(width, rows, QImage::Format_Mono);
    // Index 0 is black and 1 is white, so 1-bit source rows can be copied as raw bits.
    band.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    return band;
}

// Draws the image at its own size, band after band, each stretched over the device rows its
// source rows cover.
bool DrawEnlarged(TImageIO& io, const TIEBitmap& bitmap, TPrintCanvas& canvas, const QRect& rect,
                  const std::optional<std::array<uint8_t, 256>>& gamma)
{
    const int width = bitmap.Width(), height = bitmap.Height();
    const bool mono = bitmap.PixelFormat() == ipf1Bit;
    // A one-row band is made first only to learn Qt's padded bytes per line for this width and
    // format; the full band is then sized from that.
    QImage band = mono ? MonoBand(width, 1) : QImage(width, 1, QImage::Format_RGB32);
    const int bandRows = std::min(height, BandRows(band.bytesPerLine()));
    band = Checked(mono ? MonoBand(width, bandRows) : QImage(width, bandRows, QImage::Format_RGB32));
    std::vector<TRGB> rgb(mono ? 0 : size_t(width));
    const int64_t h = rect.height();
    for (int first = 0; first < height; first += bandRows) {
        const int rows = std::min(bandRows, height - first);
        for (int r = 0; r < rows; ++r) {
            uint8_t* out = band.scanLine(r);
            if (mono) {
                // 1-bit rows are copied raw, no more bytes than either row length holds, and get
                // no gamma.
                std::memcpy(out, bitmap.ScanLine(first + r), size_t(std::min<qsizetype>(band.bytesPerLine(), bitmap.RowLen())));
                continue;
            }
            IERowToRGB(bitmap, first + r, rgb.data());
            auto* pixel = reinterpret_cast<QRgb*>(out);
            for (int x = 0; x < width; ++x) {
                const TRGB c = rgb[size_t(x)];
                pixel[x] = gamma ? qRgb((*gamma)[c.r], (*gamma)[c.g], (*gamma)[c.b]) : qRgb(c.r, c.g, c.b);
            }
        }
        // Band rows map to device rows in proportion: with image height 1000 and rect height 3000,
        // the first 524 rows cover 1572 device rows. A band that maps to no device row is skipped.
        const int top = rect.top() + int(first * h / height);
        const int bottom = rect.top() + int((first + rows) * h / height);
        if (bottom > top) {
            // A short last band is cut to its filled rows, so the rows left over from the previous
            // band are not drawn.
            const QImage part = rows == bandRows ? band : band.copy(0, 0, width, rows);
            if (!canvas.DrawBand(QRect(rect.left(), top, rect.width(), bottom - top), part)) return false;
        }
        // The percent done is counted in source rows, in 64 bits so the product cannot overflow.
        if (io.OnProgress) io.OnProgress(&io, int(int64_t(first + rows) * 100 / height));
    }
    return true;
}

// Draws the image averaged down to the device's dots: each dot is the mean of the source
// pixels that fall into it.
bool DrawReduced(TImageIO& io, const TIEBitmap& bitmap, TPrintCanvas& canvas, const QRect& rect,
                 const std::optional<std::array<uint8_t, 256>>& gamma)
{
    // Only the width is known to shrink here; when the height grows, neighbouring row spans repeat
    // source rows.
    const int w = rect.width(), h = rect.height();
    const std::vector<TCellSpan> columns = CellSpans(bitmap.Width(), w);
    const std::vector<TCellSpan> rows = CellSpans(bitmap.Height(), h);
    std::vector<TRGB> source(size_t(bitmap.Width()));
    std::vector<uint64_t> sums(size_t(w) * 3);
    const int bandRows = std::min(h, BandRows(qsizetype(w) * 4));
    QImage band = Checked(QImage(w, bandRows, QImage::Format_RGB32));
    for (int first = 0; first < h; first += bandRows) {
        const int count = std::min(bandRows, h - first);
        for (int r = 0; r < count; ++r) {
            const TCellSpan span = rows[size_t(first + r)];
            std::fill(sums.begin(), sums.end(), 0);
            for (int64_t sy = span.First; sy < span.Last; ++sy) {
                IERowToRGB(bitmap, int32_t(sy), source.data());
                for (int dx = 0; dx < w; ++dx) {
                    uint64_t* sum = &sums[size_t(dx) * 3];
                    for (int64_t sx = columns[size_t(dx)].First; sx < columns[size_t(dx)].Last; ++sx) {
                        const TRGB c = source[size_t(sx)];
                        sum[0] += c.r;
                        sum[1] += c.g;
                        sum[2] += c.b;
                    }
                }
            }
            auto* pixel = reinterpret_cast<QRgb*>(band.scanLine(r));
            const uint64_t rowsIn = uint64_t(span.Last - span.First);
            for (int dx = 0; dx < w; ++dx) {
                // n is never zero because spans are never empty; adding n / 2 rounds. A 2 × 2
                // block of 10, 11, 12, 13 sums to 46 and gives (46 + 2) / 4 = 12.
                const uint64_t n = rowsIn * uint64_t(columns[size_t(dx)].Last - columns[size_t(dx)].First);
                const uint64_t* sum = &sums[size_t(dx) * 3];
                uint8_t c[3];
                for (int k = 0; k < 3; ++k) {
                    c[k] = uint8_t((sum[k] + n / 2) / n);
                    // Gamma applies to the mean, not to each source pixel.
                    if (gamma) c[k] = (*gamma)[c[k]];
                }
                pixel[dx] = qRgb(c[0], c[1], c[2]);
            }
        }
        const QImage part = count == bandRows ? band : band.copy(0, 0, w, count);
        // Each band row is one device row, so the canvas does no stretching.
        if (!canvas.DrawBand(QRect(rect.left(), rect.top() + first, w, count), part)) return false;
        if (io.OnProgress) io.OnProgress(&io, int(int64_t(first + count) * 100 / h));
    }
    return true;
}

}  // namespace

TDeviceGeometry TDeviceGeometry::Of(const TPrintCanvas& canvas)
{
    return {GetDeviceCaps(canvas, LOGPIXELSX), GetDeviceCaps(canvas, LOGPIXELSY), GetDeviceCaps(canvas, HORZRES),
            GetDeviceCaps(canvas, VERTRES)};
}

QSize PrintResolution(TImageIO& io)
{
    int dpiX = 0, dpiY = 0;
    if (TIEViewLink* view = io.AttachedImage()) {
        view->GetResolution(dpiX, dpiY);
    } else {
        dpiX = io.Params.DpiX;
        dpiY = io.Params.DpiY;
    }
    // A resolution of 0 or less falls back to the screen's logical dpi. The resolution comes from
    // the attached view when there is one, otherwise from io.Params.
    return QSize(dpiX > 0 ? dpiX : ScreenLogicalDpiX(), dpiY > 0 ? dpiY : ScreenLogicalDpiY());
}

QRect PlacementRect(const TDeviceGeometry& device, QSize size, QSize resolution, const TPrintPlacement& p)
{
    // Lengths are in inches until the return, which multiplies by device dpi. For example, a 600
    // dpi device with 4800 × 6300 dots is an 8 × 10.5 in page, and 1-inch margins leave 6 × 8.5
    // in.
    const double dpiX = device.DpiX, dpiY = device.DpiY;
    const double pageW = device.HorzRes / dpiX, pageH = device.VertRes / dpiY;
    const double wPx = size.width(), hPx = size.height();
    const double availW = pageW - (p.LeftMargin + p.RightMargin);
    const double availH = pageH - (p.TopMargin + p.BottomMargin);

    double W = 0, H = 0;
    switch (p.SizeMode) {
    case smNormal:
        // Image pixels over image dpi: 1500 × 1200 at 300 dpi is 5 × 4 in. Centred on the page
        // above, that is at (1.5, 3.25) in, giving QRect(900, 1950, 3000, 2400).
        W = wPx / resolution.width();
        H = hPx / resolution.height();
        break;
    case smFitToPage: {
        // Only the aspect of a and b matters, since f scales both to the tighter available side.
        // 3000 × 2000 at 600 dpi (5 × 3.33 in) gets f = min(6 / 5, 8.5 / 3.33) = 1.2 and becomes 6
        // × 4 in.
        const double a = wPx / dpiX, b = hPx / dpiY;
        const double f = std::min(availW / a, availH / b);
        W = a * f;
        H = b * f;
        break;
    }
    case smStretchToPage:
        W = availW;
        H = availH;
        break;
    case smGivenSize:
        W = p.GivenWidth;
        H = p.GivenHeight;
        break;
    }

    // Offsets are measured from the corner of the printable area. An image larger than the
    // available area gets a negative offset when centred or aligned right or bottom.
    double X = 0, Y = 0;
    switch (p.HorizontalPlace) {
    case hpLeft: X = p.LeftMargin; break;
    case hpCentre: X = p.LeftMargin + (availW - W) / 2; break;
    case hpRight: X = p.LeftMargin + availW - W; break;
    }
    switch (p.VerticalPlace) {
    case vpTop: Y = p.TopMargin; break;
    case vpCentre: Y = p.TopMargin + (availH - H) / 2; break;
    case vpBottom: Y = p.TopMargin + availH - H; break;
    }
    return QRect(Trunc(dpiX * X), Trunc(dpiY * Y), Trunc(dpiX * W), Trunc(dpiY * H));
}

std::array<uint8_t, 256> GammaTable(double gamma)
{
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[size_t(v)] = uint8_t(std::clamp(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)), 0L, 255L));
    return table;
}

bool PrintToCanvas(TImageIO& io, TPrintCanvas* canvas, const TPrintPlacement& placement)
{
    TPrintCanvas& target = canvas ? *canvas : Printer().Canvas();
    const TIEBitmap* bitmap = io.IEBitmap();
    // An empty image, device dpi of 0 or less, or an empty rectangle draws nothing and returns
    // true; only a canvas that stops a band gives false.
    if (!bitmap || bitmap->Empty()) return true;
    const TDeviceGeometry device = TDeviceGeometry::Of(target);
    if (device.DpiX <= 0 || device.DpiY <= 0) return true;
    const QSize size(bitmap->Width(), bitmap->Height());
    const QRect rect = PlacementRect(device, size, PrintResolution(io), placement);
    if (rect.width() <= 0 || rect.height() <= 0) return true;
    std::optional<std::array<uint8_t, 256>> gamma;
    if (placement.Gamma != 1 && placement.Gamma > 0) gamma = GammaTable(placement.Gamma);
    // Width alone picks the path: a rectangle narrower than the image is averaged, otherwise bands
    // are stretched, whatever the height.
    if (rect.width() < size.width()) return DrawReduced(io, *bitmap, target, rect, gamma);
    return DrawEnlarged(io, *bitmap, target, rect, gamma);
}
