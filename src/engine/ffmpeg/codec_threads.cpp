// The task's codec threads reach its decoders and encoders. Each codec takes them the way it can: frame
// threads, slice threads, or (libx264 and the other external encoders) threads of its own; a codec that
// cannot thread at all falls back to one by itself.
#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/transcode_tables.h"
#include "media/ff_logger.h"

namespace engine {

void TCustomFFmpeg::ApplyCodecThreads() {
  // Every decoder of the tables, opened now or later (join mode opens the next input's on its switch).
  for (auto& ist : Fist_table)
    if (ist->dec) ist->dec->thread_count = FCodecThreads;
  for (auto& ost : Fost_table)
    if (ost->encoding_needed && ost->enc) ost->enc->thread_count = FCodecThreads;
  LogMsg(media::TLogLevel::llVerbose, base::Format("Codec threads: %d", FCodecThreads));
}

}  // namespace engine
