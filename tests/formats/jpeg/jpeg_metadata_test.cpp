// IPTC in APP13 and EXIF in APP1: read after a load, written back before a save.
#include "formats/jpeg/iptc.h"
#include "formats/imageio/jpeg_metadata.h"
#include "formats/jpeg/jpeg.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// The items are folded into JpegMarkers first, and JpegMarkers is the list WriteJpeg writes. An
// abort fails the test instead of being returned.
std::vector<uint8_t> Write(TIEBitmap& bitmap, TIOParamsVals& params)
{
    TMemoryStream stream;
    TTestProgress progress;
    FoldIptcIntoMarkers(params);
    WriteJpeg({stream, bitmap, params, progress.Rec});
    EXPECT_FALSE(progress.Aborting);
    return stream.Bytes();
}

// This mirrors Write. ReadJpeg fills the raw marker list, then DecodeJpegMetadata turns it into
// IptcInfo, Exif and the resolution. It returns false when the read aborted.
bool Load(const std::vector<uint8_t>& bytes, TIEBitmap& bitmap, TIOParamsVals& params)
{
    TMemoryStream stream(bytes.data(), bytes.size());
    TTestProgress progress;
    ReadJpeg({stream, bitmap, params, progress.Rec});
    DecodeJpegMetadata(params);
    return !progress.Aborting;
}

// A little-endian EXIF block: IFD0 with XResolution, YResolution and ResolutionUnit.
std::vector<uint8_t> ExifBlock(uint32_t xres, uint32_t yres, uint16_t unit)
{
    // Six bytes of "Exif\0\0" come first, then a TIFF header: "II" for little-endian, 42, and
    // offset 8 to IFD0. Every offset below counts from the "II", not from the start of the vector.
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    // u16 pushes the low byte first and u32 pushes the low half first, so every value is
    // little-endian, as the "II" header declares.
    auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    // 8 header bytes, plus 2 for the entry count, plus three 12-byte entries, plus 4 for the
    // next-IFD offset, gives 50. That is where XResolution's rational starts; YResolution's sits 8
    // bytes later.
    const uint32_t data = 8 + 2 + 3 * 12 + 4;  // rationals follow the directory
    u16(3);
    // Each entry holds the tag, the type (5 is RATIONAL, 3 is SHORT), a count of 1, then a value
    // or an offset.
    u16(282); u16(5); u32(1); u32(data);
    u16(283); u16(5); u32(1); u32(data + 8);
    // A SHORT fits inside the entry, so the unit is stored inline rather than through an offset.
    u16(296); u16(3); u32(1); u32(unit);
    // A zero offset means there is no next IFD.
    u32(0);
    // Each rational is the value over a denominator of 1, so the density read back equals xres and
    // yres.
    u32(xres); u32(1);
    u32(yres); u32(1);
    return b;
}

// Replaces the unit and densities of the JFIF header that the library wrote.
void SetJfifDensity(std::vector<uint8_t>& bytes, uint8_t unit, uint16_t x, uint16_t y)
{
    const uint8_t jfif[] = {'J', 'F', 'I', 'F', 0};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(jfif), std::end(jfif));
    // ASSERT in a void helper only returns from the helper; the calling test goes on running.
    ASSERT_NE(at, bytes.end());
    // Skipping "JFIF\0" and the two version bytes reaches the unit byte. Both densities follow as
    // big-endian 16-bit values.
    at += 7;
    *at++ = unit;
    *at++ = uint8_t(x >> 8);
    *at++ = uint8_t(x);
    *at++ = uint8_t(y >> 8);
    *at = uint8_t(y);
}

}  // namespace

