// Reader and writer rules on hand-made files: byte order, the directory chain, interpretation
// of the tags, and the entries the writer makes.
#include "tiff_test_util.h"

#include "formats/core/bit_writer.h"
#include "formats/core/lzw_slots.h"
#include "formats/core/row_bits.h"
#include "formats/tiff/ccitt_encoder.h"
#include "formats/tiff/tiff.h"
#include "formats/tiff/tiff_directory.h"
#include "formats/tiff/tiff_tags.h"

#include <gtest/gtest.h>

namespace {
// Builds a one-strip page: entries (tag, type, values), image data after the directory.
struct TEntrySpec {
    // Tag and field type of one entry; the numbers in Values are written as 16 bits when Type is
    // tyShort and as 32 bits otherwise, and a rational takes two of them, numerator then
    // denominator.
    uint16_t Tag, Type;
    std::vector<uint32_t> Values;
    // Used only when Type is tyAscii; it is written with its terminating NUL, so its count is its
    // length plus one.
    std::string Text;
};

// Lays out a little- or big-endian file as the 8-byte header, one directory at offset 8, the
// values too long for their entries, and then the pixel bytes, with a single strip covering the
// whole image.
class TTiffBuilder {
public:
    // FBig picks the "MM" mark and big-endian order for every 16- and 32-bit number the builder
    // writes; otherwise "II" and little-endian.
    explicit TTiffBuilder(bool bigEndian) : FBig(bigEndian) {}
    // A StripOffsets entry is always appended after the given entries, whatever their tags. With
    // selfLink the next-directory field holds 8, so the only directory names itself as its
    // successor.
    std::vector<uint8_t> Build(std::vector<TEntrySpec> entries, const std::vector<uint8_t>& pixels,
                               bool selfLink = false) {
        std::vector<uint8_t> out = {uint8_t(FBig ? 'M' : 'I'), uint8_t(FBig ? 'M' : 'I')};
        Put16(out, 42);
        // The first directory sits right after the header, at offset 8.
        Put32(out, 8);
        // Size is a 2-byte count, 12 bytes for each entry including the StripOffsets one added
        // below, and a 4-byte next link. For GreyPage's four entries that is 2 + 12 * 5 + 4 = 66,
        // so out-of-line values start at 74.
        const uint32_t dirSize = 2 + 12 * uint32_t(entries.size() + 1) + 4;
        std::vector<uint8_t> extra;
        const uint32_t extraStart = 8 + dirSize;
        std::vector<uint8_t> dir;
        Put16(dir, uint16_t(entries.size() + 1));
        // A value of 4 bytes or fewer is stored inside the entry, left-aligned and zero-padded. A
        // longer one goes to extra, and the entry holds the offset where it will land, taken
        // before the bytes are appended.
        auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& value) {
            Put16(dir, tag);
            Put16(dir, type);
            Put32(dir, count);
            if (value.size() <= 4) {
                std::vector<uint8_t> v = value;
                v.resize(4, 0);
                dir.insert(dir.end(), v.begin(), v.end());
            } else {
                Put32(dir, extraStart + uint32_t(extra.size()));
                extra.insert(extra.end(), value.begin(), value.end());
            }
        };
        for (const auto& e : entries) {
            std::vector<uint8_t> v;
            // end() + 1 also copies the string's terminating NUL.
            if (e.Type == tyAscii) v.assign(e.Text.begin(), e.Text.end() + 1);
            for (uint32_t x : e.Values) e.Type == tyShort ? Put16(v, uint16_t(x)) : Put32(v, x);
            // The count is in bytes for ASCII, in numerator/denominator pairs for rationals, and
            // in values for everything else.
            uint32_t count = e.Type == tyAscii ? uint32_t(v.size()) : e.Type == tyRational ? uint32_t(e.Values.size() / 2)
                                                                                         : uint32_t(e.Values.size());
            entry(e.Tag, e.Type, count, v);
        }
        // Strip offset last; the pixels follow the extra values.
        std::vector<uint8_t> offset;
        // All longer values are in extra by now, and this 4-byte offset stays inside its entry, so
        // the pixels start exactly where extra ends.
        Put32(offset, extraStart + uint32_t(extra.size()));
        entry(ttStripOffsets, tyLong, 1, offset);
        // Next-directory link: 0 ends the chain, 8 points back at this same directory.
        Put32(dir, selfLink ? 8 : 0);
        out.insert(out.end(), dir.begin(), dir.end());
        out.insert(out.end(), extra.begin(), extra.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }

private:
    // Both writers follow FBig, so values inside entries and in extra share the header's byte
    // order.
    void Put16(std::vector<uint8_t>& v, uint16_t x) {
        uint8_t b[2];
        FBig ? IEPutBE16(b, x) : IEPutLE16(b, x);
        v.insert(v.end(), b, b + 2);
    }
    void Put32(std::vector<uint8_t>& v, uint32_t x) {
        uint8_t b[4];
        FBig ? IEPutBE32(b, x) : IEPutLE32(b, x);
        v.insert(v.end(), b, b + 4);
    }
    bool FBig;
};

// Four entries for a grey black-is-zero page with no Compression entry. BitsPerSample is at index
// 2, which the broken-file test replaces.
std::vector<TEntrySpec> GreyPage(uint32_t width, uint32_t height, int bits) {
    return {{ttImageWidth, tyShort, {width}, {}}, {ttImageLength, tyShort, {height}, {}},
            {ttBitsPerSample, tyShort, {uint32_t(bits)}, {}}, {ttPhotometric, tyShort, {1}, {}}};
}

TEST(TiffReader, BigEndianMatchesLittleEndianTwin) {
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60};
    TIEBitmap le, be;
    TIOParamsVals lp, bp;
    ASSERT_FALSE(ReadTiffBytes(TTiffBuilder(false).Build(GreyPage(3, 2, 8), pixels), le, lp).Aborted);
    ASSERT_FALSE(ReadTiffBytes(TTiffBuilder(true).Build(GreyPage(3, 2, 8), pixels), be, bp).Aborted);
    EXPECT_EQ(bp.Width, 3);
    EXPECT_EQ(bp.Height, 2);
    EXPECT_TRUE(ImagesMatch(ToRgb(le), ToRgb(be)));
    // Index 3 * 4 is the first channel of pixel 4, row 1 column 1 of the 3-wide page. That pixel
    // is the fifth stored byte, 50, so the big-endian file's pixels come out unswapped.
    EXPECT_EQ(ToRgb(be).rgb[3 * 4], 50);
}

