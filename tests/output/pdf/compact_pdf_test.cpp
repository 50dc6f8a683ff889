// The compact multi-page PDF: each page's storage as pdfimages reports it, pixels read back
// from the file, page sizes from the resolution, the invisible text layer where pdftotext finds
// it, and saving that never leaves a partial file.
#include "output/pdf/compact_pdf.h"
#include "output/pdf/hidden_text.h"
#include "output/pdf/pdf_errors.h"
#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace test_support;

namespace {

// One row of `pdfimages -list`: page, type, width, height, colour, bits, encoding.
struct TListedImage {
    int Page = 0, Width = 0, Height = 0, Bits = 0;
    std::string Color, Encoding;
};

std::vector<TListedImage> ListImages(const std::string& pdf)
{
    std::istringstream lines(RunOutput("pdfimages -list '" + pdf + "'"));
    std::vector<TListedImage> images;
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        TListedImage i;
        std::string num, type, comp;
        fields >> i.Page >> num >> type >> i.Width >> i.Height >> i.Color >> comp >> i.Bits >> i.Encoding;
        images.push_back(i);
    }
    return images;
}

bool QpdfClean(const std::string& pdf) { return RunTool("qpdf --check '" + pdf + "' >/dev/null"); }

// A 1-bit page: black pixels on a pattern that gives the coder runs of every length.
void MakeBilevel(TIEBitmap& bitmap, int width, int height)
{
    bitmap.Allocate(width, height, ipf1Bit);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const bool black = ((x * x + y * 3) / 97 + x / (y % 13 + 1)) % 3 == 0;
            if (black) row[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
            else row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
}

void MakeGrey(TIEBitmap& bitmap, int width, int height)
{
    bitmap.Allocate(width, height, ipf8Gray);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = uint8_t((x * 7 + y * 13) ^ (x * y));
}

void MakePalette(TIEBitmap& bitmap, int width, int height)
{
    bitmap.Allocate(width, height, ipf8Palette);
    for (int i = 0; i < 256; ++i) bitmap.Palette()[i] = CreateRGB(uint8_t(i), uint8_t(255 - i), uint8_t(i * 5));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bitmap.ScanLine(y)[x] = uint8_t(x * 3 + y);
}

void Save(TCompactPdf& pdf, const std::string& file) { pdf.SaveToFile(file); }

// The mean channel difference of two images of one size (255 when the sizes differ): JPEG
// moves single pixels of a noisy picture far, the whole picture little.
double MeanDifference(const TRgbImage& a, const TRgbImage& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

// "W x H" of a page as pdfinfo gives it, in points.
std::string PageSize(const std::string& pdf, int page)
{
    const std::string info = RunOutput("pdfinfo -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "'");
    const std::string key = "Page" + std::string(5 - std::to_string(page).size(), ' ') + std::to_string(page) + " size:";
    const size_t at = info.find(key);
    if (at == std::string::npos) return {};
    double w = 0, h = 0;
    if (std::sscanf(info.c_str() + at + key.size(), " %lf x %lf", &w, &h) != 2) return {};
    std::ostringstream text;
    text << w << " x " << h;
    return text.str();
}

}  // namespace

TEST(CompactPdf, StoresEachKindOfPageAsAskedAndReadsBackItsPixels)
{
    TTempDir dir;
    TIEBitmap bilevel, grey, colour, palette;
    MakeBilevel(bilevel, 1001, 203);  // a width that is no multiple of 8
    MakeGrey(grey, 120, 90);
    MakeTestPicture(colour, 160, 100);
    MakePalette(palette, 64, 48);

    struct TCase {
        const char* Name;
        bool Lossless;
        std::vector<std::pair<std::string, std::string>> Expected;  // colour, encoding by page
    };
    const TCase cases[] = {
        {"default", false, {{"gray", "ccitt"}, {"gray", "jpeg"}, {"rgb", "jpeg"}, {"rgb", "jpeg"}}},
        {"lossless", true, {{"gray", "ccitt"}, {"gray", "image"}, {"rgb", "image"}, {"index", "image"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir / (std::string(c.Name) + ".pdf");
        TCompactPdf pdf({c.Lossless, 80});
        for (const TIEBitmap* page : {&bilevel, &grey, &colour, &palette}) pdf.AddPage(*page, 300, 300);
        Save(pdf, file);
        ASSERT_TRUE(QpdfClean(file));
        if (c.Lossless) {
            // The palette's bytes go without spaces between them, as befits a compact file.
            const std::vector<uint8_t> bytes = ReadFile(file);
            EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("[/Indexed /DeviceRGB 255 <00FF0001FE05"),
                      std::string::npos);
        }
        const std::vector<TListedImage> images = ListImages(file);
        ASSERT_EQ(images.size(), c.Expected.size());
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(images[i].Page, int(i + 1));
            EXPECT_EQ(images[i].Color, c.Expected[i].first) << "page " << i + 1;
            EXPECT_EQ(images[i].Encoding, c.Expected[i].second) << "page " << i + 1;
        }

        // pdfimages hands back the stored pixels: exact for Group 4 and Flate, close for JPEG.
        ASSERT_TRUE(RunTool("cd '" + (dir / "") + "' && pdfimages -png '" + file + "' " + c.Name));
        const TRgbImage firstPage = PeerDecode(dir, dir / (std::string(c.Name) + "-000.png"));
        EXPECT_EQ(firstPage, ToRgb(bilevel));
        TIEBitmap colourCopy;
        colourCopy.Assign(colour);
        const TRgbImage third = PeerDecode(dir, dir / (std::string(c.Name) + "-002.png"));
        if (c.Lossless) EXPECT_EQ(third, ToRgb(colourCopy));
        else EXPECT_LE(MeanDifference(third, ToRgb(colourCopy)), 6);
        for (TIEBitmap* b : {&grey, &palette}) {
            TIEBitmap rgb;
            rgb.Assign(*b);
            rgb.ConvertTo(ipf24RGB);
            const int index = b == &grey ? 1 : 3;
            const TRgbImage back = PeerDecode(dir, dir / (std::string(c.Name) + "-00" + std::to_string(index) + ".png"));
            if (c.Lossless) EXPECT_EQ(back, ToRgb(rgb)) << "page " << index + 1;
            else EXPECT_LE(MeanDifference(back, ToRgb(rgb)), 8) << "page " << index + 1;
        }
    }
}

TEST(CompactPdf, PageSizeFollowsThePhysicalSizeOfTheImage)
{
    TTempDir dir;
    TIEBitmap page;
    MakeGrey(page, 600, 300);
    TCompactPdf pdf;
    pdf.AddPage(page, 300, 150);  // 2 × 2 inches
    pdf.AddPage(page, 600, 600);  // 1 × 0.5 inch
    pdf.AddPage(page, 0, 0);      // unknown: the screen resolution
    pdf.AddPage(page, 1, 1);      // 600 × 300 inches: scaled down into the largest page viewers take
    const std::string file = dir / "sizes.pdf";
    pdf.SaveToFile(file);
    EXPECT_EQ(PageSize(file, 1), "144 x 144");
    EXPECT_EQ(PageSize(file, 2), "72 x 36");
    EXPECT_EQ(PageSize(file, 3), "450 x 225");
    EXPECT_EQ(PageSize(file, 4), "14400 x 7200");
}

TEST(CompactPdf, InvisibleWordsAreFoundAtTheirPlaceAndNotDrawn)
{
    TTempDir dir;
    TIEBitmap white;
    white.Allocate(1200, 600, ipf8Gray);
    white.Fill(255);
    // At 300 dpi one pixel is 0.24 point.
    const TPageWords words = {{"Château", 100, 100, 500, 160}, {"cœur", 600, 100, 800, 160},
                              {"(a\\b)", 100, 400, 300, 450}, {"\xEF\xAC\x81n", 600, 400, 700, 450}};
    TCompactPdf pdf({.Lossless = true});
    pdf.AddPage(white, 300, 300, words);
    const std::string file = dir / "text.pdf";
    pdf.SaveToFile(file);
    ASSERT_TRUE(QpdfClean(file));

    const std::string text = RunOutput("pdftotext -layout '" + file + "' -");
    for (const char* word : {"Château", "cœur", "(a\\b)", "fin"}) EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    // Each word spans its box: pdftotext's box of the first word is x 24-120, y 24-38.4 points.
    const std::string boxes = RunOutput("pdftotext -bbox '" + file + "' -");
    const size_t at = boxes.find(">Château<");
    ASSERT_NE(at, std::string::npos) << boxes;
    const std::string line = boxes.substr(boxes.rfind("<word", at), at - boxes.rfind("<word", at));
    double xMin = 0, xMax = 0, yMax = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "<word xMin=\"%lf\" yMin=\"%*f\" xMax=\"%lf\" yMax=\"%lf\"", &xMin, &xMax, &yMax), 3) << line;
    EXPECT_NEAR(xMin, 24, 1);
    EXPECT_NEAR(xMax, 120, 2);
    EXPECT_NEAR(yMax, 38.4, 4);

    // Nothing of the text shows: the page renders as the same page without words.
    TCompactPdf bare({.Lossless = true});
    bare.AddPage(white, 300, 300);
    bare.SaveToFile(dir / "bare.pdf");
    const std::string withWords = RunOutput("pdftoppm -r 72 -gray '" + file + "'");
    ASSERT_FALSE(withWords.empty());
    EXPECT_EQ(withWords, RunOutput("pdftoppm -r 72 -gray '" + (dir / "bare.pdf") + "'"));
}

TEST(CompactPdf, WinAnsiTextKeepsWhatTheFontCanShow)
{
    struct TCase { const char* Utf8; std::string WinAnsi; };
    const TCase cases[] = {
        {"abc", "abc"},
        {"été", "\xE9t\xE9"},
        {"œuvre 5 €", "\x9Cuvre 5 \x80"},
        {"l’eau", "l\x92""eau"},
        {"\xEF\xAC\x82ou", "flou"},           // ligature
        {"日本x", "x"},                        // no glyph in the encoding
        {"\xC3", ""},                          // cut sequence
        {"a\xFF" "b", "ab"},                   // stray byte
    };
    for (const TCase& c : cases) EXPECT_EQ(PdfWinAnsiFromUtf8(c.Utf8), c.WinAnsi) << c.Utf8;
}

TEST(CompactPdf, FailedSaveKeepsTheOldFileAndEmptyInputIsRefused)
{
    TTempDir dir;
    TCompactPdf pdf;
    EXPECT_THROW(pdf.SaveToFile(dir / "none.pdf"), EPdfError);
    TIEBitmap empty;
    EXPECT_THROW(pdf.AddPage(empty, 300, 300), EPdfError);
    EXPECT_EQ(pdf.PageCount(), 0);

    TIEBitmap page;
    MakeGrey(page, 40, 40);
    pdf.AddPage(page, 300, 300);
    // A folder in the file's place: the write fails and the folder stays as it was.
    const std::string blocked = dir / "blocked.pdf";
    std::filesystem::create_directory(blocked);
    EXPECT_ANY_THROW(pdf.SaveToFile(dir / "missing-folder/out.pdf"));
    EXPECT_ANY_THROW(pdf.SaveToFile(blocked));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "")) files += entry.is_regular_file();
    EXPECT_EQ(files, 0u);
}
