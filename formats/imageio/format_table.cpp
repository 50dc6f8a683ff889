/*
 * Holds the program's single table of image formats and the lookups over it. Each row pairs
 * extensions and a content probe with the reader and writer. Some rows route through local
 * wrappers that also record image counts or fold JPEG metadata in and out. Extensions from callers
 * are normalised to upper case without the dot before they are matched against a row's
 * ";"-separated lists. Whether GIF can be read or written depends on the program-wide LZW slots,
 * so the readable, writable and offered-save lists are recomputed on each call rather than cached.
 */
#include "formats/imageio/format_table.h"

#include "formats/bmp/bmp.h"
#include "formats/gif/gif.h"
#include "formats/ico/ico.h"
#include "formats/imageio/jpeg_metadata.h"
#include "formats/jp2/jp2.h"
#include "formats/jpeg/jpeg.h"
#include "formats/pcx/pcx.h"
#include "formats/png/png.h"
#include "formats/pxm/pxm.h"
#include "formats/tga/tga.h"
#include "formats/tiff/tiff.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

std::string Upper(std::string s)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Compares exactly n bytes, so a literal's terminating zero or embedded zeros count when n
// includes them.
bool Starts(const TProbeInput& in, const char* text, size_t n) { return std::memcmp(in.Head, text, n) == 0; }

// Stream headers written with StreamHeaders carry the format's name, zero-terminated.
bool IsTiff(const TProbeInput& in)
{
    // Length 5 takes in the zero after "TIFF", so only a stream header matches that branch;
    // otherwise the two byte-order marks are accepted.
    return (in.Size > 12 && Starts(in, "TIFF", 5)) || (in.Size > 8 && (Starts(in, "II", 2) || Starts(in, "MM", 2)));
}

bool IsGif(const TProbeInput& in) { return in.Size > 13 && Starts(in, "GIF", 3); }

// Ranked loose because FindJpegStart searches the stream for a marker instead of checking a fixed
// signature.
bool IsJpeg(const TProbeInput& in) { return (in.Size > 12 && Starts(in, "JFIF", 5)) || FindJpegStart(in.Stream) >= 0; }

bool IsPcx(const TProbeInput& in)
{
    // "PCX" with length 4 needs the zero terminator too; the last branch accepts first byte 0x0A
    // and second byte at most 5 when more than 128 bytes remain.
    return (in.Size > 12 && Starts(in, "PCX2", 5)) || (in.Size > 4 && Starts(in, "PCX", 4)) ||
           (in.Size > 128 && in.Head[0] == 0x0A && in.Head[1] <= 5);
}

bool IsBmp(const TProbeInput& in) { return in.Size > 14 && Starts(in, "BM", 2); }

// Icon and cursor directories: reserved 0, type 1 (icon) or 2 (cursor), at least one image
// whose directory entry has reserved byte 0 and one or no planes.
bool IsIconDirectory(const TProbeInput& in, int type)
{
    const uint8_t* h = in.Head;
    // Little-endian count from bytes 4 and 5; bytes 00 00 01 00 02 00 give an icon directory of
    // two images.
    const int count = h[4] | h[5] << 8;
    // Byte 9 is checked as the first directory entry's reserved byte.
    return in.Size >= 6 && h[0] == 0 && h[1] == 0 && h[2] == type && h[3] == 0 && count > 0 && h[9] == 0;
}
bool IsIcon(const TProbeInput& in) { return IsIconDirectory(in, 1); }
bool IsCursor(const TProbeInput& in) { return IsIconDirectory(in, 2); }

