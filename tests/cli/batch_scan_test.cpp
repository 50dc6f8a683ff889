// numerak-scan --batch over SANE's test backend with its document feeder: pages into one TIFF
// and one PDF equal to scanimage --batch's, the feeder's faults before the first page, and the
// refusals of the batch options.
#include "tests/cli/scan_tool_fixture.h"
#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>


#include <cstdlib>

using namespace test_support;

namespace {

// Each test runs numerak-scan and scanimage against the same SANE test device with its feeder, so
// the two tools' pages can be compared one by one. Err holds the error output of the most recent
// Scan call only.
class BatchScan : public TScanToolTest {
protected:
    // Runs numerak-scan; its exit status, with its error output in Err.
    int Scan(const std::string& arguments)
    {
        // Run returns a status and the error text. Err is overwritten on every call, so a check on
        // Err only sees the latest run.
        const TProgramRun run = Run(arguments);
        Err = run.Err;
        return run.Status;
    }

    // scanimage's pages of the feeder, ref1.pnm ... refN.pnm.
    void ScanimageBatch(int pages, const std::string& mode)
    {
        // The shell first changes into Dir so that --batch=ref%d.pnm writes ref1.pnm, ref2.pnm and
        // so on there. The resolution and test picture match Picture, so both tools scan identical
        // sheets. Being an ASSERT in a void helper, a failure only returns from this helper; the
        // calling test goes on.
        ASSERT_TRUE(RunTool("cd '" + (Dir / "") + "' && scanimage -d test:0 --source 'Automatic Document Feeder' --format=pnm "
                            "--batch=ref%d.pnm --batch-count=" + std::to_string(pages) + " --resolution 50 " + mode +
                            " --test-picture 'Color pattern' >/dev/null"));
    }

