// The BMP codec through TImageIO: atomic saves and resolution adjustment.
#include "formats/imageio/image_io.h"
#include "tests/support/peer_tools.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace test_support;

namespace {

std::string ReadAll(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file as binary. A file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(BmpImageIOTest, AbortedSaveLeavesTheOldFileAndNoPartialFile)
{
    TTempDir dir;
    const std::string target = dir.Write("page.bmp", "previous contents");
    TImageIO io;
    io.IEBitmap()->Allocate(64, 64, ipf24RGB);
    io.IEBitmap()->Fill(128);
    int finished = 0;
    io.OnFinishWork = [&] { ++finished; };
    // Requests an abort once progress reaches 50 but before it completes, in the middle of
    // writing.
    io.OnProgress = [&](void*, int percent) {
        if (percent >= 50 && percent < 100) io.Aborting = true;
    };
    io.SaveToFile(target);
    EXPECT_TRUE(io.Aborting);
    // The finish callback still runs once on an aborted save.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(ReadAll(target), "previous contents");
    // Only the original file is in the folder, so the aborted write left no partial file behind.
    EXPECT_EQ(dir.Count(), 1u);

    // Without the aborting handler, the same save must replace the old contents with a BMP.
    io.OnProgress = nullptr;
    io.SaveToFile(target);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(ReadAll(target).substr(0, 2), "BM");
    EXPECT_EQ(dir.Count(), 1u);
}

TEST(BmpImageIOTest, SaveIntoMissingFolderThrowsAfterFinishWork)
{
    TImageIO io;
    io.IEBitmap()->Allocate(2, 2, ipf24RGB);
    int finished = 0;
    io.OnFinishWork = [&] { ++finished; };
    EXPECT_THROW(io.SaveToFile("/nonexistent/folder/a.bmp"), EFCreateError);
    // The failure to create the file is raised only after the finish callback has run.
    EXPECT_EQ(finished, 1);
}

TEST(BmpImageIOTest, AutoAdjustDPISquaresThePixels)
{
    TTempDir dir;
    // Blocks of 2 × 2 pixels, red counting columns and green rows: nearest-neighbour stretching
    // picks the same block whichever pixel of it a sample lands on, so each row and column of
    // the result has a value worked out from where it came from.
    auto block = [](int x, int y) { return CreateRGB(uint8_t(x / 2 * 12), uint8_t(y / 2 * 12), 50); };
    // The kept side's resolution becomes the image's, whichever of the two is larger.
    struct Case { int width, height, dpiX, dpiY, newWidth, newHeight, newDpi; bool filtered; };
    // The longer side is kept and the other is scaled by the resolution ratio. For 40 × 20 at
    // 200/100, the height becomes 20 × 200 / 100 = 40. For 20 × 40 at 200/100, the width becomes
    // 20 × 100 / 200 = 10. Equal resolutions leave the size unchanged.
    for (Case c : {Case{40, 20, 200, 100, 40, 40, 200, false}, Case{40, 20, 100, 200, 40, 10, 100, false},
                   Case{20, 40, 200, 100, 10, 40, 100, true}, Case{20, 40, 100, 200, 40, 40, 200, false},
                   Case{20, 40, 100, 100, 20, 40, 100, false}}) {
        TImageIO writer;
        Fill24(*writer.IEBitmap(), c.width, c.height, block);
        writer.Params.DpiX = c.dpiX;
        writer.Params.DpiY = c.dpiY;
        const std::string file = dir / "dpi.bmp";
        writer.SaveToFile(file);
        ASSERT_FALSE(writer.Aborting);

        TImageIO io;
        io.AutoAdjustDPI = true;
        io.FilteredAdjustDPI = c.filtered;
        // Gives the bitmap an alpha channel before loading, so the final check can show the load
        // removes it.
        io.IEBitmap()->AlphaChannel();
        io.LoadFromFile(file);
        ASSERT_FALSE(io.Aborting);
        EXPECT_EQ(io.IEBitmap()->Width(), c.newWidth);
        EXPECT_EQ(io.IEBitmap()->Height(), c.newHeight);
        EXPECT_EQ(io.Params.Width, c.newWidth);
        EXPECT_EQ(io.Params.Height, c.newHeight);
        EXPECT_EQ(io.Params.DpiX, c.newDpi) << c.width << "x" << c.height << " at " << c.dpiX << "/" << c.dpiY;
        EXPECT_EQ(io.Params.DpiY, c.newDpi);
        TIEBitmap expected;
        Fill24(expected, c.newWidth, c.newHeight,
               [&](int x, int y) { return block(x * c.width / c.newWidth, y * c.height / c.newHeight); });
        // Only the filtered case allows a difference of 6, since filtering blends neighbouring
        // blocks.
        EXPECT_TRUE(ImagesMatch(ToRgb(*io.IEBitmap()), ToRgb(expected), c.filtered ? 6 : 0));
        EXPECT_FALSE(io.IEBitmap()->HasAlphaChannel()) << "a load drops the previous alpha channel";
    }
}

TEST(BmpImageIOTest, LoadFromStreamRecognisesTheContent)
{
    TImageIO writer;
    writer.IEBitmap()->Allocate(3, 3, ipf24RGB);
    writer.IEBitmap()->Fill(9);
    TTempDir dir;
    writer.SaveToFile(dir / "s.bmp");
    const std::string bytes = ReadAll(dir / "s.bmp");
    TMemoryStream stream(bytes.data(), bytes.size());
    TImageIO io;
    // The format is recognised from the bytes alone, as the stream has no file name.
    io.LoadFromStream(stream);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.Params.FileType, ftBMP);
    EXPECT_EQ(io.IEBitmap()->Width(), 3);
    TMemoryStream junk("junk junk junk junk", 19);
    // Content that is not a recognised image ends with Aborting set.
    io.LoadFromStream(junk);
    EXPECT_TRUE(io.Aborting);
}
