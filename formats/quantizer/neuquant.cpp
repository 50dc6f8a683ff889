#include "formats/quantizer/neuquant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int NetBiasShift = 4;       // colour values are scaled by 16
constexpr int IntBiasShift = 16;
constexpr int IntBias = 1 << IntBiasShift;
constexpr int GammaShift = 10;
constexpr int BetaShift = 10;
constexpr int Beta = IntBias >> BetaShift;                        // frequency gain 64
constexpr int BetaGamma = IntBias << (GammaShift - BetaShift);    // bias loss 65536
constexpr int RadiusBiasShift = 6;
constexpr int RadiusDec = 30;
constexpr int InitAlpha = 1 << 10;
constexpr int AlphaRadBias = 1 << 18;
constexpr int Cycles = 100;

void ComputeRadPower(std::vector<int>& radPower, int rad, int alpha)
{
    for (int i = 0; i < rad; ++i) radPower[size_t(i)] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));
}

// Eight 32-bit lanes: the contest looks at eight neurons at a time. Vectors this wide pass
// between functions by reference only, so that a build without AVX keeps its calling convention.
using TWide = int32_t __attribute__((vector_size(32)));
constexpr int WideLanes = 8;

// A distance and a position in one key: the least key is the least distance and, of equal
// ones, the first neuron in network order, as a search in that order picks. Positions are
// below 256; distances stay within 2^22 either way, so keys fit in int.
constexpr int PositionBits = 8;
constexpr int PositionMask = (1 << PositionBits) - 1;

int FirstOfLeastKey(const TWide& keys)
{
    int least = keys[0];
    for (int lane = 1; lane < WideLanes; ++lane) least = std::min(least, int(keys[lane]));
    return least & PositionMask;
}

// The contest is most of the learning: where the processor has AVX2 a copy built for it runs,
// eight neurons to an instruction. Both copies compute the same integers.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define NEUQUANT_CLONED __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef NEUQUANT_CLONED
#define NEUQUANT_CLONED
#endif

// The network while it learns, one array per quantity so that the contest reads eight neurons
// at a time. Arrays are padded to whole vectors with neurons that never win.
class TLearner {
public:
    explicit TLearner(int n)
        : FSize(n),
          FPadded((n + WideLanes - 1) / WideLanes * WideLanes),
          FB(size_t(FPadded), Outside),
          FG(FB),
          FR(FB),
          FFreq(size_t(FPadded), 0),
          FBias(size_t(FPadded), 0),
          FRadPower(size_t(n / 8 + 1))
    {
        for (int i = 0; i < n; ++i) {
            FB[size_t(i)] = FG[size_t(i)] = FR[size_t(i)] = (i << (NetBiasShift + 8)) / n;
            FFreq[size_t(i)] = IntBias / n;
        }
    }

    void Learn(const TIEBitmap& bitmap, int factor);
    int B(int i) const { return FB[size_t(i)]; }
    int G(int i) const { return FG[size_t(i)]; }
    int R(int i) const { return FR[size_t(i)]; }

private:
    // Far enough from every colour that its distance never wins, small enough not to overflow.
    static constexpr int Outside = 1 << 20;

    int Contest(int b, int g, int r);
    // Moves neuron i towards the colour by amount / scale of each difference. The products stay
    // below 2^30: amounts are at most 2^18 and differences below 2^12.
    void Move(size_t i, int b, int g, int r, int amount, int scale)
    {
        FB[i] -= amount * (FB[i] - b) / scale;
        FG[i] -= amount * (FG[i] - g) / scale;
        FR[i] -= amount * (FR[i] - r) / scale;
    }

    int FSize, FPadded;
    std::vector<int> FB, FG, FR, FFreq, FBias, FRadPower;
};

