// TIFF writer: one little-endian page in a single strip, written new or linked into an
// existing little-endian file.
#include "formats/tiff/tiff.h"

#include "formats/core/bit_writer.h"
#include "formats/core/iptc.h"
#include "formats/core/two_colour.h"
#include "formats/core/row_bits.h"
#include "formats/jpeg/jpeg.h"
#include "formats/quantizer/quantizer.h"
#include "formats/tiff/ccitt_encoder.h"
#include "formats/tiff/packbits.h"
#include "formats/tiff/tiff_directory.h"
#include "formats/tiff/tiff_pixels.h"
#include "formats/tiff/tiff_tags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Normalise chooses one of these layouts for the page. The order matters: Run's test FClass <=
// ocPalette counts the first three as one sample per pixel.
enum TOutputClass { ocBilevel, ocGrey, ocPalette, ocCmyk, ocLab, ocYCbCr, ocRgb };

// Tag number for each TiffCompression value.
constexpr uint16_t kCompressionTags[] = {tcNone, tcCcittHuffman, tcCcittT4, tcCcittT4, tcCcittT6,
                                         tcLzw,  tcNone,         tcJpeg,    tcPackBits};

// Each instance writes one page. Run writes pixel data and out-of-line values to the stream while
// collecting 12-byte entries in FEntries. It writes the directory last, then patches the header or
// a previous page's link to point at it. FOk latches the first write failure.
class TTiffWriter {
public:
    TTiffWriter(TStream& stream, TProgressRec& progress, TIOParamsVals& params)
        : FStream(stream), FProgress(progress), FParams(params) {}
    int Run(bool append, const TIEBitmap& bitmap);

private:
    // Once FOk is false, no more bytes are written and every later call returns false. A
    // zero-length write succeeds without touching the stream.
    bool Write(const void* p, size_t n) {
        if (FOk && n && !FStream.WriteBuffer(p, int64_t(n))) FOk = false;
        return FOk;
    }
    // Gives the offset from FStart, where the TIFF header sits. Every offset stored in an entry
    // uses this frame and is cut to TIFF's 32 bits.
    uint32_t Here() { return uint32_t(FStream.Position() - FStart); }
    // Writes one extra byte when the position is odd, so the next value starts on a word boundary.
    void PadEven() { if (Here() & 1) Write("", 1); }
    // Adds an entry; values longer than 4 bytes go to the stream now, at an even position.
    void Entry(uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& value);
    // Packs each value as 2 little-endian bytes. Up to two values fit inside the entry; three or
    // more go out of line.
    void Short(uint16_t tag, std::vector<uint16_t> values);
    // A single LONG always fits in the entry, so this never writes to the stream.
    void Long(uint16_t tag, uint32_t value) { std::vector<uint8_t> v(4); IEPutLE32(v.data(), value); Entry(tag, tyLong, 1, v); }
    // A rational is 8 bytes, so it is always written to the stream at once.
    void Rational(uint16_t tag, uint32_t num, uint32_t den);
    void Ascii(uint16_t tag, const std::string& text);
    // The entry count, the entries in ascending tag order as TIFF readers require, and the
    // offset of the next directory.
    std::vector<uint8_t> Directory(uint32_t next) const;

    void PrepareBitmap(const TIEBitmap& bitmap);
    void Normalise();
    bool WriteBilevel();
    bool WriteColour();
    bool WriteJpegData();
    bool WriteRows(const std::vector<uint8_t>& row, size_t rowBytes, bool last);
    void MakeColourRow(int y, std::vector<uint8_t>& row);

    TStream& FStream;
    TProgressRec& FProgress;
    TIOParamsVals& FParams;
    bool FOk = true;
    // This is 0 when appending, because the existing file's header is at offset 0.
    int64_t FStart = 0;
    // Holds the entries in the order added; Directory sorts them by tag.
    std::vector<uint8_t> FEntries;
    uint16_t FEntryCount = 0;

