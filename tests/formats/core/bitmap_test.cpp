/*
 * Tests TIEBitmap's allocation, storage and copying on small bitmaps: row padding, empty
 * allocations, the two storage kinds with their opposite row orders, large memory blocks, resizing
 * with an alpha channel, and Assign and FreeImage. The last test covers the checked size helpers
 * IEImageBytes and IECheckedMul.
 */
#include "formats/core/checked_size.h"
#include "formats/core/ie_bitmap.h"

#include <gtest/gtest.h>

TEST(BitmapTest, RowLengthsArePaddedToFourBytes)
{
    struct Case { int width; TImagePixelFormat format; int rowLen; };
    // Rows pad to 4 bytes. 33 one-bit pixels need 5 bytes, giving 8; 3 RGB pixels need 9, giving
    // 12; 3 16-bit greys need 6, giving 8.
    for (Case c : {Case{1, ipf1Bit, 4}, Case{33, ipf1Bit, 8}, Case{3, ipf24RGB, 12}, Case{5, ipf8Gray, 8},
                   Case{3, ipf16Gray, 8}, Case{4, ipf8Palette, 4}}) {
        TIEBitmap b;
        b.Allocate(c.width, 2, c.format);
        EXPECT_EQ(b.RowLen(), c.rowLen) << c.width << " px, format " << int(c.format);
        EXPECT_EQ(b.BitCount(), IEBitsPerPixel[c.format]);
        // Only the palette format carries a 256-entry palette.
        EXPECT_EQ(b.PaletteCount(), c.format == ipf8Palette ? 256 : 0);
    }
}

TEST(BitmapTest, NonPositiveSizeLeavesBitmapEmpty)
{
    TIEBitmap b;
    // A zero dimension, or the format ipfNone, leaves the bitmap empty with a row length of 0.
    b.Allocate(0, 100, ipf24RGB);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.RowLen(), 0);
    EXPECT_EQ(b.Width(), 0);
    b.Allocate(10, 10, ipfNone);
    EXPECT_TRUE(b.Empty());
}

TEST(BitmapTest, MemoryRowsAreStoredBottomUpMappedRowsTopDown)
{
    TIEBitmap memory;
    memory.SetStorage(bsMemory);
    memory.Allocate(3, 4, ipf24RGB);
    ASSERT_EQ(memory.Storage(), bsMemory);
    // In memory, row 0 sits highest: ScanLine(0) is three rows above ScanLine(3).
    EXPECT_EQ(memory.ScanLine(0) - memory.ScanLine(3), 3 * memory.RowLen());

    TIEBitmap mapped;
    mapped.MinFileSize = 0;  // force the file mapping
    mapped.Allocate(3, 4, ipf24RGB);
    ASSERT_EQ(mapped.Storage(), bsMappedFile);
    // Mapped rows run the other way: row 3 comes three rows after row 0.
    EXPECT_EQ(mapped.ScanLine(3) - mapped.ScanLine(0), 3 * mapped.RowLen());
    mapped.Fill(7);
    // Byte 8 is the last of row 3's nine pixel bytes, so Fill reached the end of the mapped image.
    EXPECT_EQ(mapped.ScanLine(3)[8], 7);
}

TEST(BitmapTest, LargeMemoryBlocksAreUsableToTheirLastByte)
{
    // Sizes around the 2 MiB huge-page blocks: just below, exactly two, and an odd size above.
    for (int32_t height : {699, 1398, 1401}) {
        TIEBitmap b;
        b.SetStorage(bsMemory);
        b.Allocate(1000, height, ipf24RGB);  // 3000-byte rows
        ASSERT_EQ(b.Storage(), bsMemory);
        b.Fill(0x5A);
        b.ScanLine(0)[b.RowLen() - 1] = 1;           // last byte of the block
        b.ScanLine(height - 1)[0] = 2;               // first byte of the block
        TIEBitmap copy;
        // Assign must copy the whole block, so the test reads both ends and the middle from the
        // copy.
        copy.Assign(b);
        EXPECT_EQ(copy.ScanLine(0)[b.RowLen() - 1], 1) << height;
        EXPECT_EQ(copy.ScanLine(height - 1)[0], 2) << height;
        EXPECT_EQ(copy.ScanLine(height / 2)[1500], 0x5A) << height;
    }
}

