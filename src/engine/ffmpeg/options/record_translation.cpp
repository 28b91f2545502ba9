// Translation of the input and output records into options, in the order that decides which source wins:
// target preset, record codecs, record presets, ExtOptions, record fields, frame size and filters.
#include <algorithm>
#include <stdexcept>

#include "base/text.h"
#include "engine/ffmpeg/options/ext_options.h"
#include "engine/ffmpeg/options/ffmpeg_options.h"
#include "engine/ffmpeg/options/quality_modes.h"

namespace engine {

namespace {
// Returns the first entry with that name, or an empty string if there is none. Callers treat empty
// as "no default", and buildDefaults never stores empty values.
std::string findDefault(const TOutputDefaults& ADefaults, const std::string& AName) {
  const auto it =
      std::find_if(ADefaults.begin(), ADefaults.end(), [&](const auto& e) { return e.first == AName; });
  return it == ADefaults.end() ? std::string() : it->second;
}

// Non-empty record fields become "def_" entries. Then each queued output name in ExtOptions with a
// value is lowercased, and "vfilters" becomes "vf". It adds a "def_" entry only if none exists
// yet, plus a plain entry. For example, VideoCodec "libx264" with "vcodec=mpeg4" gives
// def_vcodec=libx264 and vcodec=mpeg4.
TOutputDefaults buildDefaults(const TOutputOptions& AOptions) {
  TOutputDefaults defaults;
  const std::pair<const char*, const std::string*> fields[] = {
      {"def_acodec", &AOptions.AudioCodec},    {"def_vcodec", &AOptions.VideoCodec},
      {"def_scodec", &AOptions.SubtitleCodec}, {"def_apre", &AOptions.AudioPreset},
      {"def_vpre", &AOptions.VideoPreset},     {"def_spre", &AOptions.SubtitlePreset},
      {"def_s", &AOptions.FrameSize},          {"def_vf", &AOptions.VideoFilters}};
  for (const auto& [name, value] : fields)
    if (!value->empty()) defaults.emplace_back(name, *value);
  for (const auto& [rawName, value] : SplitOptionText(AOptions.ExtOptions)) {
    std::string name = base::AsciiLower(rawName);
    if (!IsQueuedOutputName(name) || value.empty()) continue;
    if (name == "vfilters") name = "vf";
    if (findDefault(defaults, "def_" + name).empty()) defaults.emplace_back("def_" + name, value);
    defaults.emplace_back(name, value);
  }
  return defaults;
}

// Only VCD, SVCD and DVD have a target name; any other type returns null, and then no target is
// applied.
const char* targetName(TOptionTargetType AType) {
  switch (AType) {
    case TOptionTargetType::ttVCD:
      return "vcd";
    case TOptionTargetType::ttSVCD:
      return "svcd";
    case TOptionTargetType::ttDVD:
      return "dvd";
    default:
      return nullptr;
  }
}

const char* normName(TOptionNormType ANorm) {
  switch (ANorm) {
    case TOptionNormType::ntPAL:
      return "pal";
    case TOptionNormType::ntNTSC:
      return "ntsc";
    default:
      return "auto";
  }
}
}  // namespace

// ExtOptions are applied first, and then the record's format, start time and program ID override
// them, each only when it is set.
void TFFmpegOptions::TranslateInputOptions(const TInputOptions& AOptions) {
  ApplyExtOptions(AOptions.ExtOptions, true);
  if (!AOptions.FileFormat.empty()) SetForcedFormat(AOptions.FileFormat);
  if (AOptions.TimeStart != kNoTime) Fstart_time = AOptions.TimeStart;
  if (AOptions.ProgramID >= 0) Fopt_programid = AOptions.ProgramID;
}

// The order of steps decides precedence: target, then default codecs and presets, then ExtOptions,
// then record fields, then frame size and filters. The returned queue is later consumed by
// AddExtraStreams.
TOutputDefaults TFFmpegOptions::TranslateOutputOptions(const TOutputOptions& AOptions) {
  TOutputDefaults defaults = buildDefaults(AOptions);
  if (const char* target = targetName(AOptions.TargetType))
    ApplyTarget(target, normName(AOptions.NormType),
                AOptions.NormDefault == TOptionNormType::ntPAL ? "pal" : "ntsc");
  // A missing default passes an empty value; the codec rows ignore empty values.
  for (const char* name : {"acodec", "vcodec", "scodec", "apre", "vpre", "spre"})
    ParseOption(name, findDefault(defaults, std::string("def_") + name));
  ApplyExtOptions(AOptions.ExtOptions, false);
  TranslateOutputFields(AOptions);
  // An empty size or filter default keeps the current value, as the "s" and "vf" handlers allow.
  ParseOption("s", findDefault(defaults, "def_s"));
  ParseOption("vf", findDefault(defaults, "def_vf"));
  return defaults;
}

void TFFmpegOptions::TranslateOutputFields(const TOutputOptions& AOptions) {
  // Only positive numbers reach the generic setter, and its result is ignored. Crop values go
  // through ParseOption, so SetCrop checks them against the current frame size.
  const auto generic = [this](const char* AName, int32_t AValue) {
    if (AValue > 0) SetGenericOption(AName, std::to_string(AValue));
  };
  const auto text = [this](const char* AName, const std::string& AValue) {
    if (!AValue.empty()) ParseOption(AName, AValue);
  };
  const auto crop = [this](const char* AName, int32_t AValue) {
    if (AValue > 0) ParseOption(AName, std::to_string(AValue));
  };
  text("f", AOptions.FileFormat);
  generic("packetsize", AOptions.PacketSize);
  generic("muxrate", AOptions.MuxRate);
  if (AOptions.MuxDelay > 0) Fmux_max_delay = AOptions.MuxDelay;
  if (AOptions.MuxPreload > 0) Fmux_preload = AOptions.MuxPreload;
  if (AOptions.DisableAudio) Faudio_disable = true;
  // A volume of 0 is applied here, unlike the fields above and below that need values above zero.
  if (AOptions.AudioVolume >= 0) Faudio_volume = AOptions.AudioVolume;
  if (AOptions.AudioChannels > 0) Faudio_channels = AOptions.AudioChannels;
  if (AOptions.AudioSampleRate > 0) Faudio_sample_rate = AOptions.AudioSampleRate;
  generic("ab", AOptions.AudioBitrate);
  generic("abt", AOptions.AudioBitRateTolerance);
  // This and the other unconditional assignments below overwrite whatever ExtOptions set earlier.
  Faudio_language = AOptions.AudioLanguage;
  Faudio_sync_method = AOptions.AudioSyncMethod;
  text("atag", AOptions.AudioTag);
  if (AOptions.DisableVideo) Fvideo_disable = true;
  text("r", AOptions.FrameRate);
  text("aspect", AOptions.FrameAspectRatio);
  crop("croptop", AOptions.CropTop);
  crop("cropbottom", AOptions.CropBottom);
  crop("cropleft", AOptions.CropLeft);
  crop("cropright", AOptions.CropRight);
  generic("g", AOptions.GroupPictureSize);
  TranslateVideoQuality(AOptions);
  generic("maxrate", AOptions.VideoMaxRate);
  generic("minrate", AOptions.VideoMinRate);
  generic("bt", AOptions.VideoBitRateTolerance);
  generic("bufsize", AOptions.VideoBufSize);
  Fvideo_sync_method = AOptions.VideoSyncMethod;
  text("vtag", AOptions.VideoTag);
  Fvideo_language = AOptions.VideoLanguage;
  Fhardware_encoding = AOptions.HardwareEncoding;
  Fkeep_high_bit_depth = AOptions.KeepHighBitDepth;
  Fall_streams = AOptions.AllStreams;
  if (AOptions.DisableSubtitle) Fsubtitle_disable = true;
  Fsubtitle_language = AOptions.SubtitleLanguage;
  Finput_sync = AOptions.InputSync;
  if (AOptions.CopyTimestamp) Fcopy_ts = true;
  if (AOptions.TimeStart != kNoTime) Fstart_time = AOptions.TimeStart;
  // The length is also reported as the total output duration, as the "t" option does.
  if (AOptions.TimeLength != kNoTime) {
    Frecording_time = AOptions.TimeLength;
    DoSetTotalOutputDuration(AOptions.TimeLength);
  }
  TranslateStreamInfo(AOptions.Info);
}

// Fvideo_quality is reset to -1 and set only when a constant-quality option is accepted. For
// example, quality 23 with libx264 sets crf=23 and vb=0, ignoring VideoBitrate; with mpeg4 it
// warns and uses VideoBitrate if that is above zero.
void TFFmpegOptions::TranslateVideoQuality(const TOutputOptions& AOptions) {
  Fvideo_quality = -1;
  const std::string encoder = Fvideo_stream_copy ? std::string() : PresentEncoderName(Fvideo_codec_name);
  const TQualityMode* mode = AOptions.VideoQuality >= 0 ? FindQualityMode(encoder) : nullptr;
  // No warning is logged for stream copy, since then there is no encoder to use the quality.
  if (AOptions.VideoQuality >= 0 && !mode && !Fvideo_stream_copy)
    LogMsg(media::TLogLevel::llWarning,
           base::Format("Encoder '%s' has no constant-quality mode; quality level %d is not used",
                        encoder.empty() ? "(container default)" : encoder.c_str(), AOptions.VideoQuality));
  if (!mode) {
    if (AOptions.VideoBitrate > 0) SetGenericOption("vb", std::to_string(AOptions.VideoBitrate));
    return;
  }
  const std::string level = std::to_string(AOptions.VideoQuality);
  // A refusal from the generic setter, such as a level outside the encoder's range, throws rather
  // than silently falling back to the bit rate.
  if (!SetGenericOption(mode->Option, level))
    throw std::runtime_error(
        base::Format("Quality level %s is out of range for %s", level.c_str(), mode->Encoder));
  // The bit-rate fields are not used: a bit rate would turn these encoders to a bit-rate mode.
  if (mode->ZeroBitRate) SetGenericOption("vb", "0");
  Fvideo_quality = AOptions.VideoQuality;
}

// Stream info entries are appended after any "-metadata" entries. Year and track are added only
// when positive, and text fields only when non-empty.
void TFFmpegOptions::TranslateStreamInfo(const TStreamInfo& AInfo) {
  int64_t seconds = 0;
  if (StreamInfoRecordingTime(AInfo, seconds)) Frecording_timestamp = seconds;
  if (AInfo.Year > 0) Fmetadata.emplace_back("year", std::to_string(AInfo.Year));
  if (AInfo.Track > 0) Fmetadata.emplace_back("track", std::to_string(AInfo.Track));
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &AInfo.Title},     {"author", &AInfo.Author}, {"copyright", &AInfo.Copyright},
      {"comment", &AInfo.Comment}, {"album", &AInfo.Album},   {"genre", &AInfo.Genre}};
  for (const auto& [key, value] : texts)
    if (!value->empty()) Fmetadata.emplace_back(key, *value);
}

