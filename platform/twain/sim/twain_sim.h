#pragma once
// A scriptable TWAIN source manager for tests. Built as a shared module exporting DSM_Entry,
// it is loaded by the session like any manager ($NUMERAK_TWAIN_DSM); a test linked against
// the same module scripts it with TwainSimReset and reads back, in order, every triplet the
// session sent (TwainSimLog). It checks the TWAIN state order and answers TWRC_FAILURE with
// TWCC_SEQERROR to a triplet sent in the wrong state.

#include "platform/twain/twain_types.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The answer to DAT_CAPABILITY/MSG_GET for one capability, and how MSG_SET is taken.
struct TSimCapability {
    TW_UINT16 ConType = TWON_ONEVALUE;
    TW_UINT16 ItemType = TWTY_UINT16;
    std::vector<double> Items;  // enumeration and array items; a one-value uses Current
    double Current = 0;
    TW_UINT32 CurrentIndex = 0;
    double Low = 0, High = 0, Step = 0;
    std::string Text;  // one-value string items
    TW_UINT16 GetReturn = TWRC_SUCCESS;
    TW_UINT16 SetReturn = TWRC_SUCCESS;
    // A successful one-value set becomes the current value (a stubborn source keeps its own).
    bool TakeSets = true;
    // Hostile: NumItems claims this many items more than the block holds.
    TW_UINT32 ExtraClaimedItems = 0;
};

struct TSimStrip {
    TW_UINT16 Return = TWRC_SUCCESS;
    TW_UINT32 BytesPerRow = 0, Columns = 0, Rows = 0, XOffset = 0, YOffset = 0;
    std::vector<uint8_t> Data;  // copied into the application's buffer, as far as it fits
    // BytesWritten reported; by default the size of Data.
    std::optional<TW_UINT32> BytesWritten;
};

struct TSimSource {
    std::string ProductName;
    std::map<TW_UINT16, TSimCapability> Capabilities;
    TW_UINT16 OpenReturn = TWRC_SUCCESS;
    TW_UINT16 OpenCondition = TWCC_NODS;
    TW_UINT16 EnableReturn = TWRC_SUCCESS;
    // Messages handed out by successive MSG_PROCESSEVENT polls while enabled; MSG_NULL answers
    // TWRC_NOTDSEVENT. When they run out, the simulated user closes the driver (MSG_CLOSEDSREQ).
    std::vector<TW_UINT16> Events{MSG_XFERREADY};
    TW_UINT16 ImageInfoReturn = TWRC_SUCCESS;
    TW_IMAGEINFO ImageInfo{};
    // The information given once the last strip is delivered (also after MSG_ENDXFER), for
    // images of undetermined length.
    std::optional<TW_IMAGEINFO> FinalImageInfo;
    TW_UINT16 SetupMemReturn = TWRC_SUCCESS;
    TW_SETUPMEMXFER SetupMem{64, 1u << 20, 4096};
    std::vector<TSimStrip> Strips;
    // Answer repeated once the strips run out (0: TWRC_FAILURE).
    std::optional<TW_UINT16> EndlessStripReturn;
    TW_UINT16 NativeReturn = TWRC_XFERDONE;
    std::vector<uint8_t> Dib;
    TW_UINT16 PendingAfterEnd = 0;
    TW_UINT16 ImageLayoutReturn = TWRC_SUCCESS;
    TW_FRAME Layout{};
};

struct TSimScript {
    std::vector<TSimSource> Sources;
    TW_UINT16 OpenManagerReturn = TWRC_SUCCESS;
    // Hostile: MSG_GETFIRST/MSG_GETNEXT answer this instead of TWRC_ENDOFLIST at the end.
    TW_UINT16 EndOfListReturn = TWRC_ENDOFLIST;
    // Index of the source opened for an empty identity.
    size_t DefaultSource = 0;
};

// A packed bottom-up DIB for TSimSource::Dib: the header, a colour table of zeros for 1 to
// 8 bits, then rows of fill padded to four bytes.
inline std::vector<uint8_t> SimPackedDib(int width, int height, int bitCount, uint8_t fill = 0)
{
    TW_BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = TW_UINT16(bitCount);
    const size_t table = bitCount <= 8 ? (size_t(1) << bitCount) * 4 : 0;
    const size_t stride = (size_t(width) * size_t(bitCount) + 31) / 32 * 4;
    std::vector<uint8_t> dib(sizeof h + table + stride * size_t(height), fill);
    std::memcpy(dib.data(), &h, sizeof h);
    std::memset(dib.data() + sizeof h, 0, table);
    return dib;
}

void TwainSimReset(const TSimScript& script);
// Every triplet received, as "DG DAT MSG" with the capability and the sent container for
// DAT_CAPABILITY, e.g. "CONTROL CAPABILITY SET ICAP_PIXELTYPE ONEVALUE UINT16 2".
std::vector<std::string> TwainSimLog();
// The capability values as the source holds them now (after sets).
TSimCapability TwainSimCapability(size_t source, TW_UINT16 capability);
// Name of the source opened last, empty before any.
std::string TwainSimOpenedSource();
// The last TW_USERINTERFACE received with MSG_ENABLEDS.
TW_USERINTERFACE TwainSimLastUserInterface();
// The last frame received with DAT_IMAGELAYOUT/MSG_SET.
TW_FRAME TwainSimLastLayout();
// Whether every opened manager and source was closed again.
bool TwainSimAllClosed();
