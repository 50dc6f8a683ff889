/*
 * Runs the built convert tool on a shell-made PPM and checks the PDF it writes, with qpdf, by byte
 * search and by rendering. A second case checks that failed input leaves an existing output file
 * untouched.
 */
#include <gtest/gtest.h>

#include "pdf_test_support.h"

namespace {

// Path of the built tool, from the build folder the build passes in as NUMERAK_BINARY_DIR.
const std::string Convert = std::string(NUMERAK_BINARY_DIR) + "/cli/convert/numerak-convert";

}  // namespace

TEST(ConvertToPdf, WritesTheOnePageFileOfThePdfCommand) {
    TTempDir dir;
    std::string output;
    // A 1000 × 500 landscape image: no question is asked, it is stretched to the page's area.
    ASSERT_EQ(RunCommand("ppmmake rgb:00/00/ff 1000 500 > '" + dir / "wide.ppm" + "'", output), 0) << output;
    ASSERT_EQ(RunCommand("'" + Convert + "' '" + dir / "wide.ppm" + "' '" + dir / "wide.PDF" + "'", output), 0)
        << output;
    // The output is named with an upper-case extension, which the tool still accepts as a PDF
    // target.
    ExpectQpdfClean(dir / "wide.PDF");
    const std::string file = ReadFile(dir / "wide.PDF");
    // A 600 × 800 page; the image area is the panel's 534 × 734 at 33, 33, so 33 units stay white
    // on each side.
    EXPECT_NE(file.find("/MediaBox [0 0 600 800 ]"), std::string::npos);
    EXPECT_NE(file.find("stream\r\n/F0 10 Tf\nq\n534 0 0 734 33 33 cm\n/PRImage1 Do\nQ\n\nendstream"), std::string::npos);
    // 1000 × 500 pixels × 3 bytes of uncompressed RGB = 1 500 000.
    EXPECT_NE(file.find("/Length 1500000\r\n"), std::string::npos);
    EXPECT_NE(file.find("/Width 1000\r\n/Height 500\r\n"), std::string::npos);
    const TRendering page = RenderPage(dir / "wide.PDF");
    // (300, 400) lies inside the stretched image area, while (10, 400) falls in the 33-unit margin
    // left of it.
    EXPECT_EQ(page.Pixel(300, 400), CreateRGB(0, 0, 255));
    EXPECT_EQ(page.Pixel(10, 400), CreateRGB(255, 255, 255));
}

TEST(ConvertToPdf, UnreadableInputWritesNothing) {
    TTempDir dir;
    // The header claims a huge image but no pixel data follows, so reading fails and the tool
    // exits with 1.
    WriteFile(dir / "bad.ppm", "P6\n9999999 9999999\n255\n");
    WriteFile(dir / "out.pdf", "old");
    std::string output;
    EXPECT_EQ(RunCommand("'" + Convert + "' '" + dir / "bad.ppm" + "' '" + dir / "out.pdf" + "'", output), 1);
    EXPECT_EQ(ReadFile(dir / "out.pdf"), "old");
}
