// numerak-convert --merge as users run it: mixed inputs (the pages of a multi-page TIFF
// included) into one PDF or TIFF in order, the storage chosen for PDF pages, searchable PDF in
// French and English, and every way it refuses or fails without touching an existing file.
#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace test_support;

namespace {

// SetUp builds three files holding four pages: two.tif with a Group 4 text page and an LZW colour
// page, a grey PNG and a colour JPEG. Inputs lists them quoted, in that order, for the tests to
// splice into their commands.
class MergeTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Page 1 bilevel text, page 2 colour: one TIFF of two pages; then grey PNG and colour JPEG.
        ASSERT_TRUE(RunTool("pbmtext 'Merged pages' | pnmtotiff -g4 > '" + (Dir / "p1.tif") + "'"));
        ASSERT_TRUE(RunTool("ppmpat -g2 -color=rgb:20/80/c0,rgb:f0/e0/10 120 80 > '" + (Dir / "colour.ppm") + "'"));
        ASSERT_TRUE(RunTool("pnmtotiff -lzw '" + (Dir / "colour.ppm") + "' > '" + (Dir / "p2.tif") + "'"));
        // tiffcp joins the two single-page TIFFs into two.tif, keeping p1.tif's page first.
        ASSERT_TRUE(RunTool("tiffcp '" + (Dir / "p1.tif") + "' '" + (Dir / "p2.tif") + "' '" + (Dir / "two.tif") + "'"));
        ASSERT_TRUE(RunTool("pgmramp -diagonal 90 70 | pnmtopng > '" + (Dir / "grey.png") + "'"));
        ASSERT_TRUE(RunTool("ppmpat -camo -randomseed=7 300 200 | pnmtojpeg --quality=90 > '" + (Dir / "photo.jpg") + "'"));
        Inputs = "'" + (Dir / "two.tif") + "' '" + (Dir / "grey.png") + "' '" + (Dir / "photo.jpg") + "'";
    }

    // Merge adds --merge in front of the arguments. Errors receives the error output of the latest
    // call.
    int Merge(const std::string& arguments) { return ConvertStatus("--merge " + arguments, Errors); }

    // The encodings pdfimages lists, one per page, with their colour ("ccitt/gray").
    std::vector<std::string> Storage(const std::string& pdf)
    {
        std::istringstream lines(RunOutput("pdfimages -list '" + pdf + "'"));
        std::vector<std::string> kinds;
        std::string line, page, num, type, width, height, colour, comp, bpc, enc;
        // The first two lines of pdfimages -list are its column titles and a rule, so they are
        // skipped.
        std::getline(lines, line);
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            // Columns are read in pdfimages' order. Only enc and colour are kept, giving one entry
            // per listed image, and here each page holds one image.
            std::istringstream(line) >> page >> num >> type >> width >> height >> colour >> comp >> bpc >> enc;
            kinds.push_back(enc + "/" + colour);
        }
        return kinds;
    }

    TTempDir Dir;
    std::string Inputs, Errors;
};

TEST_F(MergeTool, MixedInputsBecomeOnePdfInOrder)
{
    const std::string pdf = Dir / "merged.pdf";
    ASSERT_EQ(Merge("'" + pdf + "' " + Inputs), 0) << Errors;
    EXPECT_TRUE(RunTool("qpdf --check '" + pdf + "' >/dev/null"));
    // Four entries, because two.tif gave two pages. By default only the bilevel page keeps CCITT;
    // the colour TIFF page and both other inputs are stored as JPEG.
    EXPECT_EQ(Storage(pdf), (std::vector<std::string>{"ccitt/gray", "jpeg/rgb", "jpeg/gray", "jpeg/rgb"}));

    const std::string lossless = Dir / "lossless.pdf";
    ASSERT_EQ(Merge("'" + lossless + "' " + Inputs + " --pdf-images lossless"), 0) << Errors;
    EXPECT_EQ(Storage(lossless), (std::vector<std::string>{"ccitt/gray", "image/rgb", "image/gray", "image/rgb"}));
    // Lossless pages give back the inputs' pixels.
    ASSERT_TRUE(RunTool("cd '" + (Dir / "") + "' && pdfimages -png lossless.pdf page"));
    // The photo's page is not compared, as only the lossless inputs' pixels are expected back
    // exactly.
    EXPECT_EQ(PeerDecode(Dir, Dir / "page-000.png"), PeerDecode(Dir, Dir / "p1.tif"));
    EXPECT_EQ(PeerDecode(Dir, Dir / "page-001.png"), PeerDecode(Dir, Dir / "colour.ppm"));
    EXPECT_EQ(PeerDecode(Dir, Dir / "page-002.png"), PeerDecode(Dir, Dir / "grey.png"));

    // The JPEG quality is the user's.
    ASSERT_EQ(Merge("'" + (Dir / "q20.pdf") + "' '" + (Dir / "photo.jpg") + "' --pdf-images jpeg:20"), 0) << Errors;
    ASSERT_EQ(Merge("'" + (Dir / "q95.pdf") + "' '" + (Dir / "photo.jpg") + "' --pdf-images jpeg:95"), 0) << Errors;
    // The file written at quality 20 must be less than half the size of the one at quality 95.
    EXPECT_LT(std::filesystem::file_size(Dir / "q20.pdf") * 2, std::filesystem::file_size(Dir / "q95.pdf"));
}

