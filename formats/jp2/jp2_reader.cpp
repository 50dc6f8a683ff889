// ReadJp2 / ReadJ2k: decoded by OpenJPEG, then scaled to 8 bits per channel, YCbCr turned into
// RGB and subsampled components stretched to the image size.

#include "formats/core/checked_size.h"
#include "formats/jp2/jp2.h"
#include "formats/jp2/jp2_stream.h"

#include <algorithm>
#include <cmath>

namespace {

// A component sample scaled to 0..255.
inline int Sample(const opj_image_comp_t& c, int x, int y)
{
    // Maps image pixel (x, y) onto the component's own grid by dividing by its subsampling step,
    // held to the last column and row; with dx 2 and w 3, x 5 reads column 2 and x 7 is held to
    // column 2 as well.
    const int cx = std::min<int>(x / int(c.dx), int(c.w) - 1), cy = std::min<int>(y / int(c.dy), int(c.h) - 1);
    int v = c.data[size_t(cy) * c.w + size_t(cx)];
    // Signed samples are lifted by half their range, so an 8-bit signed -128..127 becomes 0..255.
    if (c.sgnd) v += 1 << (c.prec - 1);
    // Precision is brought to 8 bits by shifting: a 12-bit 4095 gives 255, a 1-bit 1 gives 128;
    // the clamp catches anything still outside 0..255.
    v = c.prec > 8 ? v >> (c.prec - 8) : v << (8 - c.prec);
    return std::clamp(v, 0, 255);
}

inline uint8_t Clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Accepts one component or at least three, and checks only the first three: each needs data,
// non-zero sizes and steps, a precision of 1 to 31 so the shifts in Sample stay within an int, and
// enough samples to cover the image once multiplied by its step.
bool Usable(const opj_image_t& image, int width, int height)
{
    if (image.numcomps != 1 && image.numcomps < 3) return false;
    for (OPJ_UINT32 i = 0; i < std::min<OPJ_UINT32>(image.numcomps, 3); ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (!c.data || c.w == 0 || c.h == 0 || c.dx == 0 || c.dy == 0 || c.prec == 0 || c.prec > 31) return false;
        if (int64_t(c.w) * c.dx < width || int64_t(c.h) * c.dy < height) return false;
    }
    return true;
}

void ReadJpeg2000(const TReadArgs& args, OPJ_CODEC_FORMAT format)
{
    TIOParamsVals& params = args.Params;
    TProgressRec& progress = args.Progress;
    // A positive StreamSize bounds the codestream; otherwise everything left in the stream is
    // offered.
    const int64_t length = args.StreamSize > 0 ? args.StreamSize : args.Stream.Remaining();
    TOpjStream stream = OpenOpjStream(args.Stream, length, true);
    TOpjCodec codec(opj_create_decompress(format));
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* raw = nullptr;
    if (!stream || !codec) {
        progress.Abort();
        return;
    }
    SilenceOpjCodec(codec.get());
    // raw is wrapped whether or not the header read succeeded, so whatever the library allocated
    // is still destroyed on every return below.
    const bool headerRead = opj_setup_decoder(codec.get(), &parameters) && opj_read_header(stream.get(), codec.get(), &raw);
    TOpjImage image(raw);
    if (!headerRead || !image || image->x1 <= image->x0 || image->y1 <= image->y0) {
        progress.Abort();
        return;
    }
    const int width = int(image->x1 - image->x0), height = int(image->y1 - image->y0);
    params.Width = width;
    params.Height = height;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = image->numcomps >= 3 ? 3 : 1;
    // Two components count as grey; three or more are sYCC (2) when the header says so, else RGB
    // (1).
    params.J2kColorSpace = image->numcomps < 3 ? 0 : image->color_space == OPJ_CLRSPC_SYCC ? 2 : 1;
    params.DpiX = params.DpiY = IEDefaultDpi;
    if (args.ParamsOnly) return;
    // The size limit is checked before opj_decode allocates the sample buffers, and Usable only
    // after it, since data pointers exist only once decoded.
    if (!IEImageBytes(width, height, 24, params.MaxImageBytes) || !opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get()) || !Usable(*image, width, height)) {
        progress.Abort();
        return;
    }
    TIEBitmap& bitmap = args.Bitmap;
    bitmap.Allocate(width, height, ipf24RGB);
    const bool grey = image->numcomps < 3, ycc = params.J2kColorSpace == 2;
    // Progress runs 0..99 by row: at row 50 of 200 it reports 25.
    const double factor = 100.0 / height;
    for (int y = 0; y < height; ++y) {
        if (progress.OnProgress) progress.Report(int(std::trunc(y * factor)));
        if (progress.Aborted()) return;
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + 3 * x;
            if (grey) {
                p[0] = p[1] = p[2] = uint8_t(Sample(image->comps[0], x, y));
                continue;
            }
            const int a = Sample(image->comps[0], x, y), b = Sample(image->comps[1], x, y), c = Sample(image->comps[2], x, y);
            // Full-range YCbCr to RGB, written into blue-green-red order; a = 128, b = 128, c =
            // 228 gives red 128 + 140.2, clamped to 255.
            if (ycc) {
                p[2] = Clamp8(a + 1.402 * (c - 128));
                p[1] = Clamp8(a - 0.344136 * (b - 128) - 0.714136 * (c - 128));
                p[0] = Clamp8(a + 1.772 * (b - 128));
            } else {
                p[2] = uint8_t(a), p[1] = uint8_t(b), p[0] = uint8_t(c);
            }
        }
    }
}

}  // namespace

void ReadJp2(const TReadArgs& args) { ReadJpeg2000(args, OPJ_CODEC_JP2); }
void ReadJ2k(const TReadArgs& args) { ReadJpeg2000(args, OPJ_CODEC_J2K); }
