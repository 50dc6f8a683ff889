// Portable bitmap, greymap and pixmap reader and writer, cross-checked with netpbm and
// ImageMagick.

#include "formats/pxm/pxm.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// Checks the PNM reader and writer against netpbm, ImageMagick and Pillow sample files, and
// against hand-made byte strings. The fixture feeds bytes through ReadPxm and WritePxm on
// in-memory streams and treats a call as successful only if it leaves progress.Aborting false.
// params, bitmap and progress persist across calls within one test and are reset only by SetUp. As
// a result, header values read by one call and parameters set before a Write both carry into the
// next call. Peer tools run in a temporary directory, and their output is compared pixel by pixel
// after conversion to packed RGB.
struct TPxmFixture : ::testing::Test {
    void SetUp() override {
        params.SetDefaultParams();
    }
    bool Read(const std::string& text, bool paramsOnly = false) {
        return Read(std::vector<uint8_t>(text.begin(), text.end()), paramsOnly);
    }
    bool Read(const std::vector<uint8_t>& bytes, bool paramsOnly = false) {
        TMemoryStream stream = StreamOf(bytes);
        // Aborting is cleared first, so the return value reflects only this call and not a failure
        // left by an earlier read in the same test.
        progress.Aborting = false;
        ReadPxm({stream, bitmap, params, progress, paramsOnly});
        return !progress.Aborting;
    }
    std::string Write(TIEBitmap& source) {
        TMemoryStream out;
        progress.Aborting = false;
        WritePxm({out, source, params, progress});
        // The size comes from out.Size() rather than a terminator, so raster bytes of zero survive
        // in the returned string.
        return std::string(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size()));
    }
    TIOParamsVals params;
    TIEBitmap bitmap;
    TTestProgress progress;
    TTempDir dir;
};

// Copies a packed RGB image into a 24-bit bitmap; pixel (x, y) starts at 3 * (y * width + x), so
// for width 33 pixel (2, 1) starts at byte 105.
void ToBitmap(const TRgbImage& image, TIEBitmap& bitmap) {
    Fill24(bitmap, image.width, image.height, [&](int x, int y) {
        const uint8_t* p = &image.rgb[size_t(3 * (y * image.width + x))];
        return CreateRGB(p[0], p[1], p[2]);
    });
}

}  // namespace

// Builds every raw and plain kind, including 16-bit and maximum-15 files, from one 21 × 13
// pattern. Greymaps and 16-bit files load as 8-bit 24-bit RGB; only bitmaps stay at 1 bit.
TEST_F(TPxmFixture, EveryKindDecodesLikeThePeer) {
    REQUIRE_TOOLS("pnmtoplainpnm", "convert");
    WritePpm(dir / "p6.ppm", Pattern(21, 13));
    struct TCase { const char* name; const char* command; int bits, samples; TImagePixelFormat format; };
    const TCase cases[] = {
        {"p6.ppm", "true", 8, 3, ipf24RGB},
        {"p3.ppm", "pnmtoplainpnm p6.ppm > p3.ppm", 8, 3, ipf24RGB},
        {"p5.pgm", "ppmtopgm p6.ppm > p5.pgm", 8, 1, ipf24RGB},
        {"p2.pgm", "pnmtoplainpnm p5.pgm > p2.pgm", 8, 1, ipf24RGB},
        {"p4.pbm", "pamthreshold -simple p5.pgm | pamtopnm > p4.pbm", 1, 1, ipf1Bit},
        {"p1.pbm", "pnmtoplainpnm p4.pbm > p1.pbm", 1, 1, ipf1Bit},
        {"p5-16.pgm", "pnmdepth 65535 p5.pgm > p5-16.pgm", 8, 1, ipf24RGB},
        {"p6-16.ppm", "pnmdepth 65535 p6.ppm > p6-16.ppm", 8, 3, ipf24RGB},
        {"p6-15.ppm", "pnmdepth 15 p6.ppm > p6-15.ppm", 8, 3, ipf24RGB},
        {"p5-15.pgm", "pnmdepth 15 p5.pgm > p5-15.pgm", 8, 1, ipf24RGB},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Commands run inside the temporary directory so their relative names resolve; the "true"
        // command leaves p6.ppm as WritePpm made it.
        ASSERT_TRUE(RunTool("cd " + dir / "" + " && " + c.command));
        ASSERT_TRUE(Read(test_support::ReadFile(dir / c.name)));
        EXPECT_EQ(params.BitsPerSample, c.bits);
        EXPECT_EQ(params.SamplesPerPixel, c.samples);
        EXPECT_EQ(bitmap.PixelFormat(), c.format);
        TRgbImage peer = PeerDecode(dir, dir / c.name);
        // Reduced maxima: we truncate, ImageMagick rounds.
        if (std::string(c.name).find("-15") != std::string::npos)
            for (uint8_t& v : peer.rgb) v = uint8_t(v / 17 * 255 / 15);
        EXPECT_EQ(ToRgb(bitmap), peer);
    }
}

