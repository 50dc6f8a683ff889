// numerak-convert as users run it: BMP files of every kind ImageMagick writes, both directions,
// --info, the batch form, exit statuses and what a failure leaves on disk.
#include "formats/core/row_bits.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace test_support;

namespace {

// Header size, bit count and compression of a BMP file; zeros when it is none.
struct TBmpKind {
    // All three fields stay zero for a file that is not a BMP. The defaulted equality lets gtest
    // compare whole kinds and print them through operator<<.
    uint32_t HeaderSize = 0, BitCount = 0, Compression = 0;
    friend bool operator==(const TBmpKind&, const TBmpKind&) = default;
};

// The 14-byte file header is followed by the info header, whose size is read at offset 14. A
// 12-byte OS/2 header holds 16-bit width and height fields, so its bit count sits at 24 and it has
// no compression field. Larger headers use 32-bit width and height, putting the bit count at 28
// and the compression at 30. This last field ends at byte 34, hence the minimum size.
TBmpKind KindOf(const std::string& file)
{
    const std::vector<uint8_t> b = ReadFile(file);
    if (b.size() < 34 || b[0] != 'B' || b[1] != 'M') return {};
    const uint32_t headerSize = IEGetLE32(b.data() + 14);
    if (headerSize == 12) return {12, IEGetLE16(b.data() + 24), 0};
    return {headerSize, IEGetLE16(b.data() + 28), IEGetLE32(b.data() + 30)};
}

// Lets gtest print a TBmpKind readably when an equality check fails.
std::ostream& operator<<(std::ostream& out, const TBmpKind& k)
{
    return out << "header " << k.HeaderSize << ", " << k.BitCount << " bits, compression " << k.Compression;
}

// Wraps a path in single quotes for the shell commands the tests build.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A picture of n colours (n >= 2): pixel (x, y) takes colour (x + 2y) mod n.
TRgbImage Colours(int width, int height, int n)
{
    // The colour index c gives a red of c*255/(n-1), which rises with c, so the n colours are
    // distinct. For example, with n = 2, c = 0 gives (0, 0, 255) and c = 1 gives (255, 37, 244).
    // The precondition n >= 2 keeps the division from being by zero.
    TRgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = (x + 2 * y) % n;
            image.rgb.insert(image.rgb.end(), {uint8_t(c * 255 / (n - 1)), uint8_t(c * 37 % 256), uint8_t(255 - c * 11)});
        }
    return image;
}

class ConvertTest : public ::testing::Test {
protected:
    // Every test here calls ImageMagick's convert, either to make inputs or to check them, so its
    // presence is required first.
    void SetUp() override
    {
        REQUIRE_TOOLS("convert");
    }
    // gtest builds a new fixture for each test, so each test works in its own empty directory.
    TTempDir Dir;
};

}  // namespace

