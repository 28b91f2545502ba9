/*
 * Saves and restores the job list as a line-based text journal. FormatJobJournal writes version 2:
 * a header line, then for each job a "job" line followed by escaped "key = value" lines driven by
 * the kFields table, then a closing "end N" count. ParseJobJournal accepts version 1 or 2, but
 * only when the text is whole and the count matches. When it fails, ReadJobJournal falls back to
 * SalvageJournal, which keeps each job that reads whole and lists why the others do not.
 * WriteJobJournal replaces the file atomically, or removes it when the list is empty.
 */
#include "app/job_journal.h"

#include <unistd.h>

#include <algorithm>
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
// Starts the closing line, which is followed by the number of jobs written.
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

// Each state is listed in kStateNames; the fallback to the first name covers any state that is
// not.
std::string_view StateName(TJobState AState) {
  for (const auto& [state, name] : kStateNames)
    if (state == AState) return name;
  return kStateNames[0].second;
}

// The first entry with the name wins, so "waiting" always reads back as jsWaiting, never as
// jsConverting or jsNotStarted.
bool StateOfName(std::string_view AName, TJobState& AState) {
  for (const auto& [state, name] : kStateNames)
    if (name == AName) {
      AState = state;
      return true;
    }
  return false;
}

// Backslash, tab, newline and carriage return are escaped, so a value never spans lines and never
// holds the tab that separates version-1 columns. Other control characters pass through as they
// are.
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

// A lone trailing backslash or an unknown escape such as "\x" fails, and AOut is left holding the
// part already read.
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

// The whole text must be one decimal number that fits int64_t. "-5" passes, while "+5", " 5", "5x"
// and an overflowing number fail.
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
  // Returns std::nullopt when the field is not written for this job.
  std::optional<std::string> (*Get)(const TJob&);  // nothing: not written
  // Returns false when the text does not read back, which marks the job damaged.
  bool (*Set)(TJob&, const std::string&);
};

// A text field is copied as it stands both ways and never fails to read.
#define TEXT_FIELD(key, field)                                                \
  TJournalField {                                                             \
    key, [](const TJob& j) -> std::optional<std::string> { return j.field; }, \
        [](TJob& j, const std::string& t) {                                   \
          j.field = t;                                                        \
          return true;                                                        \
        }                                                                     \
  }

// The range check comes before narrowing, so "3000000000" fails for an int field rather than
// wrapping. On failure the field is left unchanged.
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

// The table order is the write order. "state" comes first, and SalvageJobsV2 depends on that to
// find where each job starts.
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
       // A negative task is not written, and a negative one read back is refused; without the
       // line, Task keeps EmptyJob's value.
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
       // The flag is set before the text is validated. "yes" leaves it false but still returns
       // false, which damages the job.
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
  // The split is at the first " = ", so a value may contain " = " but a key cannot.
  const size_t assign = ALine.find(kAssign);
  if (assign == std::string::npos) return false;
  const std::string_view key(ALine.data(), assign);
  std::string value;
  if (!Unescape(ALine.substr(assign + kAssign.size()), value)) return false;
  for (const TJournalField& field : kFields)
    if (field.Key == key) return field.Set(AJob, value);
  // Unknown keys are ignored, so a field added later does not damage a journal.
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

// Here i counts rows after the header, so row 1 is the first job.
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

// ---- A damaged journal: what can still be read ----

// One job of a damaged journal: read, or why not.
struct TSalvaged {
  std::optional<TJob> Job;
  std::string Problem;
};

std::string DamagedJob(size_t AJob, size_t ALine) {
  return "job " + std::to_string(AJob) + " damaged (line " + std::to_string(ALine) + ")";
}

// The header's version: 1 or 2, another number for a journal of another version, 0 for no journal.
int HeaderVersion(const std::string& ALine, std::string& AVersionText) {
  constexpr std::string_view kPrefix = "Vornel job journal ";
  if (!ALine.starts_with(kPrefix)) return 0;
  AVersionText = ALine.substr(kPrefix.size());
  const std::optional<int64_t> version = WholeNumber(AVersionText);
  // The version is clamped to 1000 to fit an int; zero, negative and non-numeric versions give 0,
  // meaning no journal.
  return version && *version > 0 ? static_cast<int>(std::min<int64_t>(*version, 1000)) : 0;
}