// Bias-corrected winner search; also updates frequencies and biases.
NEUQUANT_CLONED int TLearner::Contest(int b, int g, int r)
{
    TWide nearest = TWide{} + INT32_MAX, nearestBiased = nearest;
    TWide position{0, 1, 2, 3, 4, 5, 6, 7};
    for (size_t i = 0; i < size_t(FPadded); i += WideLanes, position += WideLanes) {
        TWide db, dg, dr, freq, bias;
        std::memcpy(&db, &FB[i], sizeof db);
        std::memcpy(&dg, &FG[i], sizeof dg);
        std::memcpy(&dr, &FR[i], sizeof dr);
        std::memcpy(&freq, &FFreq[i], sizeof freq);
        std::memcpy(&bias, &FBias[i], sizeof bias);
        db -= b;
        dg -= g;
        dr -= r;
        const TWide dist = (db < 0 ? -db : db) + (dg < 0 ? -dg : dg) + (dr < 0 ? -dr : dr);
        const TWide key = dist * (1 << PositionBits) + position;
        const TWide biasedKey = (dist - (bias >> (IntBiasShift - NetBiasShift))) * (1 << PositionBits) + position;
        nearest = key < nearest ? key : nearest;
        nearestBiased = biasedKey < nearestBiased ? biasedKey : nearestBiased;

        const TWide betaFreq = freq >> BetaShift;
        freq -= betaFreq;
        bias += betaFreq << GammaShift;
        std::memcpy(&FFreq[i], &freq, sizeof freq);
        std::memcpy(&FBias[i], &bias, sizeof bias);
    }
    const int best = FirstOfLeastKey(nearest);
    FFreq[size_t(best)] += Beta;
    FBias[size_t(best)] -= BetaGamma;
    return FirstOfLeastKey(nearestBiased);
}

void TLearner::Learn(const TIEBitmap& bitmap, int factor)
{
    const int64_t width = bitmap.Width();
    const int64_t pixels = width * bitmap.Height();
    const int64_t lengthCount = pixels * 3;
    const int64_t samples = lengthCount / (3 * factor);
    const int64_t delta = std::max<int64_t>(1, samples / Cycles);
    const int alphaDec = 30 + (factor - 1) / 3;
    int alpha = InitAlpha;
    int radius = (FSize >> 3) << RadiusBiasShift;
    int rad = radius >> RadiusBiasShift;
    if (rad <= 1) rad = 0;
    ComputeRadPower(FRadPower, rad, alpha);

    int64_t step;
    if (lengthCount % 499 != 0) step = 499;
    else if (lengthCount % 491 != 0) step = 491;
    else if (lengthCount % 487 != 0) step = 487;
    else step = 503;

    auto pixelAt = [&](int64_t at) { return reinterpret_cast<const TRGB*>(bitmap.ScanLine(int32_t(at / width))) + at % width; };
    int64_t k = 0;
    const TRGB* next = pixelAt(k);
    for (int64_t i = 0; i < samples;) {
        const TRGB px = *next;
        // Small images would step past the end more than once: wrap by the remainder.
        k = (k + step) % pixels;
        // Samples lie far apart: ask for the next one while this one is learned.
        next = pixelAt(k);
        __builtin_prefetch(next);

        const int b = px.b << NetBiasShift, g = px.g << NetBiasShift, r = px.r << NetBiasShift;
        const int j = Contest(b, g, r);

        Move(size_t(j), b, g, r, alpha, InitAlpha);
        // Neighbours within the radius move the less the farther they lie.
        const int hi = std::min(j + rad, FSize), lo = std::max(j - rad, -1);
        for (int n = j + 1; n < hi; ++n) Move(size_t(n), b, g, r, FRadPower[size_t(n - j)], AlphaRadBias);
        for (int n = j - 1; n > lo; --n) Move(size_t(n), b, g, r, FRadPower[size_t(j - n)], AlphaRadBias);
        if (++i % delta == 0) {
            alpha -= alpha / alphaDec;
            radius -= radius / RadiusDec;
            rad = radius >> RadiusBiasShift;
            if (rad <= 1) rad = 0;
            ComputeRadPower(FRadPower, rad, alpha);
        }
    }
}

}  // namespace