    std::string Err;
};

// The leading and trailing spaces let this be spliced between the other options and the quoted
// output path. It holds the same 50 dpi and test picture that ScanimageBatch passes to scanimage.
constexpr const char* Picture = " --resolution 50 --device-option 'test-picture=Color pattern' ";

TEST_F(BatchScan, FeederPagesGoIntoOneTiffAndOnePdfEqualToScanimages)
{
    // Colour into TIFF (LZW), lineart into PDF (Group 4): both lossless, so pixels compare exactly.
    ScanimageBatch(3, "--mode Color");
    const std::string tif = Dir / "stack.tif";
    ASSERT_EQ(Scan(std::string("--batch --pages 3 --mode Color") + Picture + "'" + tif + "'"), 0) << Err;
    EXPECT_NE(Err.find("Page 3 scanned"), std::string::npos) << Err;
    EXPECT_NE(Err.find("3 pages saved in"), std::string::npos) << Err;
    // tiffinfo prints one "TIFF Directory" line per page. grep -c prints the count followed by a
    // newline, hence "3\n".
    EXPECT_EQ(RunOutput("tiffinfo '" + tif + "' 2>/dev/null | grep -c 'TIFF Directory'"), "3\n");
    for (int i = 0; i < 3; ++i) {
        // The bracketed index picks a page of the TIFF counting from 0, while scanimage numbers
        // its files from 1, so page i is compared with ref(i + 1).pnm.
        const TRgbImage page = PeerDecode(Dir, tif + "[" + std::to_string(i) + "]");
        ASSERT_TRUE(page.Valid());
        EXPECT_EQ(page, PeerDecode(Dir, Dir / ("ref" + std::to_string(i + 1) + ".pnm"))) << "page " << i + 1;
    }

    // scanimage's grey mode at depth 1 gives the bilevel pages that numerak-scan's Lineart mode
    // should produce, so both can be compared pixel for pixel.
    ScanimageBatch(3, "--mode Gray --depth 1");
    const std::string pdf = Dir / "stack.pdf";
    ASSERT_EQ(Scan(std::string("--batch --pages 3 --mode Lineart") + Picture + "'" + pdf + "'"), 0) << Err;
    EXPECT_TRUE(RunTool("qpdf --check '" + pdf + "' >/dev/null"));
    // pdfimages -list prints one line per image, so counting ccitt lines counts the pages stored
    // with Group 4.
    EXPECT_EQ(RunOutput("pdfimages -list '" + pdf + "' | grep -c ccitt"), "3\n");
    // 50 dpi: the page is the scan's physical size.
    EXPECT_NE(RunOutput("pdfinfo '" + pdf + "'").find("Pages:           3"), std::string::npos);
    // pdfimages -png names its files page-000.png, page-001.png, and so on. This is why the loop
    // below builds "page-00" plus a single digit.
    ASSERT_TRUE(RunTool("cd '" + (Dir / "") + "' && pdfimages -png stack.pdf page"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PeerDecode(Dir, Dir / ("page-00" + std::to_string(i) + ".png")),
                  PeerDecode(Dir, Dir / ("ref" + std::to_string(i + 1) + ".pnm")))
            << "page " << i + 1;

    // Colour pages kept lossless on request.
    ScanimageBatch(1, "--mode Color");
    const std::string lossless = Dir / "lossless.pdf";
    // With --pdf-images lossless the colour page is not JPEG-coded, so it must equal scanimage's
    // page exactly.
    ASSERT_EQ(Scan(std::string("--batch --pages 1 --mode Color --pdf-images lossless") + Picture + "'" + lossless + "'"), 0) << Err;
    ASSERT_TRUE(RunTool("cd '" + (Dir / "") + "' && pdfimages -png lossless.pdf colour"));
    EXPECT_EQ(PeerDecode(Dir, Dir / "colour-000.png"), PeerDecode(Dir, Dir / "ref1.pnm"));
}

TEST_F(BatchScan, WithoutAPageCountTheBatchEndsWhenTheFeederRunsEmpty)
{
    // Without --batch-count, scanimage keeps scanning until the feeder reports empty. Its messages
    // are discarded, and the files it leaves give the number of sheets the device offers.
    ASSERT_TRUE(RunTool("cd '" + (Dir / "") + "' && scanimage -d test:0 --source 'Automatic Document Feeder' --format=pnm "
                        "--batch=ref%d.pnm --resolution 50 --mode Gray --test-picture 'Color pattern' >/dev/null 2>&1"));
    // The result keeps grep's trailing newline, for example "5\n". The TIFF page count below is
    // compared with it as is.
    const std::string sheets = RunOutput("ls '" + (Dir / "") + "' | grep -c '^ref'");
    ASSERT_GT(std::stoi(sheets), 1);
    const std::string tif = Dir / "stack.tif";
    ASSERT_EQ(Scan(std::string("--batch --mode Gray") + Picture + "'" + tif + "'"), 0) << Err;
    // substr drops the newline: "5\n" becomes "5", so the expected message reads "5 pages saved
    // in".
    EXPECT_NE(Err.find(sheets.substr(0, sheets.size() - 1) + " pages saved in"), std::string::npos) << Err;
    EXPECT_EQ(RunOutput("tiffinfo '" + tif + "' 2>/dev/null | grep -c 'TIFF Directory'"), sheets);
    // last is the index of the final page counting from 0. With 5 sheets, stack.tif[4] is compared
    // with ref5.pnm.
    const int last = std::stoi(sheets) - 1;
    EXPECT_EQ(PeerDecode(Dir, tif + "[" + std::to_string(last) + "]"),
              PeerDecode(Dir, Dir / ("ref" + std::to_string(last + 1) + ".pnm")));
}

// SANE's test device cannot jam on a later sheet only (its fault applies to every sheet), so a
// jam is shown on the first one.
TEST_F(BatchScan, FaultsBeforeTheFirstPageAndRefusalsWriteNothing)
{
    struct Case { std::string Arguments; int Status; std::vector<const char*> Messages; };
    const std::string pdf = "'" + (Dir / "out.pdf") + "'", tif = "'" + (Dir / "out.tif") + "'";
    // Status 1 marks failures found once the scan runs (device faults, a missing OCR language, no
    // duplex). Status 2 marks options refused before any scan.
    const Case cases[] = {
        {"--batch --device-option read-return-value=SANE_STATUS_NO_DOCS " + pdf, 1,
         {"page 1", "feeder is empty", "nothing written"}},
        {"--batch --pages 3 --device-option read-return-value=SANE_STATUS_JAMMED " + tif, 1,
         {"page 1", "jammed", "nothing written"}},
        {"--batch --ocr xyz " + pdf, 1, {"install tesseract-ocr-xyz"}},
        {"--batch --duplex " + pdf, 1, {"cannot scan both sides"}},
        {"--pages 3 " + tif, 2, {"go with --batch"}},
        {"--ocr fra " + pdf, 2, {"go with --batch"}},
        {"--pdf-images lossless " + pdf, 2, {"go with --batch"}},
        {"--batch --pdf-images jpeg:0 " + pdf, 2, {"--pdf-images needs"}},
        {"--batch '" + (Dir / "out.png") + "'", 2, {"--batch writes a .pdf, .tif or .tiff file"}},
        {"--batch --ocr eng " + tif, 2, {"--ocr needs a PDF output"}},
        {"--batch --pages 0 " + pdf, 2, {"--pages needs"}},
        {"--batch --pages 2x " + pdf, 2, {"--pages needs"}},
        {"--batch --ocr", 2, {"--ocr needs a language"}},
    };
    // Both outputs exist beforehand with known content. After all cases they must be unchanged,
    // showing that no fault or refusal replaces an earlier file.
    WriteFile(Dir / "out.pdf", std::string("an earlier file"));
    WriteFile(Dir / "out.tif", std::string("an earlier file"));
    for (const Case& c : cases) {
        EXPECT_EQ(Scan(c.Arguments), c.Status) << c.Arguments << "\n" << Err;
        for (const char* message : c.Messages) EXPECT_NE(Err.find(message), std::string::npos) << c.Arguments << "\n" << Err;
    }
    for (const char* name : {"out.pdf", "out.tif"}) {
        const std::vector<uint8_t> kept = ReadFile(Dir / name);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier file") << name;
    }
    // An exact listing proves that no case left a temporary or partial file, and that out.png was
    // never created.
    EXPECT_EQ(RunOutput("ls -A '" + (Dir / "") + "'"), "out.pdf\nout.tif\n");
}

TEST_F(BatchScan, InterruptingKeepsThePagesScannedBefore)
{
    // A slow device; Ctrl+C once the first page is in.
    const std::string tif = Dir / "stack.tif", err = Dir / "stderr";
    // numerak-scan runs in the background, reading slowly. The loop polls its error file up to 600
    // times, 0.05 s apart, for "Page 1 scanned". It then sends SIGINT, waits for the process and
    // stores its exit status in a file. A shell script is used because the test has to signal the
    // process in the middle of a run.
    const std::string script =
        "'" NUMERAK_BINARY_DIR "/cli/scan/numerak-scan' --batch --pages 5 --resolution 100 --device-option read-delay=yes "
        "--device-option read-delay-duration=200000 '" + tif + "' 2>'" + err + "' & pid=$!; "
        "for i in $(seq 600); do grep -q 'Page 1 scanned' '" + err + "' && break; sleep 0.05; done; "
        "kill -INT $pid; wait $pid; echo $? >'" + (Dir / "status") + "'";
    WriteFile(Dir / "interrupt.sh", script);
    // sh's status is that of its last command, the echo, so 0 only says the script ran. The
    // scanner's own status is read from the file.
    ASSERT_EQ(std::system(("sh '" + (Dir / "interrupt.sh") + "'").c_str()), 0);
    const std::vector<uint8_t> status = ReadFile(Dir / "status"), message = ReadFile(err);
    EXPECT_EQ(std::string(status.begin(), status.end()), "1\n");
    EXPECT_NE(std::string(message.begin(), message.end()).find("page 2: interrupted (the page before it is saved in"),
              std::string::npos)
        << std::string(message.begin(), message.end());
    EXPECT_EQ(RunOutput("tiffinfo '" + tif + "' 2>/dev/null | grep -c 'TIFF Directory'"), "1\n");
    // Besides the script and its two capture files, only stack.tif may remain: no temporary file
    // from the interrupted second page.
    EXPECT_EQ(RunOutput("ls -A '" + (Dir / "") + "'"), "interrupt.sh\nstack.tif\nstatus\nstderr\n");
}

}  // namespace
