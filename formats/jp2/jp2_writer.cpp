// WriteJp2 / WriteJ2k: one quality layer, reversible below the rate of 1, irreversible above.

#include "formats/core/two_colour.h"
#include "formats/core/write_check_stream.h"
#include "formats/jp2/jp2.h"
#include "formats/jp2/jp2_stream.h"

#include <cmath>
#include <vector>

namespace {

void WriteJpeg2000(const TWriteArgs& args, OPJ_CODEC_FORMAT format)
{
    const TIEBitmap& bitmap = args.Bitmap;
    TIOParamsVals& params = args.Params;
    TProgressRec& progress = args.Progress;
    if (bitmap.Empty()) {
        progress.Abort();
        return;
    }
    TIEBitmap copy;
    // source holds blue-green-red rows; copy is declared before it because source may refer to it.
    const TIEBitmap& source = IEWorkingCopy(bitmap, ipf24RGB, copy);
    const int width = source.Width(), height = source.Height();
    // Any J2kColorSpace other than 0, including 2, is written as three sRGB components.
    const bool grey = params.J2kColorSpace == 0;
    const int components = grey ? 1 : 3;

    std::vector<opj_image_cmptparm_t> layout(static_cast<size_t>(components));
    for (opj_image_cmptparm_t& c : layout) {
        c = {};
        c.dx = c.dy = 1;
        c.w = OPJ_UINT32(width);
        c.h = OPJ_UINT32(height);
        c.prec = 8;
    }
    TOpjImage image(opj_image_create(OPJ_UINT32(components), layout.data(), grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!image) {
        progress.Abort();
        return;
    }
    // The image area starts at the origin and spans the whole bitmap.
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source.ScanLine(y);
        const size_t at = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * x;
            if (grey) {
                // Luma in thousandths with +500 for rounding: white gives (255 × 1000 + 500) /
                // 1000 = 255.
                image->comps[0].data[at + size_t(x)] = (p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000;
            } else {
                // Components 0, 1, 2 receive red, green and blue from p[2], p[1], p[0].
                for (int c = 0; c < 3; ++c) image->comps[c].data[at + size_t(x)] = p[2 - c];
            }
        }
    }

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    // Rates at or below 0 and at or above 1 are lossless with the reversible wavelet; a rate of
    // 0.25 sets a ratio of 4 with the irreversible one.
    const bool lossless = !(params.J2kRate > 0 && params.J2kRate < 1);
    parameters.tcp_rates[0] = lossless ? 0.0f : float(1.0 / params.J2kRate);
    parameters.irreversible = lossless ? 0 : 1;
    // The component transform applies only to three components.
    parameters.tcp_mct = grey ? 0 : 1;
    parameters.prog_order = params.J2kProgression == 1 ? OPJ_RLCP : OPJ_LRCP;
    // Fewer resolution levels than the default for images too small for five.
    while (parameters.numresolution > 1 && (std::min(width, height) >> (parameters.numresolution - 1)) < 1)
        --parameters.numresolution;

    // Write failures are recorded by the wrapper and tested after the flush, so a failed write
    // aborts even when the encoder reported success.
    TWriteCheckStream checked(args.Stream);
    TOpjCodec codec(opj_create_compress(format));
    TOpjStream stream = OpenOpjStream(checked, 0, false);
    if (!codec || !stream) {
        progress.Abort();
        return;
    }
    SilenceOpjCodec(codec.get());
    const bool done = opj_setup_encoder(codec.get(), &parameters, image.get()) &&
                      opj_start_compress(codec.get(), image.get(), stream.get()) && opj_encode(codec.get(), stream.get()) &&
                      opj_end_compress(codec.get(), stream.get());
    // This must come before checked.Failed(), or bytes the library still holds would not yet have
    // been written.
    stream.reset();  // flushes what the library still holds
    // Aborting leaves whatever bytes were already written in args.Stream.
    if (!done || checked.Failed()) progress.Abort();
}

}  // namespace

void WriteJp2(const TWriteArgs& args) { WriteJpeg2000(args, OPJ_CODEC_JP2); }
void WriteJ2k(const TWriteArgs& args) { WriteJpeg2000(args, OPJ_CODEC_J2K); }
