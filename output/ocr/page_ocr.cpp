// Tesseract is opened through its C interface when a recogniser is made, so that runs without
// OCR do not load it and its long chain of libraries.
#include "output/ocr/page_ocr.h"

#include <tesseract/capi.h>
#include <tesseract/version.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "formats/core/ie_bitmap.h"
#include "formats/core/row_bits.h"
#include "formats/imageio/shared_library.h"

namespace {

// Splits on '+', so "fra+eng" gives {"fra", "eng"} and "fra++eng" gives an empty middle name. An
// empty string gives no names, and a trailing '+' adds no empty last name.
std::vector<std::string> LanguageNames(const std::string& languages) {
    std::vector<std::string> names;
    std::stringstream parts(languages);
    for (std::string name; std::getline(parts, name, '+');) names.push_back(name);
    return names;
}

// Names become file names inside the data folder: letters, digits and '_' only.
bool WellFormed(const std::string& languages) {
    const std::vector<std::string> names = LanguageNames(languages);
    // The empty check comes first so that back() is never called on an empty string. The explicit
    // trailing '+' test is needed because LanguageNames drops that empty last name.
    return !names.empty() && languages.back() != '+' && std::all_of(names.begin(), names.end(), [](const std::string& n) {
        return !n.empty() && std::all_of(n.begin(), n.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
    });
}

// The page as 8-bit grey rows, as the recogniser reads them best.
std::vector<uint8_t> GreyPixels(const TIEBitmap& bitmap) {
    // Builds one byte per pixel, row after row with no padding. This is the layout that Recognize
    // passes to SetImage, with a bytes-per-line value equal to the width.
    const size_t width = size_t(bitmap.Width());
    std::vector<uint8_t> grey(width * size_t(bitmap.Height()));
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* in = bitmap.ScanLine(y);
        uint8_t* out = grey.data() + size_t(y) * width;
        switch (bitmap.PixelFormat()) {
        case ipf1Bit:
            // A set bit becomes 255 and a clear bit becomes 0.
            for (size_t x = 0; x < width; ++x) out[x] = IEGetBit(in, int64_t(x)) ? 255 : 0;
            break;
        case ipf8Gray:
            std::copy(in, in + width, out);
            break;
        case ipf16Gray:
            // Keeps the high byte of each 16-bit sample.
            for (size_t x = 0; x < width; ++x) out[x] = uint8_t(IEGetWord(in, int64_t(x)) >> 8);
            break;
        case ipf8Palette: {
            const TRGB* palette = bitmap.Palette();
            for (size_t x = 0; x < width; ++x) {
                // Without a palette, the index itself is taken as the grey level.
                const TRGB c = palette ? palette[in[x]] : TRGB{in[x], in[x], in[x]};
                // The weights sum to 256, so the shift by 8 keeps white at 255. For example, (200,
                // 100, 50) gives (15400 + 15000 + 1450) >> 8 = 124.
                out[x] = uint8_t((c.r * 77 + c.g * 150 + c.b * 29) >> 8);
            }
            break;
        }
        default:
            // Any other format is read as 3 bytes per pixel with red in the third byte, matching
            // the weights used in the palette branch.
            for (size_t x = 0; x < width; ++x, in += 3) out[x] = uint8_t((in[2] * 77 + in[1] * 150 + in[0] * 29) >> 8);
        }
    }
    return grey;
}

// The library opened must be the one whose headers declare the functions below.
static_assert(TESSERACT_MAJOR_VERSION == 5, "open the libtesseract.so of these headers' major version");

// The entry points of Tesseract's C interface used here.
class TTesseract {
    // FLibrary must stay the first member: members are initialised in declaration order, so the
    // library is open before any Function lookup below runs.
    TSharedLibrary FLibrary{"libtesseract.so.5", "libtesseract5"};

public:
    // Each pointer takes the exact type of the function declared in the headers, so calls are
    // checked against those declarations.
    decltype(&TessBaseAPICreate) Create = FLibrary.Function("TessBaseAPICreate");
    decltype(&TessBaseAPIDelete) Delete = FLibrary.Function("TessBaseAPIDelete");
    decltype(&TessBaseAPISetVariable) SetVariable = FLibrary.Function("TessBaseAPISetVariable");
    decltype(&TessBaseAPIInit2) Init = FLibrary.Function("TessBaseAPIInit2");
    decltype(&TessBaseAPISetPageSegMode) SetPageSegMode = FLibrary.Function("TessBaseAPISetPageSegMode");
    decltype(&TessBaseAPISetImage) SetImage = FLibrary.Function("TessBaseAPISetImage");
    decltype(&TessBaseAPISetSourceResolution) SetSourceResolution = FLibrary.Function("TessBaseAPISetSourceResolution");
    decltype(&TessBaseAPIRecognize) Recognize = FLibrary.Function("TessBaseAPIRecognize");
    decltype(&TessBaseAPIGetIterator) GetIterator = FLibrary.Function("TessBaseAPIGetIterator");
    decltype(&TessBaseAPIClear) Clear = FLibrary.Function("TessBaseAPIClear");
    decltype(&TessBaseAPIEnd) End = FLibrary.Function("TessBaseAPIEnd");
    decltype(&TessResultIteratorDelete) IteratorDelete = FLibrary.Function("TessResultIteratorDelete");
    decltype(&TessResultIteratorNext) IteratorNext = FLibrary.Function("TessResultIteratorNext");
    decltype(&TessResultIteratorGetUTF8Text) IteratorText = FLibrary.Function("TessResultIteratorGetUTF8Text");
    decltype(&TessPageIteratorBoundingBox) BoundingBox = FLibrary.Function("TessPageIteratorBoundingBox");
    decltype(&TessPageIteratorBaseline) Baseline = FLibrary.Function("TessPageIteratorBaseline");
    decltype(&TessDeleteText) DeleteText = FLibrary.Function("TessDeleteText");
};

// The library or a missing entry point as the recogniser's own error.
TTesseract OpenTesseract() {
    try {
        // Returned by value, which C++17 elides, so TTesseract is built in place and never copied.
        // Its library handle therefore stays with the pointers taken from it.
        return TTesseract();
    } catch (const ESharedLibraryError& e) {
        throw EOcrError(std::string("text recognition is not available: ") + e.what());
    }
}

// A result iterator is also a page iterator.
const TessPageIterator* AsPage(const TessResultIterator* it) { return it; }

// The baseline of the word's line under the word's middle, and the line's height.
void LineOf(const TTesseract& tess, const TessResultIterator* it, TPageWord& word) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, left = 0, top = 0, right = 0, bottom = 0;
    // If the line's baseline or box cannot be read, the word keeps the values it already had.
    if (!tess.Baseline(AsPage(it), tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2) ||
        !tess.BoundingBox(AsPage(it), tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
        return;
    const int middle = (word.Left + word.Right) / 2;
    // Interpolates along the baseline segment at the word's middle. For example, with (100, 500)
    // to (900, 520) and a middle of 500, the result is 500 + 20 * 400 / 800 = 510. A vertical
    // segment, where x1 equals x2, falls back to y1.
    word.Baseline = x2 != x1 ? y1 + (y2 - y1) * (middle - x1) / (x2 - x1) : y1;
    word.LineHeight = bottom - top;
}

}  // namespace

// Tess is declared before Api, so the library is loaded before Create runs. The destructor ends
// the engine and then deletes the handle, in that order.
struct TPageOcr::TEngine {
    const TTesseract Tess = OpenTesseract();
    TessBaseAPI* const Api = Tess.Create();
    ~TEngine() {
        Tess.End(Api);
        Tess.Delete(Api);
    }
};

// Each name becomes a package name, lowercased with '_' turned into '-'. For example,
// "chi_sim+eng" gives "tesseract-ocr-chi-sim, tesseract-ocr-eng".
std::string OcrLanguagePackages(const std::string& languages) {
    std::string packages;
    for (const std::string& name : LanguageNames(languages)) {
        std::string package = "tesseract-ocr-" + name;
        std::replace(package.begin(), package.end(), '_', '-');
        std::transform(package.begin(), package.end(), package.begin(), [](unsigned char c) { return std::tolower(c); });
        packages += (packages.empty() ? "" : ", ") + package;
    }
    return packages;
}

TPageOcr::TPageOcr(const std::string& languages) {
    // The names are checked before the engine is made, so a malformed name fails without loading
    // the library.
    if (!WellFormed(languages))
        throw EOcrError("\"" + languages + "\" is not an OCR language (use names such as fra, eng or fra+eng)");
    FEngine = std::make_unique<TEngine>();
    const TTesseract& tess = FEngine->Tess;
    TessBaseAPI* api = FEngine->Api;
    // The engine's own notes on stderr would only repeat what the error below says.
    tess.SetVariable(api, "debug_file", "/dev/null");
    // A nonzero result means the data for at least one of the named languages could not be loaded.
    if (tess.Init(api, nullptr, languages.c_str(), tesseract::OEM_DEFAULT) != 0)
        throw EOcrError("no OCR language data for \"" + languages + "\": install " + OcrLanguagePackages(languages));
    tess.SetPageSegMode(api, tesseract::PSM_AUTO);
}

TPageOcr::~TPageOcr() = default;

TPageWords TPageOcr::Recognize(const TIEBitmap& bitmap, int dpi) {
    TPageWords words;
    // An empty page yields no words and never reaches the engine.
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return words;
    const TTesseract& tess = FEngine->Tess;
    TessBaseAPI* api = FEngine->Api;
    // grey must outlive recognition, and it does: it stays in scope past the Clear below.
    const std::vector<uint8_t> grey = GreyPixels(bitmap);
    tess.SetImage(api, grey.data(), bitmap.Width(), bitmap.Height(), 1, bitmap.Width());
    if (dpi > 0) tess.SetSourceResolution(api, dpi);
    if (tess.Recognize(api, nullptr) != 0) throw EOcrError("text recognition failed");
    const auto deleteIterator = [&tess](TessResultIterator* it) { tess.IteratorDelete(it); };
    // The iterator may be null when nothing was recognised. It is released through the engine's
    // own delete function.
    const std::unique_ptr<TessResultIterator, decltype(deleteIterator)> it(tess.GetIterator(api), deleteIterator);
    if (it) {
        const auto deleteText = [&tess](char* text) { tess.DeleteText(text); };
        do {
            // The text belongs to the engine and is freed through DeleteText when this scope ends.
            const std::unique_ptr<char, decltype(deleteText)> text(tess.IteratorText(it.get(), tesseract::RIL_WORD),
                                                                   deleteText);
            TPageWord word;
            // In a do-while, continue jumps to the loop condition, so a word without text or box
            // is skipped and the iterator still advances.
            if (!text || !tess.BoundingBox(AsPage(it.get()), tesseract::RIL_WORD, &word.Left, &word.Top, &word.Right,
                                           &word.Bottom))
                continue;
            word.Text = text.get();
            LineOf(tess, it.get(), word);
            if (!word.Text.empty()) words.push_back(std::move(word));
        } while (tess.IteratorNext(it.get(), tesseract::RIL_WORD));
    }
    // Drops this page's image and results while keeping the language data loaded for the next
    // page.
    tess.Clear(api);
    return words;
}
