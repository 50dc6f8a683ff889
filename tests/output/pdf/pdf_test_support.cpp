/*
 * Provides the helpers shared by the PDF tests. A global gtest environment can switch the process
 * locale before any test runs, to show whether numbers in the output pick up a decimal comma. The
 * other helpers fill bitmaps, read and write files, run shell commands through popen, check files
 * with qpdf, render pages with pdftoppm and capture saved bytes. qpdf and pdftoppm are reached
 * through the shell, so they must be on PATH.
 */
#include "pdf_test_support.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>

#include "formats/core/ie_stream.h"
#include "output/pdf/pdf_doc.h"

namespace {

// A comma decimal separator for the C++ streams when the locale itself is not installed.
struct TCommaNumpunct : std::numpunct<char> {
    // Only the decimal point is overridden; grouping and the other punctuation stay as in the base
    // facet.
    char do_decimal_point() const override { return ','; }
};

// Switches the whole process to the locale named by NUMERAK_TEST_LOCALE.
class TLocaleEnvironment : public testing::Environment {
public:
    // Runs once before all tests; with NUMERAK_TEST_LOCALE unset, the locale stays as it is.
    void SetUp() override {
        const char* name = std::getenv("NUMERAK_TEST_LOCALE");
        if (!name) return;
        // When the locale exists, both the C functions (printf) and the C++ default locale switch.
        // Otherwise only the C++ streams get a comma, and printf keeps the C locale.
        if (std::setlocale(LC_ALL, name)) {
            std::locale::global(std::locale(name));
        } else {
            std::locale::global(std::locale(std::locale::classic(), new TCommaNumpunct));
            std::printf("locale %s not installed; using a comma numpunct facet\n", name);
        }
        // Logs what 1.5 becomes through printf and through streams, so the output shows which path
        // the locale reached.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%g", 1.5);
        std::ostringstream stream;
        stream.imbue(std::locale());
        stream << 1.5;
        std::printf("running under %s: printf gives %s, streams give %s\n", name, probe, stream.str().c_str());
    }
};

// Registered during static initialisation; gtest takes ownership of the environment and runs it
// before the first test.
const auto* const LocaleEnvironment = testing::AddGlobalTestEnvironment(new TLocaleEnvironment);

}  // namespace

// Columns from width / 2 on are blue; the rest is red above height / 2 and green below. For 100 ×
// 50, x 50–99 is blue and rows 0–24 are red.
void FillQuadrants(TIEBitmap& bitmap, int width, int height) {
    bitmap.Allocate(width, height, ipf24RGB);
    for (int y = 0; y < height; ++y) {
        // Expects a 24-bit scan line to be laid out as one TRGB per pixel.
        auto* row = reinterpret_cast<TRGB*>(bitmap.ScanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = x >= width / 2 ? CreateRGB(0, 0, 255) : y < height / 2 ? CreateRGB(255, 0, 0) : CreateRGB(0, 255, 0);
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // If the file can't be opened, the result is an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    // Appending 2>&1 sends the command's stderr into the same pipe, so output holds both streams.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    // Gives -1 both when popen fails and when the child did not exit normally, for example when a
    // signal ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ExpectQpdfClean(const std::string& path) {
    std::string output;
    const int status = RunCommand("qpdf --check '" + path + "'", output);
    EXPECT_EQ(status, 0) << output;
    // Exit code 0 alone is not enough; qpdf's own no-errors line must also appear.
    EXPECT_NE(output.find("No syntax or stream encoding errors found"), std::string::npos) << output;
}

TRGB TRendering::Pixel(int x, int y) const {
    // Row-major, 3 bytes per pixel; at 72 dpi one pixel is one PDF unit, measured from the top.
    const size_t at = (size_t(y) * Width + x) * 3;
    if (at + 3 > Rgb.size()) return CreateRGB(1, 2, 3);  // outside: matches no colour of the tests
    return CreateRGB(Rgb[at], Rgb[at + 1], Rgb[at + 2]);
}

TRendering RenderPage(const std::string& path) {
    TRendering rendering;
    std::string output;
    const std::string base = path + ".render";
    // -singlefile makes pdftoppm write base + ".ppm" with no page number, next to the PDF.
    if (RunCommand("pdftoppm -r 72 -singlefile '" + path + "' '" + base + "'", output) != 0) {
        ADD_FAILURE() << "pdftoppm failed: " << output;
        return rendering;
    }
    std::ifstream in(base + ".ppm", std::ios::binary);
    in.imbue(std::locale::classic());  // the header's numbers, whatever the test locale groups
    std::string magic;
    int maxValue = 0;
    in >> magic >> rendering.Width >> rendering.Height >> maxValue;
    // Skips the single whitespace byte that separates the header from the binary pixels.
    in.get();
    if (magic != "P6" || maxValue != 255) {
        ADD_FAILURE() << "unexpected pdftoppm output";
        return rendering;
    }
    // resize fills with zeros, so a short read leaves black pixels at the end rather than old
    // data.
    rendering.Rgb.resize(size_t(rendering.Width) * rendering.Height * 3);
    in.read(reinterpret_cast<char*>(rendering.Rgb.data()), std::streamsize(rendering.Rgb.size()));
    return rendering;
}

std::string SaveToString(TPdfDoc& doc) {
    TMemoryStream stream;
    doc.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}