// For each new-stream line, the settings of its kind are applied before the stream is created. A
// plain queued entry is erased as it is used, so repeated lines take later values and then fall
// back to the def_ value. For example, "acodec=aac", "acodec=mp3" and three "newaudio" lines give
// aac, then mp3, then def_acodec.
void TFFmpegOptions::AddExtraStreams(const TOutputOptions& AOptions, TOutputDefaults& ADefaults) {
  for (const auto& [rawName, value] : SplitOptionText(AOptions.ExtOptions)) {
    const std::string name = base::AsciiLower(rawName);
    if (!IsNewStreamName(name)) continue;
    const std::vector<std::string> settings = name == "newaudio" ? std::vector<std::string>{"acodec", "apre"}
                                              : name == "newvideo"
                                                  ? std::vector<std::string>{"vcodec", "vpre", "s", "vf"}
                                                  : std::vector<std::string>{"scodec", "spre"};
    for (const std::string& setting : settings) {
      const auto queued =
          std::find_if(ADefaults.begin(), ADefaults.end(), [&](const auto& e) { return e.first == setting; });
      if (queued != ADefaults.end()) {
        const std::string queuedValue = queued->second;
        ADefaults.erase(queued);
        ParseOption(setting, queuedValue);
      } else {
        ParseOption(setting, findDefault(ADefaults, "def_" + setting));
      }
    }
    // The new-stream option runs last, so the codec, preset, size and filter settings above apply
    // to the stream it creates.
    ParseOption(name, value);
  }
}

}  // namespace engine