    // Points either to the caller's bitmap or to FWork, which holds a converted copy.
    const TIEBitmap* FSource = nullptr;
    TIEBitmap FWork;
    TRGB FPalette[256]{};
    int FPaletteSize = 0;
    // Set only for one-sample output of 2 to 8 or 16 bits from a 24-bit source. Its presence makes
    // Normalise pick ocGrey or ocPalette.
    std::unique_ptr<TIEQuantizer> FQuantizer;
    std::vector<uint8_t> FIndexes;  // one row's palette indexes
    TOutputClass FClass = ocRgb;
    uint16_t FCompression = tcNone;
    // Bits per sample for grey and palette rows; every other class stays at 8.
    int FBits = 8;
    bool FPredictor = false;
    // The LZW callback and its state. Calling it with null data and zero length ends the
    // compressed stream.
    TTiffLzwCompressor FLzw = nullptr;
    void* FLzwState = nullptr;
    // Reused for each row's PackBits output to avoid a new allocation per row.
    std::vector<uint8_t> FPacked;
};

// Values of up to 4 bytes are copied left-justified into the entry's value field, and the rest
// stays zero. Longer values are written at the current stream position after PadEven, and the
// entry stores that offset. So they land wherever the stream is: before the pixel data, or after
// it.
void TTiffWriter::Entry(uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& value) {
    uint8_t e[12]{};
    IEPutLE16(e, tag);
    IEPutLE16(e + 2, type);
    IEPutLE32(e + 4, count);
    if (value.size() <= 4) {
        std::memcpy(e + 8, value.data(), value.size());
    } else {
        PadEven();
        IEPutLE32(e + 8, Here());
        Write(value.data(), value.size());
    }
    FEntries.insert(FEntries.end(), e, e + 12);
    ++FEntryCount;
}

// Sorts pointers to the 12-byte entries instead of copies. The stable sort keeps entries with the
// same tag in the order they were added.
std::vector<uint8_t> TTiffWriter::Directory(uint32_t next) const {
    std::vector<const uint8_t*> entries;
    for (size_t at = 0; at < FEntries.size(); at += 12) entries.push_back(FEntries.data() + at);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const uint8_t* a, const uint8_t* b) { return IEGetLE16(a) < IEGetLE16(b); });
    // Size is 2 + 12 per entry + 4; for example, 15 entries give 186 bytes.
    std::vector<uint8_t> dir(2 + FEntries.size() + 4);
    IEPutLE16(dir.data(), FEntryCount);
    for (size_t i = 0; i < entries.size(); ++i) std::memcpy(dir.data() + 2 + 12 * i, entries[i], 12);
    IEPutLE32(dir.data() + 2 + FEntries.size(), next);
    return dir;
}

void TTiffWriter::Short(uint16_t tag, std::vector<uint16_t> values) {
    std::vector<uint8_t> v(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i) IEPutLE16(v.data() + 2 * i, values[i]);
    Entry(tag, tyShort, uint32_t(values.size()), v);
}

void TTiffWriter::Rational(uint16_t tag, uint32_t num, uint32_t den) {
    std::vector<uint8_t> v(8);
    IEPutLE32(v.data(), num);
    IEPutLE32(v.data() + 4, den);
    Entry(tag, tyRational, 1, v);
}

// ASCII values carry their terminating zero; up to 4 bytes they sit in the entry, where
// every reader looks for them.
void TTiffWriter::Ascii(uint16_t tag, const std::string& text) {
    // With its zero, "abc" takes 4 bytes and fits in the entry; "abcd" takes 5 and is written out
    // of line.
    std::vector<uint8_t> v(text.begin(), text.end());
    v.push_back(0);
    Entry(tag, tyAscii, uint32_t(v.size()), v);
}

