#pragma once
// The format registry: one row per file type, in the program's order. A row names the format
// for dialogs and descriptions, lists its extensions, recognises its content and holds its
// reader and writer; a format without a reader or writer has a null function there. Dispatch,
// both file dialogs, the default-format choice, the conversion page and the command-line tools
// all read this one table. Adding a codec means one row here plus its own header and source.

#include "formats/core/codec_args.h"
#include "formats/core/io_params.h"
#include "formats/core/row_pipe.h"

#include <memory>
#include <string>
#include <vector>

// What a content probe sees: the stream at the start of the data (the caller restores the
// position afterwards), the first bytes of it (zero-filled when shorter) and the bytes left.
struct TProbeInput {
    TStream& Stream;
    const uint8_t* Head;  // 16 bytes
    int64_t Size;
};

struct TFileFormatInfo {
    TImageFileType FileType;
    std::string FullName;
    std::string Extensions;        // upper case, separated by ";"
    std::string HiddenExtensions;  // also routed to this row on load and save, but not listed
    // Probes run by rank, then table order; the loose ones (a JPEG marker anywhere in the
    // first bytes) rank last so that a format with a signature is never taken for them.
    int ProbeRank;
    bool (*Probe)(const TProbeInput&);
    void (*Read)(const TReadArgs&);
    void (*Write)(const TWriteArgs&);
    // The reader reports a background colour (TReadArgs::Background) for the view.
    bool CarriesBackground;
    // Row-by-row forms of the reader and the writer, for conversions that need no whole image
    // (see row_pipe.h); null for formats without them.
    std::unique_ptr<TRowSource> (*OpenRows)(TStream&, TIOParamsVals&, TProgressRec&) = nullptr;
    std::unique_ptr<TRowSink> (*CreateRows)(TStream&, TIOParamsVals&, int32_t width, int32_t height,
                                            TProgressRec&) = nullptr;
};

// Built once, in table order.
const std::vector<TFileFormatInfo>& IEFileFormats();
// Row of a listed extension given with or without its dot, in any case; null when none.
const TFileFormatInfo* IEFindFormatByExtension(std::string extension);
// Row that loads and saves of a file name are routed to: listed and hidden extensions alike.
const TFileFormatInfo* IEFindRouteForFile(const std::string& fileName);
const TFileFormatInfo* IEFindFormatByType(TImageFileType type);
// A row can be read or written when it has the function; GIF only while the program-wide GIF
// LZW routines are installed.
bool IECanRead(const TFileFormatInfo& row);
bool IECanWrite(const TFileFormatInfo& row);
// The rows that can be read, and those that can be written, in table order (for lists of
// formats offered to the user).
std::vector<const TFileFormatInfo*> IEReadableFormats();
std::vector<const TFileFormatInfo*> IEWritableFormats();
// First extension of the row, e.g. "TIF".
std::string IEFirstExtension(const TFileFormatInfo& row);
// Extension of a file name from its last dot, lower-cased, with the dot (".jpg"); empty if none.
std::string IEFileExtension(const std::string& fileName);

// The file types of the save dialog, in their order. Several may share a format (the two BMP
// header forms, the pixmap extensions); BmpVersion is the header form a BMP type asks for.
struct TSaveType {
    const char* Name;
    const char* Extension;  // lower case, without the dot
    TImageFileType FileType;
    int BmpVersion = -1;    // -1: the type does not choose one
};
// Only the types whose format can be written are offered.
std::vector<TSaveType> IEOfferedSaveTypes();
// 1-based position of the first offered save type of a format; 0 when none is offered.
int IESaveTypeIndex(TImageFileType type);
