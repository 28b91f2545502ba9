#pragma once
// The status records of a batch's jobs: JSON lines in "<batch name>.status/" beside the batch file
// (jobs.json → jobs.status/), one file per job ("job-000042.jsonl"), appended by the one process that
// runs the job, so that parallel array tasks never write one file together. A record:
//   {"job": 42, "state": "running"|"done"|"failed"|"stopped"|"not started", "input": "...",
//    "output": "...", "message": "...", "started": "2026-12-13T06:40:01Z", "ended": "...",
//    "host": "node1", "pid": 1234, "slurm_job": "57_3"}
// The last record of a job's file is its state; a file cut off by a crash loses its last line only.
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct TStatusRecord {
  int Job = -1;
  std::string State;  // "running", "done", "failed", "stopped", "not started"
  std::string Input;
  std::string Output;
  std::string Message;
  std::string Started;  // UTC, ISO 8601; "" when unknown
  std::string Ended;
  std::string Host;
  long Pid = 0;
  std::string SlurmJob;  // "<array job>_<task>" under Slurm, else ""
};

// "/data/jobs.json" → "/data/jobs.status".
std::string StatusFolder(const std::string& ABatchFile);
std::string JobStatusFile(const std::string& AFolder, size_t AJob);

// Appends one record (creating the folder); false when it could not be written.
bool AppendStatus(const std::string& AFolder, const TStatusRecord& ARecord);
// The job's last complete record; nothing when it has none.
std::optional<TStatusRecord> LastStatus(const std::string& AFolder, size_t AJob);

std::string StatusLine(const TStatusRecord& ARecord);  // one JSON line, without the line end
std::optional<TStatusRecord> ParseStatusLine(const std::string& ALine);

// Now, UTC, ISO 8601 to the second.
std::string UtcNow();
std::string HostName();

}  // namespace cli