// Version 2's jobs, one block each from its "job" line. A block with a line that does not read is
// damaged. A job's first field is its state: a state line, or a line that is no field right before one,
// starts the next job even when its "job" line is gone or damaged; so does a key seen twice in one
// block, and that block is damaged. AOthers: the damaged lines that cost no job.
std::vector<TSalvaged> SalvageJobsV2(const std::vector<std::string>& ALines, size_t AEnd,
                                     std::vector<std::string>& AOthers) {
  // kFields writes "state" first, so a state line marks the start of a job.
  constexpr std::string_view kFirstField = "state = ";
  struct TBlock {
    TJob Job = EmptyJob();
    size_t FirstLine = 0;
    std::vector<std::string> Keys;
    bool Damaged = false;
  };
  std::vector<TBlock> blocks;
  for (size_t i = 1; i < AEnd; ++i) {
    const std::string& line = ALines[i];
    if (line.empty()) continue;
    const bool assignment = line.find(kAssign) != std::string::npos;
    // A line without " = " just before a state line is taken as a mangled "job" line. It opens a
    // new block, and because it cost no job it is listed in AOthers.
    if (line == kJobLine || (!assignment && i + 1 < AEnd && ALines[i + 1].starts_with(kFirstField))) {
      if (line != kJobLine) AOthers.push_back("line " + std::to_string(i + 1) + " damaged");
      blocks.push_back({.FirstLine = i + 1});
      continue;
    }
    // A line with no " = " yields the whole line as its key; ParseField then fails on it, which
    // damages the block.
    const std::string key = line.substr(0, line.find(kAssign));
    const bool repeated = !blocks.empty() && std::find(blocks.back().Keys.begin(), blocks.back().Keys.end(),
                                                       key) != blocks.back().Keys.end();
    // A new block is opened when fields appear before any block, when a key repeats, or when a
    // second state line arrives without a "job" line. Take "job", "state = waiting", "input = a",
    // "state = failed", "input = b": this gives two blocks, the second undamaged but its lost
    // "job" line reported. A block opened by any line other than a state line is damaged.
    if (blocks.empty() || repeated || (line.starts_with(kFirstField) && !blocks.back().Keys.empty())) {
      AOthers.push_back("line " + std::to_string(i + 1) + " damaged");
      blocks.push_back({.FirstLine = i + 1, .Damaged = !line.starts_with(kFirstField)});
    }
    TBlock& block = blocks.back();
    block.Keys.push_back(key);
    // Invalid UTF-8 in a line damages its block, because the strict reader refuses such a file
    // outright.
    if (!base::IsValidUtf8(line) || !ParseField(line, block.Job)) block.Damaged = true;
  }
  std::vector<TSalvaged> jobs;
  for (size_t b = 0; b < blocks.size(); ++b) {
    // A block without an input file counts as damaged, and blocks are numbered from 1 in the
    // problem text.
    if (blocks[b].Damaged || blocks[b].Job.InputFile.empty())
      jobs.push_back({.Problem = DamagedJob(b + 1, blocks[b].FirstLine)});
    else
      jobs.push_back({.Job = std::move(blocks[b].Job)});
  }
  return jobs;
}

// Each line after the header is one job, so job i comes from line i + 1.
std::vector<TSalvaged> SalvageJobsV1(const std::vector<std::string>& ALines, size_t AEnd) {
  std::vector<TSalvaged> jobs;
  for (size_t i = 1; i < AEnd; ++i) {
    TJob job;
    if (base::IsValidUtf8(ALines[i]) && ParseRowV1(ALines[i], job) && !job.InputFile.empty())
      jobs.push_back({.Job = std::move(job)});
    else
      jobs.push_back({.Problem = DamagedJob(i, i + 1)});
  }
  return jobs;
}

