// The TIFF files of the Pillow test images (a peer suite, read in place): each decodes to
// libtiff's pixels or to the suite's reference render, or ends with Aborting set where the
// reader does not support the kind of page or the file is damaged, and every file ends.
#include "formats/tiff/tiff.h"
#include "tests/support/peer_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace test_support;

namespace {

enum TOutcome {
    oLibtiff,        // libtiff's RGBA decoding (upright, as libtiff turns every page)
    oOverBlack,      // associated alpha: the stored colours, which are libtiff's composed over black
    oMagick,         // ImageMagick's decoding (CIE L*a*b* and unassociated alpha pages)
    oUpright,        // ImageMagick's decoding turned upright by the Orientation tag
    oReference,      // the suite's reference render
    oUnsupported,    // a kind of page the reader does not read: Aborting, bitmap left empty
    oDamaged,        // Aborting, no crash; decoded rows stay
};

struct TPillowTiff {
    const char* File;
    TOutcome Outcome;
    int Tolerance = 0;  // largest channel difference allowed
    const char* Reference = nullptr;
    int Page = 0;
    int Pages = 0;  // when not 0, the page count the chain walk must find
    int RowsLikeLibtiff = 0;  // damaged pages: leading rows that must equal libtiff's
};

// Why each unsupported file is refused: compression other than 1 to 7 and 32773 (Deflate,
// LZMA, WebP); samples of 12 or 32 bits; BitsPerSample values that differ; tiles with planar
// configuration 2; 16-bit CMYK, which has no row in the pixel conversion; a BigTIFF header
// (32-bit offsets only).
const TPillowTiff kFiles[] = {
    {"10ct_32bit_128.tiff", oUnsupported},
    {"12bit.cropped.tif", oUnsupported},
    {"12in16bit.tif", oLibtiff},
    {"16_bit_binary_pgm.tiff", oUnsupported},
    {"16_bit_noise.tif", oLibtiff},
    {"16bit.MM.cropped.tif", oLibtiff},
    {"16bit.MM.deflate.tif", oUnsupported},
    {"16bit.cropped.tif", oLibtiff},
    {"16bit.deflate.tif", oUnsupported},
    {"16bit.r.tif", oLibtiff},
    {"8bit.s.tif", oLibtiff},
    {"child_ifd.tiff", oLibtiff, 0, nullptr, 0, 1},
    {"child_ifd_jpeg.tiff", oLibtiff},
    {"compression.tif", oLibtiff, 0, nullptr, 0, 2},
    {"compression.tif", oLibtiff, 0, nullptr, 1},
    {"copyleft.tiff", oLibtiff},
    {"crash-0c7e0e8e11ce787078f00b5b0ca409a167f070e0.tif", oDamaged},
    {"crash-0da013a13571cc8eb457a39fee8db18f8a3c7127.tif", oDamaged, 0, nullptr, 0, 0, 24},
    {"crash-0e16d3bfb83be87356d026d66919deaefca44dac.tif", oDamaged},
    {"crash-1152ec2d1a1a71395b6f2ce6721c38924d025bf3.tif", oDamaged},
    {"crash-1185209cf7655b5aed8ae5e77784dfdd18ab59e9.tif", oDamaged},
    {"crash-2020-10-test.tif", oDamaged},
    {"crash-338516dbd2f0e83caddb8ce256c22db3bd6dc40f.tif", oDamaged},
    {"crash-4f085cc12ece8cde18758d42608bed6a2a2cfb1c.tif", oDamaged},
    {"crash-63b1dffefc8c075ddc606c0a2f5fdc15ece78863.tif", oDamaged},
    {"crash-74d2a78403a5a59db1fb0a2b8735ac068a75f6e3.tif", oDamaged, 0, nullptr, 0, 0, 341},
    {"crash-86214e58da443d2b80820cff9677a38a33dcbbca.tif", oDamaged},
    {"crash-f46f5b2f43c370fe65706c11449f567ecc345e74.tif", oDamaged},
    {"g4-fillorder-test.tif", oReference, 0, "reference/g4-fillorder-test.png"},
    {"g4-multi.tiff", oLibtiff, 0, nullptr, 0, 3},
    {"g4-multi.tiff", oLibtiff, 0, nullptr, 2},
    {"g4_orientation_1.tif", oLibtiff},
    {"g4_orientation_2.tif", oUpright},
    {"g4_orientation_3.tif", oUpright},
    {"g4_orientation_4.tif", oUpright},
    {"g4_orientation_5.tif", oUpright},
    {"g4_orientation_6.tif", oUpright},
    {"g4_orientation_7.tif", oUpright},
    {"g4_orientation_8.tif", oUpright},
    {"hopper.Lab.tif", oMagick, 6},  // our own L*a*b* conversion, D65
    {"hopper.iccprofile.tif", oLibtiff},
    {"hopper.iccprofile_binary.tif", oLibtiff},
    {"hopper.tif", oLibtiff},
    {"hopper_bigtiff.tif", oUnsupported},
    {"hopper_float_dpi_2.tif", oLibtiff},
    {"hopper_float_dpi_3.tif", oLibtiff},
    {"hopper_float_dpi_None.tif", oLibtiff},
    {"hopper_g4.tif", oLibtiff},
    {"hopper_g4_500.tif", oReference, 0, "reference/hopper_bw_500.png"},
    {"hopper_gray_4bpp.tif", oLibtiff},
    {"hopper_jpg.tif", oLibtiff},
    {"hopper_lzma.tif", oUnsupported},
    {"hopper_lzw.tif", oLibtiff},
    {"hopper_unknown_pixel_mode.tif", oUnsupported},
    {"hopper_webp.tif", oUnsupported},
    {"ifd_tag_type.tiff", oLibtiff},
    {"imagedraw_polygon_width_I.tiff", oLibtiff},
    {"imagedraw_rectangle_I.tiff", oLibtiff},
    {"issue_2278.tif", oLibtiff},
    {"lab-green.tif", oMagick, 1},
    {"lab-red.tif", oMagick, 1},
    {"lab.tif", oMagick, 1},
    {"libtiff_segfault.tif", oUnsupported},
    {"multipage-lastframe.tif", oLibtiff},
    {"multipage-mmap.tiff", oLibtiff, 0, nullptr, 0, 3},
    {"multipage.tiff", oLibtiff, 0, nullptr, 2, 3},
    {"multipage_multiple_frame_loop.tiff", oLibtiff, 0, nullptr, 1, 2},
    {"multipage_out_of_order.tiff", oLibtiff, 0, nullptr, 1, 3},
    {"multipage_single_frame_loop.tiff", oLibtiff, 0, nullptr, 0, 1},
    {"no_rows_per_strip.tif", oMagick, 0, nullptr, 0, 3},
    // libjpeg and the peer's old-style JPEG decoder round a few edge pixels differently.
    {"old-style-jpeg-compression-no-samplesperpixel.tif", oReference, 48, "reference/old-style-jpeg-compression.png"},
    {"old-style-jpeg-compression.tif", oReference, 48, "reference/old-style-jpeg-compression.png"},
    {"oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif", oUnsupported},
    {"pil136.tiff", oOverBlack, 1},
    {"pil168.tif", oReference, 0, "reference/pil168.png"},
    {"pport_g4.tif", oLibtiff},
    {"rdf.tif", oMagick},
    {"seek_too_large.tif", oUnsupported},
    {"separate_planar_extra_samples.tiff", oUnsupported},
    {"tiff_16bit_RGB.tiff", oUnsupported},
    {"tiff_16bit_RGBa.tiff", oOverBlack, 2},
    {"tiff_adobe_deflate.tif", oUnsupported},
    {"tiff_gray_2_4_bpp/hopper2.tif", oLibtiff},
    {"tiff_gray_2_4_bpp/hopper2I.tif", oLibtiff},
    {"tiff_gray_2_4_bpp/hopper2IR.tif", oLibtiff},
    {"tiff_gray_2_4_bpp/hopper2R.tif", oLibtiff},
    {"tiff_gray_2_4_bpp/hopper4.tif", oLibtiff},
    {"tiff_gray_2_4_bpp/hopper4I.tif", oLibtiff},
    {"tiff_gray_2_4_bpp/hopper4IR.tif", oLibtiff},
    {"tiff_gray_2_4_bpp/hopper4R.tif", oLibtiff},
    {"tiff_overflow_rows_per_strip.tif", oDamaged},
    {"tiff_strip_cmyk_16l_jpeg.tif", oUnsupported},
    {"tiff_strip_cmyk_jpeg.tif", oLibtiff, 3},
    {"tiff_strip_planar_16bit_RGB.tiff", oLibtiff, 1},  // high byte against rounding
    {"tiff_strip_planar_16bit_RGBa.tiff", oOverBlack, 2},
    {"tiff_strip_planar_lzw.tiff", oLibtiff},
    {"tiff_strip_planar_raw.tif", oLibtiff},
    {"tiff_strip_planar_raw_with_overviews.tif", oLibtiff, 0, nullptr, 0, 5},
    {"tiff_strip_raw.tif", oLibtiff},
    {"tiff_strip_ycbcr_jpeg_1x1_sampling.tif", oLibtiff},
    {"tiff_strip_ycbcr_jpeg_2x2_sampling.tif", oLibtiff},
    {"tiff_tiled_cmyk_jpeg.tif", oLibtiff, 3},
    {"tiff_tiled_planar_16bit_RGB.tiff", oUnsupported},
    {"tiff_tiled_planar_16bit_RGBa.tiff", oUnsupported},
    {"tiff_tiled_planar_lzw.tiff", oUnsupported},
    {"tiff_tiled_planar_raw.tif", oUnsupported},
    {"tiff_tiled_raw.tif", oLibtiff},
    {"tiff_tiled_ycbcr_jpeg_1x1_sampling.tif", oLibtiff},
    {"tiff_tiled_ycbcr_jpeg_2x2_sampling.tif", oLibtiff},
    {"tiff_wrong_bits_per_sample.tiff", oMagick},
    {"tiff_wrong_bits_per_sample_2.tiff", oUnsupported},
    {"tiff_wrong_bits_per_sample_3.tiff", oLibtiff},
    {"total-pages-zero.tif", oLibtiff, 0, nullptr, 0, 3},
    {"uint16_1_4660.tif", oLibtiff},
};

struct TDecoded {
    bool Aborting = false;
    int Pages = 0;
    TIEBitmap Bitmap;
    TIOParamsVals Params;
};

void DecodeFile(const std::string& file, int page, TDecoded& out)
{
    const std::vector<uint8_t> bytes = ReadFile(file);
    TMemoryStream stream = StreamOf(bytes);
    TTestProgress progress;
    out.Params.TiffImageIndex = page;
    out.Params.TiffLzwDecompressor = TiffLzwDecode;
    out.Params.TiffAdjustOrientation = true;
    std::unique_ptr<TIEBitmap> mask;
    out.Pages = ReadTiff({stream, out.Bitmap, out.Params, progress.Rec, /*paramsOnly=*/false, 0, &mask});
    out.Aborting = progress.Aborting;
}

// libtiff's own decoding of one page through its RGBA interface, which turns the page upright
// (ImageMagick's reading of white-is-zero grey pages is inverted); empty when libtiff refuses.
TRgbImage LibtiffDecode(const TTempDir& dir, const std::string& file, int page)
{
    const std::string rgba = dir / "libtiff-rgba.tif";
    std::filesystem::remove(rgba);
    if (!RunTool("tiff2rgba -c none '" + file + "' '" + rgba + "'")) return {};
    return PeerDecode(dir, rgba + "[" + std::to_string(page) + "]");
}

// libtiff's rows as stored (not turned), uncompressed by tiffcp, also from a damaged strip.
TRgbImage LibtiffRows(const TTempDir& dir, const std::string& file)
{
    const std::string plain = dir / "libtiff-plain.tif";
    std::filesystem::remove(plain);
    RunTool("tiffcp -c none '" + file + "' '" + plain + "'");
    return PeerDecode(dir, plain + "[0]");
}

// ImageMagick's decoding with further options.
TRgbImage MagickDecode(const TTempDir& dir, const std::string& file, const std::string& options)
{
    const std::string out = dir / "magick.ppm";
    if (!RunTool("convert '" + file + "' " + options + " -alpha off -depth 8 ppm:'" + out + "'")) return {};
    return ParsePpm(ReadFile(out));
}

int LeadingEqualRows(const TRgbImage& a, const TRgbImage& b)
{
    if (a.width != b.width) return 0;
    const size_t rowBytes = size_t(a.width) * 3;
    int rows = 0;
    while (rows < std::min(a.height, b.height) &&
           std::equal(a.rgb.begin() + long(rows * rowBytes), a.rgb.begin() + long((rows + 1) * rowBytes),
                      b.rgb.begin() + long(rows * rowBytes)))
        ++rows;
    return rows;
}

TEST(TiffPillowImages, EveryFileHasItsExpectedOutcome)
{
    const std::string folder = PeerSuite("pillow-images");
    REQUIRE_PEER_FILE(folder);
    REQUIRE_TOOLS("convert", "tiff2rgba");
    TTempDir dir;
    for (const TPillowTiff& row : kFiles) {
        SCOPED_TRACE(std::string(row.File) + " page " + std::to_string(row.Page));
        const std::string file = folder + "/tiff/" + row.File;
        TDecoded ours;
        DecodeFile(file, row.Page, ours);
        if (row.Pages) {
            EXPECT_EQ(ours.Pages, row.Pages);
        }
        const TRgbImage mine = ToRgb(ours.Bitmap);
        switch (row.Outcome) {
        case oUnsupported:
            EXPECT_TRUE(ours.Aborting);
            EXPECT_TRUE(ours.Bitmap.Empty());
            break;
        case oDamaged:
            EXPECT_TRUE(ours.Aborting);
            if (row.RowsLikeLibtiff) {
                EXPECT_GE(LeadingEqualRows(mine, LibtiffRows(dir, file)), row.RowsLikeLibtiff);
            }
            break;
        default: {
            EXPECT_FALSE(ours.Aborting);
            const TRgbImage peer = row.Outcome == oLibtiff     ? LibtiffDecode(dir, file, row.Page)
                                   : row.Outcome == oOverBlack ? MagickDecode(dir, file, "-background black -alpha remove")
                                   : row.Outcome == oUpright   ? MagickDecode(dir, file, "-auto-orient")
                                   : row.Outcome == oMagick
                                       ? PeerDecode(dir, file + "[" + std::to_string(row.Page) + "]")
                                       : PeerDecode(dir, folder + "/" + row.Reference + "[0]");
            ASSERT_TRUE(peer.Valid());
            EXPECT_TRUE(ImagesMatch(mine, peer, row.Tolerance));
        }
        }
    }
}

// Samples marked signed (SampleFormat 2) are read as stored: the reader takes no SampleFormat.
TEST(TiffPillowImages, SignedSamplesReadAsStored)
{
    const std::string file = PeerSuite("pillow-images/tiff/16bit.s.tif");
    REQUIRE_PEER_FILE(file);
    TDecoded ours;
    DecodeFile(file, 0, ours);
    ASSERT_FALSE(ours.Aborting);
    const TRgbImage mine = ToRgb(ours.Bitmap);
    EXPECT_EQ(mine.rgb[0], 0x7F);  // 0x7FFF
    EXPECT_EQ(mine.rgb[3], 0);
}

}  // namespace
