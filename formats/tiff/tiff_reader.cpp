// TIFF reader: one page into a TIEBitmap. Damage policy: a page whose strips or tiles are
// missing, cut short or cannot be decompressed keeps the rows decoded so far and sets Aborting;
// Group 3 data resumes at the next end-of-line code, leaving the damaged rows white.
#include "formats/tiff/tiff.h"

#include "formats/core/checked_size.h"
#include "formats/core/iptc.h"
#include "formats/core/row_bits.h"
#include "formats/jpeg/jpeg.h"
#include "formats/tiff/ccitt_decoder.h"
#include "formats/tiff/packbits.h"
#include "formats/tiff/tiff_directory.h"
#include "formats/tiff/tiff_exif.h"
#include "formats/tiff/tiff_orientation.h"
#include "formats/tiff/tiff_pixels.h"
#include "formats/tiff/tiff_tags.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace {

// Largest side accepted: at up to 8 bytes a pixel (four 16-bit samples) a row of this many
// pixels still has a byte count that fits the 32-bit sizes the row decoders work with.
constexpr uint32_t kMaxSide = 0x7FFFFFF;
// Largest tile side accepted: far beyond the 256 to 1024 that writers use, and small enough
// that one tile's buffers stay modest whatever the directory claims.
constexpr int kMaxTileSide = 65536;
// Mirrors the bit order of a byte by swapping nibbles, then bit pairs, then single bits, so bit 7
// ends up in bit 0.
uint8_t ReverseBits(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The reader state of one page.
struct TTIFFVars {
    uint32_t Width = 0, Height = 0;
    int Samples = 1, Bits = 1;
    uint32_t RowsPerStrip = 0;
    uint32_t TileWidth = 0, TileLength = 0;
    bool Tiled = false;
    // These defaults match the defaults ReadTags passes when a tag is absent.
    int Photometric = 2, Planar = 1, Compression = 1;
    // For planar pages, plane p of strip s sits at index s + p * strips.
    std::vector<uint32_t> Offsets, ByteCounts;
    std::vector<TRGB> Palette;
    int Predictor = 1;
    std::vector<uint8_t> JpegTables;
    uint32_t T4Options = 0;
    // A value of 2 means bits are stored least significant first; TRowSource reverses them before
    // decoding.
    int FillOrder = 1;
    std::string Software;
    uint32_t JpegProc = 0, JpegOffset = 0, JpegLength = 0;
    int ExtraSamples = 0;
    int Orientation = 1;
    // The LZW row decoder: it is given the chunk, its size, the row length and a state slot, and
    // is called with null data to release the state.
    TTiffLzwDecompressor Lzw = nullptr;
};

// The bytes of a strip or tile as read from the file. One buffer serves chunk after chunk and
// grows without being zeroed: every byte handed on was read from the file first.
class TChunkBuffer {
public:
    std::span<uint8_t> Resize(size_t n) {
        // The buffer grows only when a larger chunk arrives, and growing drops the old contents. A
        // returned span stays valid only until the next larger Resize.
        if (n > FCapacity) {
            FData.reset(new uint8_t[n]);
            FCapacity = n;
        }
        return {FData.get(), n};
    }

private:
    std::unique_ptr<uint8_t[]> FData;
    size_t FCapacity = 0;
};

// Decompresses the rows of one strip or tile, whose bytes stay in the reader's chunk buffer
// while the source lives.
class TRowSource {
public:
    TRowSource(const TTIFFVars& v, std::span<uint8_t> data, size_t rowBytes, int pixels)
        : FV(v), FData(data), FRowBytes(rowBytes) {
        // Bit reversal is done once, in place, in the chunk buffer, and only for uncompressed and
        // CCITT data.
        if (v.FillOrder == 2 && (v.Compression == tcNone || TiffIsCcitt(v.Compression)))
            for (auto& b : FData) b = ReverseBits(b);
        if (TiffIsCcitt(v.Compression)) {
            // Decoded rows go into FRow, which has 8 spare bytes beyond one row.
            FRow.resize(rowBytes + 8);
            FCcitt = std::make_unique<TCcittDecoder>(FData.data(), FData.size(), pixels, TiffCcittScheme(v.Compression),
                                                     v.T4Options & 1);
        } else if (v.Compression == tcPackBits) {
            FRow.resize(rowBytes + 8);
            FPackBits = std::make_unique<TPackBitsDecoder>(FData.data(), FData.size());
        }
    }
    ~TRowSource() {
        // Releases the LZW decoder's state only if a row was ever requested.
        if (FLzwState) FV.Lzw(nullptr, 0, 0, &FLzwState);
    }
    TRowSource(const TRowSource&) = delete;
    TRowSource& operator=(const TRowSource&) = delete;

    // Whether a row came out blank because it could not be decoded.
    bool Damaged() const { return FDamaged; }
    // The next row, or null when it cannot be had. It is read-only: an LZW row is part of the
    // decoder's dictionary, and an uncompressed row is the strip itself.
    const uint8_t* Next() {
        switch (FV.Compression) {
        case tcNone: {
            // A strip shorter than its rows ends the page at the first row it cannot fill.
            if (FPos + FRowBytes > FData.size()) return nullptr;
            const uint8_t* row = FData.data() + FPos;
            FPos += FRowBytes;
            return row;
        }
        case tcCcittHuffman: case tcCcittT4: case tcCcittT6:
            switch (FCcitt->DecodeRow(FRow.data())) {
            case crOk: return FRow.data();
            // A damaged row is still returned, and the source remembers the damage so the reader
            // can report it.
            case crDamaged: FDamaged = true; return FRow.data();
            case crFailed: return nullptr;
            }
            return nullptr;
        case tcLzw:
            // The whole chunk is passed on each call; the state slot keeps the decoder's position
            // between rows.
            return FV.Lzw(FData.data(), FData.size(), int(FRowBytes), &FLzwState);
        case tcPackBits:
            // Returns null as soon as the PackBits data runs out before a full row.
            return FPackBits->DecodeRow(FRow.data(), FRowBytes) ? FRow.data() : nullptr;
        default:
            return nullptr;
        }
    }

private:
    const TTIFFVars& FV;
    std::span<uint8_t> FData;
    size_t FRowBytes;
    std::vector<uint8_t> FRow;  // decoded here when the strip holds no row as it is
    size_t FPos = 0;
    std::unique_ptr<TCcittDecoder> FCcitt;
    std::unique_ptr<TPackBitsDecoder> FPackBits;
    void* FLzwState = nullptr;
    bool FDamaged = false;
};

class TTiffReader {
public:
    TTiffReader(TStream& stream, TIOParamsVals& params, TProgressRec& progress, bool exifMode)
        : FStream(stream), FParams(params), FProgress(progress), FExifMode(exifMode), FFile(stream, 0) {}

    void Run(TIEBitmap& bitmap, int& pageCount, bool useStreamPosition, bool paramsOnly,
             std::unique_ptr<TIEBitmap>& mask);

private:
    // Marks the page as aborted and returns false, so failing paths can end with a single return.
    bool Fail() { FProgress.Abort(); return false; }
    bool ReadTags(const TTiffDirectory& dir);
    void FillParams(const TTiffDirectory& dir);
    // Reads chunk index into buffer; empty when it is missing or cannot be read.
    std::span<uint8_t> ReadChunk(size_t index, TChunkBuffer& buffer);
    bool DecodeStrips(TIEBitmap& bitmap, TIEBitmap* mask);
    bool DecodeTiles(TIEBitmap& bitmap, TIEBitmap* mask);
    bool DecodeJpegChunk(std::span<const uint8_t> data, TIEBitmap& bitmap, int x0, int y0);
    bool DecodeOldJpeg(TIEBitmap& bitmap);
    // Turns one decompressed chunky row into pixels.
    void PrepareRow(const uint8_t* row, int pixels, uint8_t* dst, uint8_t* maskRow);
    // Whether rows carry horizontal differences to undo.
    bool Differenced() const { return FV.Predictor == 2 && FV.Compression == tcLzw; }
    size_t RowBytes(int pixels, bool plane) const {
        // Rounds the row's bits up to whole bytes. For example, 10 pixels of 3 samples at 4 bits
        // gives 120 bits, which is 15 bytes. A plane row counts one sample per pixel.
        return size_t((int64_t(pixels) * (plane ? 1 : FV.Samples) * FV.Bits + 7) / 8);
    }
    void Progress(int64_t done, int64_t total) {
        // Percentage of rows or tiles done; a zero total reports nothing.
        if (total > 0) FProgress.Report(int(done * 100 / total));
    }

    TStream& FStream;
    TIOParamsVals& FParams;
    TProgressRec& FProgress;
    bool FExifMode;
    TTiffFile FFile;
    TTIFFVars FV;
    TTiffPixelLayout FLayout;
    std::vector<TChunkBuffer> FChunks;  // one for each plane that is read at the same time
    // One byte per sample of a row; Run sizes it before decoding.
    std::vector<uint8_t> FUnpacked;
    std::vector<uint8_t> FUndone;  // a differenced row, copied to be undone in place
    // Run clears every row from here to the bottom when the page is stripped.
    int FRowsDone = 0;  // rows of a stripped page holding decoded pixels
    bool FDamaged = false;  // rows left blank where the data could not be decoded
};

bool TTiffReader::ReadTags(const TTiffDirectory& d) {
    FV.Width = d.Int(ttImageWidth, 0);
    FV.Height = d.Int(ttImageLength, 0);
    std::vector<uint32_t> bits = d.Ints(ttBitsPerSample);
    // Planes of different bit depths are refused.
    if (!bits.empty() && std::any_of(bits.begin(), bits.end(), [&](uint32_t b) { return b != bits[0]; })) return false;
    // Bit depth and sample count are both capped at 64 to bound every row size derived from them.
    FV.Bits = bits.empty() ? 1 : int(std::min<uint32_t>(bits[0], 64));
    FV.Compression = int(d.Int(ttCompression, 1));
    FV.Photometric = int(d.Int(ttPhotometric, 2));
    FV.FillOrder = int(d.Int(ttFillOrder, 1));
    FV.Samples = int(std::min<uint32_t>(d.Int(ttSamplesPerPixel, 1), 64));
    FV.RowsPerStrip = d.Int(ttRowsPerStrip, FV.Height);
    // A missing, zero or oversized strip height means the whole page is one strip.
    if (FV.RowsPerStrip == 0 || FV.RowsPerStrip > FV.Height) FV.RowsPerStrip = FV.Height;
    FV.Planar = int(d.Int(ttPlanarConfig, 1));
    FV.T4Options = d.Int(ttT4Options, 0);
    FV.Predictor = int(d.Int(ttPredictor, 1));
    FV.Software = d.Ascii(ttSoftware);
    FV.ExtraSamples = int(d.Int(ttExtraSamples, 0));
    FV.Orientation = int(d.Int(ttOrientation, 1));
    FV.JpegTables = d.Bytes(ttJpegTables);
    FV.JpegProc = d.Int(ttJpegProc, 0);
    FV.JpegOffset = d.Int(ttJpegInterchangeFormat, 0);
    FV.JpegLength = d.Int(ttJpegInterchangeFormatLength, 0);
    // Either tile tag makes the page tiled; a missing dimension defaults to the whole page.
    FV.Tiled = d.Has(ttTileWidth) || d.Has(ttTileLength);
    if (FV.Tiled) {
        FV.TileWidth = d.Int(ttTileWidth, FV.Width);
        FV.TileLength = d.Int(ttTileLength, FV.Height);
        // Tiled pages without tile offsets use the strip offset and byte count tags instead.
        bool own = d.Has(ttTileOffsets);
        FV.Offsets = d.Ints(own ? ttTileOffsets : ttStripOffsets);
        FV.ByteCounts = d.Ints(own ? ttTileByteCounts : ttStripByteCounts);
    } else {
        FV.Offsets = d.Ints(ttStripOffsets);
        FV.ByteCounts = d.Ints(ttStripByteCounts);
    }
    // The colour map holds all red values, then all green, then all blue, with n 16-bit entries
    // each. Only the high byte of each is kept. For example, 2 bits gives n = 4 and needs 12
    // values.
    if (FV.Bits <= 8 && d.Has(ttColorMap)) {
        const size_t n = size_t(1) << FV.Bits;
        std::vector<uint32_t> map = d.Ints(ttColorMap);
        FV.Palette.assign(n, TRGB{});
        // Entries whose blue value lies beyond the map keep the zero colour assigned above.
        for (size_t i = 0; i < n && 2 * n + i < map.size(); ++i)
            FV.Palette[i] = CreateRGB(uint8_t(map[i] >> 8), uint8_t(map[n + i] >> 8), uint8_t(map[2 * n + i] >> 8));
    }
    // A 1-bit single-sample page marked as RGB becomes photometric 0, whose rows TiffConvertRow
    // inverts.
    if (FV.Samples == 1 && FV.Bits == 1 && (FV.Compression == tcNone || TiffIsCcitt(FV.Compression)) && FV.Photometric == 2)
        FV.Photometric = 0;
    return true;
}

void TTiffReader::FillParams(const TTiffDirectory& d) {
    TIOParamsVals& p = FParams;
    p.Width = int(FV.Width);
    p.Height = int(FV.Height);
    p.BitsPerSample = FV.Bits;
    p.SamplesPerPixel = FV.Samples;
    switch (FV.Compression) {
    case tcNone: p.TiffCompression = 0; break;
    case tcCcittHuffman: p.TiffCompression = 1; break;
    // Bit 0 of the T4 options chooses between the two Group 3 codes.
    case tcCcittT4: p.TiffCompression = FV.T4Options & 1 ? 3 : 2; break;
    case tcCcittT6: case tcLzw: case tcOldJpeg: case tcJpeg: p.TiffCompression = uint8_t(FV.Compression); break;
    case tcPackBits: p.TiffCompression = 8; break;
    // Every compression the list above does not name is reported as 9.
    default: p.TiffCompression = 9; break;
    }
    // Photometric 8 is reported as 7, and any other value above 6 leaves the parameter as it was.
    if (FV.Photometric >= 0 && FV.Photometric <= 6) p.TiffPhotometric = uint8_t(FV.Photometric);
    else if (FV.Photometric == 8) p.TiffPhotometric = 7;
    p.TiffPlanarConfig = FV.Planar;
    // Resolution unit 3 multiplies by 2.54, and positions are scaled the same way. For example,
    // 100 per unit becomes 254.
    const double factor = d.Int(ttResolutionUnit, 2) == 3 ? 2.54 : 1.0;
    auto scaled = [&](uint16_t tag) {
        double v = d.Rational(tag).value_or(0.0) * factor;
        // Missing, negative, non-finite or huge values give 0, and the result is truncated rather
        // than rounded.
        return std::isfinite(v) && v >= 0 && v < 2e9 ? int(std::trunc(v)) : 0;
    };
    p.DpiX = scaled(ttXResolution);
    p.DpiY = scaled(ttYResolution);
    // A zero resolution falls back to the default DPI.
    if (p.DpiX == 0) p.DpiX = IEDefaultDpi;
    if (p.DpiY == 0) p.DpiY = IEDefaultDpi;
    p.TiffXPos = scaled(ttXPosition);
    p.TiffYPos = scaled(ttYPosition);
    p.TiffDocumentName = d.Ascii(ttDocumentName);
    p.TiffImageDescription = d.Ascii(ttImageDescription);
    p.TiffPageName = d.Ascii(ttPageName);
    std::vector<uint32_t> page = d.Ints(ttPageNumber);
    p.TiffPageNumber = page.size() > 0 ? int(page[0]) : 0;
    // The page tag's first value is the page number, and its second is the page count.
    p.TiffPageCount = page.size() > 1 ? int(page[1]) : 0;
    p.TiffOrientation = FV.Orientation;
    if (!FV.Palette.empty()) p.SetColorMap(FV.Palette.data(), int(FV.Palette.size()));
    std::vector<uint8_t> iptc = d.Bytes(ttIptc);
    p.IptcInfo = IptcParseItems(iptc.data(), iptc.size());
    // In EXIF mode the caller's file type is left alone.
    if (!FExifMode) p.FileType = ftTIFF;
}

std::span<uint8_t> TTiffReader::ReadChunk(size_t index, TChunkBuffer& buffer) {
    if (index >= FV.Offsets.size()) return {};
    uint32_t offset = FV.Offsets[index];
    // An offset at or beyond the end of the file gives an empty chunk.
    int64_t avail = FFile.Available(offset);
    if (avail <= 0) return {};
    uint32_t count = index < FV.ByteCounts.size() ? FV.ByteCounts[index] : 0;
    // A missing or zero byte count reads to the end of the file, and a larger count is cut to what
    // the file holds.
    int64_t n = count == 0 ? avail : std::min<int64_t>(count, avail);
    std::span<uint8_t> data = buffer.Resize(size_t(n));
    if (!FFile.ReadAt(offset, data.data(), data.size())) return {};
    return data;
}

void TTiffReader::PrepareRow(const uint8_t* row, int pixels, uint8_t* dst, uint8_t* maskRow) {
    const uint8_t* src = row;
    // Unpacking and undoing differences exclude each other: packed rows below 8 bits are never
    // un-differenced here.
    if (TiffNeedsUnpack(FLayout)) {
        TiffUnpackSamples(row, int64_t(pixels) * FV.Samples, FV.Bits, FUnpacked.data());
        src = FUnpacked.data();
    } else if (Differenced()) {
        // 8-bit RGB goes straight from the read-only row into dst; TiffConvertRow is skipped.
        if (FLayout.Photometric == 2 && FV.Samples == 3 && FV.Bits == 8)
            return TiffUndoPredictorToBgr(row, dst, pixels);
        const size_t bytes = RowBytes(pixels, false);
        // The row itself is read-only, so the differences are undone in a copy.
        FUndone.assign(row, row + bytes);
        TiffUndoPredictor(FUndone.data(), pixels, FV.Samples, FV.Bits, FFile.BigEndian());
        src = FUndone.data();
    }
    TiffConvertRow(FLayout, src, pixels, dst, maskRow);
}

bool TTiffReader::DecodeJpegChunk(std::span<const uint8_t> data, TIEBitmap& bitmap, int x0, int y0) {
    // Each chunk is a complete JPEG stream, decoded into its own bitmap with its own abort flag,
    // so a failed chunk does not abort the page's progress.
    TMemoryStream strip(data.data(), data.size());
    TMemoryStream tables(FV.JpegTables.data(), FV.JpegTables.size());
    TIEBitmap part;
    TIOParamsVals partParams;
    bool aborting = false;
    TProgressRec sub;
    sub.Aborting = &aborting;
    // RGB comes unconverted, to be reordered below; CMYK pages hold their inks as stored.
    const bool raw = FV.Photometric == 2;
    ReadJpeg({strip, part, partParams, sub}, FV.JpegTables.empty() ? nullptr : &tables,
             /*rawColor=*/raw || FV.Photometric == 5);
    if (aborting || part.Empty()) return false;
    part.ConvertTo(ipf24RGB);
    // Edge tiles and the last strip may decode beyond the page, so the copy is clipped to the page
    // on both axes.
    const int w = std::min(part.Width(), bitmap.Width() - x0);
    for (int y = 0; y < part.Height() && y0 + y < bitmap.Height(); ++y) {
        const TRGB* src = reinterpret_cast<const TRGB*>(part.ScanLine(y));
        TRGB* dst = reinterpret_cast<TRGB*>(bitmap.ScanLine(y0 + y)) + x0;
        for (int x = 0; x < w; ++x) dst[x] = raw ? TRGB{src[x].r, src[x].g, src[x].b} : src[x];
    }
    return true;
}

bool TTiffReader::DecodeStrips(TIEBitmap& bitmap, TIEBitmap* mask) {
    const int width = int(FV.Width), height = int(FV.Height);
    const int rowsPerStrip = int(FV.RowsPerStrip);
    // The strip count is rounded up. For example, 100 rows at 32 rows per strip gives 4 strips,
    // and the last one has 4 rows.
    const size_t strips = (size_t(height) + size_t(rowsPerStrip) - 1) / size_t(rowsPerStrip);
    const bool planar = FV.Planar == 2 && FV.Samples > 1;
    const int planes = planar ? FV.Samples : 1;
    // Too few offsets for every strip of every plane marks the page as aborted.
    if (FV.Offsets.size() < strips * size_t(planes)) FProgress.Abort();  // decode what is there
    const size_t rowBytes = RowBytes(width, planar);
    const size_t sampleBytes = FV.Bits == 16 ? 2 : 1;
    FChunks.resize(size_t(planes));
    // chunky interleaves one row from all planes. planeRow holds one plane row either as stored or
    // spread to one byte or sample per pixel, whichever is larger, plus 8 spare bytes.
    std::vector<uint8_t> chunky(planar ? size_t(width) * size_t(planes) * sampleBytes + 8 : 0);
    std::vector<uint8_t> planeRow(planar ? std::max(rowBytes, size_t(width) * sampleBytes) + 8 : 0);
    int y = 0;
    for (size_t s = 0; s < strips && y < height; ++s) {
        const int rows = std::min(rowsPerStrip, height - y);
        // A JPEG strip counts as rows rows decoded, whatever height its stream had.
        if (FV.Compression == tcJpeg) {
            if (!DecodeJpegChunk(ReadChunk(s, FChunks[0]), bitmap, 0, y)) return Fail();
            y += rows;
            FRowsDone = y;
            Progress(y, height);
            continue;
        }
        std::vector<std::unique_ptr<TRowSource>> sources;
        for (int p = 0; p < planes; ++p) {
            size_t index = s + size_t(p) * strips;
            // Missing offsets for the next strip or plane end decoding here; rows done so far are
            // kept, and Run clears the rest.
            if (index >= FV.Offsets.size()) return Fail();
            sources.push_back(std::make_unique<TRowSource>(FV, ReadChunk(index, FChunks[size_t(p)]), rowBytes, width));
        }
        for (int r = 0; r < rows; ++r, ++y) {
            uint8_t* maskRow = mask ? mask->ScanLine(y) : nullptr;
            if (!planar) {
                const uint8_t* row = sources[0]->Next();
                if (!row) return Fail();
                PrepareRow(row, width, bitmap.ScanLine(y), maskRow);
            } else {
                for (int p = 0; p < planes; ++p) {
                    const uint8_t* row = sources[size_t(p)]->Next();
                    if (!row) return Fail();
                    const uint8_t* samples = row;
                    // Planes below 8 bits are spread to one byte per sample, so TiffConvertRow
                    // receives byte samples for them.
                    if (FV.Bits < 8) {
                        TiffUnpackSamples(row, width, FV.Bits, planeRow.data());
                        samples = planeRow.data();
                    } else if (Differenced()) {
                        std::memcpy(planeRow.data(), row, rowBytes);
                        // Each plane holds a single channel, so differences are undone against the
                        // previous pixel of the same plane.
                        TiffUndoPredictor(planeRow.data(), width, 1, FV.Bits, FFile.BigEndian());
                        samples = planeRow.data();
                    }
                    // Sample p of pixel x goes to slot x * planes + p. For example, with 3 planes
                    // at 8 bits, pixel 2 of plane 1 goes to byte 7.
                    for (int x = 0; x < width; ++x)
                        std::memcpy(&chunky[(size_t(x) * size_t(planes) + size_t(p)) * sampleBytes],
                                    samples + size_t(x) * sampleBytes, sampleBytes);
                }
                // The interleaved row is already unpacked or undone, so PrepareRow is skipped.
                TiffConvertRow(FLayout, chunky.data(), width, bitmap.ScanLine(y), maskRow);
            }
            // Updated after every row, so a failure at any later row still keeps this one.
            FRowsDone = y + 1;
            Progress(y + 1, height);
            if (FProgress.Aborted()) return false;
        }
        // Damage in any plane's source marks the page as damaged; Run then aborts it after
        // decoding.
        if (std::any_of(sources.begin(), sources.end(), [](const auto& src) { return src->Damaged(); })) FDamaged = true;
    }
    return !FProgress.Aborted();
}

bool TTiffReader::DecodeTiles(TIEBitmap& bitmap, TIEBitmap* mask) {
    const int width = int(FV.Width), height = int(FV.Height);
    const int tw = int(FV.TileWidth), tl = int(FV.TileLength);
    // Tile sides are checked before any buffer is sized from them.
    if (tw <= 0 || tl <= 0 || tw > kMaxTileSide || tl > kMaxTileSide) return Fail();
    // Tile counts are rounded up, and tiles are numbered across each tile row first. For example,
    // a width of 1000 with 256-wide tiles gives 4 across.
    const int across = (width + tw - 1) / tw, down = (height + tl - 1) / tl;
    const int64_t total = int64_t(across) * down;
    if (int64_t(FV.Offsets.size()) < total) FProgress.Abort();
    // A row of a full tile, including any padding beyond the page's right edge.
    const size_t rowBytes = RowBytes(tw, false);
    const bool bilevel = bitmap.PixelFormat() == ipf1Bit;
    FChunks.resize(1);
    // Holds one converted tile row: packed bits plus 8 spare bytes for bilevel pages, or 3 bytes
    // per pixel otherwise.
    std::vector<uint8_t> pixels(bilevel ? size_t(tw + 7) / 8 + 8 : size_t(tw) * 3);
    std::vector<uint8_t> maskPixels(mask ? size_t(tw) : 0);
    int64_t done = 0;
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx, ++done) {
            const size_t index = size_t(done);
            if (index >= FV.Offsets.size()) return Fail();
            const int x0 = tx * tw, y0 = ty * tl;
            const int visible = std::min(tw, width - x0);
            if (FV.Compression == tcJpeg) {
                if (!DecodeJpegChunk(ReadChunk(index, FChunks[0]), bitmap, x0, y0)) return Fail();
            } else {
                TRowSource source(FV, ReadChunk(index, FChunks[0]), rowBytes, tw);
                // Rows of the bottom tiles below the page are never requested.
                for (int r = 0; r < tl && y0 + r < height; ++r) {
                    const uint8_t* row = source.Next();
                    if (!row) return Fail();
                    PrepareRow(row, tw, pixels.data(), mask ? maskPixels.data() : nullptr);
                    uint8_t* dst = bitmap.ScanLine(y0 + r);
                    if (bilevel) {
                        // Bits are copied one at a time because x0 need not fall on a byte
                        // boundary.
                        for (int x = 0; x < visible; ++x) {
                            if (IEGetBit(pixels.data(), x)) IESetBit(dst, x0 + x);
                            else IEClearBit(dst, x0 + x);
                        }
                    } else {
                        // Only the part of the tile row that lies on the page is copied.
                        std::memcpy(dst + size_t(x0) * 3, pixels.data(), size_t(visible) * 3);
                    }
                    if (mask) std::memcpy(mask->ScanLine(y0 + r) + x0, maskPixels.data(), size_t(visible));
                }
                if (source.Damaged()) FDamaged = true;
            }
            Progress(done + 1, total);
            if (FProgress.Aborted()) return false;
        }
    }
    return !FProgress.Aborted();
}

