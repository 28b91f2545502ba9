#pragma once
// The job row: a job as the 25 columns of the original job list, where columns 5 and 8 to 24 were
// hidden and held the job's settings as text. The row is made from the job; it is still read where
// rows were stored (the first journal format) and it names a job's parts in tests and tools.
#include <cstdint>
#include <string>
#include <vector>

#include "app/job.h"

namespace app {

enum TJobColumn : int {
  jcInputFile = 0,       // "输入文件", full path
  jcDuration = 1,        // "视频时间", SecToDate or "N/A"
  jcFileSize = 2,        // "文件大小", MegabyteText
  jcOutputFile = 3,      // "输出文件", name with extension, no folder
  jcProgress = 4,        // "转换进度", "37%", "N/A", "100%"
  jcFPS = 5,             // frames per second last reported
  jcCurrentTime = 6,     // "当前时间", SecToDate
  jcCurrentSize = 7,     // "转换大小", MegabyteText
  jcTaskNumber = 8,      // "视频序号", check task index + 1
  jcPresetNumber = 9,    // "视频类别", stored preset number
  jcOptionIndexes = 10,  // "视频选项", option index string
  jcVideoCodec = 11,
  jcAudioCodec = 12,
  jcAudioChannels = 13,
  jcVideoTag = 14,
  jcFileExt = 15,
  jcFrameSize = 16,
  jcVideoBitrate = 17,
  jcFrameRate = 18,
  jcAudioBitrate = 19,
  jcSampleRate = 20,
  jcAspect = 21,
  jcDisableVideo = 22,  // "True" / "False"
  jcTargetType = 23,    // "vcd", "svcd", "dvd" or empty
  jcNormType = 24,      // "PAL", "NTSC" or empty
};
inline constexpr int kJobColumnCount = 25;

// The job's 25 row texts.
std::vector<std::string> JobRow(const TJob& AJob);
// One of them ("" outside the row).
std::string JobRowCell(const TJob& AJob, int AColumn);
// Puts one row text into the job: the part of the job that column holds (ignored outside the row).
void SetJobRowCell(TJob& AJob, int AColumn, const std::string& AText);
// A job from a stored row (the records left at their defaults); missing columns read as empty.
TJob JobFromRow(const std::vector<std::string>& ARow);

// Hours, minutes and seconds as "%.2d:%.2d:%.2d"; hours wrap at 24 (90061 gives "01:01:01").
std::string SecToDate(int32_t ASeconds);
// Megabytes rounded to two decimals (ties to even) in the shortest form, then "MB": "0MB", "1.5MB",
// "11.77MB".
std::string MegabyteText(int64_t ABytes);
// The duration column's text: SecToDate of the whole seconds, "N/A" when not known, "" when not probed.
std::string DurationText(const std::optional<int64_t>& ADuration);
// The duration column's text back to µs ("HH:MM:SS"); 0 for "N/A" or anything else.
int64_t DurationOfText(const std::string& AText);

}  // namespace app
