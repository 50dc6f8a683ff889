/*
 * Writes one BMP image at the stream position. Write picks the bit depth and header form from
 * Params, writes the file and info headers with their size-dependent fields left blank, then hands
 * off to one of three writers (indexed, black-and-white or RGB). Each writer writes its palette,
 * if any, then the rows, and returns the stream position where the pixel data starts. Write then
 * seeks back to start and rewrites both headers with the file size, pixel offset, bit count and
 * image size. The indexed and black-and-white writers also store the palette they wrote in
 * Params.ColorMap.
 */
#include "formats/bmp/bmp.h"

#include "formats/bmp/bmp_rle.h"
#include "formats/core/row_bits.h"
#include "formats/core/two_colour.h"
#include "formats/quantizer/quantizer.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class TBmpWriter {
public:
    TBmpWriter(TStream& s, const TIEBitmap& b, TIOParamsVals& p, TProgressRec& pr) : S(s), B(b), P(p), Pr(pr) {}

    void Write()
    {
        // 1- and 4-bit samples are kept as they are; anything else becomes 8 bits with one sample
        // per pixel and 24 bits otherwise. For example, 8-bit samples with 3 per pixel give 24,
        // and 16-bit samples with 1 per pixel give 8.
        const int bits = P.BitsPerSample == 1 || P.BitsPerSample == 4 ? P.BitsPerSample : P.SamplesPerPixel == 1 ? 8 : 24;
        const bool core = P.BmpVersion == 2;
        const uint32_t headerSize = core ? 12 : P.BmpVersion == 3 ? 64 : 40;
        // The core header's width and height are 16-bit, so 65536 pixels wide aborts before
        // anything is written.
        if (core && (B.Width() > 0xFFFF || B.Height() > 0xFFFF)) return Pr.Abort();  // no room in 16-bit fields
        // Run-length coding is dropped for core headers and for 1- and 24-bit images.
        const bool rle = !core && P.BmpCompression == 1 && (bits == 4 || bits == 8);
        const uint32_t compression = rle ? (bits == 4 ? 2 : 1) : 0;

        const int64_t start = S.Position();
        // Only the signature is known now; the size and the pixel offset are filled in at the end.
        uint8_t file[14] = {'B', 'M'};
        uint8_t info[64] = {};
        IEPutLE32(info, headerSize);
        if (core) {
            IEPutLE16(info + 4, uint32_t(B.Width()));
            IEPutLE16(info + 6, uint32_t(B.Height()));
            IEPutLE16(info + 8, 1);
        } else {
            IEPutLE32(info + 4, uint32_t(B.Width()));
            IEPutLE32(info + 8, uint32_t(B.Height()));
            IEPutLE16(info + 12, 1);
            IEPutLE32(info + 16, compression);
            IEPutLE32(info + 24, uint32_t(IEPixelsPerMetre(P.DpiX)));
            IEPutLE32(info + 28, uint32_t(IEPixelsPerMetre(P.DpiY)));
            // Colours used: 16 for 4 bits, 256 for 8, 2 for 1, and 0 for 24.
            IEPutLE32(info + 32, bits <= 8 ? 1u << bits : 0);
            IEPutLE32(info + 36, 1u << bits);
        }
        // A short write aborts here and leaves the stream partly written.
        if (!Put(file, 14) || !Put(info, headerSize)) return;

        int64_t pixelOffset = 0;
        if (bits == 4 || bits == 8) pixelOffset = WriteIndexed(bits, core, rle);
        else if (bits == 1) pixelOffset = WriteBlackWhite(core);
        else pixelOffset = WriteRgb();
        // After an abort the headers keep their blank size and offset fields.
        if (Pr.Aborted()) return;

        const int64_t end = S.Position();
        IEPutLE32(file + 2, uint32_t(end - start));
        // Both values are relative to start, so an image written after other data still has
        // file-relative offsets.
        IEPutLE32(file + 10, uint32_t(pixelOffset - start));
        if (core) {
            IEPutLE16(info + 10, uint32_t(bits));
        } else {
            IEPutLE16(info + 14, uint32_t(bits));
            // Counts everything after the palette, including the run-length end marker.
            IEPutLE32(info + 20, uint32_t(end - pixelOffset));
        }
        S.SetPosition(start);
        // The position returns to end only if the rewrite succeeded.
        if (Put(file, 14) && Put(info, headerSize)) S.SetPosition(end);
    }

