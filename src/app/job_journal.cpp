#include "app/job_journal.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include "app/job_row.h"
#include "base/atomic_file.h"
#include "base/paths.h"
#include "base/text.h"

namespace app {

namespace {

constexpr std::string_view kHeaderV1 = "Vornel job journal 1";
constexpr std::string_view kHeaderV2 = "Vornel job journal 2";
constexpr std::string_view kEnd = "end ";

// A name reads back as its first state: a job caught converting, or never started by a stop, is written
// as waiting and restores as one.
constexpr std::array<std::pair<TJobState, std::string_view>, 6> kStateNames = {{
    {TJobState::jsWaiting, "waiting"},
    {TJobState::jsFinished, "finished"},
    {TJobState::jsFailed, "failed"},
    {TJobState::jsStopped, "stopped"},
    {TJobState::jsConverting, "waiting"},
    {TJobState::jsNotStarted, "waiting"},
}};

std::string_view StateName(TJobState AState) {
  for (const auto& [state, name] : kStateNames)
    if (state == AState) return name;
  return kStateNames[0].second;
}

bool StateOfName(std::string_view AName, TJobState& AState) {
  for (const auto& [state, name] : kStateNames)
    if (name == AName) {
      AState = state;
      return true;
    }
  return false;
}

std::string Escape(const std::string& AText) {
  std::string out;
  out.reserve(AText.size());
  for (const char c : AText) switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  return out;
}

bool Unescape(const std::string& AText, std::string& AOut) {
  AOut.clear();
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\\') {
      AOut += AText[i];
      continue;
    }
    if (++i == AText.size()) return false;
    switch (AText[i]) {
      case '\\':
        AOut += '\\';
        break;
      case 't':
        AOut += '\t';
        break;
      case 'n':
        AOut += '\n';
        break;
      case 'r':
        AOut += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

std::optional<int64_t> WholeNumber(const std::string& AText) {
  int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  if (AText.empty() || ec != std::errc() || ptr != AText.data() + AText.size()) return std::nullopt;
  return value;
}

// ---- Version 2: key = value ----

// A field of the job in the journal: its key, its text, and how the text is put back (false: damaged).
struct TJournalField {
  std::string_view Key;
  std::optional<std::string> (*Get)(const TJob&);  // nothing: not written
  bool (*Set)(TJob&, const std::string&);
};

#define TEXT_FIELD(key, field)                                                \
  TJournalField {                                                             \
    key, [](const TJob& j) -> std::optional<std::string> { return j.field; }, \
        [](TJob& j, const std::string& t) {                                   \
          j.field = t;                                                        \
          return true;                                                        \
        }                                                                     \
  }

template <typename T>
bool SetNumber(std::optional<T>& AField, const std::string& AText) {
  const auto value = WholeNumber(AText);
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max())
    return false;
  AField = static_cast<T>(*value);
  return true;
}

template <typename T>
std::optional<std::string> NumberText(const std::optional<T>& AField) {
  return AField ? std::optional<std::string>(std::to_string(*AField)) : std::nullopt;
}

const TJournalField kFields[] = {
    {"state", [](const TJob& j) -> std::optional<std::string> { return std::string(StateName(j.State)); },
     [](TJob& j, const std::string& t) { return StateOfName(t, j.State); }},
    TEXT_FIELD("input", InputFile),
    {"duration", [](const TJob& j) { return NumberText(j.Duration); },
     [](TJob& j, const std::string& t) { return SetNumber(j.Duration, t); }},
    {"file_size", [](const TJob& j) { return NumberText(j.FileSize); },
     [](TJob& j, const std::string& t) { return SetNumber(j.FileSize, t); }},
    {"task",
     [](const TJob& j) {
       return j.Task < 0 ? std::nullopt : std::optional<std::string>(std::to_string(j.Task));
     },
     [](TJob& j, const std::string& t) {
       std::optional<int> task;
       if (!SetNumber(task, t) || *task < 0) return false;
       j.Task = *task;
       return true;
     }},
    TEXT_FIELD("output", OutputName),
    {"preset", [](const TJob& j) { return NumberText(j.PresetNumber); },
     [](TJob& j, const std::string& t) { return SetNumber(j.PresetNumber, t); }},
    TEXT_FIELD("choices", OptionIndexes),
    TEXT_FIELD("video_codec", Settings.VideoCodec),
    TEXT_FIELD("audio_codec", Settings.AudioCodec),
    TEXT_FIELD("audio_channels", Settings.AudioChannels),
    TEXT_FIELD("video_tag", Settings.VideoTag),
    TEXT_FIELD("file_ext", Settings.FileExt),
    TEXT_FIELD("frame_size", Settings.FrameSize),
    TEXT_FIELD("video_bitrate", Settings.VideoBitrate),
    TEXT_FIELD("frame_rate", Settings.FrameRate),
    TEXT_FIELD("audio_bitrate", Settings.AudioBitrate),
    TEXT_FIELD("sample_rate", Settings.SampleRate),
    TEXT_FIELD("aspect", Settings.Aspect),
    {"disable_video",
     [](const TJob& j) -> std::optional<std::string> { return j.Settings.DisableVideo ? "true" : "false"; },
     [](TJob& j, const std::string& t) {
       j.Settings.DisableVideo = t == "true";
       return t == "true" || t == "false";
     }},
    TEXT_FIELD("target_type", Settings.TargetType),
    TEXT_FIELD("norm_type", Settings.NormType),
    TEXT_FIELD("progress", Progress.Percent),
    TEXT_FIELD("fps", Progress.FramesPerSecond),
    TEXT_FIELD("position", Progress.Position),
    TEXT_FIELD("output_size", Progress.OutputSize),
};

#undef TEXT_FIELD

constexpr std::string_view kJobLine = "job";
constexpr std::string_view kAssign = " = ";

// One "key = value" line into the job; a key this version does not know is passed over.
bool ParseField(const std::string& ALine, TJob& AJob) {
  const size_t assign = ALine.find(kAssign);
  if (assign == std::string::npos) return false;
  const std::string_view key(ALine.data(), assign);
  std::string value;
  if (!Unescape(ALine.substr(assign + kAssign.size()), value)) return false;
  for (const TJournalField& field : kFields)
    if (field.Key == key) return field.Set(AJob, value);
  return true;
}

bool ParseJobsV2(const std::vector<std::string>& ALines, std::vector<TJob>& AJobs, std::string& AError) {
  for (size_t i = 1; i + 1 < ALines.size(); ++i) {
    const std::string& line = ALines[i];
    if (line.empty()) continue;
    if (line == kJobLine) {
      AJobs.push_back(EmptyJob());
      continue;
    }
    if (AJobs.empty() || !ParseField(line, AJobs.back())) {
      AError = "line " + std::to_string(i + 1) + " damaged";
      return false;
    }
  }
  return true;
}

// ---- Version 1: one line of 25 row texts per job ----

bool ParseRowV1(const std::string& ALine, TJob& AJob) {
  const std::vector<std::string> fields = base::Split(ALine, '\t');
  TJobState state = TJobState::jsWaiting;
  if (fields.size() != kJobColumnCount + 1 || !StateOfName(fields[0], state)) return false;
  std::vector<std::string> row(kJobColumnCount);
  for (size_t i = 1; i < fields.size(); ++i)
    if (!Unescape(fields[i], row[i - 1])) return false;
  AJob = JobFromRow(row);
  AJob.State = state;
  return true;
}

bool ParseJobsV1(const std::vector<std::string>& ALines, std::vector<TJob>& AJobs, std::string& AError) {
  for (size_t i = 1; i + 1 < ALines.size(); ++i) {
    TJob job;
    if (!ParseRowV1(ALines[i], job)) {
      AError = "row " + std::to_string(i) + " damaged";
      return false;
    }
    AJobs.push_back(std::move(job));
  }
  return true;
}

}  // namespace

std::string FormatJobJournal(const std::vector<TJob>& AJobs) {
  std::string text(kHeaderV2);
  text += '\n';
  for (const TJob& job : AJobs) {
    text += kJobLine;
    text += '\n';
    for (const TJournalField& field : kFields)
      if (const std::optional<std::string> value = field.Get(job))
        text += std::string(field.Key) + std::string(kAssign) + Escape(*value) + "\n";
  }
  text += std::string(kEnd) + std::to_string(AJobs.size()) + "\n";
  return text;
}

bool ParseJobJournal(const std::string& AText, std::vector<TJob>& AJobs, std::string& AError) {
  AJobs.clear();
  if (!base::IsValidUtf8(AText) || !AText.ends_with('\n')) {
    AError = "not a complete text file";
    return false;
  }
  std::vector<std::string> lines = base::Split(AText, '\n');
  lines.pop_back();  // after the final line break
  const bool v1 = !lines.empty() && lines.front() == kHeaderV1;
  if (lines.size() < 2 || (!v1 && lines.front() != kHeaderV2)) {
    AError = "unknown header";
    return false;
  }
  const std::string& last = lines.back();
  const std::optional<int64_t> count =
      last.starts_with(kEnd) ? WholeNumber(last.substr(kEnd.size())) : std::nullopt;
  const char* kCutOff = "cut off or row count wrong";
  if (!count || (v1 && static_cast<size_t>(*count) != lines.size() - 2)) {
    AError = kCutOff;
    return false;
  }
  if (!(v1 ? ParseJobsV1(lines, AJobs, AError) : ParseJobsV2(lines, AJobs, AError))) {
    AJobs.clear();
    return false;
  }
  if (static_cast<size_t>(*count) != AJobs.size()) {
    AError = kCutOff;
    AJobs.clear();
    return false;
  }
  return true;
}

TJournalRead ReadJobJournal(const std::string& AFileName, std::vector<TJob>& AJobs, std::string& AError) {
  AJobs.clear();
  if (!base::FileExists(AFileName)) return TJournalRead::jrNone;
  std::ifstream in(AFileName, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (!in || in.bad()) {
    AError = "cannot read";
    return TJournalRead::jrDamaged;
  }
  return ParseJobJournal(buffer.str(), AJobs, AError) ? TJournalRead::jrRead : TJournalRead::jrDamaged;
}

bool WriteJobJournal(const std::string& AFileName, const std::vector<TJob>& AJobs) {
  if (AJobs.empty()) {
    RemoveJobJournal(AFileName);
    return !base::FileExists(AFileName);
  }
  return base::ReplaceFileAtomically(AFileName, FormatJobJournal(AJobs));
}

void RemoveJobJournal(const std::string& AFileName) {
  if (!AFileName.empty()) ::unlink(AFileName.c_str());
}

}  // namespace app
