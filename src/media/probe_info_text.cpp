/*
 * Formats probe output in the style of the libraries' own dump. It builds a metadata block per
 * dictionary and one summary line per stream. The line gives index, optional id, language, reduced
 * time base, the codec's description, aspect ratio, frame rates, start time and duration. Rates
 * are formatted through RateText, and times through the helpers from probe_text.
 */
#include "media/probe_info_text.h"

#include <cmath>

#include "base/text.h"
#include "media/av.h"
#include "media/av_handles.h"
#include "media/probe_text.h"
#include "media/tag_keys.h"

namespace media {
namespace {

constexpr int kCodecTextSize = 256;  // the libraries' one-line description is cut at 255 characters

// The context has no codec and only carries the stream's parameters for describing it. Null comes
// back if allocation or the parameter copy fails.
CodecContextPtr decoderContext(const AVStream* stream) {
  CodecContextPtr ctx(av::avcodec_alloc_context3(nullptr));
  if (ctx && av::avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) ctx.reset();
  return ctx;
}

std::string codecText(const AVStream* stream) {
  auto ctx = decoderContext(stream);
  if (!ctx) return "";
  char text[kCodecTextSize] = {};
  // avcodec_string writes at most sizeof text bytes, terminator included, so a longer description
  // is cut.
  av::avcodec_string(text, sizeof text, ctx.get(), 0);
  return text;
}

void appendRate(std::string& line, AVRational rate, const char* unit) {
  // A zero numerator or denominator means the rate is unknown, and nothing is appended.
  if (rate.num != 0 && rate.den != 0) line += RateText(av_q2d(rate), unit);
}

}  // namespace

std::string TagBlock(const AVDictionary* tags, const std::string& indent) {
  const int count = av::av_dict_count(tags);
  if (count == 0) return "";
  // A dictionary holding only "language" gives no block, because StreamLine already shows the
  // language in brackets.
  if (count == 1 && av::av_dict_get(tags, "language", nullptr, AV_DICT_MATCH_CASE)) return "";
  std::string text = indent + "Metadata:\n";
  const AVDictionaryEntry* tag = nullptr;
  while ((tag = av::av_dict_get(tags, "", tag, AV_DICT_IGNORE_SUFFIX))) {
    if (std::string(tag->key) == "language") continue;
    text += base::Format("%s  %-16s: %s\n", indent.c_str(), DisplayTagKey(tag->key).c_str(), tag->value);
  }
  return text;
}

std::string RateText(double value, const char* unit) {
  // Worked through the branches: 29.97 gives r=2997, not a multiple of 100, so ", 29.97 fps". 25
  // gives r=2500, so ", 25 fps". 90000 gives r=9000000, a multiple of 100000, so ", 90k tbn".
  const long long r = std::llround(value * 100);
  if (r % 100 != 0) return base::Format(", %3.2f %s", value, unit);
  if (r % 100000 != 0) return base::Format(", %1.0f %s", value, unit);
  return base::Format(", %1.0fk %s", value / 1000, unit);
}

std::string StreamLine(const AVFormatContext* ctx, int index) {
  const AVStream* stream = ctx->streams[index];
  std::string line = base::Format("Stream #%d", index);
  if (ctx->iformat && (ctx->iformat->flags & AVFMT_SHOW_IDS)) line += base::Format("[0x%x]", stream->id);
  if (const AVDictionaryEntry* lang =
          av::av_dict_get(stream->metadata, "language", nullptr, AV_DICT_MATCH_CASE))
    line += base::Format("(%s)", lang->value);
  const AVRational tb = stream->time_base;
  long long divisor = av::av_gcd(tb.num, tb.den);
  // The gcd is zero only when both parts are zero; a divisor of 1 avoids dividing by zero. For
  // example, 2/50 is printed as 1/25.
  if (divisor == 0) divisor = 1;
  line += base::Format(", %lld/%lld", tb.num / divisor, tb.den / divisor);
  line += ": " + codecText(stream);

  const AVCodecParameters* par = stream->codecpar;
  const AVRational sar = stream->sample_aspect_ratio;
  const AVRational codecSar = par->sample_aspect_ratio;
  // PAR and DAR are shown only when the stream's aspect is set and differs from the codec's. The
  // cross products are 64-bit so they cannot overflow. Example: 720x576 with SAR 16:15 gives
  // 11520:8640, which reduces to DAR 4:3.
  if (sar.num != 0 &&
      static_cast<int64_t>(sar.num) * codecSar.den != static_cast<int64_t>(codecSar.num) * sar.den) {
    int darNum = 0, darDen = 0;
    av::av_reduce(&darNum, &darDen, static_cast<int64_t>(par->width) * sar.num,
                  static_cast<int64_t>(par->height) * sar.den, 1024 * 1024);
    line = base::Format("%s, PAR %d:%d DAR %d:%d", line.c_str(), sar.num, sar.den, darNum, darDen);
  }
  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    appendRate(line, stream->avg_frame_rate, "fps");
    appendRate(line, stream->r_frame_rate, "tbr");
    // tbn is the inverse of the time base: 1/90000 becomes 90000, which prints as "90k tbn".
    appendRate(line, av_inv_q(stream->time_base), "tbn");
    // This library generation keeps no decoder time base for a stream, so "tbc" has nothing to show.
  }
  // Start time and duration are rescaled from stream ticks to microseconds before formatting.
  if (stream->start_time != AV_NOPTS_VALUE)
    line += ", StartTime: " +
            SecondsText(av::av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q));
  if (stream->duration == AV_NOPTS_VALUE)
    line += ", Duration: N/A";
  else
    line += ", Duration: " +
            DurationToText(av::av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q));
  return line;
}

}  // namespace media
