/*
 * Tests how TImageIO routes loads and saves by file extension, and what the format table reports
 * each row can do. Loading picks the reader from the extension alone, records the type and name in
 * Params, and calls OnFinishWork once even when the reader aborts. An unknown extension aborts
 * quietly, while a missing file throws. Saving to a format without a writer aborts without
 * creating a file. The table test swaps the global LZW slots to show that GIF capability depends
 * on them, then restores them. The last test shows that the Params defaults and the bitmap follow
 * an attached view.
 */
#include "formats/imageio/format_table.h"
#include "formats/imageio/image_io.h"
#include "formats/imageio/lzw_install.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using test_support::TTempDir;

TEST(DispatchTest, LoadRoutesByExtensionWhateverTheContent)
{
    TTempDir dir;
    struct Case { const char* name; TImageFileType type; };
    // Extensions match regardless of case ("a.JPG"), and several aliases share one type: .G3N and
    // .fax give TIFF, and .win and .pix give TGA.
    for (Case c : {Case{"a.jpe", ftJPEG}, Case{"a.JPG", ftJPEG}, Case{"a.G3N", ftTIFF}, Case{"a.fax", ftTIFF},
                   Case{"a.win", ftTGA}, Case{"a.pix", ftTGA}, Case{"a.dib", ftBMP}, Case{"a.rle", ftBMP},
                   Case{"a.pgm", ftPXM}, Case{"a.pcx", ftPCX}, Case{"a.gif", ftGIF}, Case{"a.png", ftPNG},
                   Case{"a.cur", ftCUR}, Case{"a.emf", ftEMF}, Case{"a.j2c", ftJ2K}}) {
        // Text content makes every reader abort, so only the routing is seen, not a decoded image.
        const std::string file = dir.Write(c.name, "not an image at all");
        TImageIO io;
        int finished = 0;
        io.OnFinishWork = [&] { ++finished; };
        io.LoadFromFile(file);
        EXPECT_EQ(io.Params.FileType, c.type) << c.name;
        EXPECT_EQ(io.Params.FileName, file) << c.name;
        EXPECT_TRUE(io.Aborting) << c.name;
        EXPECT_EQ(finished, 1) << c.name;
    }
}

TEST(DispatchTest, UnknownExtensionAndEmptyNameAbortWithoutException)
{
    TTempDir dir;
    TImageIO io;
    io.Params.FileName = "old.bmp";
    io.Params.FileType = ftBMP;
    int finished = 0;
    io.OnFinishWork = [&] { ++finished; };
    // The content "BM" would detect as BMP, but the unknown extension still aborts and clears the
    // earlier type and name.
    io.LoadFromFile(dir.Write("a.xyz", "BM"));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.Params.FileType, ftUnknown);
    EXPECT_TRUE(io.Params.FileName.empty());
    // Aborting is reset so that the empty-name call has to set it again by itself.
    io.Aborting = false;
    io.LoadFromFile("");
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finished, 2);
}

TEST(DispatchTest, MissingFileThrowsAfterFinishWork)
{
    TImageIO io;
    int finished = 0;
    io.OnFinishWork = [&] { ++finished; };
    // OnFinishWork still runs once before EFOpenError leaves LoadFromFile.
    EXPECT_THROW(io.LoadFromFile("/nonexistent/x.bmp"), EFOpenError);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(io.Aborting);
}

TEST(DispatchTest, SavingFormatsWithoutWriterCreatesNoFile)
{
    TTempDir dir;
    TImageIO io;
    io.IEBitmap()->Allocate(4, 4, ipf24RGB);
    // None of the six names, including .ico and one with no extension, may leave a file behind;
    // dir.Count() confirms this afterwards.
    for (const char* name : {"a.wmf", "a.emf", "a.cur", "a.xyz", "a.ico", "noext"}) {
        io.Aborting = false;
        io.SaveToFile(dir / name);
        EXPECT_TRUE(io.Aborting) << name;
    }
    EXPECT_EQ(dir.Count(), 0u);
}

