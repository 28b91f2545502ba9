/*
 * Converts a job to and from the 25 texts of the job row through kRowColumns, which pairs each
 * column with a getter and a setter. JobRow and JobRowCell read through the getters. SetJobRowCell
 * and JobFromRow write through the setters, and JobFromRow starts from EmptyJob and reads missing
 * columns as "". The time, megabyte and duration helpers produce the texts the duration and size
 * columns use, and DurationOfText and BytesOfText read them back.
 */
#include "app/job_row.h"

#include <charconv>
#include <cmath>

#include "base/text.h"

namespace app {

namespace {

// The whole text must be one int64: "" and "+5" give nullopt, and so does "7 " because of its
// trailing space.
std::optional<int64_t> WholeNumber(const std::string& AText) {
  int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  if (AText.empty() || ec != std::errc() || ptr != AText.data() + AText.size()) return std::nullopt;
  return value;
}

// "11.77MB" back to bytes, as near as the text says.
std::optional<int64_t> BytesOfText(const std::string& AText) {
  // For example, "11.77MB" gives 11.77 × 1048576 = 12341739.52, rounded to 12341740. Text without
  // "MB", such as "", gives nullopt, which leaves FileSize unset.
  if (!AText.ends_with("MB")) return std::nullopt;
  double megabytes = 0;
  const char* end = AText.data() + AText.size() - 2;
  const auto [ptr, ec] = std::from_chars(AText.data(), end, megabytes);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return static_cast<int64_t>(std::llround(megabytes * 1048576.0));
}

// Each column's place in the job: how it is shown and how its text is put back.
struct TRowColumn {
  std::string (*Get)(const TJob&);
  void (*Set)(TJob&, const std::string&);
};

// A column that copies one string field unchanged in both directions.
#define TEXT_COLUMN(field)                                                                    \
  TRowColumn {                                                                                \
    [](const TJob& j) { return j.field; }, [](TJob& j, const std::string& t) { j.field = t; } \
  }

// Indexed by column number, so the entries must stay in TJobColumn order.
const TRowColumn kRowColumns[kJobColumnCount] = {
    TEXT_COLUMN(InputFile),
    {[](const TJob& j) { return DurationText(j.Duration); },
     [](TJob& j, const std::string& t) {
       // An empty text means not probed. "N/A" reads as 0, which DurationText shows as "N/A"
       // again.
       j.Duration = t.empty() ? std::nullopt : std::optional<int64_t>(DurationOfText(t));
     }},
    {[](const TJob& j) { return j.FileSize ? MegabyteText(*j.FileSize) : std::string(); },
     [](TJob& j, const std::string& t) { j.FileSize = BytesOfText(t); }},
    TEXT_COLUMN(OutputName),
    TEXT_COLUMN(Progress.Percent),
    TEXT_COLUMN(Progress.FramesPerSecond),
    TEXT_COLUMN(Progress.Position),
    TEXT_COLUMN(Progress.OutputSize),
    {[](const TJob& j) { return j.Task < 0 ? std::string() : std::to_string(j.Task + 1); },
     [](TJob& j, const std::string& t) {
       const auto number = WholeNumber(t);
       // The task is stored 0-based and shown 1-based: "3" gives 2. "", "0", negative numbers and
       // numbers above INT32_MAX give -1, which is shown as "".
       j.Task = number && *number > 0 && *number <= INT32_MAX ? static_cast<int>(*number - 1) : -1;
     }},
    {[](const TJob& j) { return j.PresetNumber ? std::to_string(*j.PresetNumber) : std::string(); },
     [](TJob& j, const std::string& t) {
       const auto number = WholeNumber(t);
       // A number outside the int range leaves the preset number unset instead of wrapping it.
       j.PresetNumber = number && *number >= INT32_MIN && *number <= INT32_MAX
                            ? std::optional<int>(static_cast<int>(*number))
                            : std::nullopt;
     }},
    TEXT_COLUMN(OptionIndexes),
    TEXT_COLUMN(Settings.VideoCodec),
    TEXT_COLUMN(Settings.AudioCodec),
    TEXT_COLUMN(Settings.AudioChannels),
    TEXT_COLUMN(Settings.VideoTag),
    TEXT_COLUMN(Settings.FileExt),
    TEXT_COLUMN(Settings.FrameSize),
    TEXT_COLUMN(Settings.VideoBitrate),
    TEXT_COLUMN(Settings.FrameRate),
    TEXT_COLUMN(Settings.AudioBitrate),
    TEXT_COLUMN(Settings.SampleRate),
    TEXT_COLUMN(Settings.Aspect),
    {[](const TJob& j) { return std::string(j.Settings.DisableVideo ? "True" : "False"); },
     [](TJob& j, const std::string& t) { j.Settings.DisableVideo = t == "True"; }},
    TEXT_COLUMN(Settings.TargetType),
    TEXT_COLUMN(Settings.NormType),
};

#undef TEXT_COLUMN

}  // namespace

// Exactly three colon-separated numbers are read. For example, "01:02:03" gives (3600 + 120 + 3) ×
// 1000000 = 3723000000 µs. A missing part or colon gives 0.
int64_t DurationOfText(const std::string& AText) {
  int parts[3] = {0, 0, 0};
  const char* p = AText.data();
  const char* end = p + AText.size();
  for (int i = 0; i < 3; ++i) {
    const auto [next, ec] = std::from_chars(p, end, parts[i]);
    if (ec != std::errc() || (i < 2 && (next == end || *next != ':'))) return 0;
    p = next + (i < 2 ? 1 : 0);
  }
  // Any text after the seconds also gives 0.
  return p == end ? (int64_t{parts[0]} * 3600 + parts[1] * 60 + parts[2]) * 1000000 : 0;
}

std::vector<std::string> JobRow(const TJob& AJob) {
  std::vector<std::string> row;
  row.reserve(kJobColumnCount);
  for (const TRowColumn& column : kRowColumns) row.push_back(column.Get(AJob));
  return row;
}

std::string JobRowCell(const TJob& AJob, int AColumn) {
  return AColumn >= 0 && AColumn < kJobColumnCount ? kRowColumns[AColumn].Get(AJob) : std::string();
}

void SetJobRowCell(TJob& AJob, int AColumn, const std::string& AText) {
  if (AColumn >= 0 && AColumn < kJobColumnCount) kRowColumns[AColumn].Set(AJob, AText);
}

TJob JobFromRow(const std::vector<std::string>& ARow) {
  TJob job = EmptyJob();
  // Every column's setter runs, even for missing columns, so a short row gives an unset duration,
  // a task of -1 and DisableVideo false.
  for (int column = 0; column < kJobColumnCount; ++column)
    SetJobRowCell(job, column,
                  column < static_cast<int>(ARow.size()) ? ARow[static_cast<size_t>(column)] : "");
  return job;
}

std::string SecToDate(int32_t ASeconds) {
  // For example, 3725 gives s = 5, m = 62 % 60 = 2 and h = 1, so the result is "01:02:05".
  const int32_t s = ASeconds % 60;
  const int32_t m = ((ASeconds - s) / 60) % 60;
  const int32_t h = ((ASeconds - s - 60 * m) / 3600) % 24;
  return base::Format("%.2d:%.2d:%.2d", h, m, s);
}

// For example, 1572864 bytes are 1.5 MB, which gives 150 hundredths and prints as "1.5MB".
// 12341740 bytes give 1177 hundredths, which prints as "11.77MB".
std::string MegabyteText(int64_t ABytes) {
  // Hundredths of a megabyte, rounded half to even, then printed without trailing zeros.
  const auto hundredths =
      static_cast<int64_t>(std::nearbyint(static_cast<double>(ABytes) / 1048576.0 * 100.0));
  const int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
  // The sign is put in front afterwards: "-" + string trips GCC 12's false -Wrestrict at -O3.
  std::string text = std::to_string(magnitude / 100);
  if (hundredths < 0) text.insert(text.begin(), '-');
  const int64_t fraction = magnitude % 100;
  if (fraction != 0) {
    text += fraction % 10 == 0 ? base::Format(".%d", static_cast<int>(fraction / 10))
                               : base::Format(".%02d", static_cast<int>(fraction));
  }
  return text + "MB";
}

std::string DurationText(const std::optional<int64_t>& ADuration) {
  if (!ADuration) return "";
  // The duration is in µs, and 0 or less means not known. For example, 3723000000 gives
  // "01:02:03".
  return *ADuration > 0 ? SecToDate(static_cast<int32_t>(*ADuration / 1000000)) : "N/A";
}

}  // namespace app
