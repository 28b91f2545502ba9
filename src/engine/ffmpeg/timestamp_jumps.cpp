// Timestamp jumps: a damaged input can carry a picture or a sound far from where its neighbours are
// (minutes or hours ahead, or back again). Keeping the output in step with such a time would repeat the
// last picture for the whole jump, or carry the output far past the input's end, growing until the
// disk is full. A jump no real gap explains is taken as a discontinuity instead: the output goes on
// where it stands, and every later time of the stream is taken the same distance back.
#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/transcode_tables.h"
#include "media/ff_logger.h"

namespace engine {
namespace {

// More repeated pictures (or silence) than this is no gap of a real recording.
constexpr double kMaxFillSeconds = 5.0;
// A stream whose own pictures come further apart (a slide show) may leave gaps of twice its interval,
// up to this.
constexpr double kMaxNominalGapSeconds = 60.0;
// How far past the expected duration an output may still be carried by a gap.
constexpr double kEndAllowance = 1.05;

// Seconds between the stream's own pictures, 0 when unknown or not a picture stream.
double NominalInterval(const TAVInputStream& AIst) {
  if (!AIst.st || AIst.st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return 0;
  const AVRational rate = AIst.st->avg_frame_rate.num > 0 ? AIst.st->avg_frame_rate : AIst.st->r_frame_rate;
  return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0;
}

}  // namespace

double TCustomFFmpeg::ResyncOnJump(TAVOutputStream& AOst, const TAVInputStream& AIst, double APosition,
                                   double AExpected, double AUnitsPerSecond, double ASlack) {
  const double position = APosition - AOst.ts_jump;
  // Times kept as they are asked for no correction.
  if (Fcopy_ts) return position;
  const double gap = position - AExpected;
  if (std::fabs(gap) <= ASlack) return position;
  const double nominal = std::min(2 * NominalInterval(AIst), kMaxNominalGapSeconds);
  const double limit = std::max(kMaxFillSeconds, nominal) * AUnitsPerSecond;
  const int64_t total = FTotalOutputDuration.load();
  const bool pastEnd = total > 0 && gap > 0 &&
                       position > static_cast<double>(total) / AV_TIME_BASE * kEndAllowance * AUnitsPerSecond;
  // Before the stream's first output a late start is the input's own (a picture starting after the sound).
  const bool started = AExpected > 0;
  if (!pastEnd && (!started || std::fabs(gap) <= limit)) return position;
  AOst.ts_jump += gap;
  if (!FTimestampJumpLogged) {
    FTimestampJumpLogged = true;
    LogMsg(media::TLogLevel::llWarning,
           base::Format("Input stream #%d.%d: its timestamps jump by %.3f s; taken as a discontinuity, the "
                        "output goes on without filling the gap",
                        AIst.file_index, AIst.index, gap / AUnitsPerSecond));
  }
  return AExpected;
}

}  // namespace engine