// Each plain file must give the same pixels as its raw twin. expected is copied out before the
// second Read overwrites the shared bitmap.
TEST_F(TPxmFixture, PillowPlainFilesEqualTheirRawTwins) {
    const std::string folder = PeerSuite("pillow-images/pnm");
    REQUIRE_PEER_FILE(folder);
    for (const auto& [plain, raw] : {std::pair{"hopper_1bit_plain.pbm", "hopper_1bit.pbm"},
                                     {"hopper_8bit_plain.pgm", "hopper_8bit.pgm"},
                                     {"hopper_8bit_plain.ppm", "hopper_8bit.ppm"},
                                     {"hopper_16bit_plain.pgm", "hopper_16bit.pgm"}}) {
        SCOPED_TRACE(plain);
        ASSERT_TRUE(Read(test_support::ReadFile(folder + "/" + raw)));
        const TRgbImage expected = ToRgb(bitmap);
        ASSERT_TRUE(Read(test_support::ReadFile(folder + "/" + plain)));
        EXPECT_EQ(ToRgb(bitmap), expected);
    }
    ASSERT_TRUE(Read(test_support::ReadFile(folder + "/16_bit_binary.pgm")));
    EXPECT_EQ(bitmap.Width(), 20);
    EXPECT_EQ(bitmap.Height(), 100);
    // A file whose header gives a negative size must abort.
    EXPECT_FALSE(Read(test_support::ReadFile(folder + "/negative_size.ppm")));
}

TEST_F(TPxmFixture, HeaderCommentsAndSampleScaling) {
    // Surrounding spaces of a comment are dropped: "# made by scanner \n" is stored as "made by
    // scanner".
    ASSERT_TRUE(Read("P6\n# made by scanner \n1 1\n255\n\x01\x02\x03"));
    EXPECT_EQ(params.PxmComments, std::vector<std::string>{"made by scanner"});
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>{1, 2, 3}));

    // In P1, 0 is white and 1 is black, so "0 1 1 0" gives white, black, black, white.
    ASSERT_TRUE(Read("P1\n4 1\n0 1 1 0\n"));
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>{255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255}));

    // Samples are scaled by 255 / maximum with truncation: 15 gives 255 and 7 gives 7 * 255 / 15 =
    // 119.
    ASSERT_TRUE(Read("P5 2 1 15\n\x0F\x07"));
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>{255, 255, 255, 119, 119, 119}));

    // With maximum 100, 50 gives 12750 / 100 = 127. 300 gives 765, which keeps its low 8 bits,
    // 253.
    ASSERT_TRUE(Read("P2 2 1 100 50 300"));
    EXPECT_EQ(ToRgb(bitmap).rgb[0], 127);
    EXPECT_EQ(ToRgb(bitmap).rgb[3], uint8_t(765));  // above the maximum: low 8 bits

    // A minus sign is not part of a token; a width token of 0 leaves the slot open for the next one.
    ASSERT_TRUE(Read("P4 -0 9 2 \x80\x40", /*paramsOnly=*/true));
    EXPECT_EQ(params.Width, 9);
    EXPECT_EQ(params.Height, 2);
}