TEST(TiffReader, ChainCyclesEndTheWalk) {
    TIEBitmap bitmap;
    TIOParamsVals params;
    // The directory links to itself, and the walk counts it once.
    std::vector<uint8_t> self = TTiffBuilder(false).Build(GreyPage(1, 1, 8), {7}, /*selfLink=*/true);
    EXPECT_EQ(ReadTiffBytes(self, bitmap, params).Pages, 1);
    // A second directory pointing back at the first: two pages, then the walk stops.
    std::vector<uint8_t> loop = self;
    // The second directory begins at the old end of the file.
    const uint32_t second = uint32_t(loop.size());
    loop.insert(loop.end(), {1, 0, 0, 1, 4, 0, 1, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0});
    // 8 + 2 + 12 * 5 is the first directory's next-link field: header, count and five entries. It
    // is pointed at the second directory, whose own link leads back to offset 8.
    IEPutLE32(loop.data() + 8 + 2 + 12 * 5, second);
    EXPECT_EQ(ReadTiffBytes(loop, bitmap, params).Pages, 2);
    // Index 2 lies beyond the two pages the walk found, so the read aborts.
    params.TiffImageIndex = 2;
    EXPECT_TRUE(ReadTiffBytes(loop, bitmap, params).Aborted);
}

TEST(TiffReader, RejectsBrokenFiles) {
    TIEBitmap bitmap;
    const std::vector<uint8_t> good = TTiffBuilder(false).Build(GreyPage(2, 1, 8), {1, 2});
    std::vector<uint8_t> noMagic = good;
    noMagic[0] = 'X';
    std::vector<uint8_t> noDirectory = good;
    // A first-directory offset of 0 leaves no page to read.
    IEPutLE32(noDirectory.data() + 4, 0);
    std::vector<TEntrySpec> mixedBits = GreyPage(2, 1, 8);
    // Two BitsPerSample values that differ from each other.
    mixedBits[2].Values = {8, 4};
    std::vector<TEntrySpec> lzw = GreyPage(2, 1, 8);
    lzw.push_back({ttCompression, tyShort, {5}, {}});
    const std::vector<TEntrySpec> planarTiles = {
        {ttImageWidth, tyShort, {2}, {}}, {ttImageLength, tyShort, {1}, {}}, {ttBitsPerSample, tyShort, {8, 8, 8}, {}},
        {ttPhotometric, tyShort, {2}, {}}, {ttSamplesPerPixel, tyShort, {3}, {}}, {ttPlanarConfig, tyShort, {2}, {}},
        {ttTileWidth, tyShort, {16}, {}}, {ttTileLength, tyShort, {16}, {}}};
    // Each case must abort; the name is printed with any failure.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"magic", noMagic},
        {"first directory 0", noDirectory},
        {"differing bits", TTiffBuilder(false).Build(mixedBits, {1, 2})},
        {"width 0", TTiffBuilder(false).Build(GreyPage(0, 1, 8), {})},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"tiles with separate planes", TTiffBuilder(false).Build(planarTiles, std::vector<uint8_t>(3 * 256))},
    };
    for (const auto& [name, bytes] : cases) {
        TIOParamsVals params;
        EXPECT_TRUE(ReadTiffBytes(bytes, bitmap, params).Aborted) << name;
    }
    // LZW without any decoding routine.
    TIOParamsVals params;
    // Both the record's routine and the global slot are cleared, so no LZW decoder remains. The
    // slot is restored right after the read so that later tests still have it.
    params.TiffLzwDecompressor = nullptr;
    TMemoryStream stream;
    std::vector<uint8_t> bytes = TTiffBuilder(false).Build(lzw, {0x80, 0, 0, 0});
    TMemoryStream in(bytes.data(), bytes.size());
    TTestProgress progress;
    std::unique_ptr<TIEBitmap> mask;
    TTiffLzwDecompressor slot = IEGlobalLzwSlots().TiffDecompressor;
    IEGlobalLzwSlots().TiffDecompressor = nullptr;
    // ReadTiff is called directly so the progress record's Aborting flag can be checked.
    ReadTiff({in, bitmap, params, progress, /*paramsOnly=*/false, 0, &mask});
    IEGlobalLzwSlots().TiffDecompressor = slot;
    EXPECT_TRUE(progress.Aborting);
}

