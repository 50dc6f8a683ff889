/*
 * Converts capability values between TCapValue and the malloc-allocated TWAIN container blocks.
 * MakeContainer writes a one-value, enumeration, array or range block from a TCapValue, and it
 * packs list items at their type's size. ReadSetValue reads the value that an application sets
 * from a container it supplies, and it bounds every read by the block's usable size. PutItem and
 * GetItem move the low 1, 2 or 4 bytes of a 32-bit slot, and ItemAsDouble turns a slot into a
 * number.
 */
#include "platform/twain/sane/containers.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

// Stores the low bytes of an item in its type's size.
void PutItem(TW_UINT8* at, TW_UINT16 itemType, TW_UINT32 item)
{
    // A size of 1 or 2 stores that many low bytes, and any other size stores all 4. When the size
    // is 2, item 0x12345 is stored as 0x2345.
    const unsigned size = TWItemSize(itemType);
    if (size == 1) *at = TW_UINT8(item);
    else if (size == 2) { const TW_UINT16 v = TW_UINT16(item); std::memcpy(at, &v, 2); }
    else std::memcpy(at, &item, 4);
}

TW_UINT32 GetItem(const TW_UINT8* at, TW_UINT16 itemType)
{
    // This mirrors PutItem: the narrow reads are zero-extended into the 32-bit result.
    const unsigned size = TWItemSize(itemType);
    if (size == 1) return *at;
    if (size == 2) { TW_UINT16 v; std::memcpy(&v, at, 2); return v; }
    TW_UINT32 v;
    std::memcpy(&v, at, 4);
    return v;
}

// Only types of 1 to 4 bytes count as numbers. Because of the short-circuit in ReadSetValue, this
// check also keeps a size of 0 from reaching the item-count division.
bool Numeric(TW_UINT16 itemType) { const unsigned s = TWItemSize(itemType); return s >= 1 && s <= 4; }

} // namespace

TCapValue TCapValue::One(TW_UINT16 itemType, TW_UINT32 item)
{
    TCapValue v;
    v.ItemType = itemType;
    v.Items = {item};
    // Current is also set, so AsCurrent gives the same single value back.
    v.Current = item;
    return v;
}

TCapValue TCapValue::Enum(TW_UINT16 itemType, std::vector<TW_UINT32> items, TW_UINT32 current)
{
    TCapValue v;
    v.Shape = TWON_ENUMERATION;
    v.ItemType = itemType;
    v.Items = std::move(items);
    v.Current = current;
    // If current appears more than once, the last match sets both indices. If it is absent, both
    // indices stay 0.
    for (std::size_t i = 0; i < v.Items.size(); ++i)
        if (v.Items[i] == current) v.CurrentIndex = v.DefaultIndex = TW_UINT32(i);
    return v;
}

TCapValue TCapValue::Array(TW_UINT16 itemType, std::vector<TW_UINT32> items)
{
    TCapValue v;
    v.Shape = TWON_ARRAY;
    v.ItemType = itemType;
    v.Items = std::move(items);
    return v;
}

TCapValue TCapValue::Range(TW_UINT16 itemType, TW_UINT32 min, TW_UINT32 max, TW_UINT32 step, TW_UINT32 current)
{
    TCapValue v;
    v.Shape = TWON_RANGE;
    v.ItemType = itemType;
    v.Min = min;
    v.Max = max;
    v.Step = step;
    // A range's default is set to its starting current value.
    v.Default = v.Current = current;
    return v;
}

TCapValue TCapValue::AsCurrent() const { return One(ItemType, Current); }

