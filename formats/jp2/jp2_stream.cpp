/*
 * Adapts TStream to OpenJPEG's callback stream. OpenOpjStream records where the stream stood as
 * Start and Start + length as End in a TOpjSource that the library owns and deletes through the
 * lambda when the stream is destroyed. Reads stop at End, and seeks count from Start, so the
 * library's offsets are relative to where the codestream begins rather than to the file.
 */
#include "formats/jp2/jp2_stream.h"

#include <algorithm>

namespace {

struct TOpjSource {
    TStream& Stream;
    int64_t Start, End;
};

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* s = static_cast<TOpjSource*>(user);
    // Reads never pass End even when the underlying stream is longer; nothing read is reported as
    // -1, which the library takes as the end of data.
    const int64_t left = std::max<int64_t>(s->End - s->Stream.Position(), 0);
    const int64_t got = s->Stream.Read(buffer, std::min<int64_t>(int64_t(count), left));
    return got > 0 ? OPJ_SIZE_T(got) : OPJ_SIZE_T(-1);
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* user)
{
    const int64_t put = static_cast<TOpjSource*>(user)->Stream.Write(buffer, int64_t(count));
    // A short write is reported as a failure.
    return put == int64_t(count) ? count : OPJ_SIZE_T(-1);
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<TOpjSource*>(user);
    // Returns the distance actually moved, which can fall short of count near the stream's end.
    const int64_t from = s->Stream.Position();
    const int64_t to = s->Stream.Seek(count, soCurrent);
    return to - from;
}

OPJ_BOOL SeekTo(OPJ_OFF_T position, void* user)
{
    auto* s = static_cast<TOpjSource*>(user);
    // Succeeds only when the stream lands exactly on the requested offset.
    return s->Stream.Seek(s->Start + position, soBeginning) == s->Start + position;
}

void Quiet(const char*, void*) {}

}  // namespace

TOpjStream OpenOpjStream(TStream& stream, int64_t length, bool input)
{
    // length matters only for input; the writer passes 0 and gets no length or read function.
    TOpjStream s(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
    if (!s) return s;
    const int64_t start = stream.Position();
    opj_stream_set_user_data(s.get(), new TOpjSource{stream, start, start + length},
                             [](void* p) { delete static_cast<TOpjSource*>(p); });
    if (input) {
        opj_stream_set_user_data_length(s.get(), OPJ_UINT64(length));
        opj_stream_set_read_function(s.get(), ReadBytes);
    } else {
        opj_stream_set_write_function(s.get(), WriteBytes);
    }
    opj_stream_set_skip_function(s.get(), SkipBytes);
    opj_stream_set_seek_function(s.get(), SeekTo);
    return s;
}

void SilenceOpjCodec(opj_codec_t* codec)
{
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_info_handler(codec, Quiet, nullptr);
}