// Every job that reads whole, and why the others do not (as the log says it).
void SalvageJournal(const std::string& AText, std::vector<TJob>& AJobs, std::vector<std::string>& AProblems) {
  std::vector<std::string> lines = base::Split(AText, '\n');
  // A file that does not end with a line end was cut off inside its last line, which is not read.
  const bool cutInLine = !AText.ends_with('\n');
  const std::string partial = lines.back();
  lines.pop_back();
  std::string versionText;
  const int version = lines.empty() ? 0 : HeaderVersion(lines.front(), versionText);
  if (version == 0) {
    AProblems.push_back("not a Vornel job journal");
    return;
  }
  if (version != 1 && version != kJournalVersion) {
    AProblems.push_back("journal version " + versionText + " is not one this program reads");
    return;
  }
  // Closed means there is at least one line after the header, the last line starts with "end ",
  // and the file ends with a line end.
  const bool closed = lines.size() > 1 && lines.back().starts_with(kEnd) && !cutInLine;
  // Cut off inside the closing line: every job before it is whole.
  const bool cutInClosing = cutInLine && !partial.empty() &&
                            (partial.starts_with(kEnd) || std::string_view(kEnd).starts_with(partial));
  // The closing line is excluded from the job lines.
  const size_t end = closed ? lines.size() - 1 : lines.size();
  std::vector<std::string> others;
  std::vector<TSalvaged> jobs = version == 1 ? SalvageJobsV1(lines, end) : SalvageJobsV2(lines, end, others);
  std::string whole;  // what is wrong with the file as a whole
  if (closed) {
    const std::string said = lines.back().substr(kEnd.size());
    const std::optional<int64_t> count = WholeNumber(said);
    // A count that does not read, or that differs from the blocks found, is reported, but the jobs
    // that read are still kept.
    if (!count || static_cast<size_t>(*count) != jobs.size())
      whole = "the closing count says " + said + " jobs, " + std::to_string(jobs.size()) + " were found";
  } else {
    // A version-2 job cut off at a line end may lack its last fields; a version-1 row is one line.
    if (!cutInClosing && version != 1 && !jobs.empty()) jobs.pop_back();
    whole = "cut off after job " + std::to_string(jobs.size());
  }
  for (TSalvaged& job : jobs)
    if (job.Job)
      AJobs.push_back(std::move(*job.Job));
    else
      AProblems.push_back(job.Problem);
  AProblems.insert(AProblems.end(), others.begin(), others.end());
  if (!whole.empty()) AProblems.push_back(whole);
  // Keeps the reason from being empty, so a damaged read always says why.
  if (AProblems.empty()) AProblems.push_back("not a complete text file");
}

}  // namespace

// The output is always version 2. A field whose Get gives std::nullopt is left out, and the
// closing line carries the number of jobs.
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

// The whole text must be valid UTF-8, end with a line end, and hold at least the header and the
// closing line. A version-1 count is checked against the row lines before parsing. A version-2 job
// spans many lines, so its count is checked against the jobs parsed. On any failure AJobs is
// empty.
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

// A missing file gives jrNone with no jobs. An unreadable file gives jrDamaged. A text that fails
// the strict read gives jrDamaged with the salvaged jobs in AJobs and the problems joined by line
// ends in AError.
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
  if (ParseJobJournal(buffer.str(), AJobs, AError)) return TJournalRead::jrRead;
  std::vector<std::string> problems;
  AJobs.clear();
  SalvageJournal(buffer.str(), AJobs, problems);
  AError.clear();
  for (const std::string& problem : problems) AError += (AError.empty() ? "" : "\n") + problem;
  return TJournalRead::jrDamaged;
}

// An empty list removes the file instead of writing one with no jobs, and success then means the
// file is gone.
bool WriteJobJournal(const std::string& AFileName, const std::vector<TJob>& AJobs) {
  if (AJobs.empty()) {
    RemoveJobJournal(AFileName);
    return !base::FileExists(AFileName);
  }
  return base::ReplaceFileAtomically(AFileName, FormatJobJournal(AJobs));
}

// An empty name is ignored, and a failed unlink is not reported; WriteJobJournal checks the result
// itself.
void RemoveJobJournal(const std::string& AFileName) {
  if (!AFileName.empty()) ::unlink(AFileName.c_str());
}

}  // namespace app
