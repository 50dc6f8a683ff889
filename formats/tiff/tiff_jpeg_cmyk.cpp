/*
 * Decodes one JPEG strip or tile of a CMYK page into a 24-bit RGB bitmap. When a table stream is
 * given it is read first, so the strip's own header can use its tables. Rows come out as raw CMYK
 * and are converted one at a time through the TIFF pixel layout code. Library errors arrive as
 * EIEJpegException and become a false result.
 */
#include "formats/tiff/tiff_jpeg_cmyk.h"

#include "formats/core/checked_size.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpeg_decompressor.h"
#include "formats/tiff/tiff_pixels.h"

namespace {
// A progressive stream may hold any number of scans; a strip needs few.
constexpr int kMaxScans = 1000;

void GuardScans(j_common_ptr cinfo)
{
    // Called as progress monitor while input is read; throwing here unwinds out of the decoder to
    // the catch in TiffDecodeCmykJpeg.
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        throw EIEJpegException("Too many scans");
}
}  // namespace

bool TiffDecodeCmykJpeg(const std::vector<uint8_t>& data, const std::vector<uint8_t>& tables, TIEBitmap& out,
                        int64_t maxBytes)
{
    TMemoryStream strip(data.data(), data.size());
    TMemoryStream tableStream(tables.data(), tables.size());
    bool aborting = false;
    try {
        TJpegDecompressor jpeg(&aborting);
        jpeg_decompress_struct& info = jpeg.Info;
        info.mem->max_memory_to_use = static_cast<long>(maxBytes);
        jpeg_progress_mgr guard{};
        guard.progress_monitor = GuardScans;
        info.progress = &guard;
        if (!tables.empty()) {
            JpegAttachSource(&info, jpeg.Source, tableStream, &aborting);
            // With require_image FALSE only the tables are loaded, and they stay in place for the
            // strip read next.
            jpeg_read_header(&info, FALSE);
        }
        JpegAttachSource(&info, jpeg.Source, strip, &aborting);
        jpeg_read_header(&info, TRUE);
        if (aborting || info.num_components != 4) return false;
        // Asking for CMYK output keeps the library from converting the inks itself.
        info.out_color_space = JCS_CMYK;
        // Checks the output bitmap's 24-bit size against maxBytes before anything is allocated.
        if (!IEImageBytes(info.image_width, info.image_height, 24, maxBytes)) return false;
        jpeg_start_decompress(&info);
        const int width = int(info.output_width);
        out.Allocate(width, int(info.output_height), ipf24RGB);
        TTiffPixelLayout layout;
        layout.Photometric = 5;
        layout.Samples = 4;
        layout.Bits = 8;
        std::vector<JSAMPLE> row(size_t(width) * 4);
        while (info.output_scanline < info.output_height) {
            const int y = int(info.output_scanline);
            JSAMPROW target = row.data();
            if (jpeg_read_scanlines(&info, &target, 1) != 1) return false;
            // Photometric 5 with four 8-bit samples makes TiffConvertRow convert the inks to RGB.
            TiffConvertRow(layout, row.data(), width, out.ScanLine(y), nullptr);
        }
        try {
            jpeg_finish_decompress(&info);
        } catch (const EIEJpegException&) {
            // Every row is there; trouble after the last one does not spoil them.
        }
        return true;
    } catch (const EIEJpegException&) {
        return false;
    }
}
