/*
 * Turns a bitmap into an uncompressed PDF image XObject, choosing by pixel format between 8-bit
 * palette indexes and 8-bit-per-channel DeviceRGB samples. IndexedPalette and PaletteColorSpace
 * build the Indexed colour space for the first kind. CreateImage sizes the stream once to width ×
 * height × bytes per pixel, and the row writers then fill it in place at row y × width × bytes per
 * pixel, so they need that resize first. Creators are looked up by name in a fixed table, and each
 * lookup makes a new creator; MakePdfImage does the lookup and the creation together.
 */
#include "output/pdf/pdf_bitmap_image.h"

#include <array>
#include <cstring>

#include "formats/core/ie_bitmap.h"
#include "formats/core/row_bits.h"
#include "output/pdf/pdf_errors.h"

namespace {

using TPalette = std::array<TRGB, 256>;

// The 256-entry palette of an image written as 8-bit indexes.
TPalette IndexedPalette(const TIEBitmap& graphic) {
    // Only the slots set below change. A 1-bit image uses just index 0 (black, from the zero fill)
    // and index 1 (white), which match the bit values that AppendIndexRows writes.
    TPalette palette{};  // entries the image does not have stay black
    switch (graphic.PixelFormat()) {
    case ipf1Bit:
        palette[1] = CreateRGB(255, 255, 255);
        break;
    case ipf8Gray:
        for (int i = 0; i < 256; ++i) palette[i] = CreateRGB(uint8_t(i), uint8_t(i), uint8_t(i));
        break;
    default:
        // Any other format is taken as having its own palette, and its 256 entries are copied byte
        // for byte.
        if (!graphic.Palette()) throw EPdfInvalidImageFormat("failed to get Palette..");
        std::memcpy(palette.data(), graphic.Palette(), sizeof palette);
    }
    return palette;
}

// "[/Indexed /DeviceRGB 255 <RR GG BB ...>]" as the writer spells it; compact, without the
// spaces.
std::unique_ptr<TPdfArray> PaletteColorSpace(const TPalette& palette, bool compact) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text = "<";
    // Each component is two hex digits, plus a space unless compact, so an entry takes 6 or 9
    // characters; 256 entries and the two angle brackets make one reserve enough. White is written
    // as "FF FF FF " or as "FFFFFF".
    text.reserve(2 + palette.size() * (compact ? 6 : 9));
    for (const TRGB& entry : palette)
        for (const uint8_t component : {entry.r, entry.g, entry.b}) {
            text += Hex[component >> 4];
            text += Hex[component & 0xF];
            if (!compact) text += ' ';
        }
    text += '>';
    auto space = std::make_unique<TPdfArray>();
    space->AddItem(std::make_unique<TPdfName>("Indexed"));
    space->AddItem(std::make_unique<TPdfName>("DeviceRGB"));
    space->AddItem(std::make_unique<TPdfNumber>(255));
    space->AddItem(std::make_unique<TPdfBinary>(std::move(text)));
    return space;
}

// Writes one byte per pixel into rows of exactly width bytes. A 1-bit row is spread out to 0 or 1
// per pixel; any other row is copied as its first width bytes. For 8-bit grey those bytes are the
// grey levels, which the ramp palette maps back to the same grey.
void AppendIndexRows(const TIEBitmap& graphic, std::vector<uint8_t>& data) {
    const size_t width = size_t(graphic.Width());
    for (int32_t y = 0; y < graphic.Height(); ++y) {
        const uint8_t* row = graphic.ScanLine(y);
        uint8_t* out = data.data() + size_t(y) * width;
        if (graphic.PixelFormat() == ipf1Bit)
            for (size_t x = 0; x < width; ++x) out[x] = IEGetBit(row, int64_t(x));
        else
            std::memcpy(out, row, width);
    }
}

void AppendRGBRows(const TIEBitmap& graphic, std::vector<uint8_t>& data) {
    const size_t width = size_t(graphic.Width());
    for (int32_t y = 0; y < graphic.Height(); ++y) {
        const uint8_t* row = graphic.ScanLine(y);
        uint8_t* out = data.data() + size_t(y) * width * 3;
        if (graphic.PixelFormat() == ipf16Gray) {
            // 16-bit grey keeps the high byte of each sample, so 0x1234 becomes 0x12 in all three
            // components.
            for (size_t x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = uint8_t(IEGetWord(row, int64_t(x)) >> 8);
        } else {
            // Every other format is read as three bytes per pixel, stored blue first, and written
            // red first.
            for (size_t x = 0; x < width; ++x, row += 3, out += 3) {
                out[0] = row[2];
                out[1] = row[1];
                out[2] = row[0];
            }
        }
    }
}

}  // namespace

std::unique_ptr<TPdfArray> IndexedColorSpace(const TIEBitmap& graphic, bool compact) {
    return PaletteColorSpace(IndexedPalette(graphic), compact);
}

std::unique_ptr<TPdfImage> TPdfBitmapImage::CreateImage(const TIEBitmap& graphic) {
    auto image = std::make_unique<TPdfImage>();
    TPdfDictionary& attributes = image->Attributes();
    attributes.AddNameItem("Type", "XObject");
    attributes.AddNameItem("Subtype", "Image");

    const TImagePixelFormat format = graphic.PixelFormat();
    // 8-bit grey takes the indexed path too: with the ramp palette, index v shows as grey v, and
    // each pixel stays one byte instead of three.
    const bool indexed = format == ipf1Bit || format == ipf8Palette || format == ipf8Gray;
    const size_t bytesPerPixel = indexed ? 1 : 3;
    std::vector<uint8_t>& data = image->Stream();
    data.resize(size_t(graphic.Width()) * size_t(graphic.Height()) * bytesPerPixel);
    if (indexed) {
        AppendIndexRows(graphic, data);
        attributes.AddItem("ColorSpace", IndexedColorSpace(graphic));
    } else {
        AppendRGBRows(graphic, data);
        attributes.AddNameItem("ColorSpace", "DeviceRGB");
    }
    attributes.AddNumberItem("Width", graphic.Width());
    attributes.AddNumberItem("Height", graphic.Height());
    // Both paths store 8 bits per sample: one index per pixel, or one byte per colour component.
    attributes.AddNumberItem("BitsPerComponent", 8);
    return image;
}

std::unique_ptr<TPdfImageCreator> PdfFindImageCreator(std::string_view className) {
    struct TCreatorEntry {
        std::string_view Name;
        std::unique_ptr<TPdfImageCreator> (*Make)();
    };
    // Searched in order by exact, case-sensitive name comparison; each match builds a new creator.
    static constexpr TCreatorEntry Creators[] = {
        {"Pdf-Bitmap", [] { return std::unique_ptr<TPdfImageCreator>(std::make_unique<TPdfBitmapImage>()); }},
    };
    for (const TCreatorEntry& entry : Creators)
        if (entry.Name == className) return entry.Make();
    return nullptr;
}

std::unique_ptr<TPdfImage> MakePdfImage(const TIEBitmap& graphic, std::string_view creatorName) {
    std::unique_ptr<TPdfImageCreator> creator = PdfFindImageCreator(creatorName);
    // The unknown name follows the colon, e.g. "AddImage --InvalidImageClassName:Foo".
    if (!creator) throw EPdfError("AddImage --InvalidImageClassName:" + std::string(creatorName));
    return creator->CreateImage(graphic);
}
