/*
 * Builds a palette for one 24-bit bitmap and then maps colours to its indexes, using one of four
 * strategies chosen in the constructor. The constructor tries them in order. When all 256 entries
 * are wanted and the image is grey, it uses a grey ramp. Otherwise, when the image holds at most n
 * distinct colours, those colours become the palette. Failing both, it uses NeuQuant for n of 128
 * or more and the box splitter below that. The chosen strategy is kept in FStrategy and answers
 * every later MapColor and MapRow, so indexes only make sense against the palette this same object
 * filled.
 */
#include "formats/quantizer/quantizer.h"

#include "formats/quantizer/box_splitter.h"
#include "formats/quantizer/neuquant.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

struct TIEQuantizer::TStrategy {
    virtual ~TStrategy() = default;
    virtual int MapColor(uint32_t color) const = 0;
    // The base MapRow calls MapColor once per pixel; TNeural overrides it to hand the whole row to
    // the network.
    virtual void MapRow(const TRGB* colors, int32_t count, uint8_t* indexes) const;
    virtual bool IsGrayScale() const { return false; }
};

namespace {

// Pack always leaves the top byte zero, so a packed pixel can never equal 0xFFFFFFFF.
uint32_t Pack(const TRGB& c) { return uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16; }
TRGB Unpack(uint32_t c) { return CreateRGB(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)); }

const TRGB* Row(const TIEBitmap& bitmap, int32_t y) { return reinterpret_cast<const TRGB*>(bitmap.ScanLine(y)); }

struct TGrayRamp : TIEQuantizer::TStrategy {
    // Uses the red byte as the index, which matches the ramp palette where entry i is the grey
    // level i.
    int MapColor(uint32_t color) const override { return int(color >> 16 & 0xFF); }
    bool IsGrayScale() const override { return true; }
};

// The image's own colours in the order first met.
struct TExact : TIEQuantizer::TStrategy {
    std::vector<uint32_t> Colors;
    std::unordered_map<uint32_t, int> Index;  // same answer as a search from the start, faster

    // False as soon as the image holds more than n colours.
    bool Collect(const TIEBitmap& bitmap, int n)
    {
        for (int32_t y = 0; y < bitmap.Height(); ++y) {
            const TRGB* row = Row(bitmap, y);
            // No packed pixel can equal this start value, so the first pixel of each row is always
            // looked up; after that, repeats of the previous pixel skip the hash lookup.
            uint32_t last = 0xFFFFFFFF;
            for (int32_t x = 0; x < bitmap.Width(); ++x) {
                const uint32_t c = Pack(row[x]);
                if (c == last) continue;
                last = c;
                if (Index.count(c)) continue;
                // With n = 2 and pixels A, B, C, the call returns false when C arrives; an image
                // with exactly n colours still returns true.
                if (int(Colors.size()) == n) return false;
                Index.emplace(c, int(Colors.size()));
                Colors.push_back(c);
            }
        }
        return true;
    }
    int MapColor(uint32_t color) const override
    {
        // The mask drops any top byte a caller packed, since the keys were made by Pack.
        auto it = Index.find(color & 0xFFFFFF);
        // A colour never seen while collecting maps to entry 0.
        return it == Index.end() ? 0 : it->second;
    }
};

struct TNeural : TIEQuantizer::TStrategy {
    TNeuQuant Net;
    TNeural(const TIEBitmap& bitmap, int n, int quality) : Net(bitmap, n, quality) {}
    // Net.Map takes blue, green, red, while Boxes.Map below takes red, green, blue; each call
    // unpacks in its own callee's order.
    int MapColor(uint32_t color) const override { return Net.Map(uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)); }
    void MapRow(const TRGB* colors, int32_t count, uint8_t* indexes) const override { Net.MapRow(colors, count, indexes); }
};

struct TBoxes : TIEQuantizer::TStrategy {
    TBoxSplitter Boxes;
    TBoxes(const TIEBitmap& bitmap, int n) : Boxes(bitmap, n) {}
    int MapColor(uint32_t color) const override { return Boxes.Map(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)); }
};

}  // namespace

void TIEQuantizer::TStrategy::MapRow(const TRGB* colors, int32_t count, uint8_t* indexes) const
{
    for (int32_t x = 0; x < count; ++x) indexes[x] = uint8_t(MapColor(Pack(colors[x])));
}

TIEQuantizer::TIEQuantizer(const TIEBitmap& bitmap, TRGB* palette, int n, int quality)
{
    // For example, n = 1 becomes 2 and n = 300 becomes 256. The black fill is what leaves the
    // entries past the exact colours black.
    n = std::clamp(n, 2, 256);
    std::fill_n(palette, n, CreateRGB(0, 0, 0));
    // The ramp is used only when all 256 entries are asked for, since a grey image needs every
    // level.
    if (n == 256 && IEIsGreyImage(bitmap)) {
        for (int i = 0; i < 256; ++i) palette[i] = CreateRGB(uint8_t(i), uint8_t(i), uint8_t(i));
        FStrategy = std::make_unique<TGrayRamp>();
        return;
    }
    auto exact = std::make_unique<TExact>();
    if (exact->Collect(bitmap, n)) {
        for (size_t i = 0; i < exact->Colors.size(); ++i) palette[i] = Unpack(exact->Colors[i]);
        FStrategy = std::move(exact);
    } else if (n >= 128) {
        auto neural = std::make_unique<TNeural>(bitmap, n, quality);
        neural->Net.Palette(palette);
        FStrategy = std::move(neural);
    } else {
        auto boxes = std::make_unique<TBoxes>(bitmap, n);
        boxes->Boxes.Palette(palette);
        FStrategy = std::move(boxes);
    }
}

TIEQuantizer::~TIEQuantizer() = default;

int TIEQuantizer::MapColor(uint32_t color) const { return FStrategy->MapColor(color); }

void TIEQuantizer::MapRow(const TRGB* colors, int32_t count, uint8_t* indexes) const
{
    FStrategy->MapRow(colors, count, indexes);
}

bool TIEQuantizer::IsGrayScale() const { return FStrategy->IsGrayScale(); }