int TNeuQuant::SamplingFactor(int64_t pixels, int quality)
{
    if (quality >= 0) return int(std::trunc((100.0 - std::min(quality, 100)) / 100.0 * 29.0)) + 1;
    if (pixels < 2000) return 1;
    const double f = std::nearbyint(double(pixels - 2000) * 13.0 / 148000.0 + 2.0);
    return int(std::clamp(f, 1.0, 30.0));
}

// On photographs a search through all neurons costs some 1500 instructions, through a cell of
// 32 colours a side some 170 and of 16 some 140, while building those grids costs some 8 and 23
// million: each finer grid pays for itself above the pixel count where it starts.
int TNeuQuant::CellShiftFor(int64_t pixels)
{
    struct TStep {
        int64_t FewerPixels;
        int Shift;
    };
    static constexpr TStep Steps[] = {{4096, 8}, {524288, 5}};
    for (const TStep& step : Steps)
        if (pixels < step.FewerPixels) return step.Shift;
    return 4;
}

TNeuQuant::TNeuQuant(const TIEBitmap& bitmap, int n, int quality) : FSize(n), FNet(size_t(n))
{
    TLearner learner(n);
    const int64_t pixels = int64_t(bitmap.Width()) * bitmap.Height();
    FCellShift = CellShiftFor(pixels);
    if (pixels > 0) learner.Learn(bitmap, SamplingFactor(pixels, quality));
    FPalette.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        TNeuron& p = FNet[size_t(i)];
        p = {learner.B(i) >> NetBiasShift, learner.G(i) >> NetBiasShift, learner.R(i) >> NetBiasShift, i};
        FPalette[size_t(i)] = CreateRGB(uint8_t(std::clamp(p.R, 0, 255)), uint8_t(std::clamp(p.G, 0, 255)),
                                        uint8_t(std::clamp(p.B, 0, 255)));
    }
    BuildIndex();
}

void TNeuQuant::Palette(TRGB* palette) const { std::copy(FPalette.begin(), FPalette.end(), palette); }

// Selection sort by green and the start position of each green value.
void TNeuQuant::BuildIndex()
{
    int previous = 0, start = 0;
    const int maxPos = FSize - 1;
    for (int i = 0; i < FSize; ++i) {
        int smallPos = i, smallVal = FNet[size_t(i)].G;
        for (int j = i + 1; j < FSize; ++j)
            if (FNet[size_t(j)].G < smallVal) { smallPos = j; smallVal = FNet[size_t(j)].G; }
        if (smallPos != i) std::swap(FNet[size_t(i)], FNet[size_t(smallPos)]);
        if (smallVal != previous) {
            FGreenIndex[size_t(previous)] = (start + i) >> 1;
            for (int j = previous + 1; j < smallVal; ++j) FGreenIndex[size_t(j)] = i;
            previous = smallVal;
            start = i;
        }
    }
    FGreenIndex[size_t(previous)] = (start + maxPos) >> 1;
    for (int j = previous + 1; j < 256; ++j) FGreenIndex[size_t(j)] = maxPos;
    BuildCells();
}

namespace {

using TLanes = TNeuQuantLanes;

// Padding lanes sit this far outside the colour cube, so that they are never the nearest;
// three channels of it still fit in 16 bits.
constexpr int16_t Far = 10000;

TLanes Least(TLanes a, TLanes b) { return a < b ? a : b; }
TLanes Largest(TLanes a, TLanes b) { return a > b ? a : b; }

int16_t LeastLane(TLanes v)
{
    v = Least(v, __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
    v = Least(v, __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
    v = Least(v, __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6));
    return v[0];
}

TLanes Magnitude(TLanes v) { return v < 0 ? -v : v; }

bool AnyLane(TLanes mask)
{
    uint64_t words[2];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1]) != 0;
}

