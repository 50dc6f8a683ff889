// numerak-scan as users run it, over SANE's test backend through the bridge: the source list,
// a saved page equal to scanimage's, and the exit status and message of every way it fails.
#include "tests/cli/scan_tool_fixture.h"
#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>


#include <cstdlib>

using namespace test_support;

namespace {

using TRun = TProgramRun;
using ScanTool = TScanToolTest;

TEST_F(ScanTool, ListsEachSourceWithItsResolutionsModesAndSources)
{
    // The test backend offers two devices, and each is listed with its resolution range, modes and
    // sources in this exact text.
    const TRun run = Run("--list");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "Noname frontend-tester\n"
              "  resolutions: 1-1200 dpi\n"
              "  modes: Lineart,Gray,Color\n"
              "  sources: flatbed,feeder\n"
              "Noname frontend-tester (2)\n"
              "  resolutions: 1-1200 dpi\n"
              "  modes: Lineart,Gray,Color\n"
              "  sources: flatbed,feeder\n");
}

TEST_F(ScanTool, SavedPagesEqualScanimagesInEachMode)
{
    // Lineart is compared with scanimage's Gray at depth 1, and each mode is saved to a different
    // format, so three writers are checked against the same reference scan.
    struct Case { const char* Mode; const char* ScanimageMode; const char* File; };
    const Case cases[] = {
        {"Color", "--mode Color", "page.tif"},
        {"Gray", "--mode Gray", "page.png"},
        {"Lineart", "--mode Gray --depth 1", "page.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        const std::string out = Dir / c.File, reference = Dir / "reference.pnm";
        // The area is given as left,top,right,bottom, while scanimage takes a width and a height:
        // 45-5 gives -x 40 and 70-10 gives -y 60. The second named source is the device scanimage
        // reaches as test:1.
        const TRun run = Run(std::string("--source 'Noname frontend-tester (2)' --resolution 60 --mode ") + c.Mode
                             + " --area 5,10,45,70 --device-option 'test-picture=Color pattern' '" + out + "'");
        ASSERT_EQ(run.Status, 0) << run.Err;
        // timeout 20 bounds scanimage the same way the fixture bounds the tool.
        ASSERT_TRUE(RunTool(std::string("timeout 20 scanimage -d test:1 --format=pnm --resolution 60 ") + c.ScanimageMode
                            + " -l 5 -t 10 -x 40 -y 60 --test-picture 'Color pattern' > '" + reference + "'"));
        const TRgbImage ours = PeerDecode(Dir, out);
        // Checked first, so that two failed decodes cannot compare equal below.
        ASSERT_TRUE(ours.Valid());
        EXPECT_EQ(ours, PeerDecode(Dir, reference));
    }
}

TEST_F(ScanTool, WithoutOptionsThePageIsScannedAt300Dpi)
{
    // The test device's own current resolution is below what it offers, which would give one
    // pixel; the bridge takes 300 dpi instead.
    const std::string out = Dir / "page.tif", reference = Dir / "reference.pnm";
    const TRun run = Run("'" + out + "'");
    ASSERT_EQ(run.Status, 0) << run.Err;
    // The TIFF itself must record 300 dpi, and not only hold pixels at that density.
    EXPECT_NE(RunOutput("tiffinfo '" + out + "'").find("Resolution: 300, 300"), std::string::npos);
    // test:0 is the first device, the one the tool takes when no source is named.
    ASSERT_TRUE(RunTool("timeout 20 scanimage -d test:0 --format=pnm --resolution 300 > '" + reference + "'"));
    EXPECT_EQ(PeerDecode(Dir, out), PeerDecode(Dir, reference));
}

TEST_F(ScanTool, FailuresExitWithTheirStatusAndReason)
{
    struct Case { std::string Arguments; int Status; const char* Message; };
    const std::string out = "'" + (Dir / "out.tif") + "'";
    // Status 2 marks errors in the arguments, status 1 marks failures from the scanner or the
    // scan. "10,2,3,40" fails because its right edge lies left of its left edge. Each
    // read-return-value option makes the test backend's read return that status.
    const Case cases[] = {
        {"", 2, "no output file"},
        {"--mode Sepia " + out, 2, "unknown mode"},
        {"--resolution many " + out, 2, "--resolution"},
        {"--area 1,2,3 " + out, 2, "--area"},
        {"--area 10,2,3,40 " + out, 2, "--area"},
        {"--device-option novalue " + out, 2, "--device-option"},
        {"--frobnicate " + out, 2, "unknown option"},
        {"'" + (Dir / "out.xyz") + "'", 2, "cannot tell the format"},
        {"--list " + out, 2, "no output file"},
        {"--source 'No such scanner' " + out, 1, "no scanner named"},
        {"--resolution 5000 " + out, 1, "does not offer 5000 dpi"},
        {"--device-option read-return-value=SANE_STATUS_JAMMED " + out, 1, "jammed"},
        {"--device-option read-return-value=SANE_STATUS_NO_DOCS " + out, 1, "feeder is empty"},
        {"--device-option read-return-value=SANE_STATUS_COVER_OPEN " + out, 1, "cover is open"},
        {"--device-option read-return-value=SANE_STATUS_DEVICE_BUSY " + out, 1, "busy"},
        {"--device-option read-return-value=SANE_STATUS_IO_ERROR " + out, 1, "connected and switched on"},
        {"--device-option read-return-value=SANE_STATUS_ACCESS_DENIED " + out, 1, "\"scanner\" group"},
        {"--device-option read-return-value=SANE_STATUS_CANCELLED " + out, 1, "cancelled"},
        {"--device-option no-such-option=1 " + out, 1, "no-such-option"},
    };
    // A failed scan leaves an existing file as it was.
    WriteFile(Dir / "out.tif", std::string("an earlier page"));
    for (const Case& c : cases) {
        const TRun run = Run(c.Arguments);
        // The arguments are printed with each failure, because one loop runs every case.
        EXPECT_EQ(run.Status, c.Status) << c.Arguments << "\n" << run.Err;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Arguments << "\n" << run.Err;
    }
    // Read after every case has run, so none of the failing runs may have written or truncated the
    // file.
    const std::vector<uint8_t> kept = ReadFile(Dir / "out.tif");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier page");
}

TEST_F(ScanTool, NoScannerIsAFailureSayingSo)
{
    // A SANE configuration with no backends enabled, so SANE finds no device at all.
    WriteFile(Dir / "dll.conf", std::string("# no backends\n"));
    // This overrides the value from SetUp for the rest of this test only; the next SetUp sets it
    // again.
    setenv("SANE_CONFIG_DIR", (Dir / "").c_str(), 1);
    for (const char* arguments : {"--list", "page.tif"}) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.Status, 1) << arguments;
        EXPECT_NE(run.Err.find("no scanner found"), std::string::npos) << run.Err;
    }
    // The SANE configuration stays empty here, and a source manager library that does not exist
    // gives a different message than having no scanner.
    setenv("NUMERAK_TWAIN_DSM", (Dir / "missing.so").c_str(), 1);
    const TRun run = Run("page.tif");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("no TWAIN source manager"), std::string::npos) << run.Err;
}

} // namespace