TEST(TiffReader, InterpretsTags) {
    // 16-bit grey: "Look@Molli v1.1" pages shift by 4 rather than 8.
    std::vector<TEntrySpec> grey16 = GreyPage(1, 1, 16);
    TIEBitmap bitmap;
    TIOParamsVals params;
    // The stored sample is little-endian 0x0800 = 2048. Shifted right by 8 it gives 8; with the
    // Software text below the shift is 4, giving 128.
    ASSERT_FALSE(ReadTiffBytes(TTiffBuilder(false).Build(grey16, {0x00, 0x08}), bitmap, params).Aborted);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 8);
    grey16.push_back({ttSoftware, tyAscii, {}, "Look@Molli v1.1 scanner"});
    ASSERT_FALSE(ReadTiffBytes(TTiffBuilder(false).Build(grey16, {0x00, 0x08}), bitmap, params).Aborted);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 128);

    // Resolution in centimetres, names, a short ASCII value held in the entry itself.
    std::vector<TEntrySpec> page = GreyPage(1, 1, 8);
    // 11811/100 = 118.11 pixels per centimetre, and unit 3 means centimetres. Times 2.54 that is
    // 299.9994, and the expected 299 shows the value is not rounded up to 300.
    page.push_back({ttXResolution, tyRational, {11811, 100}, {}});
    page.push_back({ttResolutionUnit, tyShort, {3}, {}});
    // "ab" plus NUL is three bytes, so it is stored inside the entry.
    page.push_back({ttDocumentName, tyAscii, {}, "ab"});
    // PageNumber holds two shorts, the page and then the page count, read into TiffPageNumber and
    // TiffPageCount.
    page.push_back({ttPageNumber, tyShort, {2, 5}, {}});
    ASSERT_FALSE(ReadTiffBytes(TTiffBuilder(false).Build(page, {0}), bitmap, params).Aborted);
    EXPECT_EQ(params.DpiX, 299);
    EXPECT_EQ(params.TiffDocumentName, "ab");
    EXPECT_EQ(params.TiffPageNumber, 2);
    EXPECT_EQ(params.TiffPageCount, 5);

    // Bilevel white-is-zero, uncompressed: 0 bits are white.
    std::vector<TEntrySpec> bw = {{ttImageWidth, tyShort, {8}, {}}, {ttImageLength, tyShort, {1}, {}},
                                  {ttPhotometric, tyShort, {0}, {}}};
    // With white-is-zero, the byte 0x0F is four white then four black pixels. In ipf1Bit, where 1
    // is white, that row reads as 0xF0.
    ASSERT_FALSE(ReadTiffBytes(TTiffBuilder(false).Build(bw, {0x0F}), bitmap, params).Aborted);
    EXPECT_EQ(bitmap.PixelFormat(), ipf1Bit);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0xF0);  // ipf1Bit: 1 is white
    // The same row coded Group 4 comes out the same.
    TMemoryStream coded;
    TBitWriter bits(coded);
    // Width 8, Group 4 coding, matching the one-row bilevel page above.
    TCcittEncoder encoder(bits, 8, csGroup4, false);
    const uint8_t row = 0x0F;  // four white pixels, then four black
    encoder.EncodeRow(&row);
    encoder.Finish();
    // The bit writer must flush its partial byte before the coded stream is copied out.
    ASSERT_TRUE(bits.Flush());
    bw.push_back({ttCompression, tyShort, {4}, {}});
    ASSERT_FALSE(ReadTiffBytes(TTiffBuilder(false).Build(bw, {coded.Memory(), coded.Memory() + coded.Size()}), bitmap,
                               params).Aborted);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 0xF0);
}