// Appends the lanes that keep(group, lane) accepts, eight to a group, the last group padded.
template <typename TGroup, typename Keep>
void PackLanes(const std::vector<TGroup>& from, Keep keep, const TGroup& padding, std::vector<TGroup>& to)
{
    TGroup pending = padding;
    int filled = 0;
    for (size_t k = 0; k < from.size(); ++k) {
        for (int lane = 0; lane < TNeuQuantLaneCount; ++lane) {
            if (!keep(k, lane)) continue;
            pending.B[filled] = from[k].B[lane];
            pending.G[filled] = from[k].G[lane];
            pending.R[filled] = from[k].R[lane];
            pending.Pos[filled] = from[k].Pos[lane];
            if (++filled == TNeuQuantLaneCount) {
                to.push_back(pending);
                pending = padding;
                filled = 0;
            }
        }
    }
    if (filled > 0) to.push_back(pending);
}

// One channel's range of a cell.
struct TSpan {
    int16_t Lo, Hi;
};

// The least, over the span, of |c - v| - |c - m| for each lane's m. The difference only grows
// or only falls with c, so one end of the span holds it.
TLanes LeastMargin(TLanes m, int16_t v, TSpan span)
{
    const TLanes atLo = int16_t(std::abs(span.Lo - v)) - Magnitude(span.Lo - m);
    const TLanes atHi = int16_t(std::abs(span.Hi - v)) - Magnitude(span.Hi - m);
    return Least(atLo, atHi);
}

}  // namespace

// The candidates of a cell: every neuron at the least distance from some colour of the cell,
// ties included. A first cut keeps the neurons whose least distance to the cell is no more than
// the least of all greatest distances; a second drops a neuron when one other candidate is
// nearer than it to every colour of the cell. Separable distances make that second test exact
// channel by channel.
void TNeuQuant::BuildCells()
{
    const size_t groups = (size_t(FSize) + LaneCount - 1) / LaneCount;
    const TLaneGroup padding{TLanes{} + Far, TLanes{} + Far, TLanes{} + Far, TLanes{}};
    std::vector<TLaneGroup> all(groups, padding);
    for (int i = 0; i < FSize; ++i) {
        TLaneGroup& group = all[size_t(i / LaneCount)];
        const int lane = i % LaneCount;
        group.B[lane] = int16_t(FNet[size_t(i)].B);
        group.G[lane] = int16_t(FNet[size_t(i)].G);
        group.R[lane] = int16_t(FNet[size_t(i)].R);
        group.Pos[lane] = int16_t(i);
    }

    const int cellSide = 1 << FCellShift, cellsPerSide = 256 >> FCellShift;
    const int cells = cellsPerSide * cellsPerSide * cellsPerSide;
    for (int v = 0; v < 256; ++v) {
        FCellPart[0][size_t(v)] = uint32_t((v >> FCellShift) * cellsPerSide * cellsPerSide);
        FCellPart[1][size_t(v)] = uint32_t((v >> FCellShift) * cellsPerSide);
        FCellPart[2][size_t(v)] = uint32_t(v >> FCellShift);
    }
    std::vector<TLanes> nearDistance(groups);
    std::vector<TLaneGroup> coarse;
    FCellStart.assign(size_t(cells) + 1, 0);
    FCellLanes.clear();
    for (int cell = 0; cell < cells; ++cell) {
        auto spanOf = [cellSide](int index) { return TSpan{int16_t(index * cellSide), int16_t(index * cellSide + cellSide - 1)}; };
        const TSpan spanR = spanOf(cell / (cellsPerSide * cellsPerSide)), spanG = spanOf(cell / cellsPerSide % cellsPerSide),
                    spanB = spanOf(cell % cellsPerSide);
        // Per channel: the distance to the nearest and to the farthest value of the cell.
        auto nearFar = [](TLanes v, TSpan span, TLanes& nearSum, TLanes& farSum) {
            nearSum += Largest(span.Lo - v, TLanes{}) + Largest(v - span.Hi, TLanes{});
            farSum += Largest(v - span.Lo, span.Hi - v);
        };
        TLanes bound = TLanes{} + INT16_MAX;
        for (size_t k = 0; k < groups; ++k) {
            TLanes nearSum{}, farSum{};
            nearFar(all[k].B, spanB, nearSum, farSum);
            nearFar(all[k].G, spanG, nearSum, farSum);
            nearFar(all[k].R, spanR, nearSum, farSum);
            nearDistance[k] = nearSum;
            bound = Least(bound, farSum);
        }
        const int16_t limit = LeastLane(bound);
        coarse.clear();
        PackLanes(all, [&](size_t k, int lane) { return nearDistance[k][lane] <= limit; }, padding, coarse);

        // Padding lanes are never nearer than a neuron, and a neuron never nearer than itself.
        auto dominated = [&](size_t k, int lane) {
            const TLaneGroup& n = coarse[k];
            for (const TLaneGroup& m : coarse) {
                const TLanes margin = LeastMargin(m.B, n.B[lane], spanB) + LeastMargin(m.G, n.G[lane], spanG) +
                                      LeastMargin(m.R, n.R[lane], spanR);
                if (AnyLane(margin > 0)) return true;
            }
            return false;
        };
        PackLanes(coarse, [&](size_t k, int lane) { return coarse[k].B[lane] != Far && !dominated(k, lane); }, padding,
                  FCellLanes);
        FCellStart[size_t(cell) + 1] = uint32_t(FCellLanes.size());
    }
}

