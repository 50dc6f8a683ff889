// The row codecs on their own: PackBits, LZW and the CCITT coders, including damaged input;
// and the vectorised row helpers against plain loops.
#include "formats/core/bit_writer.h"
#include "formats/tiff/ccitt_decoder.h"
#include "formats/tiff/ccitt_encoder.h"
#include "formats/tiff/packbits.h"
#include "formats/tiff/tiff.h"
#include "formats/tiff/tiff_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {
std::vector<uint8_t> Rows(int rows, size_t rowLen, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> data(size_t(rows) * rowLen);
    for (size_t i = 0; i < data.size(); ++i) data[i] = (rng() % 5 == 0) ? uint8_t(rng()) : uint8_t(i / 37 % 4);
    return data;
}

TEST(PackBits, DecodesControlBytesAndRoundTrips) {
    // 2 literals, a run of 3, a skipped -128, a literal of 1.
    const uint8_t coded[] = {1, 'a', 'b', 0xFE, 'c', 0x80, 0, 'd'};
    TPackBitsDecoder dec(coded, sizeof coded);
    uint8_t row[6];
    ASSERT_TRUE(dec.DecodeRow(row, 6));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 6), "abcccd");
    EXPECT_FALSE(dec.DecodeRow(row, 6));  // the data is used up

    for (size_t len : {1u, 3u, 127u, 128u, 129u, 300u}) {
        std::vector<uint8_t> src = Rows(1, len, unsigned(len));
        std::fill(src.begin(), src.begin() + std::ptrdiff_t(len / 2), 7);  // a long run
        std::vector<uint8_t> out;
        PackBitsEncodeRow(src.data(), len, out);
        TPackBitsDecoder back(out.data(), out.size());
        std::vector<uint8_t> decoded(len);
        ASSERT_TRUE(back.DecodeRow(decoded.data(), len));
        EXPECT_EQ(decoded, src) << len;
    }
}

TEST(TiffLzw, RoundTripsAndStaysInsideTheStrip) {
    const int rowLen = 997, rows = 300;  // enough codes for several table resets
    std::vector<uint8_t> src = Rows(rows, rowLen, 1);
    TMemoryStream coded;
    void* state = nullptr;
    for (int r = 0; r < rows; ++r) ASSERT_TRUE(TiffLzwEncode(src.data() + size_t(r) * rowLen, rowLen, coded, &state));
    ASSERT_TRUE(TiffLzwEncode(nullptr, 0, coded, &state));
    EXPECT_EQ(state, nullptr);

    std::vector<uint8_t> strip(coded.Memory(), coded.Memory() + coded.Size());
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = TiffLzwDecode(strip.data(), strip.size(), rowLen, &state);
        ASSERT_NE(row, nullptr) << r;
        ASSERT_EQ(0, std::memcmp(row, src.data() + size_t(r) * rowLen, rowLen)) << r;
    }
    EXPECT_EQ(TiffLzwDecode(strip.data(), strip.size(), rowLen, &state), nullptr);  // end code reached
    TiffLzwDecode(nullptr, 0, 0, &state);
    EXPECT_EQ(state, nullptr);

    // Cut in half, without an end code: decoding ends at the cut (the sanitizers see any overread).
    std::vector<uint8_t> half(strip.begin(), strip.begin() + std::ptrdiff_t(strip.size() / 2));
    int decoded = 0;
    while (TiffLzwDecode(half.data(), half.size(), rowLen, &state)) ++decoded;
    TiffLzwDecode(nullptr, 0, 0, &state);
    EXPECT_GT(decoded, 0);
    EXPECT_LT(decoded, rows);

    // A code beyond the table fails the row.
    const uint8_t bad[] = {0x80, 0x1F, 0xFF, 0xFF};  // clear, then code 511 with the table empty
    EXPECT_EQ(TiffLzwDecode(bad, sizeof bad, 4, &state), nullptr);
    TiffLzwDecode(nullptr, 0, 0, &state);
}

// The encoder tells table generations apart by a counter that wraps after 4095 clear codes;
// random bytes reach that in about 17 MB.
TEST(TiffLzw, RoundTripsPastTheGenerationCounterWrap) {
    const int rowLen = 1 << 16, rows = 270;
    std::mt19937 rng(7);
    std::vector<uint8_t> src(size_t(rows) * rowLen);
    for (size_t i = 0; i < src.size(); i += 4) {
        const uint32_t v = rng();
        std::memcpy(&src[i], &v, 4);
    }
    TMemoryStream coded;
    void* state = nullptr;
    for (int r = 0; r < rows; ++r) ASSERT_TRUE(TiffLzwEncode(src.data() + size_t(r) * rowLen, rowLen, coded, &state));
    ASSERT_TRUE(TiffLzwEncode(nullptr, 0, coded, &state));
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = TiffLzwDecode(coded.Memory(), size_t(coded.Size()), rowLen, &state);
        ASSERT_NE(row, nullptr) << r;
        ASSERT_EQ(0, std::memcmp(row, src.data() + size_t(r) * rowLen, rowLen)) << r;
    }
    TiffLzwDecode(nullptr, 0, 0, &state);
}