TEST(BitmapTest, SmallMappedBitmapFallsBackToMemory)
{
    TIEBitmap b;
    // A new bitmap starts with file-mapped storage and falls back to memory for a small image.
    ASSERT_EQ(b.Storage(), bsMappedFile);
    b.Allocate(16, 16, ipf8Gray);
    EXPECT_EQ(b.Storage(), bsMemory);
}

TEST(BitmapTest, ResizeKeepsOverlapAndAlphaFollows)
{
    TIEBitmap b;
    b.Allocate(4, 3, ipf8Gray);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) b.ScanLine(y)[x] = uint8_t(y * 10 + x);
    // AlphaChannel() creates an alpha channel on a bitmap that has none. Pixel (3, 2) lies outside
    // the width kept below.
    b.AlphaChannel()->ScanLine(2)[3] = 9;
    b.SetWidth(2);
    b.SetHeight(5);
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.Height(), 5);
    // Pixel (1, 2) keeps its value 21 through the resize.
    EXPECT_EQ(b.ScanLine(2)[1], 21);
    EXPECT_EQ(b.ScanLine(0)[0], 0);
    ASSERT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(b.AlphaChannel()->Width(), 2);
    EXPECT_EQ(b.AlphaChannel()->Height(), 5);
    // The alpha channel resizes with the image, and alpha that was never written reads 255.
    EXPECT_EQ(b.AlphaChannel()->ScanLine(1)[1], 255);
}

TEST(BitmapTest, AssignCopiesPixelsPaletteAndAlpha)
{
    TIEBitmap source;
    source.Allocate(2, 2, ipf8Palette);
    source.Palette()[5] = CreateRGB(1, 2, 3);
    source.Fill(5);
    source.BlackWhiteMethod = 0;
    source.AlphaChannel()->ScanLine(0)[0] = 17;
    TIEBitmap copy;
    copy.Assign(source);
    EXPECT_EQ(copy.PixelFormat(), ipf8Palette);
    EXPECT_EQ(copy.ScanLine(1)[1], 5);
    EXPECT_EQ(copy.Palette()[5], CreateRGB(1, 2, 3));
    EXPECT_EQ(copy.BlackWhiteMethod, 0);
    ASSERT_TRUE(copy.HasAlphaChannel());
    EXPECT_EQ(copy.AlphaChannel()->ScanLine(0)[0], 17);
    // The copied alpha is marked as an alpha channel and has no alpha of its own.
    EXPECT_TRUE(copy.AlphaChannel()->IsAlphaChannel);
    EXPECT_EQ(copy.AlphaChannel()->AlphaChannel(), nullptr);

    // FreeImage drops the pixels, the alpha and the palette together.
    copy.FreeImage();
    EXPECT_TRUE(copy.Empty());
    EXPECT_FALSE(copy.HasAlphaChannel());
    EXPECT_EQ(copy.PaletteCount(), 0);
}

TEST(CheckedSizeTest, RejectsOverflowAndLimit)
{
    // 3 × 2 pixels at 24 bits: rows of 9 bytes pad to 12, giving 24 bytes.
    EXPECT_EQ(IEImageBytes(3, 2, 24), 24);
    EXPECT_FALSE(IEImageBytes(0, 2, 24));
    EXPECT_FALSE(IEImageBytes(-1, 2, 24));
    // 2^40 × 2^40 overflows 64-bit arithmetic and must give false.
    EXPECT_FALSE(IEImageBytes(int64_t(1) << 40, int64_t(1) << 40, 24));
    EXPECT_FALSE(IEImageBytes(65536, 65536, 24));  // 12 GiB, above the default 1 GiB
    // The fourth argument raises the limit to 64 GiB, so the same image passes.
    EXPECT_TRUE(IEImageBytes(65536, 65536, 24, int64_t(1) << 36));
    // IECheckedMul also reports overflow as failure.
    EXPECT_FALSE(IECheckedMul(INT64_MAX, 2));
}
