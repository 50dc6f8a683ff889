// Icon and cursor reader, cross-checked with icons ImageMagick writes.

#include "formats/ico/ico.h"
#include "formats/core/row_bits.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// Fixture that runs ReadIcon on a byte vector and keeps the decoded bitmap, the optional mask and
// the resulting parameters between calls.
struct TIcoFixture : ::testing::Test {
    void SetUp() override { params.SetDefaultParams(); }
    bool Read(const std::vector<uint8_t>& bytes, bool cursor = false, bool wantMask = true)
    {
        TMemoryStream stream = StreamOf(bytes);
        progress.Aborting = false;
        mask.reset();
        // The whole stream size is passed as the data length; with wantMask false a null pointer
        // asks for no mask.
        ReadIcon({stream, bitmap, params, progress, false, stream.Size(), wantMask ? &mask : nullptr}, cursor);
        return !progress.Aborting;
    }
    // Spreads each mask byte into a grey RGB pixel so it can be compared with the alpha channel a
    // peer tool extracts; with no mask every pixel is 255.
    TRgbImage MaskAsRgb() const
    {
        TRgbImage alpha{bitmap.Width(), bitmap.Height(), {}};
        for (int y = 0; y < alpha.height; ++y)
            for (int x = 0; x < alpha.width; ++x) alpha.rgb.insert(alpha.rgb.end(), 3, mask ? mask->ScanLine(y)[x] : 255);
        return alpha;
    }
    TIOParamsVals params;
    TIEBitmap bitmap;
    std::unique_ptr<TIEBitmap> mask;
    TTestProgress progress;
    TTempDir dir;
};

// A 2 × 2 icon of one 1-bit bitmap entry: black and white columns, the top-left pixel
// transparent in the AND mask.
std::vector<uint8_t> TinyIcon(int type = 1)
{
    // Icon directory: reserved word, type, count 1, then one entry for a 2 × 2, 2-colour image
    // with planes 3 and bit count 4, its size at offset 14 (set below) and its data at offset 22,
    // just past this 6 + 16 byte header.
    std::vector<uint8_t> f = {0, 0, uint8_t(type), 0, 1, 0,
                              2, 2, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 22, 0, 0, 0};
    // 40-byte header, two 4-byte palette entries, then two padded 4-byte rows each for colour and
    // mask.
    std::vector<uint8_t> dib(40 + 8 + 8 + 8, 0);
    IEPutLE32(dib.data(), 40);
    IEPutLE32(dib.data() + 4, 2);
    IEPutLE32(dib.data() + 8, 4);  // colour rows and mask rows
    // Planes 1 at offset 12 and bit count 1 at offset 14.
    dib[12] = 1, dib[14] = 1;
    dib[44] = dib[45] = dib[46] = 255;  // entry 1 white
    dib[48] = 0x40, dib[52] = 0x40;     // bottom-up rows: x = 1 white
    // Mask rows are also bottom-up: offset 56 is the bottom row and offset 60 the top row.
    dib[60] = 0x80;                     // AND mask, top row: x = 0 transparent
    IEPutLE32(f.data() + 14, uint32_t(dib.size()));
    f.insert(f.end(), dib.begin(), dib.end());
    return f;
}

}  // namespace