TEST(TiffReader, LzwErrorKeepsTheRowsAbove) {
    // Two rows of two grey pixels, then a code the table does not hold yet.
    TMemoryStream coded;
    TBitWriter bits(coded);
    // Codes are 9 bits wide. The well-known 256 clears the table and 257 ends the data, while 10,
    // 20, 30 and 40 are literal pixels filling two rows. The new table entries are still far below
    // 300, so that code is the error.
    for (uint32_t code : {256u, 10u, 20u, 30u, 40u, 300u, 257u}) bits.Put(code, 9);
    ASSERT_TRUE(bits.Flush());
    std::vector<TEntrySpec> page = GreyPage(2, 3, 8);
    page.push_back({ttCompression, tyShort, {5}, {}});
    TIEBitmap bitmap;
    TIOParamsVals params;
    EXPECT_TRUE(ReadTiffBytes(TTiffBuilder(false).Build(page, {coded.Memory(), coded.Memory() + coded.Size()}), bitmap,
                              params).Aborted);
    // The bitmap keeps the page's full height even though decoding stopped early.
    ASSERT_EQ(bitmap.Height(), 3);
    // Each grey value is repeated in three RGB channels; the undecoded third row stays 0.
    const std::vector<uint8_t> expected = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ToRgb(bitmap).rgb, expected);
}

