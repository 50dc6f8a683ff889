#include "formats/imageio/row_conversion.h"

#include "formats/core/ie_stream.h"
#include "formats/core/row_pipe.h"
#include "formats/imageio/format_table.h"
#include "formats/imageio/image_io.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// About this many bytes of rows travel together, so that the threads meet rarely.
constexpr int64_t BatchBytes = int64_t(256) << 10;
constexpr int BatchCount = 4;

// Reads a source's rows on a thread of its own, in batches, while the caller's thread writes
// them: decoding and encoding a page share two cores. A sink reads the record only up to its
// Start, so a source may still note things in it (JPEG warnings) while rows are written.
class TRowRelay {
public:
    TRowRelay(TRowSource& source, int64_t rowBytes)
        : FSource(source), FRowBytes(rowBytes),
          FRowsPerBatch(int32_t(std::clamp<int64_t>(BatchBytes / rowBytes, 1, source.Height())))
    {
        for (TBatch& batch : FBatches)
            batch.Rows = std::make_unique_for_overwrite<uint8_t[]>(size_t(FRowsPerBatch * rowBytes));
    }

    TRowConversion Run(TRowSink& sink)
    {
        std::thread reader([this] { ReadSafely(); });
        // Whatever way this ends, a sink's exception included, the reader stops first.
        struct TStopReader {
            TRowRelay& Relay;
            std::thread& Reader;
            ~TStopReader()
            {
                Relay.Signal([&] { Relay.FStop = true; });
                Reader.join();
            }
        } stop{*this, reader};
        int32_t written = 0;
        for (int64_t b = 0; written < FSource.Height(); ++b) {
            {
                std::unique_lock lock(FLock);
                FChanged.wait(lock, [&] { return FFilled > b || FReadFailed; });
                if (FFilled <= b) return TRowConversion::ReadFailed;
            }
            const TBatch& batch = FBatches[size_t(b % BatchCount)];
            for (int32_t i = 0; i < batch.Count; ++i)
                if (!sink.WriteRow(batch.Rows.get() + i * FRowBytes)) return TRowConversion::WriteFailed;
            written += batch.Count;
            Signal([&] { ++FEmptied; });
        }
        return TRowConversion::Done;
    }

private:
    struct TBatch {
        std::unique_ptr<uint8_t[]> Rows;
        int32_t Count = 0;
    };

    template <class Change> void Signal(Change change)
    {
        {
            std::lock_guard lock(FLock);
            change();
        }
        FChanged.notify_all();
    }

    void ReadSafely()
    {
        try {
            Read();
        } catch (...) {
            Signal([&] { FReadFailed = true; });
        }
    }

    void Read()
    {
        int32_t row = 0;
        for (int64_t b = 0; row < FSource.Height(); ++b) {
            {
                std::unique_lock lock(FLock);
                FChanged.wait(lock, [&] { return FStop || b - FEmptied < BatchCount; });
                if (FStop) return;
            }
            TBatch& batch = FBatches[size_t(b % BatchCount)];
            const int32_t count = std::min(FRowsPerBatch, FSource.Height() - row);
            if (!FSource.ReadRows(batch.Rows.get(), count)) return Signal([&] { FReadFailed = true; });
            batch.Count = count;
            row += count;
            Signal([&] { ++FFilled; });
        }
    }

    TRowSource& FSource;
    const int64_t FRowBytes;
    const int32_t FRowsPerBatch;
    TBatch FBatches[BatchCount];
    std::mutex FLock;
    std::condition_variable FChanged;
    int64_t FFilled = 0;   // batches the reader has handed over
    int64_t FEmptied = 0;  // batches the writer has given back
    bool FReadFailed = false;
    bool FStop = false;
};

}  // namespace

TRowConversion IEConvertRows(const std::string& input, const std::string& output, TIOParamsVals& params,
                             const std::function<void(TIOParamsVals&)>& adjust)
{
    const TFileFormatInfo* from = IEFindRouteForFile(input);
    const TFileFormatInfo* to = IEFindRouteForFile(output);
    if (IEIsUrl(input) || !from || !to || !from->OpenRows || !to->CreateRows) return TRowConversion::NotStreamed;

    // Declining leaves the caller's record as it was.
    TIOParamsVals record;
    record.Assign(params);
    record.ResetInfo();
    // Each side has its own flag, as a load and a save each have theirs.
    bool readAborted = false, writeAborted = false;
    TProgressRec reading, writing;
    reading.Aborting = &readAborted;
    writing.Aborting = &writeAborted;

    TFileReadStream in(input);
    const std::unique_ptr<TRowSource> source = from->OpenRows(in, record, reading);
    if (!source) return TRowConversion::NotStreamed;
    record.FileType = from->FileType;
    record.FileName = input;
    if (adjust) adjust(record);

    TAtomicFileWriteStream out(output);
    const std::unique_ptr<TRowSink> sink = to->CreateRows(out, record, source->Width(), source->Height(), writing);
    if (!sink) return TRowConversion::NotStreamed;
    const TRowOrder order = source->ProducesRgb() && sink->AcceptsRgb() ? TRowOrder::Rgb : TRowOrder::Bgr;
    source->Start(order);
    sink->Start(order);
    const TRowConversion relayed = TRowRelay(*source, int64_t(source->Width()) * 3).Run(*sink);
    if (relayed != TRowConversion::Done) return relayed;
    if (!sink->Finish() || !out.Commit()) return TRowConversion::WriteFailed;
    params.Assign(record);
    return TRowConversion::Done;
}