TEST(Iptc, ItemsSurviveASaveAndALoad)
{
    TIEBitmap picture;
    MakeTestPicture(picture, 16, 16);
    const std::vector<std::vector<TIptcItem>> cases = {
        {{2, 120, "Légende du document"}, {2, 25, "scan"}, {2, 25, "papier"}},
        {{2, 5, std::string(17, 'x')}},          // a block of 28 bytes: its size byte is 0x1C
        {{2, 120, std::string(40000, 'y')}},     // extended length
        {},
    };
    // Each case writes with IptcChanged set and an old APP13 placed after a comment marker, then
    // reads the file back.
    for (const auto& items : cases) {
        SCOPED_TRACE(items.size());
        TIOParamsVals params;
        params.IptcInfo = items;
        params.IptcChanged = true;
        params.JpegMarkers = {{0xFE, {'c'}}, {0xED, {'o', 'l', 'd'}}};
        TIEBitmap back;
        TIOParamsVals read;
        ASSERT_TRUE(Load(Write(picture, params), back, read));
        // A fresh load reports the items as unchanged.
        EXPECT_FALSE(read.IptcChanged);
        // Reading puts a record-version item (dataset 2:0) ahead of the written items, so even the
        // empty case yields one item.
        ASSERT_EQ(read.IptcInfo.size(), items.size() + 1);
        EXPECT_EQ(read.IptcInfo[0], (TIptcItem{2, 0, std::string("\0\2", 2)}));
        EXPECT_EQ(std::vector<TIptcItem>(read.IptcInfo.begin() + 1, read.IptcInfo.end()), items);
        ASSERT_EQ(read.JpegMarkers.size(), 2u);
        EXPECT_EQ(read.JpegMarkers[0].Marker, 0xFE);  // the block replaced the old one in place
        // The rebuilt APP13 payload always has an even length, as the resource padding makes it.
        EXPECT_EQ(read.JpegMarkers[1].Data.size() % 2, 0u);
    }
}