TEST(Ccitt, EverySchemeRoundTripsLongAndShortRuns) {
    const int width = 6007;  // runs beyond 2560 need repeated make-up codes
    const size_t rowBytes = (width + 7) / 8;
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < 12; ++r) {
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            bool black = (r % 4 == 1 && x > 100 && x < 2900) || (r % 3 == 0 && (x * 13 + r) % 41 < 3) || x == width - 1;
            if (black) row[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        rows.push_back(row);
    }
    struct { TCcittScheme Scheme; bool TwoD; } schemes[] = {
        {csHuffman, false}, {csGroup3, false}, {csGroup3, true}, {csGroup4, false}};
    for (const auto& s : schemes) {
        TMemoryStream coded;
        TBitWriter bits(coded);
        TCcittEncoder enc(bits, width, s.Scheme, s.TwoD);
        for (const auto& row : rows) enc.EncodeRow(row.data());
        enc.Finish();
        ASSERT_TRUE(bits.Flush());
        TCcittDecoder dec(coded.Memory(), size_t(coded.Size()), width, s.Scheme, s.TwoD);
        std::vector<uint8_t> out(rowBytes);
        for (size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(dec.DecodeRow(out.data()), crOk) << int(s.Scheme) << " row " << r;
            EXPECT_EQ(out, rows[r]) << int(s.Scheme) << " row " << r;
        }
        // Garbage ends decoding instead of looping or overrunning.
        std::vector<uint8_t> noise = Rows(1, 64, 9);
        TCcittDecoder junk(noise.data(), noise.size(), width, s.Scheme, s.TwoD);
        int ok = 0;
        while (ok < 1000 && junk.DecodeRow(out.data()) != crFailed) ++ok;
        EXPECT_LT(ok, 1000);
    }
}
}  // namespace

// Bits past the data read as zero, and a row's last code can be completed by them: horizontal
// mode 001, white 5 (1100), black 3 (10) needs nine bits, one more than a byte holds.
TEST(Ccitt, RowRunningPastTheDataFails) {
    const uint8_t cut[] = {0x39};
    const uint8_t whole[] = {0x39, 0x00};
    uint8_t row = 0xAA;
    TCcittDecoder cutShort(cut, sizeof cut, 8, csGroup4, false);
    EXPECT_EQ(cutShort.DecodeRow(&row), crFailed);
    TCcittDecoder full(whole, sizeof whole, 8, csGroup4, false);
    ASSERT_EQ(full.DecodeRow(&row), crOk);
    EXPECT_EQ(row, 0x07);
}

// The word scan against one pixel at a time, over row ends inside and at the edge of a word,
// with the padding bits past the width set.
TEST(Ccitt, FindChangesMatchesAPixelScan) {
    std::mt19937 rng(3);
    for (int width : {1, 7, 8, 9, 63, 64, 65, 127, 128, 200, 6007}) {
        for (int density : {0, 1, 2, 50}) {  // all white, sparse, runs, noise
            std::vector<uint8_t> row(size_t(width + 7) / 8, 0);
            bool black = false;
            for (int x = 0; x < width; ++x) {
                if (int(rng() % 100) < density || (density == 2 && x % 97 == 5)) black = !black;
                if (black) row[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
            }
            if (width & 7) row.back() |= uint8_t(0xFF >> (width & 7));
            std::vector<int> expected;
            for (int x = 0, colour = 0; x < width; ++x) {
                const int bit = row[size_t(x) >> 3] >> (7 - (x & 7)) & 1;
                if (bit != colour) expected.push_back(x), colour = bit;
            }
            std::vector<int> changes(size_t(width) + 5, -1);
            const size_t n = CcittFindChanges(row.data(), width, changes.data());
            ASSERT_EQ(std::vector<int>(changes.begin(), changes.begin() + std::ptrdiff_t(n)), expected)
                << width << " " << density;
            for (size_t i = n; i < n + 5; ++i) EXPECT_EQ(changes[i], width);
        }
    }
}

// Every width from 0 to 40 covers the vector body and each tail length; the bytes after the
// row must stay untouched.
TEST(TiffRowHelpers, RedBlueSwapAndPredictorMatchPlainLoops) {
    constexpr size_t kGuard = 32;
    for (int width = 0; width <= 40; ++width) {
        SCOPED_TRACE(width);
        const size_t bytes = size_t(width) * 3;
        const std::vector<uint8_t> row = Rows(1, bytes + kGuard, unsigned(width));

        std::vector<uint8_t> swapped(bytes + kGuard, 0xA5);
        TiffSwapRedBlue(row.data(), swapped.data(), width);
        for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(swapped[i], row[i - i % 3 + 2 - i % 3]) << i;
        for (size_t i = bytes; i < swapped.size(); ++i) ASSERT_EQ(swapped[i], 0xA5) << i;

        std::vector<uint8_t> differenced(bytes + kGuard, 0xA5);
        TiffApplyPredictor(row.data(), differenced.data(), width, 3);
        std::vector<uint8_t> undone = differenced;
        TiffUndoPredictor(undone.data(), width, 3, 8, /*bigEndian=*/false);
        for (size_t i = 0; i < bytes; ++i) {
            ASSERT_EQ(differenced[i], uint8_t(row[i] - (i >= 3 ? row[i - 3] : 0))) << i;
            ASSERT_EQ(undone[i], row[i]) << i;
        }
        for (size_t i = bytes; i < undone.size(); ++i) ASSERT_EQ(undone[i], 0xA5) << i;

        // Undone straight into a BGR row, the differenced row left as it was.
        const std::vector<uint8_t> kept = differenced;
        std::vector<uint8_t> bgr(bytes + kGuard, 0xA5);
        TiffUndoPredictorToBgr(differenced.data(), bgr.data(), width);
        EXPECT_EQ(differenced, kept);
        for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(bgr[i], swapped[i]) << i;
        for (size_t i = bytes; i < bgr.size(); ++i) ASSERT_EQ(bgr[i], 0xA5) << i;
    }
}
