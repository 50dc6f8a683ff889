#pragma once
// OpenJPEG's stream and codec handles over our stream interface, released on scope exit.
#include "formats/core/ie_stream.h"

#include <openjpeg.h>

#include <memory>

struct TOpjStreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct TOpjCodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct TOpjImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using TOpjStream = std::unique_ptr<opj_stream_t, TOpjStreamDeleter>;
using TOpjCodec = std::unique_ptr<opj_codec_t, TOpjCodecDeleter>;
using TOpjImage = std::unique_ptr<opj_image_t, TOpjImageDeleter>;

// Reads at most length bytes from the stream's position, or writes from it.
TOpjStream OpenOpjStream(TStream& stream, int64_t length, bool input);
// Silences the library's message handlers: failures are reported by the return values.
void SilenceOpjCodec(opj_codec_t* codec);