// More than 8 bytes must remain before the PNG check runs on the stream.
bool IsPngStream(const TProbeInput& in) { return in.Size > 8 && IsPng(in.Stream); }
bool IsPxmStream(const TProbeInput& in) { return IsPxm(in.Stream); }
// Twelve bytes are compared, including the leading zeros the literal holds.
bool IsJp2File(const TProbeInput& in) { return Starts(in, "\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12); }
bool IsJ2kStream(const TProbeInput& in) { return Starts(in, "\xFF\x4F\xFF\x51", 4); }

// Probe ranks: signatures first, then the icon directories, the pixmap header and, last, the
// loose JPEG marker search and the JPEG 2000 signatures behind it.
constexpr int kSignature = 0, kDirectory = 1, kHeader = 2, kLoose = 3, kAfterLoose = 4;

void ReadTiffRow(const TReadArgs& a) { a.Params.TiffImageCount = ReadTiff(a); }
void ReadGifRow(const TReadArgs& a) { a.Params.GifImageCount = ReadGif(a); }
void ReadJpegRow(const TReadArgs& a)
{
    ReadJpeg(a);
    // Runs after the read because the markers it parses are those the JPEG reader just stored in
    // Params.
    DecodeJpegMetadata(a.Params);
}
void WriteJpegRow(const TWriteArgs& a)
{
    // Must precede WriteJpeg so that edited IPTC data is among the markers the writer emits.
    FoldIptcIntoMarkers(a.Params);
    WriteJpeg(a);
}
std::unique_ptr<TRowSource> JpegRowSource(TStream& stream, TIOParamsVals& params, TProgressRec& progress)
{
    std::unique_ptr<TRowSource> rows = OpenJpegRows(stream, params, progress);
    // Metadata is decoded only when the row source opened; a null source leaves Params untouched.
    if (rows) DecodeJpegMetadata(params);
    return rows;
}
std::unique_ptr<TRowSink> JpegRowSink(TStream& stream, TIOParamsVals& params, int32_t width, int32_t height,
                                      TProgressRec& progress)
{
    FoldIptcIntoMarkers(params);
    return CreateJpegRows(stream, params, width, height, progress);
}
void ReadPngRow(const TReadArgs& a) { ReadPng(a); }
void WriteTiffRow(const TWriteArgs& a) { WriteTiff(a); }

}  // namespace

// Table order matters: extension lookups return the first matching row, and probes of equal rank
// run in this order.
const std::vector<TFileFormatInfo>& IEFileFormats()
{
    // Metafiles are recognised or routed but have no codec, icons and cursors have no writer;
    // Targa has no signature and is found by its extension.
    static const std::vector<TFileFormatInfo> table = {
        {ftTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F", "", kSignature, IsTiff, ReadTiffRow, WriteTiffRow, false},
        {ftGIF, "CompuServe Bitmap", "GIF", "", kSignature, IsGif, ReadGifRow, WriteGif, true},
        {ftJPEG, "JPEG Bitmap", "JPG;JPEG;JPE", "", kLoose, IsJpeg, ReadJpegRow, WriteJpegRow, false, JpegRowSource,
         JpegRowSink},
        {ftPCX, "PaintBrush", "PCX", "", kSignature, IsPcx, ReadPcx, WritePcx, false},
        {ftBMP, "Windows Bitmap", "BMP;DIB;RLE", "", kSignature, IsBmp, ReadBmp, WriteBmp, false},
        {ftICO, "Windows Icon", "ICO", "", kDirectory, IsIcon, ReadIco, nullptr, false},
        {ftCUR, "Windows Cursor", "CUR", "", kDirectory, IsCursor, ReadCur, nullptr, false},
        {ftPNG, "Portable Network Graphics", "PNG", "", kSignature, IsPngStream, ReadPngRow, WritePng, true},
        {ftWMF, "Windows Metafile", "WMF", "", kSignature, nullptr, nullptr, nullptr, false},
        {ftEMF, "Enhanced Windows Metafile", "EMF", "", kSignature, nullptr, nullptr, nullptr, false},
        // ".win" is routed to Targa though the row does not list it.
        {ftTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", "WIN", kSignature, nullptr, ReadTga, WriteTga, false},
        {ftPXM, "Portable Pixmap, GreyMap, BitMap", "PXM;PPM;PGM;PBM", "", kHeader, IsPxmStream, ReadPxm, WritePxm,
         false, OpenPxmRows, CreatePxmRows},
        {ftJP2, "JPEG2000", "JP2", "", kAfterLoose, IsJp2File, ReadJp2, WriteJp2, false},
        {ftJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", "", kAfterLoose, IsJ2kStream, ReadJ2k, WriteJ2k, false},
    };
    // The function-local static is built on first call and lives for the program, so returned row
    // pointers stay valid.
    return table;
}

namespace {

bool ListHas(const std::string& list, const std::string& extension)
{
    size_t start = 0;
    // Using <= lets the final segment be read; after it, start becomes size+1 and the loop ends.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        // Empty segments are skipped, and a match needs the whole segment: "TIFF" fails against
        // "TIF" and then matches at offset 4.
        if (end > start && list.compare(start, end - start, extension) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string Normalised(std::string extension)
{
    // Removes only one leading dot, so ".jpg" becomes "JPG".
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    return Upper(extension);
}

}  // namespace

const TFileFormatInfo* IEFindFormatByExtension(std::string extension)
{
    extension = Normalised(extension);
    // An empty name matches nothing and returns null early.
    if (extension.empty()) return nullptr;
    for (const TFileFormatInfo& row : IEFileFormats())
        if (ListHas(row.Extensions, extension)) return &row;
    return nullptr;
}

const TFileFormatInfo* IEFindRouteForFile(const std::string& fileName)
{
    // IEFileExtension gives ".tga"; normalising makes it "TGA", and the hidden list also sends
    // "WIN" to Targa.
    const std::string extension = Normalised(IEFileExtension(fileName));
    if (extension.empty()) return nullptr;
    for (const TFileFormatInfo& row : IEFileFormats())
        if (ListHas(row.Extensions, extension) || ListHas(row.HiddenExtensions, extension)) return &row;
    return nullptr;
}

const TFileFormatInfo* IEFindFormatByType(TImageFileType type)
{
    const auto& table = IEFileFormats();
    auto it = std::find_if(table.begin(), table.end(), [type](const TFileFormatInfo& r) { return r.FileType == type; });
    return it == table.end() ? nullptr : &*it;
}

bool IECanRead(const TFileFormatInfo& row)
{
    // A GIF row with a reader still counts as unreadable until a decompressor is installed.
    return row.Read && (row.FileType != ftGIF || IEGlobalLzwSlots().GifDecompressor != nullptr);
}

bool IECanWrite(const TFileFormatInfo& row)
{
    return row.Write && (row.FileType != ftGIF || IEGlobalLzwSlots().GifCompressor != nullptr);
}

std::vector<const TFileFormatInfo*> IEReadableFormats()
{
    std::vector<const TFileFormatInfo*> rows;
    for (const TFileFormatInfo& row : IEFileFormats())
        if (IECanRead(row)) rows.push_back(&row);
    return rows;
}

std::vector<const TFileFormatInfo*> IEWritableFormats()
{
    std::vector<const TFileFormatInfo*> rows;
    for (const TFileFormatInfo& row : IEFileFormats())
        if (IECanWrite(row)) rows.push_back(&row);
    return rows;
}

// With no ';' the find yields npos and substr takes the whole list.
std::string IEFirstExtension(const TFileFormatInfo& row) { return row.Extensions.substr(0, row.Extensions.find(';')); }

std::string IEFileExtension(const std::string& fileName)
{
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    // A dot before the last '/' belongs to a directory name, so "a.d/file" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = fileName.substr(dot);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::vector<TSaveType> IEOfferedSaveTypes()
{
    // BMP appears twice with header forms 1 and 2; the other entries keep the default of -1.
    static const TSaveType kSaveTypes[] = {
        {"JPEG Bitmap (JPG)", "jpg", ftJPEG},
        {"TIFF Bitmap (TIF)", "tif", ftTIFF},
        {"PaintBrush (PCX)", "pcx", ftPCX},
        {"Portable Network Graphics (PNG)", "png", ftPNG},
        {"Windows Bitmap (BMP)", "bmp", ftBMP, 1},
        {"OS/2 Bitmap (BMP)", "bmp", ftBMP, 2},
        {"Targa Bitmap (TGA)", "tga", ftTGA},
        {"Portable PixMap (PXM)", "pxm", ftPXM},
        {"Portable PixMap (PPM)", "ppm", ftPXM},
        {"Portable GreyMap (PGM)", "pgm", ftPXM},
        {"Portable Bitmap (PBM)", "pbm", ftPXM},
        {"Compuserve Bitmap (GIF)", "gif", ftGIF},
    };
    std::vector<TSaveType> offered;
    for (const TSaveType& type : kSaveTypes) {
        const TFileFormatInfo* row = IEFindFormatByType(type.FileType);
        // Types whose format has no writer, or GIF without a compressor, are dropped and the later
        // types move up.
        if (row && IECanWrite(*row)) offered.push_back(type);
    }
    return offered;
}

int IESaveTypeIndex(TImageFileType type)
{
    // Positions depend on what is offered now: with every type writable, ftPXM gives 8; ftBMP
    // gives 5, from its first entry.
    const std::vector<TSaveType> offered = IEOfferedSaveTypes();
    for (size_t i = 0; i < offered.size(); ++i)
        if (offered[i].FileType == type) return int(i) + 1;
    return 0;
}