TW_HANDLE MakeContainer(const TCapValue& value, TW_UINT16& conType)
{
    // conType is set before the allocation, so it holds the shape even when null is returned.
    conType = value.Shape;
    if (value.Shape == TWON_RANGE) {
        // calloc zeroes the block, so no uninitialised bytes, padding included, go out to the
        // application.
        auto* r = static_cast<TW_RANGE*>(std::calloc(1, sizeof(TW_RANGE)));
        if (!r) return nullptr;
        r->ItemType = value.ItemType;
        r->MinValue = value.Min;
        r->MaxValue = value.Max;
        r->StepSize = value.Step;
        r->DefaultValue = value.Default;
        r->CurrentValue = value.Current;
        return r;
    }
    if (value.Shape == TWON_ENUMERATION) {
        const unsigned size = TWItemSize(value.ItemType);
        // The size is the header, plus the items packed at their own size, plus 4 spare bytes.
        // Three items of 2 bytes need the ItemList offset plus 6 + 4 bytes.
        auto* e = static_cast<TW_ENUMERATION*>(std::calloc(1, offsetof(TW_ENUMERATION, ItemList) + value.Items.size() * size + 4));
        if (!e) return nullptr;
        e->ItemType = value.ItemType;
        e->NumItems = TW_UINT32(value.Items.size());
        e->CurrentIndex = value.CurrentIndex;
        e->DefaultIndex = value.DefaultIndex;
        for (std::size_t i = 0; i < value.Items.size(); ++i) PutItem(e->ItemList + i * size, value.ItemType, value.Items[i]);
        return e;
    }
    if (value.Shape == TWON_ARRAY) {
        const unsigned size = TWItemSize(value.ItemType);
        auto* a = static_cast<TW_ARRAY*>(std::calloc(1, offsetof(TW_ARRAY, ItemList) + value.Items.size() * size + 4));
        if (!a) return nullptr;
        a->ItemType = value.ItemType;
        a->NumItems = TW_UINT32(value.Items.size());
        for (std::size_t i = 0; i < value.Items.size(); ++i) PutItem(a->ItemList + i * size, value.ItemType, value.Items[i]);
        return a;
    }
    auto* o = static_cast<TW_ONEVALUE*>(std::calloc(1, sizeof(TW_ONEVALUE)));
    if (!o) return nullptr;
    o->ItemType = value.ItemType;
    // A one-value with no items falls back to Current.
    o->Item = value.Items.empty() ? value.Current : value.Items[0];
    return o;
}

bool ReadSetValue(const TW_CAPABILITY& cap, TW_UINT16& itemType, TW_UINT32& item)
{
    if (!cap.hContainer) return false;
    // The usable size may exceed what was requested, but it never falls short of it, so it serves
    // as an upper bound for every read below. It relies on the container having come from malloc.
    const std::size_t block = malloc_usable_size(cap.hContainer);
    const auto* bytes = static_cast<const TW_UINT8*>(cap.hContainer);
    switch (cap.ConType) {
    case TWON_ONEVALUE: {
        // The whole structure must fit in the block before it is copied.
        if (block < sizeof(TW_ONEVALUE)) return false;
        TW_ONEVALUE o;
        std::memcpy(&o, bytes, sizeof o);
        if (!Numeric(o.ItemType)) return false;
        itemType = o.ItemType;
        // The item sits in the low bytes of its 32-bit field.
        item = GetItem(bytes + offsetof(TW_ONEVALUE, Item), o.ItemType);
        return true;
    }
    case TWON_ENUMERATION: {
        if (block < offsetof(TW_ENUMERATION, ItemList)) return false;
        TW_ENUMERATION e;
        // Only the fixed header is copied; the items are read in place from the block.
        std::memcpy(&e, bytes, offsetof(TW_ENUMERATION, ItemList));
        const unsigned size = TWItemSize(e.ItemType);
        // The current index must name one of the items, and the declared count must fit in the
        // bytes after the header. With 20 bytes after the header and 4-byte items, at most 5 items
        // are accepted.
        if (!Numeric(e.ItemType) || e.CurrentIndex >= e.NumItems
            || e.NumItems > (block - offsetof(TW_ENUMERATION, ItemList)) / size)
            return false;
        itemType = e.ItemType;
        item = GetItem(bytes + offsetof(TW_ENUMERATION, ItemList) + std::size_t(e.CurrentIndex) * size, e.ItemType);
        return true;
    }
    case TWON_RANGE: {
        if (block < sizeof(TW_RANGE)) return false;
        TW_RANGE r;
        std::memcpy(&r, bytes, sizeof r);
        if (!Numeric(r.ItemType)) return false;
        itemType = r.ItemType;
        // A range's current value fills a whole 32-bit slot, so it is taken as it is.
        item = r.CurrentValue;
        return true;
    }
    default:
        return false;
    }
}

double ItemAsDouble(TW_UINT16 itemType, TW_UINT32 item)
{
    switch (itemType) {
    // FIX32 goes through its own conversion. The signed types are sign-extended from their low
    // bits, so an INT16 slot of 0xFFFF gives -1. Every other type is read as unsigned.
    case TWTY_FIX32: return Fix32ToDouble(ItemToFix32(item));
    case TWTY_INT8: return TW_INT8(item);
    case TWTY_INT16: return TW_INT16(item);
    case TWTY_INT32: return TW_INT32(item);
    default: return item;
    }
}