// Each truncated or invalid header must abort. The cases include an empty input, missing size
// tokens, an unknown magic, a non-numeric width, an overflowing width, a maximum of 0 or above
// 65535, and a comment alone.
TEST_F(TPxmFixture, BadHeadersAbortAndKeepTheBitmap) {
    for (const char* text : {"", "P6", "P6 ", "P6 10", "P6 10 10", "P7 1 1 255 x", "P6 x 4 255 ",
                             "P6 99999999999 4 255 ", "P5 1 1 0 x", "P5 1 1 70000 xx", "# only a comment\n"}) {
        SCOPED_TRACE(text);
        // The 3 × 3 bitmap is reallocated before each read, so an unchanged width shows the failed
        // read did not touch it.
        bitmap.Allocate(3, 3, ipf24RGB);
        EXPECT_FALSE(Read(std::string(text)));
        EXPECT_EQ(bitmap.Width(), 3);
    }
    // A short raster is not an error: the rest is black.
    ASSERT_TRUE(Read("P6 2 2 255\n\xFF\xFF\xFF\xFF"));
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(Read(std::string("P5 3 2 255\n\x10", 12)));
    EXPECT_EQ(ToRgb(bitmap).rgb, (std::vector<uint8_t>{16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A short bitmap raster: the rest is white; the first row here is all black.
    ASSERT_TRUE(Read(std::string("P4 10 3\n\xFF\xC0\xFF", 11)));
    const std::vector<uint8_t> rgb = ToRgb(bitmap).rgb;
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 30), std::vector<uint8_t>(30, 0));
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 30, rgb.begin() + 33), std::vector<uint8_t>(3, 0));  // eight bits read
    // Byte 54 is pixel 18, that is (8, 1), so the last 36 bytes cover two pixels of row 1 and all
    // ten of row 2.
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 54, rgb.end()), std::vector<uint8_t>(36, 255));
}

// Detection accepts P1–P6 with comments and zero size tokens skipped. It refuses a lowercase
// magic, P8, an empty stream and a missing height. The position must be back at 0 in every case,
// whether or not the stream is accepted.
TEST(PxmDetect, IsPxmKeepsThePosition) {
    struct TCase { const char* text; bool expected; };
    for (const TCase& c : {TCase{"P6 3 2 255\n", true}, {"# c\nP1\n# c\n2 2\n", true}, {"P6 0 0 3 4 255", true},
                           {"P4 3 0 2\n", true},
                           {"P6 3", false}, {"p6 3 2 255", false}, {"P8 3 2 255", false}, {"", false}, {"GIF89a", false}}) {
        SCOPED_TRACE(c.text);
        TMemoryStream stream(c.text, strlen(c.text));
        stream.SetPosition(0);
        EXPECT_EQ(IsPxm(stream), c.expected);
        EXPECT_EQ(stream.Position(), 0);
    }
}

// A 1-bit bitmap is written as P4 even though params ask for 8 × 3.
TEST_F(TPxmFixture, WriterChoosesTheKindFromBitmapAndParameters) {
    TIEBitmap mono;
    mono.Allocate(2, 2, ipf1Bit);
    mono.ScanLine(0)[0] = 0x80;  // white, black
    mono.ScanLine(1)[0] = 0x40;  // black, white
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    // Row bytes are inverted and bits past the width are cleared: 0x80 becomes 0x7F, and with only
    // two pixels it keeps 0x40.
    EXPECT_EQ(Write(mono), std::string("P4 2 2\n\x40\x80", 9));

    TIEBitmap colour;
    Fill24(colour, 640, 480, [](int x, int) { return CreateRGB(uint8_t(x), 10, 20); });
    EXPECT_EQ(Write(colour).substr(0, 15), "P6 640 480 255\n");
    params.SamplesPerPixel = 1;
    // 8 x 1, as a palette file loads: a greymap only when no colour would be lost.
    EXPECT_EQ(Write(colour).substr(0, 15), "P6 640 480 255\n");
    TIEBitmap greyImage;
    Fill24(greyImage, 640, 480, [](int x, int) { return CreateRGB(uint8_t(x), uint8_t(x), uint8_t(x)); });
    // With 8 × 1 and grey pixels the writer chooses P5, one byte per pixel: 15 header bytes plus
    // 640 * 480.
    const std::string grey = Write(greyImage);
    EXPECT_EQ(grey.substr(0, 15), "P5 640 480 255\n");
    EXPECT_EQ(grey.size(), 15u + 640 * 480);
    // Row 0, x = 100 sits at offset 15 + 100 and holds grey 100.
    EXPECT_EQ(uint8_t(grey[15 + 100]), 100);

    params.PxmComments = {"made by scanner", "page 2"};
    params.BitsPerSample = 1;
    const std::string bits = Write(colour);
    // The header is 40 bytes: "P4 \n" (4), the first comment and its blank line (19), "# page 2\n"
    // (9) and "640 480\n" (8). The dark left edge then gives set, black bits.
    EXPECT_EQ(bits.substr(0, 44), "P4 \n# made by scanner\n\n# page 2\n640 480\n\xFF\xFF\xFF\xFF");
    EXPECT_EQ(bits.size(), 40u + 80 * 480);  // the colour image converted to 1 bit

    // A line break inside a comment cannot reach the size tokens.
    params.PxmComments = {"two\n9 9\r\nlines"};
    // Written comments are split at "\n" and "\r\n", so reading back gives three comments and the
    // width stays 2 instead of 9.
    ASSERT_TRUE(Read(Write(mono)));
    EXPECT_EQ(params.Width, 2);
    EXPECT_EQ(params.PxmComments, (std::vector<std::string>{"two", "9 9", "lines"}));
}

