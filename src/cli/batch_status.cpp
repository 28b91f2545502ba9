/*
 * Writes and reads the per-job status records of a batch. The status folder and each job's file
 * name come from the batch path and the job index. Records become single JSON lines and are parsed
 * back; each append is one synced write of a whole line. Reading keeps the last complete,
 * parseable record of that job, so a line left without its end is ignored. Records carry the UTC
 * times and host name that are also supplied here.
 */
#include "cli/batch_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/paths.h"
#include "base/text.h"

namespace cli {

namespace {

using json = nlohmann::ordered_json;

// A missing or non-string key gives "", so a field of the wrong type leaves that field empty
// instead of rejecting the whole record.
std::string Text(const json& AObject, const char* AKey) {
  const auto found = AObject.find(AKey);
  return found != AObject.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string StatusFolder(const std::string& ABatchFile) {
  std::string base = ABatchFile;
  const std::string ext = base::ExtractFileExt(base);
  // The extension is cut only when something remains before it, so a path that is all extension is
  // kept whole before ".status" is added.
  if (!ext.empty() && base.size() > ext.size()) base.resize(base.size() - ext.size());
  return base + ".status";
}

std::string JobStatusFile(const std::string& AFolder, size_t AJob) {
  // Zero-padded to six digits: job 42 gives "job-000042.jsonl". Indexes past 999999 simply get
  // more digits.
  return AFolder + base::Format("/job-%06zu.jsonl", AJob);
}

std::string StatusLine(const TStatusRecord& ARecord) {
  json line{{"job", ARecord.Job}, {"state", ARecord.State}, {"input", ARecord.Input}};
  if (!ARecord.Output.empty()) line["output"] = ARecord.Output;
  if (!ARecord.Message.empty()) line["message"] = ARecord.Message;
  if (!ARecord.Started.empty()) line["started"] = ARecord.Started;
  if (!ARecord.Ended.empty()) line["ended"] = ARecord.Ended;
  line["host"] = ARecord.Host;
  line["pid"] = ARecord.Pid;
  if (!ARecord.SlurmJob.empty()) line["slurm_job"] = ARecord.SlurmJob;
  // Indent -1 gives one line; JSON escapes newlines inside strings, so each record stays on
  // exactly one line. Invalid UTF-8 is replaced instead of throwing.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<TStatusRecord> ParseStatusLine(const std::string& ALine) {
  // Parsing without exceptions gives a discarded value on malformed text, which is turned into
  // nullopt below.
  const json line = json::parse(ALine, nullptr, false);
  if (line.is_discarded() || !line.is_object() || !line.contains("job") || !line["job"].is_number_integer())
    return std::nullopt;
  TStatusRecord record;
  record.Job = line["job"].get<int>();
  record.State = Text(line, "state");
  record.Input = Text(line, "input");
  record.Output = Text(line, "output");
  record.Message = Text(line, "message");
  record.Started = Text(line, "started");
  record.Ended = Text(line, "ended");
  record.Host = Text(line, "host");
  if (line.contains("pid") && line["pid"].is_number_integer()) record.Pid = line["pid"].get<long>();
  record.SlurmJob = Text(line, "slurm_job");
  // A record without a state is refused, since readers judge a job by its state.
  if (record.State.empty()) return std::nullopt;
  return record;
}

bool AppendStatus(const std::string& AFolder, const TStatusRecord& ARecord) {
  if (!base::ForceDirectories(AFolder)) return false;
  const std::string line = StatusLine(ARecord) + "\n";
  // O_APPEND puts each write at the current end of the file even if another process appended
  // since.
  const int fd = ::open(JobStatusFile(AFolder, static_cast<size_t>(ARecord.Job)).c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // One write of a whole line; synced, as the next reader may be on another node.
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  const bool synced = ::fsync(fd) == 0;
  // close runs even when the write or sync failed, so the descriptor is not leaked; all three must
  // succeed.
  return ::close(fd) == 0 && written && synced;
}

std::optional<TStatusRecord> LastStatus(const std::string& AFolder, size_t AJob) {
  std::ifstream in(JobStatusFile(AFolder, AJob), std::ios::binary);
  std::optional<TStatusRecord> last;
  std::string line;
  while (std::getline(in, line)) {
    // AppendStatus always ends a line with "\n", so a last line reaching end-of-file without one
    // was cut off and is dropped.
    if (in.eof()) break;  // no line end: cut off
    // Later valid records replace earlier ones, and records naming another job are skipped. A
    // missing file yields no lines, so the result is nothing.
    if (auto record = ParseStatusLine(line); record && record->Job == static_cast<int>(AJob)) last = record;
  }
  return last;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string HostName() {
  char name[256] = {};
  // One byte is held back so the buffer keeps a final zero even if a long name is truncated
  // without one.
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace cli
