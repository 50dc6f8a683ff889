#include "formats/imageio/row_conversion.h"

#include "formats/core/ie_stream.h"
#include "formats/core/row_pipe.h"
#include "formats/imageio/format_table.h"
#include "formats/imageio/image_io.h"

#include <memory>
#include <vector>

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
    std::vector<uint8_t> row(size_t(source->Width()) * 3);
    for (int32_t y = 0; y < source->Height(); ++y) {
        if (!source->ReadRow(row.data())) return TRowConversion::ReadFailed;
        if (!sink->WriteRow(row.data())) return TRowConversion::WriteFailed;
    }
    if (!sink->Finish() || !out.Commit()) return TRowConversion::WriteFailed;
    params.Assign(record);
    return TRowConversion::Done;
}