// The answer of the published search outward from the green index, which stops in each
// direction once the green difference alone is no better: the nearest neuron by the sum of
// channel differences, and among equally near ones the first that search meets, the nearest to
// its start with the upward one first. Only the colour's cell's candidates are measured, eight
// at a time.
[[gnu::always_inline]] inline int TNeuQuant::Nearest(int b, int g, int r) const
{
    const size_t cell = FCellPart[0][size_t(r)] + FCellPart[1][size_t(g)] + FCellPart[2][size_t(b)];
    const TLaneGroup* first = FCellLanes.data() + FCellStart[cell];
    const size_t count = FCellStart[cell + 1] - FCellStart[cell];
    constexpr size_t MaxGroups = 256 / LaneCount;
    TLanes distance[MaxGroups];
    TLanes least = TLanes{} + INT16_MAX;
    for (size_t k = 0; k < count; ++k) {
        TLanes db = first[k].B - int16_t(b), dg = first[k].G - int16_t(g), dr = first[k].R - int16_t(r);
        db = db < 0 ? -db : db;
        dg = dg < 0 ? -dg : dg;
        dr = dr < 0 ? -dr : dr;
        distance[k] = db + dg + dr;
        least = Least(least, distance[k]);
    }
    const int16_t nearest = LeastLane(least);

    // Order of meeting: 0 at the start, then 1 below it, 2 above it, 3 two below...
    const int start = FGreenIndex[size_t(g)];
    TLanes firstMet = TLanes{} + INT16_MAX;
    for (size_t k = 0; k < count; ++k) {
        const TLanes offset = first[k].Pos - int16_t(start);
        const TLanes order = offset >= 0 ? offset + offset : -(offset + offset) - 1;
        firstMet = Least(firstMet, distance[k] == nearest ? order : TLanes{} + INT16_MAX);
    }
    // Even orders lie above the start, odd ones below; worked out without a branch, as the
    // parity is as good as random from pixel to pixel.
    const int order = LeastLane(firstMet);
    const int below = -(order & 1);
    const int position = start + ((((order + 1) >> 1) ^ below) - below);
    return FNet[size_t(position)].Index;
}

int TNeuQuant::Map(int b, int g, int r) const { return Nearest(b, g, r); }

void TNeuQuant::MapRow(const TRGB* colors, int32_t count, uint8_t* indexes) const
{
    for (int32_t x = 0; x < count; ++x) indexes[x] = uint8_t(Nearest(colors[x].b, colors[x].g, colors[x].r));
}