TEST(TiffReader, OrientationTurnsThePageUpright) {
    // A 3 x 2 grey page holding 1..6 row by row; each orientation names where its first row and
    // first column belong, as TIFF and EXIF define them (5 and 7 are the two diagonal flips).
    const struct {
        int Orientation;
        std::vector<std::string> Rows;
    } cases[] = {
        {1, {"123", "456"}}, {2, {"321", "654"}}, {3, {"654", "321"}}, {4, {"456", "123"}},
        {5, {"14", "25", "36"}}, {6, {"41", "52", "63"}}, {7, {"63", "52", "41"}}, {8, {"36", "25", "14"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Orientation);
        std::vector<TEntrySpec> page = GreyPage(3, 2, 8);
        page.push_back({ttOrientation, tyShort, {uint32_t(c.Orientation)}, {}});
        TIEBitmap bitmap;
        TIOParamsVals params;
        params.TiffAdjustOrientation = true;
        ASSERT_FALSE(ReadTiffBytes(TTiffBuilder(false).Build(page, {1, 2, 3, 4, 5, 6}), bitmap, params).Aborted);
        std::vector<std::string> rows;
        for (int y = 0; y < bitmap.Height(); ++y) {
            rows.emplace_back();
            // The page is read back as 3 bytes per pixel, so [3 * x] is the first channel of pixel
            // x, turned into its digit.
            for (int x = 0; x < bitmap.Width(); ++x) rows.back() += char('0' + bitmap.ScanLine(y)[3 * x]);
        }
        EXPECT_EQ(rows, c.Rows);
    }
}

// The written entries, in file order, with typed access.
struct TWritten {
    // Bytes is declared first so it is filled before Stream views its memory. Members are
    // destroyed in reverse order, so the directory, file and stream go before the bytes they read.
    std::vector<uint8_t> Bytes;
    std::unique_ptr<TMemoryStream> Stream;
    std::unique_ptr<TTiffFile> File;
    std::vector<TTiffEntry> Entries;
    std::unique_ptr<TTiffDirectory> Dir;
    explicit TWritten(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {
        Stream = std::make_unique<TMemoryStream>(Bytes.data(), Bytes.size());
        File = std::make_unique<TTiffFile>(*Stream, 0);
        uint32_t first = 0;
        // If the header cannot be read, Dir stays null, which the tests check with
        // ASSERT_TRUE(w.Dir).
        if (!File->ReadHeader(first)) return;
        // Walks the chain to page 0 and keeps that page's entries in the order they appear in the
        // file.
        TTiffChain chain = WalkTiffChain(*File, first, 0);
        Entries = chain.Entries;
        Dir = std::make_unique<TTiffDirectory>(*File, chain.Entries);
    }
    std::vector<uint16_t> Tags() const {
        std::vector<uint16_t> t;
        for (const auto& e : Entries) t.push_back(e.Tag);
        return t;
    }
};

// A 20 x 5 all-white page (1 bits are white). In row 2, byte 1 = 0x0F makes pixels 8 to 11 black.
void MakeBilevel(TIEBitmap& b) {
    b.Allocate(20, 5, ipf1Bit);
    b.Fill(0xFF);
    b.ScanLine(2)[1] = 0x0F;
}

TEST(TiffWriterRules, Group4PageHasTheListedEntries) {
    TIEBitmap image;
    MakeBilevel(image);
    TIOParamsVals params;
    // The chained assignment sets both fields to 1.
    params.BitsPerSample = params.SamplesPerPixel = 1;
    params.TiffCompression = 4;
    TWritten w(WriteTiffBytes(image, params));
    ASSERT_TRUE(w.Dir);
    // The exact set of entries the writer makes for this page, in ascending tag order.
    EXPECT_EQ(w.Tags(), (std::vector<uint16_t>{256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 286, 287, 296, 33723}));
    EXPECT_EQ(w.Dir->Int(ttCompression, 0), 4u);
    // The fallback 9 keeps a missing entry from passing as 0, white-is-zero.
    EXPECT_EQ(w.Dir->Int(ttPhotometric, 9), 0u);
    EXPECT_EQ(w.Dir->Int(ttSamplesPerPixel, 0), 1u);
    EXPECT_EQ(w.Dir->Int(ttBitsPerSample, 0), 1u);
    EXPECT_EQ(w.Dir->Ints(ttStripOffsets).size(), 1u);
    EXPECT_EQ(w.Dir->Int(ttResolutionUnit, 0), 2u);

    // Reading it back leaves the record asking for Group 4 again.
    TIEBitmap back;
    TIOParamsVals again;
    ASSERT_FALSE(ReadTiffBytes(w.Bytes, back, again).Aborted);
    EXPECT_TRUE(ImagesMatch(ToRgb(back), ToRgb(image)));
    // Writing the read-back image with the record it filled in asks for Group 4 again.
    EXPECT_EQ(TWritten(WriteTiffBytes(back, again)).Dir->Int(ttCompression, 0), 4u);
}

TEST(TiffWriterRules, ParametersChooseTheLayout) {
    struct TCase {
        const char* Name;
        bool Bilevel;
        int Bits, Samples, Compression;
        uint32_t Tag, Photometric, FileSamples, FileBits;
    };
    // In every case the file ends uncompressed (tag 1). A bilevel image asking for 8-bit RGB is
    // stored as RGB, 1 x 1 bits are stored as black-is-zero, and Group 4 on colour or LZW without
    // a routine also falls back.
    const TCase cases[] = {
        {"bilevel with colour defaults", true, 8, 3, 0, 1, 2, 3, 8},
        {"bilevel scan", true, 1, 1, 0, 1, 1, 1, 1},
        {"colour asking for Group 4", false, 8, 3, 4, 1, 2, 3, 8},
        {"LZW without a routine", false, 8, 3, 5, 1, 2, 3, 8},
    };
    // The global LZW encoder is saved and cleared for the loop and put back after it.
    TTiffLzwCompressor slot = IEGlobalLzwSlots().TiffCompressor;
    IEGlobalLzwSlots().TiffCompressor = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TIEBitmap image;
        if (c.Bilevel) MakeBilevel(image);
        else image.Allocate(4, 4, ipf24RGB), image.Fill(90);
        TIOParamsVals params;
        params.TiffLzwCompressor = nullptr;
        params.BitsPerSample = c.Bits;
        params.SamplesPerPixel = c.Samples;
        params.TiffCompression = uint8_t(c.Compression);
        TWritten w(WriteTiffBytes(image, params));
        ASSERT_TRUE(w.Dir);
        EXPECT_EQ(w.Dir->Int(ttCompression, 0), c.Tag);
        EXPECT_EQ(w.Dir->Int(ttPhotometric, 9), c.Photometric);
        EXPECT_EQ(w.Dir->Int(ttSamplesPerPixel, 0), c.FileSamples);
        EXPECT_EQ(w.Dir->Int(ttBitsPerSample, 0), c.FileBits);
        // None of the uncompressed fallbacks writes a Predictor entry.
        EXPECT_FALSE(w.Dir->Has(ttPredictor));
    }
    IEGlobalLzwSlots().TiffCompressor = slot;

    // With our encoder installed, LZW is LZW with horizontal differencing.
    TIEBitmap colour;
    colour.Allocate(4, 4, ipf24RGB);
    colour.Fill(90);
    TIOParamsVals params;
    params.TiffLzwCompressor = TiffLzwEncode;
    params.TiffCompression = 5;
    TWritten lzw(WriteTiffBytes(colour, params));
    EXPECT_EQ(lzw.Dir->Int(ttCompression, 0), 5u);
    // Predictor 2 is horizontal differencing.
    EXPECT_EQ(lzw.Dir->Int(ttPredictor, 0), 2u);

    // One 8-bit sample: grey for a grey image, a palette with 768 values otherwise.
    TIOParamsVals greyParams;
    greyParams.SamplesPerPixel = 1;
    // A fill of 90 leaves every channel equal, so one sample is written as grey (photometric 1).
    EXPECT_EQ(TWritten(WriteTiffBytes(colour, greyParams)).Dir->Int(ttPhotometric, 9), 1u);
    // One channel set to 255 makes that pixel coloured, so the image is written as a palette: 768
    // ColorMap values, three channels of 256.
    colour.ScanLine(0)[0] = 255;
    TIOParamsVals paletteParams;
    paletteParams.SamplesPerPixel = 1;
    paletteParams.TiffDocumentName = "ab";
    TWritten palette(WriteTiffBytes(colour, paletteParams));
    EXPECT_EQ(palette.Dir->Int(ttPhotometric, 9), 3u);
    EXPECT_EQ(palette.Dir->Ints(ttColorMap).size(), 768u);
    const TTiffEntry* name = palette.Dir->Find(ttDocumentName);
    ASSERT_NE(name, nullptr);
    // Count 3 is "ab" plus NUL, short enough to be read straight from the entry's own value bytes.
    EXPECT_EQ(name->Count, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name->Value), 3), std::string("ab", 3));  // in the entry
    EXPECT_EQ(palette.Dir->Ascii(ttDocumentName), "ab");
}