// Picks the pixels to write: a 24-bit copy unless the output is 1-bit single-sample, the bitmap
// itself when that output is requested and it is already 1-bit, or a black-and-white copy. For one
// sample of 2 to 8 or 16 bits from a 24-bit source, it then quantizes and sets photometric to grey
// (1) or palette (3).
void TTiffWriter::PrepareBitmap(const TIEBitmap& bitmap) {
    const bool bilevel = FParams.BitsPerSample == 1 && FParams.SamplesPerPixel == 1;
    if (!bilevel) {
        FSource = &IEWorkingCopy(bitmap, ipf24RGB, FWork);
    } else if (bitmap.PixelFormat() == ipf1Bit) {
        FSource = &bitmap;
    } else {
        // At most two colours map straight to black and white, the darker one black.
        TIEBitmap rgb;
        TRGB colours[2];
        FSource = &IEBlackWhiteCopy(IEWorkingCopy(bitmap, ipf24RGB, rgb), FWork, colours, /*oneColour=*/true);
    }
    const int bits = FParams.BitsPerSample;
    if (FParams.SamplesPerPixel == 1 && ((bits >= 2 && bits <= 8) || bits == 16) && FSource->PixelFormat() == ipf24RGB) {
        // Gives 1 << bits entries for 2 to 8 bits; 16 bits is capped at 256.
        FPaletteSize = std::min(1 << bits, 256);
        FQuantizer = std::make_unique<TIEQuantizer>(*FSource, FPalette, FPaletteSize);
        // Only settings 5 (LZW) and 8 (PackBits) survive for quantized output; anything else
        // becomes 0, uncompressed.
        if (FParams.TiffCompression != 5 && FParams.TiffCompression != 8) FParams.TiffCompression = 0;
        if (FQuantizer->IsGrayScale()) {
            FParams.TiffPhotometric = 1;
        } else {
            FParams.TiffPhotometric = 3;
            // A 16-bit palette drops to 8 bits, so the colour map covers exactly the 256 quantized
            // colours.
            if (bits == 16) FParams.BitsPerSample = 8;
        }
    }
}

// Reconciles the requested photometric, samples and bit depth, then derives FClass, the
// compression tag and the predictor. The photometric rewrites must come first, because the class
// choice reads them.
void TTiffWriter::Normalise() {
    TIOParamsVals& p = FParams;
    if (p.TiffPhotometric == 3 && p.SamplesPerPixel > 1) p.TiffPhotometric = 2;
    // More than 8 bits with several samples falls back to 8-bit RGB.
    if (p.BitsPerSample > 8 && p.SamplesPerPixel != 1) {
        p.SamplesPerPixel = 3;
        p.BitsPerSample = 8;
        p.TiffPhotometric = 2;
    }
    if ((p.TiffPhotometric == 0 || p.TiffPhotometric == 1) && p.SamplesPerPixel == 3 && p.BitsPerSample == 8)
        p.TiffPhotometric = 2;
    if (p.TiffPhotometric == 2 && p.SamplesPerPixel == 1 && p.BitsPerSample == 1) p.TiffPhotometric = 1;
    // YCbCr is kept only with setting 7, which is JPEG.
    if (p.TiffPhotometric == 6 && p.TiffCompression != 7) p.TiffPhotometric = 2;

    // A 1-bit source always wins, then the quantizer. Setting 7 gives YCbCr whatever the
    // photometric says.
    if (FSource->PixelFormat() == ipf1Bit) FClass = ocBilevel;
    else if (FQuantizer) FClass = p.TiffPhotometric == 3 ? ocPalette : ocGrey;
    else if (p.TiffCompression == 7) FClass = ocYCbCr;
    else if (p.TiffPhotometric == 5) FClass = ocCmyk;
    else if (p.TiffPhotometric == 7) FClass = ocLab;
    else FClass = ocRgb;
    if (FClass == ocCmyk) p.SamplesPerPixel = 4;
    FBits = FQuantizer ? p.BitsPerSample : 8;

    // TiffCompression indexes kCompressionTags. Settings 2 and 3 both give T4, told apart later by
    // TiffCompression == 3. Setting 6 and any value past the table give no compression.
    FCompression = p.TiffCompression < std::size(kCompressionTags) ? kCompressionTags[p.TiffCompression] : uint16_t(tcNone);
    // CCITT is only for bilevel pages, and JPEG only for pages that are not bilevel. Any other
    // pairing falls back to uncompressed.
    if (TiffIsCcitt(FCompression) && FClass != ocBilevel) FCompression = tcNone;
    if (FCompression == tcJpeg && FClass == ocBilevel) FCompression = tcNone;
    if (FCompression == tcLzw) {
        // A callback given in the parameters wins over the global slot. With neither, the data is
        // stored uncompressed.
        FLzw = p.TiffLzwCompressor ? p.TiffLzwCompressor : IEGlobalLzwSlots().TiffCompressor;
        if (!FLzw) FCompression = tcNone;
    }
    // The horizontal predictor is used only for 8-bit, 3-sample RGB, matching the 3 samples
    // WriteColour passes to TiffApplyPredictor.
    FPredictor = FCompression == tcLzw && FClass == ocRgb;
}

