/*
 * Builds a job's encoding records without a window and rebuilds them from a job.
 * WorkingFieldsForPreset resets a draft, applies the preset's defaults, then stores each chooser's
 * entry in kChooserFillOrder. FillOutputOptions turns that draft into a fresh output record, and
 * NewJobSettings or SettingsOfFields turn it into the text settings kept on the job.
 * OutputOptionsFromJob goes the other way, laying a job's text settings over an existing record.
 * JobChoices recovers the preset and chooser positions a job names. Number texts are parsed
 * strictly through ParseDecimal.
 */
#include "app/job_records.h"

#include <charconv>

#include "app/chooser_values.h"
#include "app/job_row.h"

namespace app {

namespace {

// The whole text must be one decimal int32. "", "12a", " 12", "+5" and values out of range give
// nullopt; "-1000" gives -1000.
std::optional<int32_t> ParseDecimal(const std::string& text) {
  int32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Exact, case-sensitive match; anything else, including "VCD" or an empty text, gives ttIgnore.
engine::TOptionTargetType TargetTypeOf(const std::string& text) {
  if (text == "vcd") return engine::TOptionTargetType::ttVCD;
  if (text == "svcd") return engine::TOptionTargetType::ttSVCD;
  if (text == "dvd") return engine::TOptionTargetType::ttDVD;
  return engine::TOptionTargetType::ttIgnore;
}

// Anything but exactly "PAL" or "NTSC", including an empty text, gives ntAuto.
engine::TOptionNormType NormTypeOf(const std::string& text) {
  if (text == "PAL") return engine::TOptionNormType::ntPAL;
  if (text == "NTSC") return engine::TOptionNormType::ntNTSC;
  return engine::TOptionNormType::ntAuto;
}

}  // namespace

std::optional<TJobChoices> JobChoices(const TJob& AJob) {
  if (!AJob.PresetNumber) return std::nullopt;
  const catalogue::TStoredPreset preset = catalogue::DecodeStoredPresetNumber(*AJob.PresetNumber);
  const auto presets = catalogue::PresetsOfCategory(preset.CategoryIndex);
  // The stored number is decoded into a category and a preset index; a preset index outside that
  // category's list gives nothing.
  if (preset.PresetIndex < 0 || preset.PresetIndex >= static_cast<int>(presets.size())) return std::nullopt;
  const auto positions = catalogue::ParseOptionIndexString(AJob.OptionIndexes);
  if (!positions) return std::nullopt;
  return TJobChoices{preset, *positions};
}

std::optional<TJobChoices> RowChoices(const std::vector<std::string>& ARow) {
  // The row needs at least jcOptionIndexes + 1 (11) columns. JobFromRow reads any later missing
  // columns as empty.
  if (ARow.size() <= jcOptionIndexes) return std::nullopt;
  return JobChoices(JobFromRow(ARow));
}

bool ApplyPresetDefaults(int APresetKey, TJobDraft& AFields) {
  // The reset comes before the lookup, so an unknown key still leaves AFields reset. Fields the
  // defaults do not name keep whatever ResetJobDraft gives them.
  ResetJobDraft(AFields);
  const catalogue::TPresetDefaults* d = catalogue::FindDefaults(APresetKey);
  if (d == nullptr) return false;
  AFields.FileExt = d->FileExt;
  AFields.VideoCodec = d->VideoCodec;
  AFields.VideoTag = d->VideoTag;
  AFields.AudioCodec = d->AudioCodec;
  AFields.AudioChannels = d->AudioChannels;
  AFields.FrameSize = d->FrameSize;
  AFields.VideoBitrate = d->VideoBitrate;
  AFields.FrameRate = d->FrameRate;
  AFields.SampleRate = d->AudioSampleRate;
  AFields.AudioBitrate = d->AudioBitrate;
  AFields.Aspect = d->FrameAspectRatio;
  AFields.DisableVideo = d->DisableVideo;
  AFields.TargetType = d->TargetType;
  AFields.NormType = d->NormType;
  // A preset whose video bit-rate chooser lists quality levels starts at its default level.
  if (const catalogue::TPresetChoices* choices = catalogue::FindChoices(APresetKey)) {
    // The default entry of the video bit-rate chooser decides this. A plain bit-rate entry gives
    // no quality, and VideoQuality keeps its reset value.
    const catalogue::TChoice& rate = (*choices)[catalogue::TChooser::VideoBitrate];
    if (const auto quality = catalogue::EntryQuality(rate.List->Entries[static_cast<size_t>(rate.Default)]))
      AFields.VideoQuality = *quality;
  }
  return true;
}

std::optional<TJobDraft> WorkingFieldsForPreset(int APresetKey, const TChooserPositions& APositions,
                                                std::string* AError) {
  // Writes the reason only when the caller passed AError; it gives nullopt either way.
  auto fail = [&](std::string reason) -> std::optional<TJobDraft> {
    if (AError != nullptr) *AError = std::move(reason);
    return std::nullopt;
  };
  TJobDraft fields;
  const catalogue::TPresetChoices* choices = catalogue::FindChoices(APresetKey);
  // ApplyPresetDefaults runs first, so the defaults are applied even when the chooser lookup then
  // fails.
  if (!ApplyPresetDefaults(APresetKey, fields) || choices == nullptr)
    return fail("unknown preset key " + std::to_string(APresetKey));
  // Choosers are visited in kChooserFillOrder rather than in index order; this order decides the
  // order in which their values are stored into the draft.
  for (const catalogue::TChooser chooser : catalogue::kChooserFillOrder) {
    const catalogue::TChoice& choice = (*choices)[chooser];
    const int asked = APositions[static_cast<int>(chooser)];
    // A negative position, as in kDefaultPositions, takes the chooser's default entry.
    const int position = asked < 0 ? choice.Default : asked;
    // For example, in a list of 4 entries, position 4 fails with "position 4 is outside list"
    // followed by the list's Id.
    if (position >= static_cast<int>(choice.List->Entries.size()))
      return fail("position " + std::to_string(position) + " is outside list " + choice.List->Id);
    StoreChooserValue(chooser, choice.List->Entries[static_cast<size_t>(position)], fields);
  }
  return fields;
}

void FillOutputOptions(const TJobDraft& AFields, const std::string& AOutputFileName,
                       engine::TOutputOptions& AOptions) {
  // The record is reset first, so nothing from a previously filled job remains in it.
  engine::ResetOutputOptions(AOptions);
  AOptions.FileName = AOutputFileName;
  const TJobDraft& w = AFields;
  if (!w.VideoCodec.empty()) {
    AOptions.VideoCodec = w.VideoCodec;
    // Any other codec clears the encoder preset.
    AOptions.VideoPreset = w.VideoCodec == "libx264" ? "libx264-default" : "";
  }
  if (!w.AudioCodec.empty() && w.AudioCodec != "AUTO") AOptions.AudioCodec = w.AudioCodec;
  if (!w.FrameRate.empty()) AOptions.FrameRate = w.FrameRate;
  AOptions.DisableVideo = w.DisableVideo;
  // Text that is not a number leaves the field unset rather than failing the job.
  if (const auto channels = ParseDecimal(w.AudioChannels)) AOptions.AudioChannels = *channels;
  if (w.SampleRate != "AUTO")
    if (const auto rate = ParseDecimal(w.SampleRate)) AOptions.AudioSampleRate = *rate;
  if (!w.FrameSize.empty()) AOptions.FrameSize = w.FrameSize;
  if (!w.TargetType.empty()) AOptions.TargetType = TargetTypeOf(w.TargetType);
  // NormType is written every time: an empty norm gives ntAuto. TargetType is written only when
  // the draft has one.
  AOptions.NormType = NormTypeOf(w.NormType);
  if (const auto volume = ParseDecimal(w.AudioVolume)) AOptions.AudioVolume = *volume;
  if (!w.Aspect.empty()) AOptions.FrameAspectRatio = w.Aspect;
  // The audio bit rate skips both markers. The video bit rate below skips only kNoBitrate.
  if (w.AudioBitrate != kNoBitrate && w.AudioBitrate != kNoAudioBitrate2)
    AOptions.AudioBitrate = w.AudioBitrate;
  if (!w.FileFormat.empty()) AOptions.FileFormat = w.FileFormat;
  if (!w.VideoFilters.empty()) AOptions.VideoFilters = w.VideoFilters;
  if (!w.VideoTag.empty()) AOptions.VideoTag = w.VideoTag;
  if (w.VideoBitrate != kNoBitrate) AOptions.VideoBitrate = w.VideoBitrate;
  // A negative VideoQuality means no quality level, and the record keeps its default.
  if (w.VideoQuality >= 0) AOptions.VideoQuality = w.VideoQuality;
}

// Codec, size, rate and aspect texts come from the filled record. Numbers the record holds,
// including untouched defaults, are written as decimal text. The extension, the video switch, the
// target type and the norm come from the draft.
TJobSettings NewJobSettings(const engine::TOutputOptions& AOptions, const TJobDraft& AFields) {
  return TJobSettings{.VideoCodec = AOptions.VideoCodec,
                      .AudioCodec = AOptions.AudioCodec,
                      .AudioChannels = std::to_string(AOptions.AudioChannels),
                      .VideoTag = AOptions.VideoTag,
                      .FileExt = AFields.FileExt,
                      .FrameSize = AOptions.FrameSize,
                      .VideoBitrate = VideoRateText(AOptions.VideoBitrate, AOptions.VideoQuality),
                      .FrameRate = AOptions.FrameRate,
                      .AudioBitrate = std::to_string(AOptions.AudioBitrate),
                      .SampleRate = std::to_string(AOptions.AudioSampleRate),
                      .Aspect = AOptions.FrameAspectRatio,
                      .DisableVideo = AFields.DisableVideo,
                      .TargetType = AFields.TargetType,
                      .NormType = AFields.NormType};
}

// Unlike NewJobSettings, texts stay as the draft holds them, so an "AUTO" sample rate stays
// "AUTO". Only the two bit rates are turned into text here.
TJobSettings SettingsOfFields(const TJobDraft& AFields) {
  const TJobDraft& w = AFields;
  return TJobSettings{.VideoCodec = w.VideoCodec,
                      .AudioCodec = w.AudioCodec,
                      .AudioChannels = w.AudioChannels,
                      .VideoTag = w.VideoTag,
                      .FileExt = w.FileExt,
                      .FrameSize = w.FrameSize,
                      .VideoBitrate = VideoRateText(w.VideoBitrate, w.VideoQuality),
                      .FrameRate = w.FrameRate,
                      .AudioBitrate = std::to_string(w.AudioBitrate),
                      .SampleRate = w.SampleRate,
                      .Aspect = w.Aspect,
                      .DisableVideo = w.DisableVideo,
                      .TargetType = w.TargetType,
                      .NormType = w.NormType};
}

bool OutputOptionsFromRow(const std::vector<std::string>& ARow, engine::TOutputOptions& AOptions) {
  // A row shorter than kJobColumnCount (25) returns false without touching AOptions.
  if (ARow.size() < static_cast<size_t>(kJobColumnCount)) return false;
  return OutputOptionsFromJob(JobFromRow(ARow), AOptions);
}

bool OutputOptionsFromJob(const TJob& AJob, engine::TOutputOptions& AOptions) {
  // There is no reset: each setting overwrites the record only where it gives a value. An early
  // false return leaves the fields written before it changed.
  const TJobSettings& s = AJob.Settings;
  // A number setting read into a field; false when it holds text that is not a whole number.
  auto number = [](const std::string& AText, int32_t& AField) {
    // An empty text leaves the field untouched and counts as success.
    if (AText.empty()) return true;
    const auto value = ParseDecimal(AText);
    if (value) AField = *value;
    return value.has_value();
  };
  const std::string& videoCodec = s.VideoCodec;
  if (!videoCodec.empty()) {
    AOptions.VideoCodec = videoCodec;
    AOptions.VideoPreset = videoCodec == "libx264" ? "libx264-default" : "";
  }
  if (!s.AudioCodec.empty() && s.AudioCodec != "AUTO") AOptions.AudioCodec = s.AudioCodec;
  if (!number(s.AudioChannels, AOptions.AudioChannels)) return false;
  // libx264 writes its own tag; a stored one would contradict it.
  AOptions.VideoTag = videoCodec == "libx264" ? "" : s.VideoTag;
  if (!s.FileExt.empty()) AOptions.FileExt = s.FileExt;
  if (!s.FrameSize.empty()) AOptions.FrameSize = s.FrameSize;
  // A quality level ("CRF 23") replaces the bit rate; a bit rate ends an earlier preset's quality level.
  if (const auto quality = catalogue::EntryQuality(s.VideoBitrate)) {
    AOptions.VideoQuality = *quality;
    AOptions.VideoBitrate = -1;
  } else {
    // Like the audio bit rate: the no-bit-rate marker ("无视频", a copied stream) leaves the record's.
    int32_t videoBitrate = AOptions.VideoBitrate;
    if (!number(s.VideoBitrate, videoBitrate)) return false;
    if (videoBitrate != kNoBitrate) AOptions.VideoBitrate = videoBitrate;
    AOptions.VideoQuality = -1;
  }
  if (!s.FrameRate.empty()) AOptions.FrameRate = s.FrameRate;
  // The no-bit-rate markers leave the record's bit rate, however the number is spelled ("-01000").
  int32_t audioBitrate = AOptions.AudioBitrate;
  if (!number(s.AudioBitrate, audioBitrate)) return false;
  if (audioBitrate != kNoBitrate && audioBitrate != kNoAudioBitrate2) AOptions.AudioBitrate = audioBitrate;
  // "AUTO" is skipped before parsing; an empty text leaves the rate untouched through the number
  // lambda.
  if (s.SampleRate != "AUTO" && !number(s.SampleRate, AOptions.AudioSampleRate)) return false;
  if (!s.Aspect.empty()) AOptions.FrameAspectRatio = s.Aspect;
  AOptions.DisableVideo = s.DisableVideo;
  if (!s.TargetType.empty()) AOptions.TargetType = TargetTypeOf(s.TargetType);
  // The norm is written every time, so an empty stored norm gives ntAuto.
  AOptions.NormType = NormTypeOf(s.NormType);
  return true;
}

}  // namespace app
