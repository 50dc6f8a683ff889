#pragma once
// The values a source reports for one capability, and what the program sends back. Changed
// records which parts were set since the last Clear, so that only those are negotiated.

#include <cstddef>
#include <cstdint>
#include <vector>

enum TIEListChange : uint8_t { lcItems = 1, lcRange = 2, lcCurrent = 4 };

template <typename T>
class TIECapabilityList {
public:
    const std::vector<T>& Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    T Item(int index) const { return FItems.at(std::size_t(index)); }
    T Current() const { return FCurrent; }
    T Low() const { return FLow; }
    T High() const { return FHigh; }
    T Step() const { return FStep; }
    uint8_t Changed() const { return FChanged; }
    bool ChangedAny() const { return FChanged != 0; }
    bool Has(TIEListChange change) const { return (FChanged & change) != 0; }

    void Clear()
    {
        FItems.clear();
        FCurrent = FLow = FHigh = FStep = T{};
        FChanged = 0;
    }
    // Forgets what was set without touching the values.
    void ClearChanged() { FChanged = 0; }

    void Add(T value) { FItems.push_back(value); FChanged |= lcItems; }
    void Resize(int count) { FItems.resize(std::size_t(count > 0 ? count : 0)); FChanged |= lcItems; }
    void SetItem(int index, T value) { FItems.at(std::size_t(index)) = value; FChanged |= lcItems; }
    void SetLow(T value) { FLow = value; FChanged |= lcRange; }
    void SetHigh(T value) { FHigh = value; FChanged |= lcRange; }
    void SetStep(T value) { FStep = value; FChanged |= lcRange; }
    void SetCurrent(T value) { FCurrent = value; FChanged |= lcCurrent; }

    // Position of the first item exactly equal to value, or -1.
    int IndexOf(T value) const
    {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i] == value) return int(i);
        return -1;
    }

private:
    std::vector<T> FItems;
    T FCurrent{}, FLow{}, FHigh{}, FStep{};
    uint8_t FChanged = 0;
};

using TIEIntegerList = TIECapabilityList<int32_t>;
using TIEDoubleList = TIECapabilityList<double>;
