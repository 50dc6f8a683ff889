/*
 * Encodes a bitmap and an optional mask as PNG. WritePng makes a 1-bit or 24-bit working copy.
 * PlanOutput picks the output kind, depth and any palette from params and from whether the mask
 * carries alpha. WriteHeader turns that plan into IHDR, pHYs, filter, compression, PLTE, tRNS and
 * bKGD. The row loop then writes every row in each pass, either straight from the bitmap or built
 * by MakeRow.
 */
#include "formats/png/png.h"
#include "formats/png/png_io.h"

#include "formats/core/two_colour.h"
#include "formats/quantizer/quantizer.h"

#include <algorithm>
#include <vector>

namespace {

// The order matches colorTypes in WriteHeader, which indexes that table by these values.
enum TPngOutput { poGrey1, poGrey, poPalette, poRGB, poRGBA };

// Row filter by PngFilter; other values leave libpng's own choice.
constexpr int IEPngFilters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_PAETH};

// Palette depths libpng accepts: 1, 2, 4, 8.
int PaletteDepth(int bits)
{
    // Rounds up: 3 bits give 4, and 5 to 8 bits or anything larger give 8.
    for (int depth : {1, 2, 4})
        if (bits <= depth)
            return depth;
    return 8;
}

// Above 8 bits grey is written at 16; otherwise the depth follows PaletteDepth, so 3 bits give 4.
int GreyDepth(int bits) { return bits > 8 ? 16 : PaletteDepth(bits); }

struct TPngPlan {
    TPngOutput Output = poRGB;
    int BitDepth = 8;
    std::unique_ptr<TIEQuantizer> Quantizer;
    std::vector<TRGB> Palette;  // as written; with alpha, entry 0 is the transparent background
    bool Alpha = false;
};

void PlanOutput(const TIEBitmap& working, const TIOParamsVals& params, bool alpha, TPngPlan& plan)
{
    if (working.PixelFormat() == ipf1Bit) {
        // One bit per pixel is grey whatever SamplesPerPixel says: the rows go out as they are.
        plan.Output = poGrey1;
        plan.BitDepth = 1;
        return;
    }
    // Colour images are written as RGB or RGBA at 8 bits and are never reduced to a palette.
    if (params.SamplesPerPixel != 1) {
        plan.Output = alpha ? poRGBA : poRGB;
        plan.Alpha = alpha;
        return;
    }
    const int bits = std::clamp(params.BitsPerSample, 1, 16);
    if (alpha) {
        plan.Output = poPalette;
        plan.BitDepth = 8;
        plan.Alpha = true;
        // At most 255 colours, so the transparent entry fits: 8 bits give 255 plus entry 0, 256 in
        // all, and 4 bits give 16 plus 1.
        const int colours = std::min(1 << std::min(bits, 8), 255);
        std::vector<TRGB> quantized(256);
        plan.Quantizer = std::make_unique<TIEQuantizer>(working, quantized.data(), colours);
        plan.Palette.push_back(params.PngBackground);
        plan.Palette.insert(plan.Palette.end(), quantized.begin(), quantized.begin() + colours);
        return;
    }
    // PaletteDepth never exceeds 8, so 3 bits ask for 16 colours and 12 bits for 256.
    const int colours = 1 << std::min(PaletteDepth(bits), 8);
    plan.Palette.resize(256);
    plan.Quantizer = std::make_unique<TIEQuantizer>(working, plan.Palette.data(), colours);
    // When the quantizer finds only greys, a grey image is written instead and the palette is
    // dropped.
    if (plan.Quantizer->IsGrayScale()) {
        plan.Output = poGrey;
        plan.BitDepth = GreyDepth(bits);
        plan.Palette.clear();
        return;
    }
    plan.Output = poPalette;
    plan.BitDepth = PaletteDepth(bits);
    plan.Palette.resize(size_t(colours));
}

void WriteHeader(png_structp png, png_infop info, const TIEBitmap& working, const TIOParamsVals& params,
                 const TPngPlan& plan)
{
    static constexpr int colorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_PALETTE,
                                         PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
    png_set_IHDR(png, info, png_uint_32(working.Width()), png_uint_32(working.Height()), plan.BitDepth,
                 colorTypes[plan.Output], params.PngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, png_uint_32(IEPixelsPerMetre(params.DpiX)), png_uint_32(IEPixelsPerMetre(params.DpiY)),
                 PNG_RESOLUTION_METER);
    // The values 0, 1 and 2 select no filtering, sub or Paeth.
    if (params.PngFilter < 3)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, IEPngFilters[params.PngFilter]);
    png_set_compression_level(png, std::clamp(params.PngCompression, 0, 9));

    png_color_16 background{};
    const TRGB bg = params.PngBackground;
    if (plan.Output == poPalette) {
        std::vector<png_color> palette;
        for (const TRGB& c : plan.Palette)
            palette.push_back(png_color{c.r, c.g, c.b});
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        if (plan.Alpha) {
            png_byte transparent = 0;
            png_set_tRNS(png, info, &transparent, 1, nullptr);
            background.index = 0;
        } else {
            // Without transparency, the background is the palette index the quantizer maps it to.
            background.index = png_byte(plan.Quantizer->MapColor(bg));
        }
    } else if (plan.Output == poRGB || plan.Output == poRGBA) {
        background.red = bg.r;
        background.green = bg.g;
        background.blue = bg.b;
    } else {
        // Grey: the background's level in the file's own depth.
        const int level = IELuminance(bg);
        // At 16 bits the level is scaled by 257, so 255 becomes 65535. Lower depths keep the top
        // bits, so 200 at 4 bits is 12. poGrey1 also lands here, at 1 bit.
        background.gray = png_uint_16(plan.BitDepth == 16 ? level * 257 : level >> (8 - plan.BitDepth));
    }
    png_set_bKGD(png, info, &background);
    png_write_info(png, info);
    // Both transformations follow png_write_info. BGR lets the blue-first triples go out
    // unchanged, and packing squeezes the one-index-per-byte rows below 8 bits.
    if (plan.Output == poRGB || plan.Output == poRGBA)
        png_set_bgr(png);
    if (plan.Output == poPalette && plan.BitDepth < 8)
        png_set_packing(png);
}

