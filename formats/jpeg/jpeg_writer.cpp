/*
 * Compresses rows into a JPEG stream through the library. CreateJpegRows builds a TJpegRowSink
 * whose compressor writes to the stream; the caller then calls Start once, WriteRow once per row
 * from top to bottom, and Finish. Start sets size, colour spaces and coding options from the
 * record, begins compression and writes the record's saved markers. WriteRow converts each row to
 * inverted CMYK when the chosen colour space takes four inks. WriteJpeg runs that sequence over a
 * 24-bit image in blue-green-red order, and the shared progress record's Aborting flag can stop it
 * between rows.
 */
#include "formats/jpeg/jpeg.h"

#include "formats/core/two_colour.h"
#include "formats/jpeg/jpeg_error.h"
#include "formats/jpeg/jpeg_pixels.h"
#include "formats/jpeg/jpeg_stream_mgr.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Owns one library compression object for its whole life; copying is deleted because the
// destructor releases Info, so two copies would release it twice.
struct TJpegCompressor {
    jpeg_compress_struct Info{};
    TJpegErrorRecord Error;
    TJpegStreamDestination Destination;

    explicit TJpegCompressor(bool* aborting)
    {
        // The error record must be installed before jpeg_create_compress, which can already report
        // errors through it; the record also gets the aborting flag.
        Info.err = JpegInitErrorRecord(Error, aborting);
        jpeg_create_compress(&Info);
    }
    ~TJpegCompressor() { jpeg_destroy_compress(&Info); }
    TJpegCompressor(const TJpegCompressor&) = delete;
    TJpegCompressor& operator=(const TJpegCompressor&) = delete;
};

// CmykInput: rows reach the library as four ink samples per pixel instead of three colour samples.
struct TColorSpaceChoice {
    J_COLOR_SPACE File;
    bool CmykInput;
};

// By JpegColorSpace; anything else is RGB.
constexpr TColorSpaceChoice IEJpegWriteSpaces[] = {
    {JCS_RGB, false}, {JCS_GRAYSCALE, false}, {JCS_YCbCr, false}, {JCS_CMYK, true}, {JCS_YCCK, true},
};

constexpr J_DCT_METHOD IEJpegDctMethods[] = {JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT};

// 0 means unset and takes IEDefaultDpi; other values are clamped to the 16-bit density fields, so
// -5 writes 1 and 70000 writes 65535.
UINT16 Density(int dpi) { return static_cast<UINT16>(std::clamp(dpi == 0 ? IEDefaultDpi : dpi, 1, 65535)); }

TColorSpaceChoice SpaceChoice(const TIOParamsVals& params)
{
    // Values 0 to 4 follow the reader's JpegColorSpace numbering (0 RGB, 1 grey, 2 YCbCr, 3 CMYK,
    // 4 YCCK); any larger value falls back to RGB.
    return params.JpegColorSpace < 5 ? IEJpegWriteSpaces[params.JpegColorSpace] : IEJpegWriteSpaces[0];
}

void Configure(jpeg_compress_struct& info, int32_t width, int32_t height, const TIOParamsVals& params, TRowOrder order)
{
    const TColorSpaceChoice choice = SpaceChoice(params);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    // Rows go in as they come; the library converts either order at the same cost.
    info.input_components = choice.CmykInput ? 4 : 3;
    info.in_color_space = choice.CmykInput ? JCS_CMYK : order == TRowOrder::Rgb ? JCS_RGB : JCS_EXT_BGR;
    // jpeg_set_defaults reads in_color_space, so the input description must be complete before it.
    // jpeg_set_colorspace then picks the file's space, which may differ from the input, e.g. grey
    // written from three-sample rows.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, choice.File);

    info.density_unit = 1;
    info.X_density = Density(params.DpiX);
    info.Y_density = Density(params.DpiY);
    // DCT method values outside the three known indexes fall back to the slow integer method.
    info.dct_method = params.JpegDctMethod < 3 ? IEJpegDctMethods[params.JpegDctMethod] : JDCT_ISLOW;
    info.optimize_coding = params.JpegOptimalHuffman ? TRUE : FALSE;
    info.smoothing_factor = std::clamp(params.JpegSmooth, 0, 100);
    // With force_baseline set, the library keeps every quantization value within 8 bits.
    jpeg_set_quality(&info, std::clamp(params.JpegQuality, 1, 100), /*force_baseline=*/TRUE);
    // This comes last because jpeg_simple_progression builds its scan script from the colour space
    // and component count chosen above.
    if (params.JpegProgressive)
        jpeg_simple_progression(&info);
}