// Progress after each row (the text bitmap not after its last); a short write sets Aborting.
TEST_F(TPxmFixture, ProgressAndShortWrites) {
    std::vector<int> reports;
    progress.Rec.OnProgress = [&](void*, int percent) { reports.push_back(percent); };
    struct TCase { const char* text; std::vector<int> expected; };
    // Reports are row * 100 / height with truncation: 1 * 100 / 3 = 33 and 2 * 100 / 3 = 66.
    for (const TCase& c : {TCase{"P5 1 3 255\n\x01\x02\x03", {33, 66, 100}}, {"P2 1 4 9 1 2 3 4", {25, 50, 75, 100}},
                           {"P1 1 4 0101", {25, 50, 75}}}) {
        SCOPED_TRACE(c.text);
        reports.clear();
        ASSERT_TRUE(Read(std::string(c.text)));
        EXPECT_EQ(reports, c.expected);
    }
    reports.clear();
    // bitmap still holds the last read image, the 1 × 4 P1 one, so four rows give four reports.
    Write(bitmap);
    EXPECT_EQ(reports, (std::vector<int>{25, 50, 75, 100}));

    TLimitedStream full(10);
    progress.Aborting = false;
    WritePxm({full, bitmap, params, progress});
    // A short write is reported only through Aborting; WritePxm returns nothing that is checked.
    EXPECT_TRUE(progress.Aborting);
}

// Every written file must pass pnmfile and decode, in ImageMagick and in our reader, to its source
// picture, with the comment kept.
TEST_F(TPxmFixture, PeersReadOurFiles) {
    REQUIRE_TOOLS("pnmtopnm", "convert");
    TIEBitmap colour, mono, grey;
    ToBitmap(Pattern(33, 7), colour);
    mono.Assign(colour);
    // mono is written with 8 × 3 params but, as a 1-bit bitmap, comes out as P4; its expected
    // pixels are its own converted RGB.
    mono.ConvertTo(ipf1Bit);
    // Grey values go up to 7 * 32 + 6 = 230, so they fit in one byte.
    Fill24(grey, 33, 7, [](int x, int y) { return CreateRGB(uint8_t(7 * x + y), uint8_t(7 * x + y), uint8_t(7 * x + y)); });
    params.PxmComments = {"made by scanner"};
    // Each file must decode, in the peer and in our reader, to the picture it was written from
    // (a colour image asked for as 8 × 1 keeps its colours).
    struct TCase { const char* name; TIEBitmap* bitmap; int bits, samples; TRgbImage expected; };
    const TCase cases[] = {{"ours.ppm", &colour, 8, 3, Pattern(33, 7)}, {"ours.pbm", &mono, 8, 3, ToRgb(mono)},
                           {"ours.pgm", &grey, 8, 1, ToRgb(grey)}, {"palette.ppm", &colour, 8, 1, Pattern(33, 7)}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        params.BitsPerSample = c.bits;
        params.SamplesPerPixel = c.samples;
        const std::string bytes = Write(*c.bitmap);
        WriteFile(dir / c.name, bytes);
        // pnmfile's exit status shows whether netpbm accepts the header; its output is discarded.
        ASSERT_TRUE(RunTool("pnmfile " + dir / c.name + " > /dev/null"));
        ASSERT_TRUE(Read(bytes));
        EXPECT_TRUE(ImagesMatch(PeerDecode(dir, dir / c.name), c.expected));
        EXPECT_TRUE(ImagesMatch(ToRgb(bitmap), c.expected));
        EXPECT_EQ(params.PxmComments, std::vector<std::string>{"made by scanner"});
    }
}