TEST_F(MergeTool, MixedInputsBecomeOneTiffWithTheirPixels)
{
    const std::string tif = Dir / "merged.tif";
    ASSERT_EQ(Merge("'" + tif + "' " + Inputs), 0) << Errors;
    const std::string info = RunOutput("tiffinfo '" + tif + "' 2>&1");
    size_t pages = 0;
    // ++at moves past each match so the same occurrence is not counted twice.
    for (size_t at = 0; (at = info.find("TIFF Directory", at)) != std::string::npos; ++at) ++pages;
    EXPECT_EQ(pages, 4u) << info;
    EXPECT_NE(info.find("CCITT Group 4"), std::string::npos);
    EXPECT_EQ(PeerDecode(Dir, tif + "[0]"), PeerDecode(Dir, Dir / "p1.tif"));
    EXPECT_EQ(PeerDecode(Dir, tif + "[1]"), PeerDecode(Dir, Dir / "colour.ppm"));
    EXPECT_EQ(PeerDecode(Dir, tif + "[2]"), PeerDecode(Dir, Dir / "grey.png"));
    // The JPEG is stored in the TIFF as decoded pixels, so its page equals the peer's decoding of
    // photo.jpg.
    EXPECT_EQ(PeerDecode(Dir, tif + "[3]"), PeerDecode(Dir, Dir / "photo.jpg"));
}

TEST_F(MergeTool, RefusalsAndFailuresKeepAnExistingOutput)
{
    struct Case { std::string Arguments; int Status; const char* Message; };
    const std::string out = "'" + (Dir / "out.pdf") + "'";
    const std::string grey = "'" + (Dir / "grey.png") + "'";
    WriteFile(Dir / "damaged.png", std::string("\x89PNG\r\n\x1a\nnot really"));
    // Status 2 cases are options refused before any input is read. Status 1 cases fail on an input
    // or on OCR. Each case's Message must appear in Errors.
    const Case cases[] = {
        {out, 2, "at least one input"},
        {"'" + (Dir / "out.png") + "' " + grey, 2, "must be .pdf, .tif or .tiff"},
        {out + " " + grey + " --pdf-images jpeg:0", 2, "--pdf-images"},
        {out + " " + grey + " --pdf-images jpeg:101", 2, "--pdf-images"},
        {out + " " + grey + " --pdf-images gif", 2, "--pdf-images"},
        {out + " " + grey + " --ocr", 2, "--ocr needs a language"},
        {"'" + (Dir / "out.tif") + "' " + grey + " --ocr eng", 2, "--ocr needs a PDF output"},
        {out + " " + grey + " --merge " + out, 2, "twice"},
        {out + " " + grey + " --set JpegQuality=5", 2, "unknown option --set"},
        {out + " " + grey + " '" + (Dir / "missing.png") + "'", 1, "missing.png"},
        {out + " " + grey + " '" + (Dir / "damaged.png") + "'", 1, "damaged.png"},
        {out + " " + grey + " --ocr xyz", 1, "install tesseract-ocr-xyz"},
        {out + " " + grey + " --ocr 'fra+../x'", 1, "not an OCR language"},
    };
    WriteFile(Dir / "out.pdf", std::string("an earlier file"));
    WriteFile(Dir / "out.tif", std::string("an earlier file"));
    for (const Case& c : cases) {
        EXPECT_EQ(Merge(c.Arguments), c.Status) << c.Arguments << "\n" << Errors;
        EXPECT_NE(Errors.find(c.Message), std::string::npos) << c.Arguments << "\n" << Errors;
    }
    // Both earlier outputs must still hold their text after every case, and the refused .png
    // output must not exist.
    for (const char* name : {"out.pdf", "out.tif"}) {
        const std::vector<uint8_t> kept = ReadFile(Dir / name);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "an earlier file") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "out.png"));
}

TEST_F(MergeTool, OcrMakesRenderedTextSearchableInFrenchAndEnglish)
{
    struct Case { const char* Language; std::vector<std::string> Lines; };
    const Case cases[] = {
        {"fra", {"Numérisation des documents", "Le château était très élégant"}},
        {"eng", {"The quick brown fox jumps", "over the lazy dog"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Language);
        const std::string page = Dir / (std::string(c.Language) + ".png"), pdf = Dir / (std::string(c.Language) + ".pdf");
        // The page is 1700 by 600 pixels at 200 dpi. 16-point text at that density is about 44
        // pixels tall, and it is turned to greyscale before the merge.
        ASSERT_TRUE(RunTool("convert -size 1700x600 xc:white -density 200 -units PixelsPerInch -font DejaVu-Sans -pointsize 16 "
                            "-annotate +120+200 '" + c.Lines[0] + "' -annotate +120+400 '" + c.Lines[1] + "' -type Grayscale '" + page + "'"));
        ASSERT_EQ(Merge("'" + pdf + "' '" + page + "' --ocr " + c.Language), 0) << Errors;
        EXPECT_TRUE(RunTool("qpdf --check '" + pdf + "' >/dev/null"));
        // "-" makes pdftotext write to standard output. Each rendered line, accents included, must
        // be found verbatim in the recognised text.
        const std::string text = RunOutput("pdftotext '" + pdf + "' -");
        for (const std::string& line : c.Lines) EXPECT_NE(text.find(line), std::string::npos) << text;
    }
}

}  // namespace