TEST(TiffWriterRules, CmykInkFollowsTheBrightestComponent) {
    TIEBitmap image;
    image.Allocate(2, 1, ipf24RGB);
    TRGB* row = reinterpret_cast<TRGB*>(image.ScanLine(0));
    // For (255, 128, 0) the maximum is 255, giving C = 0, M = 127, Y = 255 and K = 255 - 255 = 0.
    // For black the maximum is taken as 1, giving C = M = Y = 255 and K = 255 - 1 = 254.
    row[0] = CreateRGB(0, 0, 0);  // black counts as a maximum of 1
    row[1] = CreateRGB(255, 128, 0);
    TIOParamsVals params;
    // Photometric 5 asks for separated CMYK, four samples per pixel.
    params.TiffPhotometric = 5;
    TWritten w(WriteTiffBytes(image, params));
    ASSERT_TRUE(w.Dir);
    EXPECT_EQ(w.Dir->Int(ttSamplesPerPixel, 0), 4u);
    const uint32_t at = w.Dir->Int(ttStripOffsets, 0);
    // Two pixels of four 8-bit samples make an 8-byte strip.
    ASSERT_EQ(w.Dir->Int(ttStripByteCounts, 0), 8u);
    EXPECT_EQ(std::vector<uint8_t>(w.Bytes.begin() + at, w.Bytes.begin() + at + 8),
              (std::vector<uint8_t>{255, 255, 255, 254, 0, 127, 255, 0}));
    TIEBitmap back;
    TIOParamsVals again;
    ASSERT_FALSE(ReadTiffBytes(w.Bytes, back, again).Aborted);
    EXPECT_TRUE(ImagesMatch(ToRgb(back), ToRgb(image)));
}

