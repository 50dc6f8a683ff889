#pragma once
// Capability containers as the bridge hands them out and takes them in, following the memory
// rules of twain_types.h: blocks from malloc, bounded by malloc_usable_size when read.

#include "platform/twain/twain_types.h"

#include <vector>

// A capability's value in one of the three shapes the bridge answers with. Items hold 32-bit
// slots (a TW_FIX32 byte for byte, small types in the low bits).
struct TCapValue {
    TW_UINT16 Shape = TWON_ONEVALUE;  // TWON_ONEVALUE, TWON_ENUMERATION, TWON_RANGE or TWON_ARRAY
    TW_UINT16 ItemType = TWTY_UINT16;
    std::vector<TW_UINT32> Items;     // one value: Items[0]; enumeration: every item
    TW_UINT32 CurrentIndex = 0, DefaultIndex = 0;
    TW_UINT32 Min = 0, Max = 0, Step = 0, Default = 0, Current = 0;  // range

    static TCapValue One(TW_UINT16 itemType, TW_UINT32 item);
    static TCapValue Enum(TW_UINT16 itemType, std::vector<TW_UINT32> items, TW_UINT32 current);
    static TCapValue Array(TW_UINT16 itemType, std::vector<TW_UINT32> items);
    static TCapValue Range(TW_UINT16 itemType, TW_UINT32 min, TW_UINT32 max, TW_UINT32 step, TW_UINT32 current);
    // The current value as a one-value container.
    TCapValue AsCurrent() const;
};

// A new container block; null when memory runs out. conType receives its shape.
TW_HANDLE MakeContainer(const TCapValue& value, TW_UINT16& conType);

// The value an application sets: the one value, the enumeration's current item or the range's
// current value. False when the container is missing, of another shape, or claims more than its
// block holds.
bool ReadSetValue(const TW_CAPABILITY& cap, TW_UINT16& itemType, TW_UINT32& item);

// Item slots as numbers.
double ItemAsDouble(TW_UINT16 itemType, TW_UINT32 item);