TEST_F(TIcoFixture, MagickIconsDecodeLikeThePeer)
{
    REQUIRE_TOOLS("convert");
    WritePpm(dir / "src.ppm", Pattern(37, 23));
    // Makes columns above 18 fully opaque and the rest 40% opaque, so the mask has both values.
    ASSERT_TRUE(RunTool("convert " + dir / "src.ppm" + " -alpha set -channel A -fx 'i>18?1:0.4' +channel " + dir / "a.png"));
    struct TCase { const char* name; const char* options; int index; };
    const TCase cases[] = {
        {"32.ico", "", 0},
        {"sizes.ico", "-define icon:auto-resize=48,16", 1},
        {"png.ico", "-resize 256x256! -define icon:auto-resize=256", 0},
        {"4.ico", "-alpha off -colors 16 -type palette", 0},
        {"1.ico", "-alpha off -monochrome", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir / c.name;
        ASSERT_TRUE(RunTool("convert " + dir / "a.png" + " " + c.options + " " + file));
        params.IcoImageIndex = c.index;
        ASSERT_TRUE(Read(test_support::ReadFile(file)));
        const std::string frame = file + "[" + std::to_string(c.index) + "]";
        EXPECT_TRUE(ImagesMatch(ToRgb(bitmap), PeerDecode(dir, frame)));
        EXPECT_TRUE(ImagesMatch(MaskAsRgb(), PeerAlpha(dir, frame)));
    }
    EXPECT_EQ(params.IcoSizes[1], (std::pair<int, int>{16, 16}));
    params.IcoImageIndex = 2;
    // sizes.ico holds two entries, so index 2 is out of range and the read fails.
    EXPECT_FALSE(Read(test_support::ReadFile(dir / "sizes.ico")));
}

TEST_F(TIcoFixture, AndMaskBecomesMaskOrBackgroundAndCursorsGiveTheirHotSpot)
{
    ASSERT_TRUE(Read(TinyIcon()));
    ASSERT_TRUE(mask);
    EXPECT_EQ(MaskAsRgb().rgb, (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
    params.IcoBackground = CreateRGB(10, 20, 30);
    ASSERT_TRUE(Read(TinyIcon(), false, /*wantMask=*/false));
    EXPECT_FALSE(mask);
    // The transparent top-left pixel takes IcoBackground; in both rows x = 1 is white.
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>{10, 20, 30, 255, 255, 255, 0, 0, 0, 255, 255, 255}));

    // The same bytes as a cursor: the planes and bit count fields are the hot spot.
    params.CurBackground = CreateRGB(1, 2, 3);
    ASSERT_TRUE(Read(TinyIcon(2), /*cursor=*/true, false));
    EXPECT_EQ(params.CurXHotSpot, 3);
    EXPECT_EQ(params.CurYHotSpot, 4);
    // The transparent pixel now takes CurBackground.
    EXPECT_EQ(ToRgb(bitmap).rgb[0], 1);
    // A type 1 directory read as a cursor is rejected.
    EXPECT_FALSE(Read(TinyIcon(1), /*cursor=*/true));
}

TEST_F(TIcoFixture, HostileDirectoriesAbortCleanly)
{
    struct TCase { const char* name; std::vector<uint8_t> bytes; };
    std::vector<uint8_t> noImages = TinyIcon(), outside = TinyIcon(), huge = TinyIcon(), cutDirectory = TinyIcon(),
                         smallHeader = TinyIcon(), shortEntry = TinyIcon();
    noImages[4] = 0;
    // Sets the data offset to 240, past the 86-byte file.
    outside[18] = 0xF0;  // entry beyond the end of the file
    // Width field of the bitmap header.
    IEPutLE32(huge.data() + 22 + 4, 0x7FFFFFFF);
    // A count of 200 needs a directory far longer than the file.
    cutDirectory[4] = 200;
    // Header size field lowered from 40 to 12.
    smallHeader[22] = 12;
    shortEntry[14] = 10;  // the entry ends inside its bitmap header
    const TCase cases[] = {
        {"short", {0, 0, 1}}, {"no images", noImages}, {"outside", outside}, {"huge", huge},
        {"cut directory", cutDirectory}, {"small header", smallHeader}, {"short entry", shortEntry},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        bitmap.Allocate(3, 3, ipf24RGB);
        EXPECT_FALSE(Read(c.bytes));
        // After any failure the bitmap still has the 3 × 3 size it had before.
        EXPECT_EQ(bitmap.Width(), 3);
    }
    params.IcoImageIndex = -1;
    EXPECT_FALSE(Read(TinyIcon()));
}
