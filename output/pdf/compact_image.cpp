/*
 * Encodes one page bitmap as a PDF image XObject whose stream holds already-compressed bytes.
 * PdfImageCodingFor picks the method: 1-bit pages always go to CCITT Group 4, and other pages go
 * to JPEG or, when lossless storage is asked for, Flate. StartImage writes the attributes common
 * to all three, then each encoder adds its colour space and decode parameters. Each encoder
 * appends its bytes to image.Stream() through TImageBytesStream or TRowDeflater, so no second copy
 * of the encoded data is made. JPEG and Flate first test whether a colour page is really grey and,
 * if so, store a single channel.
 */
#include "output/pdf/compact_image.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/core/bit_writer.h"
#include "formats/core/ie_bitmap.h"
#include "formats/core/ie_stream.h"
#include "formats/core/io_params.h"
#include "formats/core/progress.h"
#include "formats/core/row_bits.h"
#include "formats/jpeg/jpeg.h"
#include "formats/tiff/ccitt_encoder.h"
#include "output/pdf/pdf_bitmap_image.h"
#include "output/pdf/pdf_errors.h"

namespace {

// The filter goes in as a single name: the writer strips FlateDecode only from the filter array
// of the streams it keeps uncompressed, and these bytes are already encoded.
TPdfImage& StartImage(TPdfImage& image, const TIEBitmap& bitmap, const char* filter, int bitsPerComponent) {
    TPdfDictionary& attributes = image.Attributes();
    attributes.AddNameItem("Type", "XObject");
    attributes.AddNameItem("Subtype", "Image");
    attributes.AddNumberItem("Width", bitmap.Width());
    attributes.AddNumberItem("Height", bitmap.Height());
    attributes.AddNumberItem("BitsPerComponent", bitsPerComponent);
    attributes.AddNameItem("Filter", filter);
    return image;
}

// The bytes written by a codec, straight into the image's stream.
class TImageBytesStream : public TStream {
public:
    // Wraps the image's own byte vector, so that codec output lands directly in the stream.
    explicit TImageBytesStream(std::vector<uint8_t>& bytes) : FBytes(bytes) {}
    // Reading is never needed, so it yields nothing.
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* buffer, int64_t count) override {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        FBytes.insert(FBytes.end(), bytes, bytes + count);
        return count;
    }
    // Seeking does not move: it reports the current end. The codecs can therefore only append.
    int64_t Seek(int64_t, TSeekOrigin) override { return int64_t(FBytes.size()); }
    int64_t Size() override { return int64_t(FBytes.size()); }

private:
    std::vector<uint8_t>& FBytes;
};

void EncodeGroup4(const TIEBitmap& bitmap, TPdfImage& image) {
    StartImage(image, bitmap, "CCITTFaxDecode", 1);
    TPdfDictionary& attributes = image.Attributes();
    attributes.AddNameItem("ColorSpace", "DeviceGray");
    auto parms = std::make_unique<TPdfDictionary>();
    // A K of -1 selects pure two-dimensional Group 4 coding in the CCITTFaxDecode parameters.
    parms->AddNumberItem("K", -1);
    parms->AddNumberItem("Columns", bitmap.Width());
    parms->AddNumberItem("Rows", bitmap.Height());
    attributes.AddItem("DecodeParms", std::move(parms));

    // Our 1-bit rows hold white as 1; the encoder wants black as 1.
    const size_t rowBytes = (size_t(bitmap.Width()) + 7) / 8;
    std::vector<uint8_t> row(rowBytes + 8);
    TImageBytesStream out(image.Stream());
    TBitWriter bits(out);
    TCcittEncoder encoder(bits, bitmap.Width(), csGroup4, false);
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        // Each row is inverted into the buffer as it is encoded, so the bitmap itself stays
        // unchanged.
        IEInvertBytes(row.data(), bitmap.ScanLine(y), rowBytes);
        encoder.EncodeRow(row.data());
    }
    // The encoder finishes before the bit writer flushes, so the encoder's last bits are written
    // out along with the final partial byte.
    encoder.Finish();
    bits.Flush();
}

