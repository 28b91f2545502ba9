#pragma once
// The job draft: the settings of the job being set up, handed from the preset catalogue to the job
// list. Strings hold exactly the text that goes into the job's settings.
#include <cstdint>
#include <string>

namespace app {

// Bit-rate marker: the preset or chooser gives no bit rate ("无视频"); never copied into a job.
inline constexpr int32_t kNoBitrate = -1000;
// Audio bit-rate marker that is likewise never copied into a job.
inline constexpr int32_t kNoAudioBitrate2 = -2000;

// The working fields (Video_*): one member of the window model, Draft; each field's old name beside it.
struct TJobDraft {
  std::string OutputFile;           // Video_OutPutFileName: full path of the output file being set up
  std::string InputFile;            // Video_AddFileName: full path of the input being added (not reset)
  std::string FileExt;              // Video_FileExt: output extension with its dot, ".mp4"
  std::string AudioChannels;        // Video_AudioChannels: "1", "2"; empty: not set
  std::string SampleRate;           // Video_AudioSampleRate: Hz as text; "AUTO" or empty: not set
  std::string FrameSize;            // Video_FrameSize: "640*480"; empty: keep the source's
  std::string FrameRate;            // Video_FrameRate: "25", "29.97"; empty: keep the source's
  std::string NormType;             // Video_NormType: "PAL", "NTSC", empty: automatic
  std::string VideoFilters;         // Video_VideoFilters: filter text; empty: none
  std::string AudioVolume = "256";  // Video_AudioVolume: "256": unchanged
  std::string Aspect;               // Video_FrameAspectRatio: "4:3", "16:9", "37:20", "47:20"; empty: keep
  std::string VideoCodec;           // Video_VideoCodec: encoder name; empty: the container's default
  std::string AudioCodec;           // Video_AudioCodec: encoder name; "AUTO" or empty: the container's
  std::string FileFormat;           // Video_FileFormat: container name; empty: from the extension
  std::string TargetType;           // Video_TargetType: "vcd", "svcd", "dvd" or empty
  std::string VideoTag;             // Video_VideoTag: FourCC "XVID", "DX50" or empty
  int32_t VideoBitrate = -1;        // Video_VideoBitrate: bit/s; kNoBitrate: none
  int32_t VideoQuality = -1;  // Video_VideoQuality: quality level (CRF) in place of a bit rate; -1: none
  int32_t AudioBitrate = -1;  // Video_AudioBitrate: bit/s; kNoBitrate / kNoAudioBitrate2: none
  bool DisableVideo = false;  // Video_DisableVideo: the output has no video stream
};

// The reset ("初始化数据"): every field to its reset value except InputFile.
void ResetJobDraft(TJobDraft& AFields);

}  // namespace app