// Passes one row to the chosen compressor and returns FOk. LZW writes straight to the stream, so
// FOk only changes if the callback fails, and the last row also flushes the encoder. PackBits
// encodes each row on its own.
bool TTiffWriter::WriteRows(const std::vector<uint8_t>& row, size_t rowBytes, bool last) {
    if (FCompression == tcLzw) {
        if (!FLzw(row.data(), int(rowBytes), FStream, &FLzwState)) FOk = false;
        if (last && !FLzw(nullptr, 0, FStream, &FLzwState)) FOk = false;
        return FOk;
    }
    if (FCompression == tcPackBits) {
        FPacked.clear();
        PackBitsEncodeRow(row.data(), rowBytes, FPacked);
        return Write(FPacked.data(), FPacked.size());
    }
    return Write(row.data(), rowBytes);
}

bool TTiffWriter::WriteBilevel() {
    const int w = FSource->Width(), h = FSource->Height();
    // Each row is packed 8 pixels to a byte; for example, w = 10 gives 2 bytes.
    const size_t rowBytes = size_t(w + 7) / 8;
    std::vector<uint8_t> row(rowBytes + 8);
    if (TiffIsCcitt(FCompression)) {
        TBitWriter bits(FStream);
        TCcittEncoder encoder(bits, w, TiffCcittScheme(FCompression), FParams.TiffCompression == 3);
        for (int y = 0; y < h && bits.Ok(); ++y) {
            // Multiplies in 64 bits so y * 100 cannot overflow on tall images.
            FProgress.Report(int(int64_t(y) * 100 / h));
            if (FProgress.Aborted()) return false;
            IEInvertBytes(row.data(), FSource->ScanLine(y), rowBytes);  // white is zero
            encoder.EncodeRow(row.data());
        }
        encoder.Finish();
        // The bit writer's flush result is folded into FOk, so any earlier failure still counts.
        FOk = bits.Flush() && FOk;
        return FOk;
    }
    for (int y = 0; y < h && FOk; ++y) {
        FProgress.Report(int(int64_t(y) * 100 / h));
        if (FProgress.Aborted()) return false;
        std::memcpy(row.data(), FSource->ScanLine(y), rowBytes);
        // Clears the padding bits past the width. For w = 10, w & 7 is 2, and the mask 0xFF << 6
        // keeps only the top two bits (0xC0).
        if (w & 7) row[rowBytes - 1] &= uint8_t(0xFF << (8 - (w & 7)));
        WriteRows(row, rowBytes, y == h - 1);
    }
    return FOk;
}