TEST(DispatchTest, FormatTableOrderAndGifCapability)
{
    const auto& table = IEFileFormats();
    ASSERT_EQ(table.size(), 14u);
    // Row i holds the type numbered i + 1, so the table order follows the enum order.
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].FileType, TImageFileType(i + 1));
    EXPECT_EQ(IEFindFormatByExtension(".Tiff")->FileType, ftTIFF);
    EXPECT_EQ(IEFindFormatByExtension("pix")->FileType, ftTGA);
    // Loading a .win file routes to TGA above, yet the table lookup returns null for "win".
    EXPECT_EQ(IEFindFormatByExtension("win"), nullptr);
    EXPECT_FALSE(IECanWrite(*IEFindFormatByType(ftCUR)));
    // Rows without a codec say so, and the lists offered to users leave them out.
    for (TImageFileType type : {ftWMF, ftEMF}) {
        EXPECT_FALSE(IECanRead(*IEFindFormatByType(type))) << type;
        EXPECT_FALSE(IECanWrite(*IEFindFormatByType(type))) << type;
    }
    for (const TFileFormatInfo* row : IEReadableFormats()) EXPECT_NE(row->Read, nullptr) << row->FullName;
    for (const TSaveType& type : IEOfferedSaveTypes()) EXPECT_TRUE(IECanWrite(*IEFindFormatByType(type.FileType))) << type.Name;
    // These are positions in the offered save list: BMP is at 5 and TGA at 7.
    EXPECT_EQ(IESaveTypeIndex(ftBMP), 5);
    EXPECT_EQ(IESaveTypeIndex(ftTGA), 7);

    // The LZW slots are global, so they are saved here and put back at the end to keep other tests
    // unaffected.
    const TIELzwSlots saved = IEGlobalLzwSlots();
    IEGlobalLzwSlots() = TIELzwSlots();
    EXPECT_FALSE(IECanRead(*IEFindFormatByType(ftGIF)));
    IEInstallProgramLzwRoutines();
    EXPECT_TRUE(IECanRead(*IEFindFormatByType(ftGIF)));
    EXPECT_TRUE(IECanWrite(*IEFindFormatByType(ftGIF)));
    // Installing the program's routines fills the TIFF LZW slots as well as enabling GIF.
    EXPECT_NE(IEGlobalLzwSlots().TiffDecompressor, nullptr);
    EXPECT_NE(IEGlobalLzwSlots().TiffCompressor, nullptr);
    IEGlobalLzwSlots() = saved;
}

TEST(DispatchTest, DefaultsFollowTheAttachedView)
{
    struct TView : TIEViewLink {
        TIEBitmap Bitmap;
        TIEBitmap& IEBitmap() override { return Bitmap; }
        void GetResolution(int& x, int& y) const override { x = 150; y = 75; }
        void SetResolution(int, int) override {}
        TRGB ViewBackground() const override { return {}; }
        void SetViewBackground(TRGB) override {}
        void ImageChanged() override {}
    } view;
    view.Bitmap.Allocate(30, 20, ipf24RGB);
    TImageIO io;
    io.Params.SetDefaultParams();
    // Without a view, the defaults give Width 0. With the 30x20 view at 150x75 resolution, they
    // give Width 30 and DpiY 75.
    EXPECT_EQ(io.Params.Width, 0);
    io.SetAttachedImage(&view);
    EXPECT_EQ(io.IEBitmap(), &view.Bitmap);
    io.Params.SetDefaultParams();
    EXPECT_EQ(io.Params.Width, 30);
    EXPECT_EQ(io.Params.DpiY, 75);
    io.SetAttachedImage(nullptr);
    // Detaching falls back to an internal bitmap, which starts empty.
    EXPECT_NE(io.IEBitmap(), &view.Bitmap);
    EXPECT_TRUE(io.IEBitmap()->Empty());
}
