// CCITT pages from libtiff damaged in the middle of their strip: Group 3 resumes at the next
// end-of-line code, with only the rows near the damage changed and the rows after them intact;
// Group 4 keeps the rows above the damage and reports it.
#include "tiff_test_util.h"

#include "formats/core/row_bits.h"
#include "formats/tiff/tiff_directory.h"
#include "formats/tiff/tiff_tags.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Offset and size of the only strip.
std::pair<uint32_t, uint32_t> StripOf(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream(bytes.data(), bytes.size());
    TTiffFile file(stream, 0);
    uint32_t first = 0;
    if (!file.ReadHeader(first)) return {0, 0};
    TTiffChain chain = WalkTiffChain(file, first, 0);
    TTiffDirectory dir(file, std::move(chain.Entries));
    return {dir.Int(ttStripOffsets, 0), dir.Int(ttStripByteCounts, 0)};
}

// Byte where damage hits a row's data in the middle of the strip and leaves the end-of-line
// codes around it whole: a lost end-of-line code would lose its row as well. Group 4 has none;
// any spot in the middle will do.
size_t DamageSpot(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t count) {
    std::vector<size_t> eols;
    const uint8_t* strip = bytes.data() + offset;
    for (size_t bit = 0, zeros = 0; bit < size_t(count) * 8; ++bit) {
        if (IEGetBit(strip, int64_t(bit))) {
            if (zeros >= 11) eols.push_back(bit + 1);  // where the row's data starts
            zeros = 0;
        } else {
            ++zeros;
        }
    }
    for (size_t i = eols.size() / 2; i + 1 < eols.size(); ++i)
        if (eols[i + 1] / 8 >= eols[i] / 8 + 12) return offset + eols[i] / 8 + 3;
    return offset + count / 2;
}

bool RowIsWhite(const TIEBitmap& b, int y) {
    const uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x)
        if (!(row[x >> 3] & (0x80 >> (x & 7)))) return false;
    return true;
}

bool SameRow(const TIEBitmap& a, const TIEBitmap& b, int y) {
    return std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width() + 7) / 8) == 0;
}

TEST(TiffCcittDamage, Group3ResumesAndGroup4KeepsTheRowsAbove) {
    REQUIRE_TOOLS("tiffcp", "convert");
    TTempDir dir;
    // Lines of text down the whole page, so that every region of the strip holds black runs.
    std::string draw;
    for (int y = 20; y < 400; y += 24) draw += " -draw \"text 5," + std::to_string(y) + " 'Scanned line of text 0123456789'\"";
    ASSERT_TRUE(RunTool("convert -size 400x400 xc:white -fill black -font DejaVu-Sans -pointsize 18" + draw +
                           " -monochrome -type Bilevel -depth 1 -compress none '" + (dir / "base.tif") + "'"));
    struct TCase {
        const char* Name;
        const char* Tiffcp;
        bool Resumes;
    } cases[] = {{"g3_1d", "-c g3:1d", true}, {"g3_2d", "-c g3:2d", true}, {"g3_2d_fill", "-c g3:2d:fill", true},
                 {"g4", "-c g4", false}};
    const uint8_t kGarbage[][3] = {{0xFF, 0xFF, 0xFF}, {0xB6, 0xDB, 0x6D}};  // no run of zeros long enough to look like an end-of-line code
    for (const TCase& c : cases) {
        const std::string file = dir / (std::string(c.Name) + ".tif");
        ASSERT_TRUE(RunTool("tiffcp " + std::string(c.Tiffcp) + " -r 400 '" + (dir / "base.tif") + "' '" + file + "'"));
        const std::vector<uint8_t> good = ReadFile(file);
        TIEBitmap expected;
        TIOParamsVals params;
        ASSERT_FALSE(ReadTiffBytes(good, expected, params).Aborted);
        auto [offset, count] = StripOf(good);
        ASSERT_GT(count, 100u);
        for (const auto& garbage : kGarbage) {
            SCOPED_TRACE(std::string(c.Name) + " garbage " + std::to_string(garbage[1]));
            std::vector<uint8_t> bad = good;
            std::memcpy(bad.data() + DamageSpot(good, offset, count), garbage, 3);
            TIEBitmap page;
            TIOParamsVals badParams;
            // Garbage of valid codes may go unnoticed in Group 3; what is noticed is reported.
            const bool aborted = ReadTiffBytes(bad, page, badParams).Aborted;
            EXPECT_TRUE(aborted || c.Resumes);
            ASSERT_EQ(page.Height(), 400);
            int first = 0;
            while (first < 400 && SameRow(page, expected, first)) ++first;
            int last = 399;
            while (last >= 0 && SameRow(page, expected, last)) --last;
            ASSERT_LT(first, 400) << "the damage changed nothing";
            EXPECT_GT(first, 100);  // the rows above the damage are intact
            if (c.Resumes) {
                EXPECT_LT(last - first, 8) << "rows " << first << " to " << last;
            } else {
                // Rows decoded from the damage may be wrong until a code fails; below that, white.
                for (int y = 300; y < 400; ++y) ASSERT_TRUE(RowIsWhite(page, y)) << y;
            }
        }
    }
}
}  // namespace