TEST_F(ConvertTest, ImageMagickBmpFilesConvertToPngAndReportTheirParameters)
{
    const std::string source = Dir / "source.ppm";
    // A width of 37 gives BMP rows that are not a multiple of four bytes at most depths. For
    // example, 24 bits give 111 bytes, padded to 112, and 1 bit gives 5 bytes, padded to 8.
    ASSERT_TRUE(RunTool("convert -size 37x23 gradient:red-blue -depth 8 " + Quoted(source)));
    // -intent Undefined keeps ImageMagick from upgrading BMP4 to the 124-byte header.
    struct Case {
        const char* name;
        const char* options;
        TBmpKind kind;
        int tolerance, bits, samples, version, compression, dpi;
        const char* description;
    };
    // The expected version and compression are what --info reports, not the raw header values. The
    // OS/2 files report 96 dpi because the 12-byte header has no resolution field; the others keep
    // the 300 dpi they were written with.
    const Case cases[] = {
        {"os2-1", "-monochrome BMP2:", {12, 1, 0}, 0, 1, 1, 2, 0, 96, "Windows Bitmap (BMP) OS/2 v.1"},
        {"os2-4", "-colors 16 BMP2:", {12, 4, 0}, 0, 4, 1, 2, 0, 96, "Windows Bitmap (BMP) OS/2 v.1"},
        {"os2-8", "-colors 200 -type palette BMP2:", {12, 8, 0}, 0, 8, 1, 2, 0, 96, "Windows Bitmap (BMP) OS/2 v.1"},
        {"os2-24", "-type truecolor BMP2:", {12, 24, 0}, 0, 8, 3, 2, 0, 96, "Windows Bitmap (BMP) OS/2 v.1"},
        {"v3-1", "-monochrome BMP3:", {40, 1, 0}, 0, 1, 1, 1, 0, 300, "Windows Bitmap (BMP) ver.3"},
        {"v3-4", "-colors 16 -compress None BMP3:", {40, 4, 0}, 0, 4, 1, 1, 0, 300, "Windows Bitmap (BMP) ver.3"},
        {"v3-8", "-colors 200 -type palette -compress None BMP3:", {40, 8, 0}, 0, 8, 1, 1, 0, 300,
         "Windows Bitmap (BMP) ver.3"},
        {"v3-rle8", "-colors 200 -type palette -compress RLE BMP3:", {40, 8, 1}, 0, 8, 1, 1, 1, 300,
         "Windows Bitmap (BMP) ver.3"},
        {"v3-24", "-type truecolor BMP3:", {40, 24, 0}, 0, 8, 3, 1, 0, 300, "Windows Bitmap (BMP) ver.3"},
        {"v3-32", "-type truecoloralpha -define bmp3:alpha=true BMP3:", {40, 32, 0}, 0, 8, 3, 1, 0, 300,
         "Windows Bitmap (BMP) ver.3"},
        {"v4-1", "-intent Undefined -monochrome -define bmp:format=bmp4 BMP:", {108, 1, 0}, 0, 1, 1, 0, 0, 300,
         "Windows Bitmap (BMP) ver.1"},
        {"v4-4", "-intent Undefined -colors 16 -define bmp:format=bmp4 BMP:", {108, 4, 0}, 0, 4, 1, 0, 0, 300,
         "Windows Bitmap (BMP) ver.1"},
        {"v4-8", "-intent Undefined -colors 200 -type palette -compress None -define bmp:format=bmp4 BMP:",
         {108, 8, 0}, 0, 8, 1, 0, 0, 300, "Windows Bitmap (BMP) ver.1"},
        {"v4-24", "-intent Undefined -type truecolor -define bmp:format=bmp4 BMP:", {108, 24, 0}, 0, 8, 3, 0, 0, 300,
         "Windows Bitmap (BMP) ver.1"},
        {"v4-32", "-intent Undefined -type truecoloralpha -define bmp:format=bmp4 BMP:", {108, 32, 3}, 0, 8, 3, 0, 0,
         300, "Windows Bitmap (BMP) ver.1"},
        {"v5-rle8", "-colors 200 -type palette -compress RLE BMP:", {124, 8, 1}, 0, 8, 1, 0, 1, 300,
         "Windows Bitmap (BMP) ver.1"},
        // 5-6-5 fields keep their top bits where ImageMagick scales them up.
        {"v5-565", "-define bmp:subtype=RGB565 BMP:", {124, 16, 3}, 7, 5, 3, 0, 0, 300, "Windows Bitmap (BMP) ver.1"},
        {"v5-32", "-type truecoloralpha BMP:", {124, 32, 3}, 0, 8, 3, 0, 0, 300, "Windows Bitmap (BMP) ver.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmp = Dir / (std::string(c.name) + ".bmp"), png = Dir / (std::string(c.name) + ".png");
        ASSERT_TRUE(RunTool("convert " + Quoted(source) + " -density 300 -units PixelsPerInch " + c.options + Quoted(bmp)));
        // This guards the case table: if ImageMagick writes another variant, the failure points at
        // the tool's output rather than at the converter.
        ASSERT_EQ(KindOf(bmp), c.kind) << "ImageMagick wrote another kind than this row is about";
        ASSERT_TRUE(RunConvert(Quoted(bmp) + " " + Quoted(png)));
        // The reference is ImageMagick's own reading of the BMP, not the source gradient, because
        // -colors and -monochrome already changed the pixels.
        const TRgbImage expected = PeerDecode(Dir, bmp);
        EXPECT_TRUE(ImagesMatch(PeerDecode(Dir, png), expected, c.tolerance));

        auto info = InfoFields(bmp);
        EXPECT_EQ(info["Width"], "37");
        EXPECT_EQ(info["Height"], "23");
        EXPECT_EQ(info["BitsPerSample"], std::to_string(c.bits));
        EXPECT_EQ(info["SamplesPerPixel"], std::to_string(c.samples));
        EXPECT_EQ(info["DpiX"], std::to_string(c.dpi));
        EXPECT_EQ(info["DpiY"], std::to_string(c.dpi));
        EXPECT_EQ(info["BmpVersion"], std::to_string(c.version));
        EXPECT_EQ(info["BmpCompression"], std::to_string(c.compression));
        EXPECT_EQ(info["FileType"], "5");
        EXPECT_EQ(info["Description"], c.description);
    }
}

TEST_F(ConvertTest, PpmToBmpFollowsTheSetFields)
{
    struct Case {
        const char* name;
        const char* sets;
        int colours;  // of the source picture, within what the output can hold
        TBmpKind kind;
        // ImageMagick and netpbm misread the 64-byte OS/2 header's palette (bmpsuite's
        // pal8os2v2.bmp as well): such files come back through our own reader instead.
        bool peerReads = true;
    };
    // BmpCompression=1 asks for run-length coding. The 8-bit file stores compression 1 and the
    // 4-bit one 2. The OS/2 1.x header has no compression field, so os2-8 comes out uncompressed.
    const Case cases[] = {
        {"default", "", 0, {40, 24, 0}},
        {"1", "--set BitsPerSample=1 --set SamplesPerPixel=1", 2, {40, 1, 0}},
        {"4", "--set BitsPerSample=4 --set SamplesPerPixel=1", 12, {40, 4, 0}},
        {"4-rle", "--set BitsPerSample=4 --set SamplesPerPixel=1 --set BmpCompression=1", 12, {40, 4, 2}},
        {"8", "--set BitsPerSample=8 --set SamplesPerPixel=1", 12, {40, 8, 0}},
        {"8-rle", "--set BitsPerSample=8 --set SamplesPerPixel=1 --set BmpCompression=1", 12, {40, 8, 1}},
        {"os2-24", "--set BmpVersion=2", 0, {12, 24, 0}},
        {"os2-8", "--set BmpVersion=2 --set BitsPerSample=8 --set SamplesPerPixel=1 --set BmpCompression=1", 12,
         {12, 8, 0}},
        {"os2v2-24", "--set BmpVersion=3", 0, {64, 24, 0}},
        {"os2v2-4", "--set BmpVersion=3 --set BitsPerSample=4 --set SamplesPerPixel=1", 12, {64, 4, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string ppm = Dir / (std::string(c.name) + ".ppm"), bmp = Dir / (std::string(c.name) + ".bmp");
        // colours is 0 where the output is 24-bit, and Pattern is used then. Otherwise Colours
        // stays within the palette: 2 colours for 1 bit, 12 of the 16 for 4 bits.
        const TRgbImage source = c.colours ? Colours(41, 17, c.colours) : Pattern(41, 17);
        WritePpm(ppm, source);
        // The two resolutions differ, so swapped axes would show in the --info check below.
        ASSERT_TRUE(RunConvert(std::string(c.sets) + " --set DpiX=300 --set DpiY=150 " + Quoted(ppm) + " " + Quoted(bmp)));
        EXPECT_EQ(KindOf(bmp), c.kind);
        if (c.peerReads) {
            EXPECT_TRUE(ImagesMatch(PeerDecode(Dir, bmp), source));
        } else {
            const std::string back = Dir / "back.ppm";
            // The file is converted back to an 8-bit RGB PPM with the tool itself, so ParsePpm can
            // read it without a peer.
            ASSERT_TRUE(RunConvert("--set BitsPerSample=8 --set SamplesPerPixel=3 " + Quoted(bmp) + " " + Quoted(back)));
            EXPECT_TRUE(ImagesMatch(ParsePpm(ReadFile(back)), source));
        }
        // Only the 12-byte header lacks resolution fields, so only the other kinds can keep 300 by
        // 150.
        if (c.kind.HeaderSize != 12) {
            auto info = InfoFields(bmp);
            EXPECT_EQ(info["DpiX"], "300");
            EXPECT_EQ(info["DpiY"], "150");
        }
    }
}

// A batch output takes the input's file name up to its first dot, plus the --to extension, in the
// -o folder. So scan.page1.bmp becomes scan.png, d.e.f.ppm becomes d.png, and the subfolder of
// in/sub/c.BMP is dropped.
TEST_F(ConvertTest, BatchNamesOutputsByTheFirstDotAndConvertsEveryFile)
{
    std::filesystem::create_directories(Dir / "in/sub");
    std::filesystem::create_directories(Dir / "out");
    struct Case { const char* input; const char* output; };
    const Case cases[] = {
        {"in/a.bmp", "out/a.png"}, {"in/b.ppm", "out/b.png"}, {"in/scan.page1.bmp", "out/scan.png"},
        {"in/sub/c.BMP", "out/c.png"}, {"in/d.e.f.ppm", "out/d.png"},
    };
    std::string inputs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = Dir / cases[i].input;
        // Each input has its own width (20 + i) and colour count (3 + i), so outputs swapped
        // between inputs would not match.
        WritePpm(Dir / "tmp.ppm", Colours(20 + int(i), 10, 3 + int(i)));
        ASSERT_TRUE(RunConvert(Quoted(Dir / "tmp.ppm") + " " + Quoted(path)));
        inputs += " " + Quoted(path);
    }
    // --to is accepted with and without its dot. The second pass writes over the files of the
    // first.
    for (const char* to : {"png", ".png"}) {
        SCOPED_TRACE(to);
        std::string errors;
        ASSERT_EQ(ConvertStatus(std::string("--to ") + to + " -o " + Quoted(Dir / "out") + " -j 3" + inputs, errors), 0)
            << errors;
        for (const Case& c : cases) {
            const TRgbImage output = PeerDecode(Dir, Dir / c.output);
            EXPECT_TRUE(output.Valid()) << c.output;
            EXPECT_TRUE(ImagesMatch(output, PeerDecode(Dir, Dir / c.input))) << c.output;
        }
        // Exactly one file per input may be in the folder: no extra or temporary files.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir / "out"), {}), std::ssize(cases));
    }
}

TEST_F(ConvertTest, BatchReportsInputsThatWouldShareAnOutput)
{
    std::filesystem::create_directories(Dir / "out");
    WritePpm(Dir / "scan.page1.ppm", Colours(8, 8, 2));
    WritePpm(Dir / "scan.page2.ppm", Colours(9, 9, 3));
    WritePpm(Dir / "other.ppm", Colours(7, 7, 4));
    std::string errors;
    // scan.page1.ppm and scan.page2.ppm both map to scan.bmp. The batch must end with status 1 and
    // name the later input and the shared output in its errors.
    EXPECT_EQ(ConvertStatus("--to bmp -o " + Quoted(Dir / "out") + " -j 2 " + Quoted(Dir / "scan.page1.ppm") + " " +
                                Quoted(Dir / "scan.page2.ppm") + " " + Quoted(Dir / "other.ppm"),
                            errors),
              1);
    EXPECT_NE(errors.find("scan.page2.ppm"), std::string::npos) << errors;
    EXPECT_NE(errors.find("scan.bmp"), std::string::npos) << errors;
    // The first file keeps its output, the others are converted as usual.
    EXPECT_TRUE(ImagesMatch(PeerDecode(Dir, Dir / "out/scan.bmp"), Colours(8, 8, 2)));
    EXPECT_TRUE(ImagesMatch(PeerDecode(Dir, Dir / "out/other.bmp"), Colours(7, 7, 4)));
}

TEST_F(ConvertTest, ExitStatusAndErrorsNameTheFile)
{
    const std::string good = Dir / "good.ppm", damaged = Dir / "damaged.bmp";
    WritePpm(good, Colours(5, 5, 3));
    WriteFile(damaged, std::string("BM this is no bitmap at all"));
    std::filesystem::create_directories(Dir / "out");
    struct Case { std::string arguments; int status; std::string named; };
    // Status 2 cases are refused usage and must print "usage:". Status 1 cases fail on a file, and
    // the error text must contain that file's name, held in named.
    const Case cases[] = {
        {"", 2, ""},
        {"--bogus " + Quoted(good) + " " + Quoted(Dir / "x.bmp"), 2, ""},
        {Quoted(good), 2, ""},
        {Quoted(good) + " " + Quoted(Dir / "x.bmp") + " " + Quoted(Dir / "y.bmp"), 2, ""},
        {"--set NoSuchField=1 " + Quoted(good) + " " + Quoted(Dir / "x.bmp"), 2, ""},
        {"--set BmpVersion=two " + Quoted(good) + " " + Quoted(Dir / "x.bmp"), 2, ""},
        {"--set", 2, ""},
        {"--info", 2, ""},
        {"--info " + Quoted(good) + " " + Quoted(good), 2, ""},
        {"--to png " + Quoted(good), 2, ""},
        {"--to png -o " + Quoted(Dir / "out"), 2, ""},
        {"--to png -o " + Quoted(Dir / "out") + " -j 0 " + Quoted(good), 2, ""},
        {"--to png -o " + Quoted(Dir / "out") + " -j many " + Quoted(good), 2, ""},
        {Quoted(damaged) + " " + Quoted(Dir / "x.png"), 1, damaged},
        {Quoted(Dir / "missing.bmp") + " " + Quoted(Dir / "x.png"), 1, "missing.bmp"},
        {Quoted(good) + " " + Quoted(Dir / "no/such/folder/x.bmp"), 1, good},
        {Quoted(good) + " " + Quoted(Dir / "x.unknown"), 1, good},
        {"--info " + Quoted(damaged), 1, damaged},
        {"--to png -o " + Quoted(Dir / "out") + " " + Quoted(damaged) + " " + Quoted(good), 1, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(ConvertStatus(c.arguments, errors), c.status) << errors;
        if (c.status == 2) {
            EXPECT_NE(errors.find("usage:"), std::string::npos) << errors;
        } else {
            EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
        }
    }
    // The good file of the failing batch was still converted.
    EXPECT_TRUE(ImagesMatch(PeerDecode(Dir, Dir / "out/good.png"), Colours(5, 5, 3)));
    // The failed single conversions left none of their outputs behind.
    EXPECT_FALSE(std::filesystem::exists(Dir / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "x.unknown"));
}

TEST_F(ConvertTest, FailedConversionLeavesTheExistingOutputAndNoTemporaryFile)
{
    std::filesystem::create_directories(Dir / "work");
    const std::string folder = Dir / "work";
    const std::string output = folder + "/out.bmp", before = "an earlier result, kept";
    // A damaged BMP only six bytes long that the reader must refuse.
    WriteFile(folder + "/damaged.bmp", std::string("BM\x10\0\0\0", 6));
    // 65536 pixels do not fit the 16-bit width of an OS/2 header: the writer gives up.
    WritePpm(folder + "/wide.ppm", Colours(65536, 1, 2));
    // The existing output holds known text, which each failing case must leave byte for byte.
    WriteFile(output, before);
    struct Case { const char* what; std::string arguments; };
    const Case cases[] = {
        {"damaged input", Quoted(folder + "/damaged.bmp") + " " + Quoted(output)},
        {"writer gives up", "--set BmpVersion=2 " + Quoted(folder + "/wide.ppm") + " " + Quoted(output)},
        {"batch", "--set BmpVersion=2 --to bmp -o " + Quoted(folder) + " " + Quoted(folder + "/wide.ppm")},
    };
    // The batch case writes wide.bmp into the same folder, so an earlier wide.bmp is put there to
    // show that a failed batch write keeps it too.
    WriteFile(folder + "/wide.bmp", before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string errors;
        EXPECT_EQ(ConvertStatus(c.arguments, errors), 1) << errors;
        EXPECT_EQ(ReadFile(output), std::vector<uint8_t>(before.begin(), before.end()));
        EXPECT_EQ(ReadFile(folder + "/wide.bmp"), std::vector<uint8_t>(before.begin(), before.end()));
        std::vector<std::string> names;
        // Listing the folder after each case shows that no temporary file was left beside the
        // outputs. The names are sorted because directory_iterator gives no order.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"damaged.bmp", "out.bmp", "wide.bmp", "wide.ppm"}));
    }
}

TEST_F(ConvertTest, FurtherFormatsConvertBothWays)
{
    REQUIRE_TOOLS("tgatoppm", "opj_compress", "opj_decompress");
    const TRgbImage pattern = Pattern(21, 13);
    const std::string src = Dir / "src.ppm";
    WritePpm(src, pattern);
    // Files of the peers, each converted to PPM; all of them are lossless.
    ASSERT_TRUE(RunTool("convert " + Quoted(src) + " " + Quoted(Dir / "a.ico")));
    std::vector<uint8_t> cursor = ReadFile(Dir / "a.ico");
    // ICO and CUR files share one layout; the 16-bit type at byte 2 is 1 for icons and 2 for
    // cursors. Patching it turns ImageMagick's icon into a cursor.
    cursor[2] = 2;
    WriteFile(Dir / "a.cur", cursor);
    ASSERT_TRUE(RunTool("opj_compress -n 3 -i " + Quoted(src) + " -o " + Quoted(Dir / "a.jp2") + " >/dev/null"));
    ASSERT_TRUE(RunTool("opj_compress -n 3 -i " + Quoted(src) + " -o " + Quoted(Dir / "a.j2k") + " >/dev/null"));
    for (const char* name : {"a.ico", "a.cur", "a.jp2", "a.j2k"}) {
        SCOPED_TRACE(name);
        // Each peer file is converted into the same out.ppm, overwritten on every pass.
        ASSERT_TRUE(RunConvert(Quoted(Dir / name) + " " + Quoted(Dir / "out.ppm")));
        EXPECT_TRUE(ImagesMatch(ParsePpm(ReadFile(Dir / "out.ppm")), pattern));
    }
    // What it writes, read back by the peers and by itself.
    struct TCase { const char* name; const char* peer; };
    // Each format is written by the tool, read by a peer into peer.ppm, and then read back by the
    // tool itself. This checks the writer and the reader separately.
    for (const TCase& c : {TCase{"b.tga", "tgatoppm b.tga > peer.ppm"}, {"b.jp2", "opj_decompress -i b.jp2 -o peer.ppm >/dev/null"},
                           {"b.j2k", "opj_decompress -i b.j2k -o peer.ppm >/dev/null"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunConvert(Quoted(src) + " " + Quoted(Dir / c.name)));
        // The peer commands use names relative to Dir, hence the cd before them.
        ASSERT_TRUE(RunTool("cd " + Quoted(Dir / "") + " && " + c.peer));
        EXPECT_TRUE(ImagesMatch(ParsePpm(ReadFile(Dir / "peer.ppm")), pattern));
        ASSERT_TRUE(RunConvert(Quoted(Dir / c.name) + " " + Quoted(Dir / "back.ppm")));
        EXPECT_TRUE(ImagesMatch(ParsePpm(ReadFile(Dir / "back.ppm")), pattern));
    }
}
