/*
 * Holds small text helpers for probe output: byte sizes, durations, seconds, metadata lookups,
 * codec display names, frame intervals and media type names.
 */
#include "media/probe_text.h"

#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "media/av.h"

namespace media {
namespace {

bool printable(unsigned c) { return c >= 32 && c <= 126; }

// The name comes from the first source that has one, in this order. First the registered codec's
// name, with its trimmed long name in brackets. Then "mpeg2ts". Then the descriptor's name, cut to
// 32 characters. Last the codec tag, as four characters if all are printable, else as hex.
std::string displayName(AVCodecID id, unsigned tag, bool encoder) {
  const AVCodec* codec = encoder ? av::avcodec_find_encoder(id) : av::avcodec_find_decoder(id);
  if (codec) {
    const std::string longName = base::Trim(codec->long_name ? codec->long_name : "");
    if (longName.empty()) return codec->name;
    return base::Format("%s(%s)", codec->name, longName.c_str());
  }
  if (id == AV_CODEC_ID_MPEG2TS) return "mpeg2ts";
  // The present libraries keep no free-text codec name in a context; the codec's descriptor names it.
  if (const AVCodecDescriptor* desc = av::avcodec_descriptor_get(id); desc && desc->name)
    return base::Trim(std::string(desc->name).substr(0, 32));
  // The tag is split low byte first, so its lowest byte is printed as the first character.
  const unsigned c0 = tag & 0xff, c1 = (tag >> 8) & 0xff, c2 = (tag >> 16) & 0xff, c3 = tag >> 24;
  if (printable(c0) && printable(c1) && printable(c2) && printable(c3))
    return base::Format("%c%c%c%c / 0x%04X", c0, c1, c2, c3, tag);
  return base::Format("0x%04x", tag);
}

}  // namespace

std::string SizeToText(int64_t size) {
  const long long n = size;
  // The limits are inclusive: 1024 gives "1024 Byte", while 1025 gives "1.00 KB".
  if (size <= 1024) return base::Format("%lld Byte", n);
  if (size <= 1048576) return base::Format("%.2f KB", static_cast<double>(size) / 1024);
  if (size <= 1073741824) return base::Format("%.2f MB", static_cast<double>(size) / 1048576);
  return base::Format("%.2f GB", static_cast<double>(size) / 1073741824);
}

std::string DurationToText(int64_t microseconds) {
  if (microseconds == AV_NOPTS_VALUE) return "N/A";
  // A negative time keeps its sign in front rather than in every field.
  const char* sign = microseconds < 0 ? "-" : "";
  const long long us = std::llabs(microseconds);
  const long long ms = us / 1000;
  // Worked example: 3725123456 µs gives ms=3725123, which prints as 01:02:05.123. Hours are not
  // capped at two digits.
  return base::Format("%s%.2lld:%.2lld:%.2lld.%.3lld", sign, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                      ms % 1000);
}

std::string SecondsText(int64_t microseconds) {
  const char* sign = microseconds < 0 ? "-" : "";
  const long long us = std::llabs(microseconds);
  // Six fractional digits are kept, so -1500000 gives "-1.500000".
  return base::Format("%s%lld.%.6lld", sign, us / 1000000, us % 1000000);
}

std::string MetadataValue(const AVDictionary* ATags, const std::string& AKey, const std::string& ADefault) {
  const AVDictionaryEntry* tag = av::av_dict_get(ATags, AKey.c_str(), nullptr, AV_DICT_MATCH_CASE);
  // A missing tag, or one with a null value, gives ADefault.
  return tag && tag->value ? tag->value : ADefault;
}

std::string CodecDisplayName(const AVCodecContext* ACodec, bool AEncoder) {
  return displayName(ACodec->codec_id, ACodec->codec_tag, AEncoder);
}

std::string CodecDisplayName(const AVCodecParameters* ACodec, bool AEncoder) {
  return displayName(ACodec->codec_id, ACodec->codec_tag, AEncoder);
}

int64_t FrameIntervalUS(AVRational AFrameRate) {
  // An unknown rate falls back to 40000 µs, which is the interval at 25 fps.
  if (AFrameRate.num == 0 || AFrameRate.den == 0) return 40000;
  // Integer division truncates: 30000/1001 gives 1001000000/30000 = 33366.
  return 1000000LL * AFrameRate.den / AFrameRate.num;
}

const char* MediaTypeName(int AMediaType) {
  switch (AMediaType) {
    case AVMEDIA_TYPE_VIDEO:
      return "Video";
    case AVMEDIA_TYPE_AUDIO:
      return "Audio";
    case AVMEDIA_TYPE_DATA:
      return "Data";
    case AVMEDIA_TYPE_SUBTITLE:
      return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT:
      return "Attachment";
    default:
      // Any value not listed, negative ones included, gives "Unknown".
      return "Unknown";
  }
}

}  // namespace media
