/*
 * Builds the JSON for a probed file. ProbeJson passes every stream index through StreamJson, which
 * fills the fields that suit the stream's kind, and then adds the file's own fields after its
 * name. Key order is kept as inserted because ordered_json is used. Unknown values (negative
 * times, bit rates of zero or less, frame rates with no denominator) become null. A file name that
 * is not valid UTF-8 also gets its bytes in base64.
 */
#include "cli/probe_json.h"

#include "base/text.h"
#include "media/av_probe.h"

namespace cli {
namespace {

using json = nlohmann::ordered_json;

// Microseconds as seconds; null when unknown (negative).
json Seconds(int64_t AMicroseconds) {
  // For example, 2500000 becomes 2.5.
  return AMicroseconds < 0 ? json(nullptr) : json(static_cast<double>(AMicroseconds) / 1e6);
}

// When a key appears twice, the value seen last is kept.
json Tags(const std::vector<std::pair<std::string, std::string>>& ATags) {
  json tags = json::object();
  for (const auto& [key, value] : ATags) tags[key] = value;
  return tags;
}

template <typename TInfo>
void AddTimes(json& AStream, const TInfo& AInfo) {
  AStream["codec"] = AInfo.CodecName;
  AStream["language"] = AInfo.Language;
  AStream["start"] = Seconds(AInfo.StartTimeScaled);
  AStream["duration"] = Seconds(AInfo.DurationScaled);
  // A bit rate of zero or less counts as unknown.
  AStream["bit_rate"] = AInfo.BitRate > 0 ? json(AInfo.BitRate) : json(nullptr);
}

json StreamJson(media::TCustomAVProbe& AProbe, int AIndex) {
  json stream{{"index", AIndex}, {"type", AProbe.StreamKind(AIndex)}};
  if (AProbe.IsVideoStream(AIndex)) {
    const media::TVideoStreamInfo info = AProbe.VideoStreamInfo(AIndex);
    AddTimes(stream, info);
    stream["width"] = info.Width;
    stream["height"] = info.Height;
    // For example, 30000/1001 gives about 29.97; a zero denominator gives null instead of a
    // division by zero.
    stream["frame_rate"] = info.FrameRate.den > 0
                               ? json(static_cast<double>(info.FrameRate.num) / info.FrameRate.den)
                               : json(nullptr);
    stream["display_aspect"] = info.AspectRatio > 0 ? json(info.AspectRatio) : json(nullptr);
  } else if (AProbe.IsAudioStream(AIndex)) {
    const media::TAudioStreamInfo info = AProbe.AudioStreamInfo(AIndex);
    AddTimes(stream, info);
    stream["channels"] = info.Channels;
    stream["sample_rate"] = info.SampleRate;
  } else if (AProbe.IsSubtitleStream(AIndex)) {
    const media::TSubtitleStreamInfo info = AProbe.SubtitleStreamInfo(AIndex);
    stream["codec"] = info.CodecName;
    stream["language"] = info.Language;
  }
  // Every stream gets a description and tags here. A stream of none of the three kinds gets only
  // these besides index and type.
  stream["description"] = AProbe.StreamDescription(AIndex);
  stream["tags"] = Tags(AProbe.Tags(AIndex));
  return stream;
}

std::string Base64(const std::string& ABytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each group of up to three bytes becomes four digits, and a missing second or third byte turns
  // its digit into '='. For example, two bytes yield three digits and one '='.
  for (size_t i = 0; i < ABytes.size(); i += 3) {
    uint32_t group = static_cast<unsigned char>(ABytes[i]) << 16;
    if (i + 1 < ABytes.size()) group |= static_cast<unsigned char>(ABytes[i + 1]) << 8;
    if (i + 2 < ABytes.size()) group |= static_cast<unsigned char>(ABytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < ABytes.size() ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < ABytes.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

}  // namespace

bool AddFileName(json& AEntry, const std::string& AName) {
  AEntry["file"] = AName;  // dumped with U+FFFD for what is not UTF-8
  // A valid name returns false and gets no base64 field. Otherwise "file" still holds the name as
  // given.
  if (base::IsValidUtf8(AName)) return false;
  AEntry[kFileBytesField] = Base64(AName);
  return true;
}

json ProbeJson(media::TCustomAVProbe& AProbe) {
  const media::TFileStreamInfo info = AProbe.FileStreamInfo();
  json streams = json::array();
  for (int i = 0; i < AProbe.StreamCount(); ++i) streams.push_back(StreamJson(AProbe, i));
  json file = json::object();
  AddFileName(file, AProbe.FileName());
  file.update(json{{"format", AProbe.FormatName()},
                   {"format_long_name", AProbe.FormatLongName()},
                   {"size", AProbe.FileSize()},
                   {"duration", Seconds(info.Duration)},
                   {"start", Seconds(info.StartTime)},
                   {"bit_rate", info.BitRate > 0 ? json(info.BitRate) : json(nullptr)},
                   {"tags", Tags(AProbe.Tags(-1))},
                   {"streams", streams}});
  return file;
}

}  // namespace cli