void WriteMarkers(jpeg_compress_struct& info, const TIOParamsVals& params)
{
    for (const TJpegMarker& marker : params.JpegMarkers) {
        // The library writes its own Adobe marker when the colour space needs one.
        if (marker.Marker == JPEG_APP0 + 14)
            continue;
        jpeg_write_marker(&info, marker.Marker, marker.Data.data(), static_cast<unsigned>(marker.Data.size()));
    }
}

// CMYK and YCCK files are written from inverted inks made of blue-green-red rows.
class TJpegRowSink : public TRowSink {
public:
    TJpegRowSink(TStream& stream, TIOParamsVals& params, int32_t width, int32_t height, TProgressRec& progress)
        : FJpeg(progress.Aborting), FParams(params), FProgress(progress), FWidth(width), FHeight(height)
    {
        JpegAttachDestination(&FJpeg.Info, FJpeg.Destination, stream, progress.Aborting);
    }
    // Four-ink spaces need blue-green-red rows so WriteRow can build the inks from them; the other
    // spaces accept either order.
    bool AcceptsRgb() const override { return !SpaceChoice(FParams).CmykInput; }
    void Start(TRowOrder order) override
    {
        Configure(FJpeg.Info, FWidth, FHeight, FParams, order);
        jpeg_start_compress(&FJpeg.Info, /*write_all_tables=*/TRUE);
        // Saved markers can only be written between jpeg_start_compress and the first
        // jpeg_write_scanlines, so this order is fixed.
        WriteMarkers(FJpeg.Info, FParams);
        // The buffer holds four samples per pixel and is reused for every row; WriteRow converts
        // only when it is non-empty.
        if (SpaceChoice(FParams).CmykInput)
            FCmyk.resize(size_t(FWidth) * 4);
    }
    bool WriteRow(const uint8_t* row) override
    {
        if (FProgress.Aborted())
            return false;
        JSAMPROW line = const_cast<JSAMPROW>(row);  // the library only reads input rows
        if (!FCmyk.empty()) {
            JpegBgrToInvertedCmyk(row, FCmyk.data(), FWidth);
            line = FCmyk.data();
        }
        jpeg_write_scanlines(&FJpeg.Info, &line, 1);
        // The row count is widened to 64 bits before being multiplied by 100; row 50 of 200
        // reports 25.
        FProgress.Report(static_cast<int>(int64_t(++FRows) * 100 / FHeight));
        return true;
    }
    bool Finish() override
    {
        // After an abort the compression is left unfinished, so no end-of-image marker is written.
        if (FProgress.Aborted())
            return false;
        jpeg_finish_compress(&FJpeg.Info);
        return true;
    }

private:
    TJpegCompressor FJpeg;
    TIOParamsVals& FParams;
    TProgressRec& FProgress;
    int32_t FWidth, FHeight, FRows = 0;
    std::vector<JSAMPLE> FCmyk;
};

}  // namespace

std::unique_ptr<TRowSink> CreateJpegRows(TStream& stream, TIOParamsVals& params, int32_t width, int32_t height,
                                         TProgressRec& progress)
{
    // Zero or negative sizes are refused before any library object exists.
    if (width <= 0 || height <= 0)
        return nullptr;
    auto sink = std::make_unique<TJpegRowSink>(stream, params, width, height, progress);
    // A sink whose construction left Aborting set is not returned.
    if (progress.Aborted())
        return nullptr;
    return sink;
}

void WriteJpeg(const TWriteArgs& args)
{
    TProgressRec& progress = args.Progress;
    TIEBitmap colourCopy;
    // colourCopy is handed to IEWorkingCopy and stays in scope for as long as source is used.
    const TIEBitmap& source = IEWorkingCopy(args.Bitmap, ipf24RGB, colourCopy);
    std::unique_ptr<TRowSink> jpeg = CreateJpegRows(args.Stream, args.Params, source.Width(), source.Height(), progress);
    if (!jpeg) {
        progress.Abort();
        return;
    }
    jpeg->Start(TRowOrder::Bgr);
    // The loop stops at the first row that WriteRow refuses. Finish still runs and writes nothing
    // more when Aborting is set.
    for (int y = 0; y < source.Height() && jpeg->WriteRow(source.ScanLine(y)); ++y) {
    }
    jpeg->Finish();
}
