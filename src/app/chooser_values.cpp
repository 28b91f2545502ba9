#include "app/chooser_values.h"

namespace app {

using catalogue::TChooser;

void StoreChooserValue(TChooser AChooser, std::string_view AEntry, TWorkingFields& AFields) {
  switch (AChooser) {
    case TChooser::Size:
      AFields.Video_FrameSize = catalogue::EntryText(AChooser, AEntry);
      break;
    case TChooser::FrameRate:
      AFields.Video_FrameRate = catalogue::EntryText(AChooser, AEntry);
      break;
    case TChooser::SampleRate:
      AFields.Video_AudioSampleRate = catalogue::EntryText(AChooser, AEntry);
      break;
    case TChooser::Aspect:
      AFields.Video_FrameAspectRatio = catalogue::EntryText(AChooser, AEntry);
      break;
    // Every catalogue entry is well formed; an unreadable one would mean "no bit rate".
    case TChooser::VideoBitrate:
      // A quality level stands in for the bit rate; the two never hold together.
      if (const auto quality = catalogue::EntryQuality(AEntry)) {
        AFields.Video_VideoQuality = *quality;
        AFields.Video_VideoBitrate = kNoBitrate;
      } else {
        AFields.Video_VideoQuality = -1;
        AFields.Video_VideoBitrate = catalogue::EntryBitrate(AEntry).value_or(kNoBitrate);
      }
      break;
    case TChooser::AudioBitrate:
      AFields.Video_AudioBitrate = catalogue::EntryBitrate(AEntry).value_or(kNoBitrate);
      break;
  }
}

std::string ChooserFieldText(TChooser AChooser, const TWorkingFields& AFields) {
  switch (AChooser) {
    case TChooser::Size:
      return AFields.Video_FrameSize;
    case TChooser::VideoBitrate:
      return VideoRateText(AFields.Video_VideoBitrate, AFields.Video_VideoQuality);
    case TChooser::FrameRate:
      return AFields.Video_FrameRate;
    case TChooser::AudioBitrate:
      return std::to_string(AFields.Video_AudioBitrate);
    case TChooser::SampleRate:
      return AFields.Video_AudioSampleRate;
    case TChooser::Aspect:
      return AFields.Video_FrameAspectRatio;
  }
  return {};
}

std::string VideoRateText(int32_t ABitrate, int32_t AQuality) {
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
  return &TJobSettings::FrameSize;
}

}  // namespace app
