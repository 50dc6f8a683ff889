#include "formats/imageio/image_io.h"

#include "formats/core/checked_size.h"
#include "formats/imageio/format_table.h"
#include "formats/imageio/resample.h"

#include <cmath>

namespace {

// Fires DoFinishWork when a procedure ends, also by an exception.
struct TFinishGuard {
    TImageIO& IO;
    ~TFinishGuard() { IO.DoFinishWork(); }
};

}  // namespace

bool IEIsUrl(const std::string& name)
{
    std::string head = name.substr(0, 7);
    for (char& c : head) c = char(std::tolower(static_cast<unsigned char>(c)));
    return head == "http://";
}

TImageIO::TImageIO() : FOwnBitmap(std::make_unique<TIEBitmap>()) {}

TImageIO::~TImageIO() = default;

void TImageIO::SetAttachedImage(TIEViewLink* view)
{
    FView = view;
    if (!view) FOwnBitmap = std::make_unique<TIEBitmap>();
}

TIEBitmap* TImageIO::IEBitmap() { return FView ? &FView->IEBitmap() : FOwnBitmap.get(); }

bool TImageIO::ImageSize(int& width, int& height) const
{
    if (!FView) return false;
    width = FView->IEBitmap().Width();
    height = FView->IEBitmap().Height();
    return true;
}

bool TImageIO::ViewResolution(int& dpiX, int& dpiY) const
{
    if (!FView) return false;
    FView->GetResolution(dpiX, dpiY);
    return true;
}

void TImageIO::DoFinishWork()
{
    if (OnProgress) OnProgress(this, 100);
    if (OnFinishWork) OnFinishWork();
}

TProgressRec TImageIO::Progress()
{
    TProgressRec progress;
    progress.OnProgress = OnProgress;
    progress.Sender = this;
    progress.Aborting = &Aborting;
    return progress;
}

void TImageIO::GiveUp()
{
    Aborting = true;
    DoFinishWork();
}

// --- Loading

void TImageIO::LoadFromFile(const std::string& fileName)
{
    if (fileName.empty()) return GiveUp();
    if (IEIsUrl(fileName)) return LoadFromURL(fileName);
    if (const TFileFormatInfo* row = IEFindRouteForFile(fileName)) return LoadFileAs(fileName, row->FileType);
    Params.FileName.clear();
    Params.FileType = ftUnknown;
    Params.ResetInfo();
    GiveUp();
}

void TImageIO::LoadFileAs(const std::string& fileName, TImageFileType type)
{
    Aborting = true;
    TFinishGuard finish{*this};
    Params.ResetInfo();
    TFileReadStream stream(fileName);
    LoadStreamAs(stream, type);
    Params.FileName = fileName;
}

// Steps shared by file and stream loads; the caller fires DoFinishWork.
void TImageIO::LoadStreamAs(TStream& stream, TImageFileType type)
{
    const TFileFormatInfo* row = IEFindFormatByType(type);
    TIEBitmap& bitmap = *IEBitmap();
    Aborting = false;
    TProgressRec progress = Progress();
    bitmap.FreeAlphaChannel();
    std::unique_ptr<TIEBitmap> mask;
    TRGB background = FView ? FView->ViewBackground() : Background;
    if (row && row->Read) {
        row->Read({stream, bitmap, Params, progress, /*paramsOnly=*/false, IERemainingBytes(stream), &mask, &background});
        if (row->CarriesBackground) {
            Background = background;
            if (FView) FView->SetViewBackground(background);
        }
    } else {
        progress.Abort();  // a format without a reader gives up, like a reader of bad data
    }
    if (mask) bitmap.ReplaceAlphaChannel(std::move(mask));
    if (AutoAdjustDPI) AdjustDPI();
    Params.FileType = type;
    if (FView) {
        FView->SetResolution(Params.DpiX, Params.DpiY);
        FView->ImageChanged();
    }
}

void TImageIO::LoadFromStream(TStream& stream)
{
    Aborting = true;
    TFinishGuard finish{*this};
    Params.ResetInfo();
    const TImageFileType type = FindStreamFormat(stream);
    const TFileFormatInfo* row = IEFindFormatByType(type);
    if (!row || !row->Read) return;
    // A stream header ("JFIF", "TIFF", "PCX2"... padded to 8 bytes, then the length) precedes
    // the data of streams saved with StreamHeaders.
    char header[8] = {};
    const int64_t start = stream.Position();
    if (stream.Read(header, 8) == 8 && header[4] == 0 && header[7] == 0 &&
        (std::string(header) == "JFIF" || std::string(header) == "TIFF" || std::string(header) == "PCX2" ||
         std::string(header) == "PCX"))
        stream.SetPosition(start + 12);
    else
        stream.SetPosition(start);
    LoadStreamAs(stream, type);
}