private:
    bool Put(const void* data, int64_t n)
    {
        if (S.WriteBuffer(data, n)) return true;
        Pr.Abort();
        return false;
    }

    bool BeforeRow(int64_t done)
    {
        // Row 50 of 200 reports 25.
        Pr.Report(int(std::trunc(double(done) * (100.0 / double(B.Height())))));
        return !Pr.Aborted();
    }

    // Core headers take 3-byte blue, green, red entries; the others add a zero fourth byte, the
    // same sizes the reader uses for each header.
    bool WritePalette(const std::vector<TRGB>& colors, bool core)
    {
        std::vector<uint8_t> bytes;
        for (const TRGB& c : colors) {
            bytes.insert(bytes.end(), {c.b, c.g, c.r});
            if (!core) bytes.push_back(0);
        }
        return Put(bytes.data(), int64_t(bytes.size()));
    }

    // Rows from the bottom one up, as the file stores them.
    template <typename RowBytes>
    void WriteRows(const TIEBitmap& source, RowBytes rowBytes)
    {
        for (int32_t i = 0; i < source.Height(); ++i) {
            if (!BeforeRow(i)) return;
            int64_t n = 0;
            // The first row written is the bitmap's last one.
            const uint8_t* bytes = rowBytes(source.Height() - 1 - i, n);
            if (!Put(bytes, n)) return;
        }
    }

    // Quantizes a 24-bit working copy to 2^bits colours. It returns 0 when the palette write
    // fails, which has already aborted, so Write stops before using the offset.
    int64_t WriteIndexed(int bits, bool core, bool rle)
    {
        TIEBitmap copy;
        const TIEBitmap* source = &IEWorkingCopy(B, ipf24RGB, copy);
        const int count = 1 << bits;
        std::vector<TRGB> palette(static_cast<size_t>(count));
        TIEQuantizer quantizer(*source, palette.data(), count);
        P.SetColorMap(palette.data(), count);
        if (!WritePalette(palette, core)) return 0;
        const int64_t pixelOffset = S.Position();
        const int32_t width = source->Width();
        std::vector<uint8_t> indexes(static_cast<size_t>(width));
        std::vector<uint8_t> out(rle ? size_t(width) * 10 + 2 : size_t(IERowLen(width, uint32_t(bits))));
        WriteRows(*source, [&](int32_t y, int64_t& n) {
            quantizer.MapRow(reinterpret_cast<const TRGB*>(source->ScanLine(y)), width, indexes.data());
            if (rle) {
                n = bits == 8 ? EncodeRle8Row(indexes.data(), width, out.data()) : EncodeRle4Row(indexes.data(), width, out.data());
                return out.data();
            }
            // Cleared for every row, because the 4-bit packing ORs nibbles in and the padding must
            // stay zero.
            std::fill(out.begin(), out.end(), 0);
            if (bits == 8) std::memcpy(out.data(), indexes.data(), size_t(width));
            else
                for (int32_t x = 0; x < width; ++x) out[size_t(x) / 2] |= uint8_t(x & 1 ? indexes[size_t(x)] : indexes[size_t(x)] << 4);
            n = int64_t(out.size());
            return out.data();
        });
        // The end-of-bitmap code follows the last row, and only when every row was written.
        if (rle && !Pr.Aborted()) Put("\x00\x01", 2);
        return pixelOffset;
    }

    int64_t WriteBlackWhite(bool core)
    {
        std::vector<TRGB> table = {CreateRGB(0, 0, 0), CreateRGB(255, 255, 255)};
        TIEBitmap bw;
        // Exactly two colours keep their own table, the darker one first.
        const TIEBitmap* source = &IEBlackWhiteCopy(B, bw, table.data());
        P.SetColorMap(table.data(), 2);
        if (!WritePalette(table, core)) return 0;
        const int64_t pixelOffset = S.Position();
        WriteRows(*source, [&](int32_t y, int64_t& n) {
            n = source->RowLen();
            // 1-bit rows go out as stored; the reader likewise treats the bitmap stride and the
            // file stride as equal.
            return source->ScanLine(y);
        });
        return pixelOffset;
    }

    int64_t WriteRgb()
    {
        TIEBitmap copy;
        const TIEBitmap* source = &IEWorkingCopy(B, ipf24RGB, copy);
        // No palette comes before these pixels, so the pixel data starts right after the headers.
        const int64_t pixelOffset = S.Position();
        WriteRows(*source, [&](int32_t y, int64_t& n) {
            n = source->RowLen();
            return source->ScanLine(y);
        });
        return pixelOffset;
    }

    TStream& S;
    const TIEBitmap& B;
    TIOParamsVals& P;
    TProgressRec& Pr;
};

}  // namespace

void WriteBmp(const TWriteArgs& a)
{
    // An empty bitmap aborts before any byte is written.
    if (a.Bitmap.Empty()) return a.Progress.Abort();
    TBmpWriter(a.Stream, a.Bitmap, a.Params, a.Progress).Write();
}