// One output row; RGB rows need none and go out straight from the bitmap.
void MakeRow(const TIEBitmap& working, const TIEBitmap* mask, const TPngPlan& plan, int y, std::vector<png_byte>& row)
{
    const uint8_t* source = working.ScanLine(y);
    const int width = working.Width();
    switch (plan.Output) {
    case poRGBA: {
        const uint8_t* alpha = mask->ScanLine(y);
        for (int x = 0; x < width; ++x) {
            std::copy_n(source + 3 * x, 3, &row[4 * x]);
            row[4 * x + 3] = alpha[x];
        }
        break;
    }
    case poGrey:
        for (int x = 0; x < width; ++x) {
            const uint8_t level = source[3 * x + 2];  // grey: red, green and blue agree
            if (plan.BitDepth == 16) {
                // level × 257, so that white stays white at 16 bits, as the background is written
                row[2 * x] = level;
                row[2 * x + 1] = level;
            } else if (plan.BitDepth == 8) {
                row[x] = level;
            } else {
                const int shift = 8 - plan.BitDepth, perByte = 8 / plan.BitDepth;
                // The leftmost pixel goes in the highest bits. At 2 bits, 4 per byte, x = 5 goes
                // into byte 1 at shift 4, and the first pixel of each byte clears that byte.
                const int slot = (perByte - 1 - x % perByte) * plan.BitDepth;
                if (x % perByte == 0)
                    row[x / perByte] = 0;
                row[x / perByte] |= png_byte((level >> shift) << slot);
            }
        }
        break;
    case poPalette: {
        plan.Quantizer->MapRow(reinterpret_cast<const TRGB*>(source), width, row.data());
        if (plan.Alpha) {
            // Entry 0 is the transparent background: the others move up one.
            const uint8_t* alpha = mask->ScanLine(y);
            // Only fully opaque pixels keep a colour; any alpha below 255 becomes the transparent
            // entry 0.
            for (int x = 0; x < width; ++x) row[x] = png_byte(alpha[x] == 255 ? row[x] + 1 : 0);
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace

void WritePng(const TWriteArgs& args)
{
    TStream& stream = args.Stream;
    TIOParamsVals& params = args.Params;
    TProgressRec& progress = args.Progress;
    const TIEBitmap* mask = args.Mask;
    TIEBitmap copy;
    TRGB colours[2];
    // BitsPerSample 1 reduces the image to black and white, and anything else to 24 bits.
    const TIEBitmap& working = params.BitsPerSample == 1 ? IEBlackWhiteCopy(args.Bitmap, copy, colours)
                                                         : IEWorkingCopy(args.Bitmap, ipf24RGB, copy);
    if (working.Empty()) {
        progress.Abort();
        return;
    }
    // A mask of another size, or an opaque one, is ignored, and the image goes out without alpha.
    const bool alpha = mask && mask->Width() == working.Width() && mask->Height() == working.Height() &&
                       !IEIsOpaqueMask(*mask);
    TPngPlan plan;
    PlanOutput(working, params, alpha, plan);

    TPngWriter writer(stream, progress);
    png_structp png = writer.Png();
    WriteHeader(png, writer.Info(), working, params, plan);
    const int passes = png_set_interlace_handling(png);
    const int height = working.Height();
    // RGB and 1-bit rows need no rebuilding. The four bytes per pixel of row cover RGBA, 16-bit
    // grey and palette indices.
    const bool straight = plan.Output == poRGB || plan.Output == poGrey1;
    std::vector<png_byte> row(straight ? 0 : size_t(working.Width()) * 4);
    const int64_t total = int64_t(height) * passes;
    int64_t done = 0;
    for (int pass = 0; pass < passes && !progress.Aborted(); ++pass) {
        for (int y = 0; y < height && !progress.Aborted(); ++y) {
            if (straight) {
                // Interlaced output passes every row in every pass, and libpng picks out each
                // pass's pixels itself.
                png_write_row(png, working.ScanLine(y));
            } else {
                MakeRow(working, mask, plan, y, row);
                png_write_row(png, row.data());
            }
            progress.Report(static_cast<int>(++done * 100 / total));
        }
    }
    // A short write leaves Aborting set, and png_write_end is then skipped.
    if (!progress.Aborted())
        png_write_end(png, nullptr);
}