TEST(Iptc, UnchangedItemsLeaveTheMarkerAlone)
{
    TIOParamsVals params;
    params.IptcInfo = {{2, 120, "new"}};
    params.JpegMarkers = {{0xED, {'o', 'l', 'd'}}};
    // IptcChanged is left unset. The test expects folding to keep the old APP13 bytes even though
    // IptcInfo holds different items.
    FoldIptcIntoMarkers(params);
    EXPECT_EQ(params.JpegMarkers[0].Data, (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// A Photoshop resource: "8BIM", id, Pascal name padded to even, size, data padded to even.
std::vector<uint8_t> Resource(uint16_t id, const std::string& name, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> r = {'8', 'B', 'I', 'M', uint8_t(id >> 8), uint8_t(id), uint8_t(name.size())};
    for (char c : name) r.push_back(uint8_t(c));
    // The header is 7 bytes plus the name. An empty name gives 7, padded to 8; "ab" gives 9,
    // padded to 10.
    if (r.size() % 2) r.push_back(0);
    const uint32_t n = uint32_t(data.size());
    // The big-endian size counts the data before padding.
    r.insert(r.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    r.insert(r.end(), data.begin(), data.end());
    // For example, "ab" with 3 data bytes gives 10 + 4 + 3 = 17 bytes, padded to 18.
    if (r.size() % 2) r.push_back(0);
    return r;
}

TEST(Iptc, ChangedItemsKeepTheOtherPhotoshopResources)
{
    const std::vector<uint8_t> signature = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
    // The data is all 0x1C, the byte that starts each IPTC item. The expected results keep this
    // resource unchanged, so it is not taken for IPTC.
    const std::vector<uint8_t> resolution = Resource(0x03ED, "", std::vector<uint8_t>(16, 0x1C));
    const std::vector<uint8_t> caption = Resource(0x040C, "ab", {1, 2, 3});
    const std::vector<uint8_t> oldIptc = Resource(0x0404, "", {0x1C, 2, 120, 0, 3, 'o', 'l', 'd'});
    auto concat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const std::vector<TIptcItem> items = {{2, 120, "new caption"}};
    const std::vector<uint8_t> fresh = IptcMakeApp13(items);
    // This skips the 14-byte "Photoshop 3.0\0" signature and leaves the bare resource.
    const std::vector<uint8_t> freshResource(fresh.begin() + 14, fresh.end());
    struct TCase {
        const char* name;
        std::vector<uint8_t> before, after;
    } cases[] = {
        {"replaced in place", concat({signature, resolution, oldIptc, caption}),
         concat({signature, resolution, freshResource, caption})},
        {"added after the others", concat({signature, resolution, caption}),
         concat({signature, resolution, caption, freshResource})},
        {"damaged tail kept", concat({signature, oldIptc, {'8', 'B', 'I', 'M', 4}}),
         concat({signature, freshResource, {'8', 'B', 'I', 'M', 4}})},
        {"not Photoshop", {'o', 'l', 'd'}, fresh},
    };
    // In the damaged case, the cut "8BIM" header is copied unchanged after the new resource. Data
    // without the signature is replaced by the whole fresh block, signature included.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals params;
        params.IptcInfo = items;
        params.IptcChanged = true;
        params.JpegMarkers = {{0xFE, {'c'}}, {0xED, c.before}};
        FoldIptcIntoMarkers(params);
        ASSERT_EQ(params.JpegMarkers.size(), 2u);
        EXPECT_EQ(params.JpegMarkers[1].Data, c.after);
        // The new item is the last one parsed, because the record-version item comes first.
        EXPECT_EQ(IptcParseApp13(params.JpegMarkers[1].Data).back(), items[0]);
    }
}

TEST(Iptc, ParsingStopsAtDamage)
{
    // Two zero bytes come first, then items with no Photoshop wrapper. The second item claims 9
    // bytes with only 1 left, so parsing stops after "hi".
    const std::vector<uint8_t> bare = {0, 0, 0x1C, 2, 120, 0, 2, 'h', 'i', 0x1C, 2, 25, 0, 9, 'x'};
    const std::vector<TIptcItem> items = IptcParseApp13(bare);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (TIptcItem{2, 120, "hi"}));
    // 0x80 in the length's high byte marks an extended length whose next 4 bytes hold the size.
    // 0xFFFFFFFF exceeds the single byte left, so no item is returned.
    const std::vector<uint8_t> hugeLength = {0x1C, 2, 120, 0x80, 4, 0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    EXPECT_TRUE(IptcParseItems(hugeLength.data(), hugeLength.size()).empty());
}

TEST(Iptc, ImageMagickReadsOurBlock)
{
    REQUIRE_TOOLS("identify");
    TIEBitmap picture;
    MakeTestPicture(picture, 16, 16);
    TIOParamsVals params;
    params.IptcInfo = {{2, 120, "Caption here"}};
    params.IptcChanged = true;
    TTempDir dir;
    WriteFile(dir / "iptc.jpg", Write(picture, params));
    // identify prints dataset 2:120 from the written file.
    EXPECT_EQ(RunOutput("identify -format '%[IPTC:2:120]' " + dir / "iptc.jpg"), "Caption here");
}

TEST(Exif, ResolutionFallsBackOnTheExifBlock)
{
    // JFIF unit 0 with density 1 is only an aspect ratio, so EXIF decides. Unit 2 (inches) at 72
    // gives 72; unit 3 (centimetres) gives 72 × 2.54 = 182.88, truncated to 182. A JFIF unit of 1
    // at 300 wins over EXIF. Without JFIF, EXIF's 72 is used.
    struct TCase {
        bool Jfif;  // RGB files get no JFIF header from the library
        uint8_t JfifUnit;
        uint16_t JfifDensity;
        uint16_t ExifUnit;
        int Dpi;
    } cases[] = {{true, 0, 1, 2, 72}, {true, 0, 1, 3, 182}, {true, 1, 300, 2, 300}, {false, 0, 0, 2, 72}};
    TIEBitmap picture;
    MakeTestPicture(picture, 16, 16);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Dpi << (c.Jfif ? " with JFIF" : " without JFIF"));
        TIOParamsVals params;
        params.JpegMarkers = {{0xE1, ExifBlock(72, 72, c.ExifUnit)}};
        // Colour space 0 writes the file with no JFIF header, so there is nothing to patch.
        params.JpegColorSpace = c.Jfif ? 2 : 0;
        std::vector<uint8_t> bytes = Write(picture, params);
        if (c.Jfif)
            SetJfifDensity(bytes, c.JfifUnit, c.JfifDensity, c.JfifDensity);
        TIEBitmap back;
        TIOParamsVals read;
        // The expected dpi differs from 600 in every case, so a load that kept this value fails.
        read.DpiX = read.DpiY = 600;  // left from the file read before
        ASSERT_TRUE(Load(bytes, back, read));
        EXPECT_TRUE(read.Exif.HasExif);
        EXPECT_EQ(read.DpiX, c.Dpi);
        EXPECT_EQ(read.DpiY, c.Dpi);
    }
}