// Accepts a few bytes, then fails every write.
class TShortStream : public TMemoryStream {
public:
    // Any write that would take the stream past 100 bytes reports 0 bytes written, which the
    // writer must treat as a failure.
    int64_t Write(const void* buffer, int64_t count) override {
        if (Size() + count > 100) return 0;
        return TMemoryStream::Write(buffer, count);
    }
};

TEST(TiffWriterRules, ShortWriteAborts) {
    TIEBitmap image;
    image.Allocate(64, 64, ipf24RGB);
    image.Fill(3);
    TIOParamsVals params;
    TShortStream stream;
    TTestProgress progress;
    // A 64 x 64 RGB page needs far more than 100 bytes, so WriteTiff returns 0 pages and sets
    // Aborting.
    EXPECT_EQ(WriteTiff({stream, image, params, progress}), 0);
    EXPECT_TRUE(progress.Aborting);
}

TEST(TiffWriterRules, AppendLinksAPageIn) {
    TIEBitmap first, second;
    MakeBilevel(first);
    second.Allocate(3, 2, ipf24RGB);
    second.Fill(200);
    TMemoryStream stream;
    TTestProgress progress;
    TIOParamsVals params;
    params.BitsPerSample = params.SamplesPerPixel = 1;
    // WriteTiff returns the number of pages now in the stream.
    EXPECT_EQ(WriteTiff({stream, first, params, progress}), 1);
    TIOParamsVals colour;
    // With append, index 0 puts the new page first, so reading page 0 gives the 3-wide colour page
    // and page 1 gives the bilevel one.
    colour.TiffImageIndex = 0;  // becomes the first page
    EXPECT_EQ(WriteTiff({stream, second, colour, progress}, /*append=*/true), 2);
    ASSERT_FALSE(progress.Aborting);
    std::vector<uint8_t> bytes(stream.Memory(), stream.Memory() + stream.Size());
    TIEBitmap page;
    TIOParamsVals read;
    EXPECT_EQ(ReadTiffBytes(bytes, page, read).Pages, 2);
    EXPECT_EQ(page.Width(), 3);
    read.TiffImageIndex = 1;
    ASSERT_FALSE(ReadTiffBytes(bytes, page, read).Aborted);
    EXPECT_TRUE(ImagesMatch(ToRgb(page), ToRgb(first)));

    // Big-endian files are not appended to.
    std::vector<uint8_t> big = TTiffBuilder(true).Build(GreyPage(1, 1, 8), {0});
    TMemoryStream bigStream(big.data(), big.size());
    progress.Aborting = false;
    // Appending to a big-endian file writes nothing, returns 0 and sets Aborting.
    EXPECT_EQ(WriteTiff({bigStream, second, colour, progress}, /*append=*/true), 0);
    EXPECT_TRUE(progress.Aborting);
}
}  // namespace
