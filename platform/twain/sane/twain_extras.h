#pragma once
// Definitions from later editions of the public TWAIN standard that the bridge uses beyond the
// shared 1.9 set: the condition codes for an open cover and an empty feeder,
// the duplex values and the query-support bits.

#include "platform/twain/twain_types.h"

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