// Builds one output row in the byte layout of FClass from the 24-bit source scanline.
void TTiffWriter::MakeColourRow(int y, std::vector<uint8_t>& row) {
    const int w = FSource->Width();
    const TRGB* src = reinterpret_cast<const TRGB*>(FSource->ScanLine(y));
    uint8_t* out = row.data();
    switch (FClass) {
    case ocCmyk:
        for (int x = 0; x < w; ++x, out += 4) {
            // Uses the brightest channel m. For example, (255,128,0) gives m = 255, so C = 0, M =
            // 127, Y = 255, K = 0. m is floored at 1 so the division never divides by zero.
            int m = std::max({src[x].r, src[x].g, src[x].b});
            if (m == 0) m = 1;
            out[0] = uint8_t(255 - src[x].r * 255 / m);
            out[1] = uint8_t(255 - src[x].g * 255 / m);
            out[2] = uint8_t(255 - src[x].b * 255 / m);
            out[3] = uint8_t(255 - m);
        }
        break;
    case ocLab:
        for (int x = 0; x < w; ++x, out += 3) TiffRgbToLab(src[x], out);
        break;
    case ocGrey:
    case ocPalette: {
        // Clears the row first, because samples narrower than a byte are ORed in.
        std::memset(out, 0, row.size());
        const int max = (1 << FBits) - 1;
        FIndexes.resize(size_t(w));
        FQuantizer->MapRow(src, w, FIndexes.data());
        for (int x = 0; x < w; ++x) {
            const int index = FIndexes[size_t(x)];
            // Grey scales the palette entry's red to 0..max; with 4 bits and red 200:
            // (200*15+127)/255 = 12. Palette output writes the index itself.
            int v = FClass == ocPalette ? index : (FPalette[index].r * std::min(max, 255) + 127) / 255;
            // 16-bit grey uses red × 257, so 255 becomes 65535.
            if (FBits == 16) IEPutLE16(out + 2 * x, uint32_t(FPalette[index].r) * 257);
            else if (FBits == 8) out[x] = uint8_t(v);
            else {
                // Packs samples from the most significant bit first. With 4 bits and x = 3: bit 12
                // goes to byte 1, shift 0, which is the low nibble.
                int64_t bit = int64_t(x) * FBits;
                out[bit >> 3] |= uint8_t(v << (8 - FBits - (bit & 7)));
            }
        }
        break;
    }
    default:
        // In practice only ocRgb reaches this case: ocYCbCr always has JPEG compression and goes
        // through WriteJpegData instead.
        TiffSwapRedBlue(FSource->ScanLine(y), out, w);
        break;
    }
}

bool TTiffWriter::WriteColour() {
    const int w = FSource->Width(), h = FSource->Height();
    const int samples = FClass == ocCmyk ? 4 : (FClass == ocGrey || FClass == ocPalette) ? 1 : 3;
    // For example, w = 100 at 4-bit grey gives (400+7)/8 = 50 bytes.
    const size_t rowBytes = size_t((int64_t(w) * samples * FBits + 7) / 8);
    std::vector<uint8_t> row(rowBytes + 8), diff(FPredictor ? rowBytes + 8 : 0);
    for (int y = 0; y < h && FOk; ++y) {
        FProgress.Report(int(int64_t(y) * 100 / h));
        if (FProgress.Aborted()) return false;
        MakeColourRow(y, row);
        if (FPredictor) {
            TiffApplyPredictor(row.data(), diff.data(), w, 3);
            WriteRows(diff, rowBytes, y == h - 1);
        } else {
            WriteRows(row, rowBytes, y == h - 1);
        }
    }
    return FOk;
}

// Encodes the whole image into an in-memory JPEG, passing on only the quality, then writes it as
// the single strip. A JPEG exception aborts the progress record.
bool TTiffWriter::WriteJpegData() {
    TMemoryStream jpeg;
    TIOParamsVals jpegParams;
    jpegParams.JpegQuality = FParams.TiffJpegQuality;
    try {
        WriteJpeg({jpeg, *FSource, jpegParams, FProgress});
    } catch (const EIEJpegException&) {
        FProgress.Abort();
        return false;
    }
    if (FProgress.Aborted()) return false;
    return Write(jpeg.Memory(), size_t(jpeg.Size()));
}

