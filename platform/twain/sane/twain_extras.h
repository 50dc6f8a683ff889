#pragma once
// Definitions from later editions of the public TWAIN standard that the bridge uses beyond the
// shared 1.9 set: the readable status text, and the condition codes for an open cover and an
// empty feeder.

#include "platform/twain/twain_types.h"

inline constexpr TW_UINT16 DAT_STATUSUTF8 = 0x0023;

inline constexpr TW_UINT16 TWCC_INTERLOCK = 24;  // cover or door open
inline constexpr TW_UINT16 TWCC_NOMEDIA = 29;    // no paper in the feeder

// CAP_DUPLEX values
inline constexpr TW_UINT16 TWDX_NONE = 0;
inline constexpr TW_UINT16 TWDX_1PASSDUPLEX = 1;

// MSG_QUERYSUPPORT answer bits
inline constexpr TW_INT32 TWQC_GET = 0x0001;
inline constexpr TW_INT32 TWQC_SET = 0x0002;
inline constexpr TW_INT32 TWQC_GETDEFAULT = 0x0004;
inline constexpr TW_INT32 TWQC_GETCURRENT = 0x0008;
inline constexpr TW_INT32 TWQC_RESET = 0x0010;

#pragma pack(push, 2)
// The application fills Status; the source answers with a NUL-terminated UTF-8 text in a
// block the application frees.
struct TW_STATUSUTF8 {
    TW_STATUS Status;
    TW_UINT32 Size;
    TW_HANDLE UTF8string;
};
#pragma pack(pop)