bool TTiffReader::DecodeOldJpeg(TIEBitmap& bitmap) {
    int64_t avail = FFile.Available(FV.JpegOffset);
    // A zero offset or an offset beyond the file ends the page.
    if (FV.JpegOffset == 0 || avail <= 0) return Fail();
    // A zero or oversized length reads to the end of the file.
    int64_t n = FV.JpegLength == 0 || FV.JpegLength > avail ? avail : FV.JpegLength;
    std::vector<uint8_t> data(static_cast<size_t>(n));
    if (!FFile.ReadAt(FV.JpegOffset, data.data(), data.size())) return Fail();
    TMemoryStream jpeg(data.data(), data.size());
    TIOParamsVals jpegParams;
    // The stream is decoded straight into the page with the reader's own progress, so its failure
    // aborts the page.
    ReadJpeg({jpeg, bitmap, jpegParams, FProgress});
    return !FProgress.Aborted();
}

void TTiffReader::Run(TIEBitmap& bitmap, int& pageCount, bool useStreamPosition, bool paramsOnly,
                      std::unique_ptr<TIEBitmap>& mask) {
    pageCount = 0;
    // All offsets are taken relative to this base: the stream's current position, or 0.
    FFile.SetBase(useStreamPosition ? FStream.Position() : 0);
    uint32_t first = 0;
    if (!FFile.ReadHeader(first) || first == 0) return (void)Fail();
    TTiffChain chain = WalkTiffChain(FFile, first, FParams.TiffImageIndex);
    // The page count is reported even when the requested page is not found.
    pageCount = chain.PageCount;
    FParams.TiffImageCount = chain.PageCount;
    if (!chain.Found) return (void)Fail();
    TTiffDirectory dir(FFile, std::move(chain.Entries));
    if (!ReadTags(dir)) return (void)Fail();
    FillParams(dir);
    if (FExifMode) TiffReadExifBlock(FFile, dir, FParams.Exif);
    // An EXIF directory often describes no image (metadata only), and its thumbnail directory
    // may name no size: the embedded JPEG stream carries its own.
    const bool oldJpeg = FV.Compression == tcOldJpeg && FV.JpegProc < 2;
    const bool sizeless = FV.Width == 0 || FV.Height == 0;
    // A page with no width or height is accepted only in EXIF mode, and only when no pixels are
    // wanted or they come from an embedded JPEG.
    if (sizeless && !(FExifMode && (paramsOnly || oldJpeg))) return (void)Fail();
    if (paramsOnly) return;

    if (FV.Compression == tcLzw) {
        // A decompressor given in the parameters takes precedence over the global one.
        FV.Lzw = FParams.TiffLzwDecompressor ? FParams.TiffLzwDecompressor : IEGlobalLzwSlots().TiffDecompressor;
        if (!FV.Lzw) return (void)Fail();
    }
    // The size limit is checked after the parameters are returned, so oversized pages still report
    // their tags.
    if (FV.Width > kMaxSide || FV.Height > kMaxSide) return (void)Fail();
    if (oldJpeg) {
        if (DecodeOldJpeg(bitmap) && FParams.TiffAdjustOrientation) TiffApplyOrientation(bitmap, FV.Orientation);
        return;
    }

    FLayout.Photometric = FV.Photometric;
    FLayout.Samples = FV.Samples;
    FLayout.Bits = FV.Bits;
    FLayout.BigEndian = FFile.BigEndian();
    // Matches only the first 15 characters of the Software tag, so any text that follows it still
    // matches.
    FLayout.LookMolli = FV.Software.compare(0, 15, "Look@Molli v1.1") == 0;
    FLayout.Palette = FV.Palette.empty() ? nullptr : FV.Palette.data();
    FLayout.PaletteSize = int(FV.Palette.size());
    static constexpr int kCompressions[] = {tcNone, tcCcittHuffman, tcCcittT4, tcCcittT6, tcLzw, tcJpeg, tcPackBits};
    const bool jpeg = FV.Compression == tcJpeg;
    if (std::find(std::begin(kCompressions), std::end(kCompressions), FV.Compression) == std::end(kCompressions))
        return (void)Fail();
    // JPEG data yields its own pixels, so the layout check covers only the row decoders.
    if (!jpeg && !TiffLayoutSupported(FLayout)) return (void)Fail();
    if (TiffIsCcitt(FV.Compression) && !TiffIsBilevel(FLayout)) return (void)Fail();
    if (FV.Tiled && FV.Planar == 2 && FV.Samples > 1) return (void)Fail();  // refused before any allocation

    const TImagePixelFormat format = TiffIsBilevel(FLayout) && !jpeg ? ipf1Bit : ipf24RGB;
    // The page's byte size is checked against the caller's limit before anything is allocated.
    if (!IEImageBytes(FV.Width, FV.Height, int(IEBitsPerPixel[format]), FParams.MaxImageBytes)) return (void)Fail();
    bitmap.Allocate(int(FV.Width), int(FV.Height), format);
    // Tiles may leave gaps; strips clear what they did not reach (below).
    if (FV.Tiled) bitmap.Fill(format == ipf1Bit ? 0xFF : 0x00);
    const int unpackWidth = int(FV.Tiled ? FV.TileWidth : FV.Width);
    // The buffer holds one unpacked row of the page, or of a tile for tiled pages, plus 8 spare
    // bytes.
    if (TiffNeedsUnpack(FLayout)) FUnpacked.resize(size_t(unpackWidth) * size_t(FV.Samples) + 8);

    // A mask is made for four samples with ExtraSamples 2, for two 8-bit samples, or for
    // four-sample RGB; it is never made in EXIF mode.
    const bool wantMask = !FExifMode && ((FV.Samples == 4 && FV.ExtraSamples == 2) ||
                                         (FV.Samples == 2 && FV.Bits == 8) ||
                                         (FV.Samples == 4 && FV.Photometric == 2));
    if (wantMask) {
        mask = std::make_unique<TIEBitmap>();
        mask->Allocate(int(FV.Width), int(FV.Height), ipf8Gray);
        // Starts at 255, so pixels that no decoded row reaches keep the full alpha value.
        mask->Fill(255);
    }
    bool ok = FV.Tiled ? DecodeTiles(bitmap, mask.get()) : DecodeStrips(bitmap, mask.get());
    // The whole page is there, but the caller must know that some rows were lost.
    if (FDamaged) FProgress.Abort();
    // Rows of a stripped page that were never decoded are cleared with the same fill the tiled
    // path uses.
    for (int y = FRowsDone; !FV.Tiled && y < int(FV.Height); ++y)
        std::memset(bitmap.ScanLine(y), format == ipf1Bit ? 0xFF : 0x00, size_t(bitmap.RowLen()));
    // Orientation is applied only to a page that decoded fully, and the mask is turned the same
    // way.
    if (ok && FParams.TiffAdjustOrientation && FV.Orientation != 1) {
        TiffApplyOrientation(bitmap, FV.Orientation);
        if (mask) TiffApplyOrientation(*mask, FV.Orientation);
    }
}
}  // namespace

int ReadTiff(const TReadArgs& a, bool exifMode, bool useStreamPosition) {
    TTiffReader reader(a.Stream, a.Params, a.Progress, exifMode);
    // A caller without a mask slot gets the mask into this local pointer, which is discarded on
    // return.
    std::unique_ptr<TIEBitmap> unused;
    int pageCount = 0;
    reader.Run(a.Bitmap, pageCount, useStreamPosition, a.ParamsOnly, a.Mask ? *a.Mask : unused);
    return pageCount;
}