// Grey pages often arrive as colour (grey PNG, TIFF and JPEG files are read so); stored as
// grey they take a third of the room.
bool IsGrey(const TIEBitmap& bitmap) {
    const TImagePixelFormat format = bitmap.PixelFormat();
    // 16-bit grey also counts as grey, since both JPEG and Flate reduce it to 8 bits.
    if (format == ipf8Gray || format == ipf16Gray) return true;
    // Only 24-bit colour is scanned. Palette and every other format count as not grey.
    if (format != ipf24RGB) return false;
    const size_t width = size_t(bitmap.Width());
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* p = bitmap.ScanLine(y);
        for (size_t x = 0; x < width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

void EncodeJpeg(const TIEBitmap& bitmap, TPdfImage& image, int quality) {
    const bool grey = IsGrey(bitmap);
    StartImage(image, bitmap, "DCTDecode", 8);
    image.Attributes().AddNameItem("ColorSpace", grey ? "DeviceGray" : "DeviceRGB");
    TIOParamsVals params;
    // The colour space code follows the grey test above, so a grey page is encoded with one
    // channel.
    params.JpegColorSpace = grey ? 1 : 2;
    params.JpegQuality = quality;
    params.JpegOptimalHuffman = true;
    bool aborting = false;
    TProgressRec progress;
    // The writer reports a stop through this flag rather than by throwing, so the flag is checked
    // after it returns.
    progress.Aborting = &aborting;
    TImageBytesStream out(image.Stream());
    try {
        WriteJpeg({out, bitmap, params, progress});
    } catch (const EIEJpegException& e) {
        throw EPdfInvalidImageFormat(std::string("JPEG encoding failed: ") + e.what());
    }
    if (aborting) throw EPdfInvalidImageFormat("JPEG encoding failed");
}

// Deflates rows one at a time, so that no uncompressed copy of the page is made.
class TRowDeflater {
public:
    explicit TRowDeflater(std::vector<uint8_t>& out) : FOut(out) {
        if (deflateInit(&FZ, Z_DEFAULT_COMPRESSION) != Z_OK) throw EPdfInvalidImageFormat("cannot start Flate encoding");
    }
    ~TRowDeflater() { deflateEnd(&FZ); }
    TRowDeflater(const TRowDeflater&) = delete;
    TRowDeflater& operator=(const TRowDeflater&) = delete;

    void Put(const uint8_t* data, size_t size) { Run(data, size, Z_NO_FLUSH); }
    void Finish() { Run(nullptr, 0, Z_FINISH); }

private:
    void Run(const uint8_t* data, size_t size, int flush) {
        // zlib's input pointer is not const, hence the cast. The data is only read.
        FZ.next_in = const_cast<Bytef*>(data);
        FZ.avail_in = uInt(size);
        int rc = Z_OK;
        do {
            uint8_t chunk[1 << 14];
            FZ.next_out = chunk;
            FZ.avail_out = sizeof chunk;
            rc = deflate(&FZ, flush);
            if (rc == Z_STREAM_ERROR) throw EPdfInvalidImageFormat("Flate encoding failed");
            FOut.insert(FOut.end(), chunk, chunk + (sizeof chunk - FZ.avail_out));
        } while (FZ.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }

    z_stream FZ{};
    std::vector<uint8_t>& FOut;
};

// One row through the PNG filter (None, Sub, Up or Paeth) that leaves the smallest sum of
// absolute differences, as PNG encoders choose: the filter type byte, then each sample less its
// prediction. Scans deflate far better so.
class TRowPredictor {
public:
    TRowPredictor(size_t rowBytes, size_t bytesPerPixel)
        : FBytesPerPixel(bytesPerPixel), FPrevious(rowBytes, 0), FBest(rowBytes + 1), FTrial(rowBytes + 1) {}

    // The filtered form of row; row then becomes the row above the next.
    const std::vector<uint8_t>& Filter(std::vector<uint8_t>& row) {
        // Ties keep the earlier type because the comparison is strict, so None wins over an
        // equally costly Sub.
        uint64_t best = UINT64_MAX;
        for (uint8_t type = 0; type <= 4; ++type) {
            if (type == 3) continue;  // Average seldom wins on scans
            const uint64_t cost = Apply(type, row, FTrial);
            if (cost < best) {
                best = cost;
                // The winner is swapped into FBest, and the old best buffer becomes the next trial
                // buffer, so no allocation happens per row.
                FBest.swap(FTrial);
            }
        }
        // After this swap, row holds the row before it, so the caller must overwrite row fully
        // before the next call, as EncodeFlate does.
        FPrevious.swap(row);
        return FBest;
    }

private:
    uint64_t Apply(uint8_t type, const std::vector<uint8_t>& row, std::vector<uint8_t>& out) const {
        out[0] = type;
        uint64_t cost = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            // a and c are unfiltered neighbours, and they are zero left of the first pixel.
            // FPrevious starts as zeros, so on the first row Up predicts 0.
            const int a = i >= FBytesPerPixel ? row[i - FBytesPerPixel] : 0;
            const int b = FPrevious[i];
            const int c = i >= FBytesPerPixel ? FPrevious[i - FBytesPerPixel] : 0;
            int prediction = 0;
            if (type == 1) prediction = a;
            else if (type == 2) prediction = b;
            else if (type == 4) {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                // Paeth prefers a, then b, then c on ties, as in PNG.
                prediction = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            const auto value = uint8_t(row[i] - prediction);
            out[i + 1] = value;
            // Cost counts each filtered byte as a signed value, so 0xFF costs 1, not 255. Small
            // differences in either direction score as small.
            cost += uint64_t(std::abs(int(int8_t(value))));
        }
        return cost;
    }

    size_t FBytesPerPixel;
    std::vector<uint8_t> FPrevious, FBest, FTrial;
};

void EncodeFlate(const TIEBitmap& bitmap, TPdfImage& image) {
    const TImagePixelFormat format = bitmap.PixelFormat();
    // An indexed page needs its palette for the Indexed colour space.
    if (format == ipf8Palette && !bitmap.Palette()) throw EPdfInvalidImageFormat("the page image has no palette");
    const bool indexed = format == ipf8Palette;
    const bool grey = !indexed && IsGrey(bitmap);
    const size_t width = size_t(bitmap.Width());
    // Colours is the number of samples per pixel. The predictor uses it as the byte distance to
    // the left neighbour.
    const size_t colours = grey || indexed ? 1 : 3;
    StartImage(image, bitmap, "FlateDecode", 8);
    TPdfDictionary& attributes = image.Attributes();
    if (indexed)
        attributes.AddItem("ColorSpace", IndexedColorSpace(bitmap, /*compact=*/true));
    else
        attributes.AddNameItem("ColorSpace", grey ? "DeviceGray" : "DeviceRGB");
    // Palette indexes are no measures: predicting them gains nothing.
    if (!indexed) {
        auto parms = std::make_unique<TPdfDictionary>();
        // Predictor 15 tells the reader that every row starts with its own PNG filter type byte,
        // matching what TRowPredictor emits.
        parms->AddNumberItem("Predictor", 15);
        parms->AddNumberItem("Colors", int32_t(colours));
        parms->AddNumberItem("BitsPerComponent", 8);
        parms->AddNumberItem("Columns", bitmap.Width());
        attributes.AddItem("DecodeParms", std::move(parms));
    }

    std::vector<uint8_t> current(width * colours);
    TRowPredictor predictor(current.size(), colours);
    TRowDeflater deflater(image.Stream());
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        if (format == ipf8Gray || indexed)
            std::copy(in, in + width, current.begin());
        else if (format == ipf16Gray)
            for (size_t x = 0; x < width; ++x) current[x] = uint8_t(IEGetWord(in, int64_t(x)) >> 8);
        else if (grey)
            for (size_t x = 0; x < width; ++x) current[x] = in[x * 3];
        else
            for (size_t x = 0; x < width; ++x, in += 3) {
                // The bitmap keeps red in the third byte of each pixel, while DeviceRGB wants red
                // first, so the bytes are reversed.
                current[x * 3] = in[2];
                current[x * 3 + 1] = in[1];
                current[x * 3 + 2] = in[0];
            }
        if (indexed) {
            // Indexed rows go to the deflater unfiltered, with no filter type byte, matching the
            // absent DecodeParms.
            deflater.Put(current.data(), current.size());
            continue;
        }
        const std::vector<uint8_t>& filtered = predictor.Filter(current);
        deflater.Put(filtered.data(), filtered.size());
    }
    deflater.Finish();
}

}  // namespace

TPdfImageCoding PdfImageCodingFor(const TIEBitmap& bitmap, const TPdfImageOptions& options) {
    // A 1-bit page is stored as Group 4 whatever the options say.
    if (bitmap.PixelFormat() == ipf1Bit) return TPdfImageCoding::CcittG4;
    return options.Lossless ? TPdfImageCoding::Flate : TPdfImageCoding::Jpeg;
}

std::unique_ptr<TPdfImage> MakeCompactPdfImage(const TIEBitmap& bitmap, const TPdfImageOptions& options) {
    // Empty bitmaps are refused before any image object is made.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) throw EPdfInvalidImageFormat("the page image is empty");
    auto image = std::make_unique<TPdfImage>();
    switch (PdfImageCodingFor(bitmap, options)) {
    case TPdfImageCoding::CcittG4: EncodeGroup4(bitmap, *image); break;
    case TPdfImageCoding::Jpeg: EncodeJpeg(bitmap, *image, options.JpegQuality); break;
    case TPdfImageCoding::Flate: EncodeFlate(bitmap, *image); break;
    }
    return image;
}
