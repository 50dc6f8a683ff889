// JPEG 2000 reader and writer, cross-checked with OpenJPEG's own command-line tools.

#include "formats/jp2/jp2.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// Holds the params, the bitmap and the progress record shared by Read and Write, plus a temporary
// directory for files exchanged with the OpenJPEG tools.
struct TJpeg2000FormatTest : ::testing::Test {
    void SetUp() override { params.SetDefaultParams(); }
    // Clears Aborting first, since a previous failure would otherwise make this call look failed
    // too. It then runs the raw-codestream or JP2 reader and reports success as Aborting staying
    // false.
    bool Read(const std::vector<uint8_t>& bytes, bool codestream, bool paramsOnly = false)
    {
        TMemoryStream stream = StreamOf(bytes);
        progress.Aborting = false;
        const TReadArgs args{stream, bitmap, params, progress, paramsOnly, stream.Size()};
        codestream ? ReadJ2k(args) : ReadJp2(args);
        return !progress.Aborting;
    }
    // Writes source with the current params and copies the stream's bytes out.
    std::vector<uint8_t> Write(const TIEBitmap& source, bool codestream)
    {
        TMemoryStream out;
        progress.Aborting = false;
        const TWriteArgs args{out, source, params, progress};
        codestream ? WriteJ2k(args) : WriteJp2(args);
        return std::vector<uint8_t>(out.Memory(), out.Memory() + out.Size());
    }
    // OpenJPEG's decoder writes grey images as PGM and colour ones as PPM.
    TRgbImage PeerPixels(const std::string& file, bool grey)
    {
        // If opj_decompress fails, an empty image is returned, so the comparison that follows
        // fails instead of the test stopping here.
        const std::string out = dir / (grey ? "peer.pgm" : "peer.ppm");
        if (!RunTool("opj_decompress -i " + file + " -o " + out + " >/dev/null")) return {};
        return ParsePpm(test_support::ReadFile(out));
    }
    TIOParamsVals params;
    TIEBitmap bitmap;
    TTestProgress progress;
    TTempDir dir;
};

}  // namespace

TEST_F(TJpeg2000FormatTest, PeerFilesDecodeLikeThePeer)
{
    REQUIRE_TOOLS("opj_compress", "opj_decompress");
    WritePpm(dir / "src.ppm", Pattern(37, 23));
    // ppmtopgm makes the grey source from the same 37x23 pattern.
    ASSERT_TRUE(RunTool("cd " + dir / "" + " && ppmtopgm src.ppm > src.pgm"));
    struct TCase { const char* name; const char* options; bool grey; };
    const TCase cases[] = {
        {"lossless.jp2", "-i src.ppm -n 4", false},
        {"lossy.j2k", "-i src.ppm -n 3 -r 20", false},
        {"grey.jp2", "-i src.pgm -n 3 -p RLCP", true},
        {"grey.j2k", "-i src.pgm -n 2 -I -r 10", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir / c.name;
        ASSERT_TRUE(RunTool("cd " + dir / "" + " && opj_compress " + c.options + " -o " + c.name + " >/dev/null"));
        // The .j2k suffix selects the raw codestream reader; the .jp2 files go through the
        // container reader.
        ASSERT_TRUE(Read(test_support::ReadFile(file), file.ends_with(".j2k")));
        // J2kColorSpace reads 0 for the grey files and 1 for the colour ones.
        EXPECT_EQ(params.J2kColorSpace, c.grey ? 0 : 1);
        EXPECT_TRUE(ImagesMatch(ToRgb(bitmap), PeerPixels(file, c.grey)));
    }
}

TEST_F(TJpeg2000FormatTest, PeersReadWhatWeWrite)
{
    REQUIRE_TOOLS("opj_decompress", "opj_dump");
    const TRgbImage pattern = Pattern(37, 23);
    TIEBitmap picture;
    Fill24(picture, pattern.width, pattern.height, [&](int x, int y) {
        const uint8_t* p = &pattern.rgb[size_t(3 * (y * pattern.width + x))];
        return CreateRGB(p[0], p[1], p[2]);
    });
    size_t losslessSize = 0;
    for (const bool codestream : {false, true}) {
        SCOPED_TRACE(codestream ? "j2k" : "jp2");
        // A rate of 1.0 must be lossless: reading the file back below has to give the pattern
        // exactly.
        params.J2kRate = 1.0;
        params.J2kProgression = codestream ? 1 : 0;
        const std::vector<uint8_t> bytes = Write(picture, codestream);
        ASSERT_FALSE(progress.Aborting);
        // Ends up holding the size of the codestream write, the last one in the loop, for the rate
        // check below.
        losslessSize = bytes.size();
        const std::string file = dir / (codestream ? "ours.j2k" : "ours.jp2");
        WriteFile(file, bytes);
        EXPECT_TRUE(ImagesMatch(PeerPixels(file, false), pattern));
        // The progression order as OpenJPEG's dump tool sees it: 0 layer first, 1 resolution first.
        EXPECT_NE(RunOutput("opj_dump -i " + file + " 2>/dev/null").find(codestream ? "prg=0x1" : "prg=0\n"), std::string::npos);
        ASSERT_TRUE(Read(bytes, codestream));
        EXPECT_EQ(ToRgb(bitmap), pattern);
    }
    // A rate below 1 codes to about that fraction of the raw size.
    params.J2kRate = 0.1;
    // With rate 0.1 the codestream must come out smaller than half the lossless size.
    EXPECT_LT(Write(picture, true).size(), losslessSize / 2);
    // Grey: one component.
    params.J2kColorSpace = 0;
    params.J2kRate = 1.0;
    // paramsOnly reads just the header, which is enough to check the component count.
    ASSERT_TRUE(Read(Write(picture, false), false, /*paramsOnly=*/true));
    EXPECT_EQ(params.J2kColorSpace, 0);
    EXPECT_EQ(params.SamplesPerPixel, 1);
}

TEST_F(TJpeg2000FormatTest, DamagedFilesAbortAndLeaveTheBitmap)
{
    TIEBitmap picture;
    Fill24(picture, 16, 16, [](int x, int y) { return CreateRGB(uint8_t(x * 16), uint8_t(y * 16), 7); });
    const std::vector<uint8_t> good = Write(picture, false);
    ASSERT_FALSE(progress.Aborting);
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2)), garbage(200, 0x5A);
    std::vector<uint8_t> huge = Write(picture, true);
    // A 16x16 24-bit image needs 768 bytes, above the 100-byte limit, so the reader must refuse
    // it.
    params.MaxImageBytes = 100;
    // The 3x3 bitmap marks the earlier contents: every failed read must leave its width at 3.
    bitmap.Allocate(3, 3, ipf24RGB);
    EXPECT_FALSE(Read(huge, true));
    // Defaults are restored so that the size limit is not what makes the remaining reads fail.
    params.SetDefaultParams();
    // Half a file, 200 bytes of 0x5A, and only the first 20 bytes must each abort.
    for (const auto& bytes : {cut, garbage, std::vector<uint8_t>(good.begin(), good.begin() + 20)}) {
        EXPECT_FALSE(Read(bytes, false));
        EXPECT_EQ(bitmap.Width(), 3);
    }
    // The writer must abort when the output stream takes only 60 bytes, fewer than the file needs.
    TLimitedStream full(60);
    progress.Aborting = false;
    WriteJp2({full, picture, params, progress});
    EXPECT_TRUE(progress.Aborting);
}