// Returns the number of pages in the file after writing, or 0 after aborting the progress record.
// Entries whose values exceed 4 bytes are written out of line: those added before the strip land
// ahead of the pixel data, and the rest land after it.
int TTiffWriter::Run(bool append, const TIEBitmap& bitmap) {
    if (bitmap.Empty()) { FProgress.Abort(); return 0; }
    // Appending: check the existing file and find where the new page links in.
    std::vector<uint32_t> chain;
    uint32_t firstDirectory = 0;
    // An empty stream is written as a new file, even when appending is requested.
    append = append && FStream.Size() > 0;
    if (append) {
        TTiffFile file(FStream, 0);
        // Only little-endian files can be extended, because every value here is written
        // little-endian.
        if (!file.ReadHeader(firstDirectory) || file.BigEndian()) { FProgress.Abort(); return 0; }
        chain = WalkTiffChain(file, firstDirectory, -1).Offsets;
        FStream.Seek(0, soEnd);
        FStart = 0;
        // Offsets are counted from the start of the file, and the new page's data goes after
        // everything already there.
        PadEven();
    } else {
        FStart = FStream.Position();
        // Reserves 8 bytes for the header, which is written once the directory offset is known.
        const uint8_t placeholder[8]{};
        Write(placeholder, 8);
    }

    // Must run before Normalise, which reads FSource and FQuantizer.
    PrepareBitmap(bitmap);
    Normalise();
    const TIOParamsVals& p = FParams;
    const int w = FSource->Width(), h = FSource->Height();
    Long(ttImageWidth, uint32_t(w));
    Long(ttImageLength, uint32_t(h));
    switch (FClass) {
    case ocBilevel: Short(ttBitsPerSample, {1}); break;
    case ocGrey: case ocPalette: Short(ttBitsPerSample, {uint16_t(FBits)}); break;
    case ocCmyk: Short(ttBitsPerSample, {8, 8, 8, 8}); break;
    default: Short(ttBitsPerSample, {8, 8, 8}); break;
    }
    Short(ttCompression, {FCompression});
    uint16_t photometric = 2;
    switch (FClass) {
    case ocBilevel: photometric = TiffIsCcitt(FCompression) ? 0 : 1; break;
    case ocGrey: photometric = 1; break;
    case ocPalette: photometric = 3; break;
    case ocCmyk: photometric = 5; break;
    case ocYCbCr: photometric = 6; break;
    case ocLab: photometric = 8; break;
    case ocRgb: photometric = 2; break;
    }
    Short(ttPhotometric, {photometric});
    if (!p.TiffDocumentName.empty()) Ascii(ttDocumentName, p.TiffDocumentName);
    if (!p.TiffImageDescription.empty()) Ascii(ttImageDescription, p.TiffImageDescription);
    PadEven();
    const uint32_t dataStart = Here();
    // A single LONG fits in the entry, so recording the offset writes nothing; the strip starts
    // exactly at dataStart.
    Long(ttStripOffsets, dataStart);

    bool ok = FOk;
    if (ok) ok = FClass == ocBilevel ? WriteBilevel() : FCompression == tcJpeg ? WriteJpegData() : WriteColour();
    // Any remaining LZW state gets the closing call, including after an abort partway through the
    // image.
    if (FLzwState) FLzw(nullptr, 0, FStream, &FLzwState);
    if (!ok || !FOk || FProgress.Aborted()) {
        FProgress.Abort();
        return 0;
    }
    // Measured from the stream position, so this counts whatever the compressor actually wrote.
    const uint32_t dataBytes = Here() - dataStart;

    Short(ttSamplesPerPixel, {uint16_t(FClass == ocCmyk ? 4 : FClass <= ocPalette ? 1 : 3)});
    Long(ttRowsPerStrip, uint32_t(h));
    Long(ttStripByteCounts, dataBytes);
    if (FPredictor) Short(ttPredictor, {2});
    // Negative DPI values are clamped to 0.
    Rational(ttXResolution, uint32_t(std::max(p.DpiX, 0)), 1);
    Rational(ttYResolution, uint32_t(std::max(p.DpiY, 0)), 1);
    if (!p.TiffPageName.empty()) Ascii(ttPageName, p.TiffPageName);
    Rational(ttXPosition, uint32_t(std::max(p.TiffXPos, 0)) * 10000u, 10000);
    Rational(ttYPosition, uint32_t(std::max(p.TiffYPos, 0)) * 10000u, 10000);
    // T4Options bit 0 (2-D coding) is set only for setting 3.
    if (FCompression == tcCcittT4) Long(ttT4Options, p.TiffCompression == 3 ? 1 : 0);
    Short(ttResolutionUnit, {2});
    // PageNumber is written when either the page number or the page count is nonzero.
    if (p.TiffPageNumber || p.TiffPageCount) Short(ttPageNumber, {uint16_t(p.TiffPageNumber), uint16_t(p.TiffPageCount)});
    std::vector<uint8_t> iptc = IptcSerializeItems(p.IptcInfo);
    while (iptc.size() % 4) iptc.push_back(0);
    Entry(ttIptc, tyLong, uint32_t(iptc.size() / 4), iptc);
    if (FClass == ocPalette) {
        // Stores all reds, then all greens, then all blues, with 2^bits values each; for example,
        // 4 bits gives 48 shorts. Slots past FPaletteSize stay 0.
        const size_t n = size_t(1) << FBits;
        std::vector<uint16_t> map(3 * n, 0);
        for (size_t i = 0; i < n && i < size_t(FPaletteSize); ++i) {
            // × 257 rather than << 8, so that 255 stays full intensity in 16 bits.
            map[i] = uint16_t(FPalette[i].r * 257);
            map[n + i] = uint16_t(FPalette[i].g * 257);
            map[2 * n + i] = uint16_t(FPalette[i].b * 257);
        }
        Short(ttColorMap, map);
    }

    PadEven();
    // The directory goes last, at an even offset.
    const uint32_t directory = Here();
    uint32_t next = 0;
    int pages = 1;
    if (append) {
        // The new page is linked in at position TiffImageIndex, clamped to 0..number of existing
        // pages.
        const size_t index = size_t(std::clamp<int>(p.TiffImageIndex, 0, int(chain.size())));
        TTiffFile file(FStream, 0);
        (void)file.ReadHeader(firstDirectory);
        // Index 0 links from the header's first-directory field, at offset 4.
        uint32_t linkAt = 4;
        if (index > 0) {
            uint8_t countBytes[2];
            file.ReadAt(chain[index - 1], countBytes, 2);
            // Otherwise the link is the field after the previous directory's entries; for example,
            // 10 entries at offset 1000 give 1000 + 2 + 120 = 1122.
            linkAt = chain[index - 1] + 2 + 12u * file.U16(countBytes);
        }
        uint8_t old[4]{};
        if (index < chain.size()) file.ReadAt(linkAt, old, 4);
        // The new directory inherits the old link target, so the pages after it stay chained.
        // Linking in at the end gives 0.
        next = index < chain.size() ? IEGetLE32(old) : 0;
        FStream.Seek(0, soEnd);
        pages = int(chain.size()) + 1;
        uint8_t link[4];
        IEPutLE32(link, directory);
        const std::vector<uint8_t> dir = Directory(next);
        Write(dir.data(), dir.size());
        // The link is overwritten only after the new directory has been written.
        FStream.SetPosition(linkAt);
        Write(link, 4);
        FStream.Seek(0, soEnd);
    } else {
        const std::vector<uint8_t> dir = Directory(next);
        Write(dir.data(), dir.size());
        const int64_t end = FStream.Position();
        // "II" marks little-endian, 42 is the TIFF magic number, and the first-directory offset
        // follows.
        uint8_t header[8] = {'I', 'I', 42, 0};
        IEPutLE32(header + 4, directory);
        FStream.SetPosition(FStart);
        Write(header, 8);
        FStream.SetPosition(end);
    }
    // Checked again because writing the directory and patching the link can also fail.
    if (!FOk) {
        FProgress.Abort();
        return 0;
    }
    return pages;
}
}  // namespace

// Builds a fresh writer for each call and returns its page count, or 0 on failure.
int WriteTiff(const TWriteArgs& a, bool append) {
    TTiffWriter writer(a.Stream, a.Progress, a.Params);
    return writer.Run(append, a.Bitmap);
}
