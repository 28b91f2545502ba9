/*
 * Moves values between a chooser's catalogue entry, the draft's working fields and the job
 * settings. StoreChooserValue derives a value from the entry through the catalogue and writes it
 * into TJobDraft, ChooserFieldText reads those fields back as row text, and ChooserSetting names
 * the TJobSettings member that holds each chooser's text.
 */
#include "app/chooser_values.h"

namespace app {

using catalogue::TChooser;

void StoreChooserValue(TChooser AChooser, std::string_view AEntry, TJobDraft& AFields) {
  switch (AChooser) {
    case TChooser::Size:
      AFields.FrameSize = catalogue::EntryText(AChooser, AEntry);
      break;
    case TChooser::FrameRate:
      AFields.FrameRate = catalogue::EntryText(AChooser, AEntry);
      break;
    case TChooser::SampleRate:
      AFields.SampleRate = catalogue::EntryText(AChooser, AEntry);
      break;
    case TChooser::Aspect:
      AFields.Aspect = catalogue::EntryText(AChooser, AEntry);
      break;
    // Every catalogue entry is well formed; an unreadable one would mean "no bit rate".
    case TChooser::VideoBitrate:
      // A quality level stands in for the bit rate; the two never hold together.
      if (const auto quality = catalogue::EntryQuality(AEntry)) {
        AFields.VideoQuality = *quality;
        AFields.VideoBitrate = kNoBitrate;
      } else {
        // -1 is the "no quality" mark, which VideoRateText tests with AQuality >= 0, so the bit
        // rate is shown instead.
        AFields.VideoQuality = -1;
        AFields.VideoBitrate = catalogue::EntryBitrate(AEntry).value_or(kNoBitrate);
      }
      break;
    case TChooser::AudioBitrate:
      AFields.AudioBitrate = catalogue::EntryBitrate(AEntry).value_or(kNoBitrate);
      break;
  }
}

std::string ChooserFieldText(TChooser AChooser, const TJobDraft& AFields) {
  switch (AChooser) {
    case TChooser::Size:
      return AFields.FrameSize;
    case TChooser::VideoBitrate:
      return VideoRateText(AFields.VideoBitrate, AFields.VideoQuality);
    case TChooser::FrameRate:
      return AFields.FrameRate;
    case TChooser::AudioBitrate:
      return std::to_string(AFields.AudioBitrate);
    case TChooser::SampleRate:
      return AFields.SampleRate;
    case TChooser::Aspect:
      return AFields.Aspect;
  }
  // Reached only when AChooser holds a value outside the listed enumerators.
  return {};
}

std::string VideoRateText(int32_t ABitrate, int32_t AQuality) {
  // For example, quality 23 gives catalogue::QualityText(23); quality -1 with bit rate 800000
  // gives "800000".
  return AQuality >= 0 ? catalogue::QualityText(AQuality) : std::to_string(ABitrate);
}

std::string TJobSettings::*ChooserSetting(TChooser AChooser) {
  switch (AChooser) {
    case TChooser::Size:
      return &TJobSettings::FrameSize;
    case TChooser::VideoBitrate:
      return &TJobSettings::VideoBitrate;
    case TChooser::FrameRate:
      return &TJobSettings::FrameRate;
    case TChooser::AudioBitrate:
      return &TJobSettings::AudioBitrate;
    case TChooser::SampleRate:
      return &TJobSettings::SampleRate;
    case TChooser::Aspect:
      return &TJobSettings::Aspect;
  }
  // Fallback for a value outside the enumerators, so callers always get a valid member pointer.
  return &TJobSettings::FrameSize;
}

}  // namespace app
