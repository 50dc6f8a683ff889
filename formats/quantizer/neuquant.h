#pragma once
// NeuQuant colour reduction (Kohonen network, Dekker 1994) over an ipf24RGB bitmap: learns a
// palette of n colours from sampled pixels, then maps colours through the green-sorted network.

#include "formats/core/ie_bitmap.h"

#include <array>
#include <cstdint>
#include <vector>

// Eight 16-bit lanes, the unit of work of the search.
using TNeuQuantLanes = int16_t __attribute__((vector_size(16)));
constexpr int TNeuQuantLaneCount = 8;

class TNeuQuant {
public:
    // quality: -1 picks the sampling factor from the image size, else 0..100.
    TNeuQuant(const TIEBitmap& bitmap, int n, int quality);

    // Pixels between two samples.
    static int SamplingFactor(int64_t pixels, int quality);
    // Fills palette[0 .. n-1] in neuron order.
    void Palette(TRGB* palette) const;
    int Map(int b, int g, int r) const;
    void MapRow(const TRGB* colors, int32_t count, uint8_t* indexes) const;

private:
    struct TNeuron {
        int B, G, R, Index;
    };
    void BuildIndex();
    void BuildCells();
    int Nearest(int b, int g, int r) const;  // Map's work, inlined where rows are mapped

    // Eight neurons a vector, for the search.
    using TLanes = TNeuQuantLanes;
    static constexpr int LaneCount = TNeuQuantLaneCount;
    // Eight neurons of FNet: their channels and their positions in FNet.
    struct TLaneGroup {
        TLanes B, G, R, Pos;
    };
    // The colour cube is cut into cells; each cell keeps only the neurons that can be nearest to
    // one of its colours, so a search measures a few instead of all. Finer cells cost more to
    // build and less to search: their size follows the number of pixels there are to map.
    static int CellShiftFor(int64_t pixels);
    int FCellShift = 0;  // cells of 2^FCellShift colours a side
    // Each channel value's part of its cell's number, red first: a look-up costs less per pixel
    // than shifting by a size known only at run time.
    std::array<std::array<uint32_t, 256>, 3> FCellPart{};

    int FSize;
    std::vector<TNeuron> FNet;
    std::array<int, 256> FGreenIndex{};
    std::vector<TLaneGroup> FCellLanes;     // candidates of every cell, one cell after another
    std::vector<uint32_t> FCellStart;       // first group of each cell, and one past the last
    std::vector<TRGB> FPalette;
};