void TImageIO::LoadFromFileTIFF(const std::string& fileName) { LoadFileAs(fileName, ftTIFF); }
void TImageIO::LoadFromFileJpeg(const std::string& fileName) { LoadFileAs(fileName, ftJPEG); }
void TImageIO::LoadFromFilePNG(const std::string& fileName) { LoadFileAs(fileName, ftPNG); }
void TImageIO::LoadFromFileBMP(const std::string& fileName) { LoadFileAs(fileName, ftBMP); }
void TImageIO::LoadFromFileGIF(const std::string& fileName) { LoadFileAs(fileName, ftGIF); }
void TImageIO::LoadFromFilePCX(const std::string& fileName) { LoadFileAs(fileName, ftPCX); }
void TImageIO::LoadFromFilePXM(const std::string& fileName) { LoadFileAs(fileName, ftPXM); }

// Squares the pixels of an image whose two resolutions differ: a wide image is resampled
// vertically to its horizontal resolution, any other horizontally to its vertical one.
void TImageIO::AdjustDPI()
{
    TIEBitmap& bitmap = *IEBitmap();
    const int dpiX = Params.DpiX, dpiY = Params.DpiY;
    if (dpiX == dpiY || dpiX <= 0 || dpiY <= 0 || bitmap.Empty()) return;
    int64_t width = bitmap.Width(), height = bitmap.Height();
    const bool wide = width > height;
    if (wide) height = int64_t(std::trunc(double(height) / dpiY * dpiX));
    else width = int64_t(std::trunc(double(width) / dpiX * dpiY));
    // Hostile resolutions must not make the image grow past the pixel limit.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX ||
        !IEImageBytes(width, height, 24, Params.MaxImageBytes))
        return;
    if (FilteredAdjustDPI) IEResampleFiltered(bitmap, int32_t(width), int32_t(height));
    else IEStretchNearest(bitmap, int32_t(width), int32_t(height));
    if (bitmap.Width() != Params.Width) Params.Width = bitmap.Width();
    if (bitmap.Height() != Params.Height) Params.Height = bitmap.Height();
    // The resolution of the side that was kept is the image's resolution now.
    if (wide) Params.DpiY = dpiX;
    else Params.DpiX = dpiY;
}

// --- Saving

void TImageIO::SaveToFile(const std::string& fileName)
{
    const TFileFormatInfo* row = IEFindRouteForFile(fileName);
    if (row && row->Write) return SaveFileAs(fileName, row->FileType);
    // Unknown extensions and formats without a writer: nothing is written.
    Aborting = true;
}

void TImageIO::SaveFileAs(const std::string& fileName, TImageFileType type)
{
    Aborting = true;
    TFinishGuard finish{*this};
    const TFileFormatInfo* row = IEFindFormatByType(type);
    if (!row || !row->Write) return;  // a format without a writer: no file is created
    TIEBitmap& bitmap = *IEBitmap();
    if (bitmap.PixelFormat() != ipf24RGB && bitmap.PixelFormat() != ipf1Bit) bitmap.ConvertTo(ipf24RGB);
    TAtomicFileWriteStream stream(fileName);
    Aborting = false;
    TProgressRec progress = Progress();
    try {
        row->Write({stream, bitmap, Params, progress, bitmap.HasAlphaChannel() ? bitmap.AlphaChannel() : nullptr});
    } catch (...) {
        Aborting = true;
        throw;
    }
    // The old file is replaced only by a complete one.
    if (!Aborting && !stream.Commit()) Aborting = true;
}

void TImageIO::SaveToFileTIFF(const std::string& fileName) { SaveFileAs(fileName, ftTIFF); }
void TImageIO::SaveToFileJpeg(const std::string& fileName) { SaveFileAs(fileName, ftJPEG); }
void TImageIO::SaveToFilePNG(const std::string& fileName) { SaveFileAs(fileName, ftPNG); }
void TImageIO::SaveToFileBMP(const std::string& fileName) { SaveFileAs(fileName, ftBMP); }
void TImageIO::SaveToFileGIF(const std::string& fileName) { SaveFileAs(fileName, ftGIF); }
void TImageIO::SaveToFilePCX(const std::string& fileName) { SaveFileAs(fileName, ftPCX); }
void TImageIO::SaveToFilePXM(const std::string& fileName) { SaveFileAs(fileName, ftPXM); }
