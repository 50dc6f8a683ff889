// Peer suites: every file of bmpsuite (good, questionable, bad) and the BMP files of Pillow's
// tests, each with the outcome we promise for it. Pixels are compared with ImageMagick's decode of
// the suite's reference render.
#include "formats/bmp/bmp.h"
#include "formats/core/row_bits.h"
#include "formats/imageio/image_io.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

using namespace test_support;

namespace {

// Sets how far each file's check goes in EveryFileHasItsOutcome: Aborts stops after the abort
// check, Decodes stops after the size check, and Matches goes on to the pixel comparison.
enum class TOutcome {
    Matches,  // decodes to the reference's pixels
    Decodes,  // decodes to an image of the header's size; nothing to compare with
    Aborts,   // Aborting set, nothing decoded
};

// One table row. File and Reference are paths under PeerSuite. Reference is read only for Matches
// rows and is nullptr in all others.
struct TSuiteFile {
    const char* File;       // under the peer suites
    TOutcome Outcome;
    const char* Reference;  // Matches: a render of the same picture (or a peer-decoded file)
    // Bits of the file's colour fields: narrower fields read as their top bits, so the
    // reference is compared on those bits only.
    std::array<int, 3> Bits;
    // Passed straight to ImagesMatch with the cut reference. Every row uses 0 except rgb32-111110,
    // whose 11-bit fields need 1.
    int Tolerance;
    // Streamed after failing expectations, so a failure shows why the row expects its outcome. It
    // is empty where no reason is needed.
    const char* Why;
};

// Full 8-bit fields: the mask in MatchesReference is then 0xFF for each channel, and the reference
// stays as decoded.
constexpr std::array<int, 3> B8 = {8, 8, 8};
// One-letter outcome aliases, used only by the table rows.
constexpr TOutcome M = TOutcome::Matches, D = TOutcome::Decodes, A = TOutcome::Aborts;

// TableCoversEverySuiteFile fails for any file in the four folders that has no row here. The
// Matches rows also drive TruncatedFilesFailCleanly.
const TSuiteFile Files[] = {
    {"bmpsuite/g/pal1.bmp", M, "bmpsuite/html/pal1.png", B8, 0, ""},
    {"bmpsuite/g/pal1wb.bmp", M, "bmpsuite/html/pal1.png", B8, 0, "a (white, black) palette reads as pal1"},
    {"bmpsuite/g/pal1bg.bmp", M, "bmpsuite/html/pal1.png", B8, 0,
     "1-bit images load as black and white: entry 0 black, entry 1 white"},
    {"bmpsuite/g/pal4.bmp", M, "bmpsuite/html/pal4.png", B8, 0, ""},
    {"bmpsuite/g/pal4rle.bmp", M, "bmpsuite/html/pal4.png", B8, 0, ""},
    {"bmpsuite/g/pal8.bmp", M, "bmpsuite/html/pal8.png", B8, 0, ""},
    {"bmpsuite/g/pal8-0.bmp", M, "bmpsuite/html/pal8.png", B8, 0, "colours used 0 means 256"},
    {"bmpsuite/g/pal8nonsquare.bmp", M, "bmpsuite/html/pal8nonsquare-e.png", B8, 0, "kept squashed, as an editor"},
    {"bmpsuite/g/pal8os2.bmp", M, "bmpsuite/html/pal8.png", B8, 0, ""},
    {"bmpsuite/g/pal8rle.bmp", M, "bmpsuite/html/pal8.png", B8, 0, ""},
    {"bmpsuite/g/pal8topdown.bmp", M, "bmpsuite/html/pal8.png", B8, 0, ""},
    {"bmpsuite/g/pal8v4.bmp", M, "bmpsuite/html/pal8.png", B8, 0, ""},
    {"bmpsuite/g/pal8v5.bmp", M, "bmpsuite/html/pal8.png", B8, 0, ""},
    {"bmpsuite/g/pal8w124.bmp", M, "bmpsuite/html/pal8w124.png", B8, 0, ""},
    {"bmpsuite/g/pal8w125.bmp", M, "bmpsuite/html/pal8w125.png", B8, 0, ""},
    {"bmpsuite/g/pal8w126.bmp", M, "bmpsuite/html/pal8w126.png", B8, 0, ""},
    {"bmpsuite/g/rgb16.bmp", M, "bmpsuite/html/rgb16.png", {5, 5, 5}, 0, ""},
    {"bmpsuite/g/rgb16-565.bmp", M, "bmpsuite/html/rgb16-565.png", {5, 6, 5}, 0, ""},
    {"bmpsuite/g/rgb16-565pal.bmp", M, "bmpsuite/html/rgb16-565.png", {5, 6, 5}, 0, "masks before the palette"},
    {"bmpsuite/g/rgb24.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, ""},
    {"bmpsuite/g/rgb24pal.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, ""},
    {"bmpsuite/g/rgb32.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, ""},
    {"bmpsuite/g/rgb32bf.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, "channel order from the masks"},

    {"bmpsuite/q/pal1p1.bmp", D, nullptr, B8, 0, "one palette entry; 1-bit images load as black and white"},
    {"bmpsuite/q/pal2.bmp", A, nullptr, B8, 0, "2 bits per pixel is not a bit count BMP files carry here"},
    {"bmpsuite/q/pal4rletrns.bmp", M, "bmpsuite/html/pal4rletrns-b.png", B8, 0, "skipped pixels are black"},
    {"bmpsuite/q/pal8rletrns.bmp", M, "bmpsuite/html/pal8rletrns-b.png", B8, 0, "skipped pixels are black"},
    {"bmpsuite/q/pal8offs.bmp", M, "bmpsuite/html/pal8.png", B8, 0, "gap before the pixels"},
    {"bmpsuite/q/pal8os2sp.bmp", M, "bmpsuite/html/pal8.png", B8, 0, "short OS/2 palette"},
    {"bmpsuite/q/pal8os2v2.bmp", M, "bmpsuite/html/pal8.png", B8, 0, ""},
    {"bmpsuite/q/pal8os2v2-16.bmp", M, "bmpsuite/html/pal8.png", B8, 0, "16-byte OS/2 header"},
    {"bmpsuite/q/pal8oversizepal.bmp", M, "bmpsuite/html/pal8.png", B8, 0, "300 colours count as 256"},
    {"bmpsuite/q/rgb16-231.bmp", M, "bmpsuite/html/rgb16-231.png", {2, 3, 1}, 0, ""},
    {"bmpsuite/q/rgb24jpeg.bmp", A, nullptr, B8, 0, "embedded JPEG is not read"},
    {"bmpsuite/q/rgb24png.bmp", A, nullptr, B8, 0, "embedded PNG is not read"},
    {"bmpsuite/q/rgb24largepal.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, ""},
    {"bmpsuite/q/rgb24lprof.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, "colour profiles are not applied"},
    {"bmpsuite/q/rgb24prof.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, "colour profiles are not applied"},
    {"bmpsuite/q/rgb32-111110.bmp", M, "bmpsuite/html/rgb24.png", B8, 1, "11-bit fields keep their top 8 bits"},
    {"bmpsuite/q/rgb32bf-xbgr.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, ""},
    {"bmpsuite/q/rgb32fakealpha.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, "the fourth byte is ignored"},
    {"bmpsuite/q/rgb32h52.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, "masks inside a 52-byte header"},
    {"bmpsuite/q/rgba16-4444.bmp", M, "bmpsuite/html/rgba16-4444.png", {4, 4, 4}, 0, "alpha is not kept"},
    {"bmpsuite/q/rgba32.bmp", M, "bmpsuite/html/rgba32.png", B8, 0, "alpha is not kept"},
    {"bmpsuite/q/rgba32abf.bmp", A, nullptr, B8, 0, "compression 6 (alpha bit fields) is not read"},
    {"bmpsuite/q/rgba32h56.bmp", M, "bmpsuite/html/rgba32.png", B8, 0, "masks inside a 56-byte header"},

    {"bmpsuite/b/badbitcount.bmp", A, nullptr, B8, 0, ""},
    {"bmpsuite/b/badbitssize.bmp", D, nullptr, B8, 0, "the image size field is not needed for plain rows"},
    {"bmpsuite/b/baddens1.bmp", D, nullptr, B8, 0, "resolution taken as given"},
    {"bmpsuite/b/baddens2.bmp", D, nullptr, B8, 0, "resolution taken as given"},
    {"bmpsuite/b/badfilesize.bmp", D, nullptr, B8, 0, "the loader gives the real size"},
    {"bmpsuite/b/badheadersize.bmp", D, nullptr, B8, 0, "unknown header sizes read as the 40-byte fields"},
    {"bmpsuite/b/badpalettesize.bmp", D, nullptr, B8, 0, "colours used above 256 count as 0"},
    {"bmpsuite/b/badplanes.bmp", D, nullptr, B8, 0, "planes are not checked"},
    {"bmpsuite/b/badrle.bmp", D, nullptr, B8, 0, "runs past the bitmap are dropped"},
    {"bmpsuite/b/badwidth.bmp", A, nullptr, B8, 0, ""},
    {"bmpsuite/b/pal8badindex.bmp", D, nullptr, B8, 0, "indexes past the palette are black (checked below)"},
    {"bmpsuite/b/reallybig.bmp", A, nullptr, B8, 0, ""},
    {"bmpsuite/b/rletopdown.bmp", M, "bmpsuite/html/pal8.png", B8, 0, "read top-down"},
    {"bmpsuite/b/shortfile.bmp", A, nullptr, B8, 0, "rows missing"},

    {"pillow-images/bmp/clipboard.dib", A, nullptr, B8, 0, "no file header: a clipboard DIB, not a file"},
    {"pillow-images/bmp/hopper.bmp", M, "pillow-images/reference/hopper.png", B8, 0, ""},
    {"pillow-images/bmp/hopper_emboss.bmp", M, "pillow-images/bmp/hopper_emboss.bmp", B8, 0, ""},
    {"pillow-images/bmp/hopper_emboss_more.bmp", M, "pillow-images/bmp/hopper_emboss_more.bmp", B8, 0, ""},
    {"pillow-images/bmp/hopper_rle8.bmp", M, "pillow-images/bmp/hopper_rle8.bmp", B8, 0, ""},
    {"pillow-images/bmp/hopper_rle8_grayscale.bmp", M, "pillow-images/reference/bw_gradient.png", B8, 0, ""},
    {"pillow-images/bmp/hopper_rle8_row_overflow.bmp", M, "pillow-images/bmp/hopper_rle8.bmp", B8, 0,
     "each row's excess is dropped"},
    {"pillow-images/bmp/l2rgb_read.bmp", A, nullptr, B8, 0, "malformed header"},
    {"pillow-images/bmp/mmap_error.bmp", M, "bmpsuite/html/pal8.png", B8, 0,
     "pixel offset into the palette is taken as absent"},
    {"pillow-images/bmp/rgb32bf-abgr.bmp", M, "bmpsuite/html/rgb24.png", B8, 0, ""},
    {"pillow-images/bmp/rgb32bf-rgba.bmp", M, "pillow-images/bmp/rgb32bf-rgba.bmp", B8, 0, "alpha is not kept"},
};

// Our picture against the reference where the reference is not fully transparent (transparent
// pixels take ours), the reference cut to the file's field bits.
::testing::AssertionResult MatchesReference(const TRgbImage& ours, const TRgbImage& reference, const TRgbImage& alpha,
                                            std::array<int, 3> bits, int tolerance)
{
    // The per-byte cut below indexes all three buffers with the same index. Unequal sizes
    // therefore go to the plain comparison, which fails.
    if (alpha.rgb.size() != reference.rgb.size() || ours.rgb.size() != reference.rgb.size())
        return ImagesMatch(ours, reference, tolerance);  // names the sizes
    TRgbImage cut = reference;
    // For each byte, i - i % 3 is the first byte of that pixel's alpha triple. Zero alpha copies
    // our byte, so that pixel always matches. Otherwise the byte keeps its top bits[i % 3] bits:
    // with 5 bits, 0xFF becomes 0xFF & 0x7F8 = 0xF8.
    for (size_t i = 0; i < cut.rgb.size(); ++i)
        cut.rgb[i] = alpha.rgb[i - i % 3] == 0 ? ours.rgb[i] : uint8_t(cut.rgb[i] & (0xFF << (8 - bits[i % 3])));
    return ImagesMatch(ours, cut, tolerance);
}

// Reads bytes with the BMP reader; returns Aborting.
bool Read(const uint8_t* data, size_t size, TIEBitmap& bitmap, TIOParamsVals& params)
{
    // Reads from the byte buffer, so tests can hand the reader truncated or built-up files without
    // writing them to disk.
    TMemoryStream stream(data, size);
    TTestProgress progress;
    // With paramsOnly false, the reader decodes the pixels as well as the header. The size given
    // is the buffer length, which in the truncation test is shorter than the file's own size
    // fields.
    ReadBmp({stream, bitmap, params, progress.Rec, /*paramsOnly=*/false, int64_t(size)});
    // The progress record's Aborting flag is the only failure signal here: true means the read
    // failed.
    return progress.Aborting;
}

// Only bmpsuite/g and pillow-images/bmp are required, although the tests also open bmpsuite/q,
// bmpsuite/b and the reference folders.
#define REQUIRE_SUITES()                                  \
    REQUIRE_PEER_FILE(PeerSuite("bmpsuite/g"));           \
    REQUIRE_PEER_FILE(PeerSuite("pillow-images/bmp"))

}  // namespace

TEST(BmpSuiteTest, EveryFileHasItsOutcome)
{
    REQUIRE_SUITES();
    // PeerDecode and PeerAlpha decode the references with ImageMagick's convert.
    REQUIRE_TOOLS("convert");
    // Scratch folder passed to PeerDecode and PeerAlpha.
    TTempDir dir;
    for (const TSuiteFile& f : Files) {
        // One loop covers every row, so this labels each failure with its file.
        SCOPED_TRACE(f.File);
        TImageIO io;
        // Loads through TImageIO from the file's path, unlike the Read helper, which calls ReadBmp
        // on bytes.
        io.LoadFromFile(PeerSuite(f.File));
        const TIEBitmap& b = *io.IEBitmap();
        if (f.Outcome == TOutcome::Aborts) {
            EXPECT_TRUE(io.Aborting) << f.Why;
            // An aborted load must not leave a partial image behind.
            EXPECT_TRUE(b.Empty()) << f.Why;
            continue;
        }
        // An ASSERT returns from the whole test, so the first unexpected abort ends the loop for
        // all later rows.
        ASSERT_FALSE(io.Aborting) << f.Why;
        // The bitmap must have the size the reader reported in the params.
        EXPECT_EQ(b.Width(), io.Params.Width);
        EXPECT_EQ(b.Height(), io.Params.Height);
        if (f.Outcome == TOutcome::Decodes) continue;
        const std::string reference = PeerSuite(f.Reference);
        // For rows whose Reference is the BMP file itself, this compares our decode with
        // ImageMagick's decode of the same bytes.
        const TRgbImage expected = PeerDecode(dir, reference);
        ASSERT_TRUE(expected.Valid()) << reference;
        // PeerAlpha supplies the reference's transparency, which MatchesReference uses to pass
        // fully transparent pixels.
        EXPECT_TRUE(MatchesReference(ToRgb(b), expected, PeerAlpha(dir, reference), f.Bits, f.Tolerance)) << f.Why;
    }
}

// Pixels whose index lies past the colours the header declares show black; the others show the
// picture every pal8 file holds. Which pixels those are comes from the file's own bytes.
TEST(BmpSuiteTest, IndexesPastThePaletteAreBlack)
{
    REQUIRE_SUITES();
    REQUIRE_TOOLS("convert");
    TTempDir dir;
    const std::vector<uint8_t> file = ReadFile(PeerSuite("bmpsuite/b/pal8badindex.bmp"));
    // The buffer must be longer than the 14-byte file header plus the 40-byte info header, so the
    // reads at offsets 10 and 46 stay inside it.
    ASSERT_GT(file.size(), 54u);
    // In the BMP layout, offset 10 holds the pixel data offset and offset 46 holds the info
    // header's colours-used count.
    const uint32_t pixels = IEGetLE32(file.data() + 10), colours = IEGetLE32(file.data() + 46);
    TRgbImage expected = PeerDecode(dir, PeerSuite("bmpsuite/html/pal8.png"));
    ASSERT_TRUE(expected.Valid());
    // Rows of 8-bit pixels are padded to a multiple of 4 bytes: width 127 gives 130 / 4 * 4 = 128.
    const size_t stride = (size_t(expected.width) + 3) / 4 * 4;
    // Guarantees that every byte the loop below reads lies inside the file.
    ASSERT_GE(file.size(), pixels + stride * size_t(expected.height));
    int bad = 0;
    // Rows are stored bottom-up, so picture row y is file row height - 1 - y. A byte at or above
    // the declared colour count marks a pixel the reader must show black.
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (file[pixels + size_t(expected.height - 1 - y) * stride + size_t(x)] >= colours) {
                // Blackens all three bytes of that pixel in the expected picture.
                std::fill_n(expected.rgb.begin() + 3 * (std::ptrdiff_t(y) * expected.width + x), 3, 0);
                ++bad;
            }
    // Guards against an empty pass: the file must really hold many out-of-range indexes.
    EXPECT_GT(bad, 1000);
    TImageIO io;
    io.LoadFromFile(PeerSuite("bmpsuite/b/pal8badindex.bmp"));
    ASSERT_FALSE(io.Aborting);
    EXPECT_TRUE(ImagesMatch(ToRgb(*io.IEBitmap()), expected));
}

TEST(BmpSuiteTest, TableCoversEverySuiteFile)
{
    REQUIRE_SUITES();
    std::set<std::string> listed;
    for (const TSuiteFile& f : Files) listed.insert(f.File);
    // These are the same four folders the table's rows come from. Only files found on disk are
    // checked, so a row naming an absent file does not fail here.
    for (const char* folder : {"bmpsuite/g", "bmpsuite/q", "bmpsuite/b", "pillow-images/bmp"})
        for (const auto& entry : std::filesystem::directory_iterator(PeerSuite(folder))) {
            // Rebuilt as folder/name so it compares with the table's paths.
            const std::string name = std::string(folder) + "/" + entry.path().filename().string();
            EXPECT_TRUE(listed.count(name)) << name << " has no row";
        }
}

// Every good file cut short at the places where damage hurts most: a clean error or a clean
// image, never a crash.
TEST(BmpSuiteTest, TruncatedFilesFailCleanly)
{
    REQUIRE_SUITES();
    for (const TSuiteFile& f : Files) {
        // Only files known to decode fully are cut, so the whole file is known to be valid.
        if (f.Outcome != TOutcome::Matches) continue;
        const std::vector<uint8_t> bytes = ReadFile(PeerSuite(f.File));
        // Cut points in the BMP layout: 2 leaves only the signature, 14 ends the file header, 18
        // ends the info header's size field, 30 ends the bit count at offset 28, and 54 ends a
        // 40-byte info header. Half and one byte short cut into the palette or pixels.
        for (size_t length : {size_t(2), size_t(14), size_t(18), size_t(30), size_t(54), size_t(60), bytes.size() / 2,
                              bytes.size() - 1}) {
            // Small files are shorter than some of the fixed cut points, and a length equal to the
            // file cuts nothing.
            if (length >= bytes.size()) continue;
            TIEBitmap b;
            TIOParamsVals p;
            // A cut read may abort or may return an image. Only a read that does not abort is
            // checked, for width agreement; an aborting read just has to return.
            if (!Read(bytes.data(), length, b, p)) {
                EXPECT_EQ(b.Width(), p.Width) << f.File << " cut at " << length;
            }
        }
    }
    // A run-length file with nothing after its palette is no image.
    const std::vector<uint8_t> rle = ReadFile(PeerSuite("pillow-images/bmp/hopper_rle8.bmp"));
    TIEBitmap b;
    TIOParamsVals p;
    // 1078 is 14 + 40 + 256 × 4: the file header, a 40-byte info header and a full four-byte
    // palette, with no run-length data after it.
    EXPECT_TRUE(Read(rle.data(), 1078, b, p));
    // An abort must also leave no image, as with the table's Aborts rows.
    EXPECT_TRUE(b.Empty());
}

// The clipboard's DIB is no file, but behind a file header it is one: 32-bit bit fields after a
// 40-byte header.
TEST(BmpSuiteTest, ClipboardDibBehindAFileHeader)
{
    REQUIRE_SUITES();
    REQUIRE_TOOLS("convert");
    const std::vector<uint8_t> dib = ReadFile(PeerSuite("pillow-images/bmp/clipboard.dib"));
    // A bare 14-byte file header: the signature, then a zero file size, zero reserved fields and a
    // zero pixel offset. The reader must find the pixels from the DIB's own header.
    std::vector<uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file.insert(file.end(), dib.begin(), dib.end());
    TIEBitmap b;
    TIOParamsVals p;
    // The same bytes loaded without this header abort in the table. With the header in front, the
    // read must succeed.
    ASSERT_FALSE(Read(file.data(), file.size(), b, p));
    TTempDir dir;
    const TRgbImage expected = PeerDecode(dir, PeerSuite("pillow-images/reference/clipboard_target.png"));
    EXPECT_TRUE(ImagesMatch(ToRgb(b), expected));
}
