// vornel-cli batch, run as a user runs it: slices of one batch cover its jobs once, status records tell
// each job's end (a failed one with its reason), a job done before is skipped, and one whose output went
// missing is converted again — alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/file_lock.h"
#include "fixtures/media_fixtures.h"
#include "fixtures/temp_folder.h"
#include "support/cli_runner.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunCliCommand;
using testsupport::TCliResult;

TCliResult Batch(const std::vector<std::string>& AArgs) { return RunCliCommand(VORNEL_CLI, "batch", AArgs); }

// `vornel-cli batch AArgs...` with PATH set to APath, for the commands that start Slurm's programs.
TCliResult BatchWithPath(const std::string& APath, const std::vector<std::string>& AArgs) {
  return RunCliCommand(
      "/usr/bin/env",
      "PATH=" + testsupport::ShellQuote(APath) + " " + testsupport::ShellQuote(VORNEL_CLI) + " batch", AArgs);
}

std::string Clip(const std::string& AName) {
  return fixtures::MakeClip({.name = "batch_" + AName, .width = 160, .height = 120, .seconds = 1.0});
}

nlohmann::json Status(const std::string& ABatch) {
  const TCliResult run = Batch({"status", ABatch, "--json"});
  EXPECT_EQ(run.status, 0) << run.output;
  const auto json = nlohmann::json::parse(run.output, nullptr, false);
  EXPECT_FALSE(json.is_discarded()) << run.output;
  return json;
}

std::vector<std::string> States(const nlohmann::json& AStatus) {
  std::vector<std::string> states;
  for (const auto& job : AStatus["jobs"]) states.push_back(job["state"].get<std::string>());
  return states;
}

struct BatchCli : ::testing::Test {
  fixtures::TempFolder dir;
  std::string batch = dir / "jobs.json";
  std::string damaged = dir / "damaged.avi";

  void SetUp() override {
    std::ofstream(damaged) << "not a video at all";
    const TCliResult made = Batch({"make", "--preset", "100", "--out", dir / "out", "--batch", batch,
                                   Clip("a.avi"), damaged, Clip("b.avi"), Clip("c.avi")});
    ASSERT_EQ(made.status, 0) << made.output;
  }
};

TEST_F(BatchCli, SlicesCoverTheJobsOnceAndAFailureKeepsItsReason) {
  // Two array tasks' worth: every 2nd job from the 0th, then from the 1st.
  const TCliResult first = Batch({"run", batch, "--slice", "0/2"});
  EXPECT_EQ(first.status, 0) << first.output;  // jobs 0 and 2
  const TCliResult second = Batch({"run", batch, "--slice", "1/2"});
  EXPECT_EQ(second.status, 1) << second.output;  // job 1 is the damaged one

  const nlohmann::json status = Status(batch);
  EXPECT_EQ(States(status), (std::vector<std::string>{"done", "failed", "done", "done"}));
  EXPECT_EQ(status["done"], 3);
  EXPECT_DOUBLE_EQ(status["percent"].get<double>(), 75.0);
  EXPECT_NE(status["jobs"][1]["message"].get<std::string>().find("Invalid data"), std::string::npos)
      << status;
  for (int job : {0, 2, 3}) {
    const std::string output = status["jobs"][job]["output"];
    EXPECT_TRUE(fs::exists(output)) << output;
    EXPECT_EQ(RunCliCommand(VORNEL_CLI, "probe", {output}).status, 0) << output;
  }
  // One status file per job, so parallel tasks never write one file together.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir / "jobs.status"))
    files += entry.path().extension() == ".jsonl" ? 1 : 0;
  EXPECT_EQ(files, 4);
  // No part file is left.
  for (const auto& entry : fs::directory_iterator(dir / "out")) EXPECT_NE(entry.path().extension(), ".part");
}

TEST_F(BatchCli, ARunAgainConvertsOnlyWhatIsNotDone) {
  ASSERT_EQ(Batch({"run", batch, "--jobs", "2"}).status, 1);
  nlohmann::json status = Status(batch);
  const std::string kept = status["jobs"][0]["output"], deleted = status["jobs"][2]["output"];
  const auto keptTime = fs::last_write_time(kept);
  fs::remove(deleted);
  EXPECT_EQ(States(Status(batch)), (std::vector<std::string>{"done", "failed", "missing", "done"}));

  const TCliResult again = Batch({"run", batch, "--only", "0,2-3"});
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("job 0: done before"), std::string::npos) << again.output;
  EXPECT_NE(again.output.find("job 3: done before"), std::string::npos) << again.output;
  EXPECT_TRUE(fs::exists(deleted));
  EXPECT_EQ(fs::last_write_time(kept), keptTime);
  status = Status(batch);
  EXPECT_EQ(States(status), (std::vector<std::string>{"done", "failed", "done", "done"}));
  EXPECT_EQ(status["jobs"][2]["output"], deleted);  // the same name again, not a numbered one
}

TEST_F(BatchCli, WrongCommandLinesAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"run"},
      {"run", batch, "--slice", "2/2"},
      {"run", batch, "--slice", "1"},
      {"run", batch, "--only", "9"},
      {"run", batch, "--only", "3-1"},
      {"run", batch, "--jobs", "20"},
      {"submit", batch, "--max-running", "0"},
      {"submit", batch, "--jobs-per-task", "x"},
      {"make", "--batch", batch, "--preset", "100", Clip("a.avi")},  // exists
      {"make", "--batch", dir / "new.json", Clip("a.avi")},          // no preset
      {"status"},
      {"explode", batch},
  };
  for (const auto& args : cases) {
    const TCliResult run = Batch(args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args) << "\n" << run.output;
    EXPECT_NE(run.output.find("vornel-cli: "), std::string::npos) << run.output;
  }
}

TEST_F(BatchCli, SubmittingWithoutSlurmSaysSo) {
  const TCliResult run = BatchWithPath("/nonexistent", {"submit", batch});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("sbatch is not on PATH"), std::string::npos) << run.output;
}

TEST_F(BatchCli, SubmitPassesTheRunOptionsOnToEveryTask) {
  // A stand-in for Slurm's sbatch: it notes its arguments and answers with a job id.
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  const std::string noted = dir / "sbatch.args";
  std::ofstream(bin / "sbatch") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << testsupport::ShellQuote(noted)
                                << "\necho 4242\n";
  fs::permissions(bin / "sbatch", fs::perms::owner_all);
  const struct {
    std::vector<std::string> options;
    std::string passedOn;  // what each task's batch run gets after "--jobs 1"
  } cases[] = {
      {{}, ""},
      {{"--hardware", "off", "--threads", "2"}, " --threads 2 --hardware 'off'"},
      {{"--hardware", "auto"}, ""},  // every node's default
      {{"--stall-limit", "0", "--threads", "1"}, " --threads 1 --stall-limit 0"},
      {{"--stall-limit", "60"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"submit", batch};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const TCliResult run = BatchWithPath(bin.string() + ":" + std::getenv("PATH"), args);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "4242\n");
    std::ifstream in(noted);
    std::string line, wrap;
    while (std::getline(in, line))
      if (line.rfind("--wrap=", 0) == 0) wrap = line;
    const std::string tail = "--jobs 1" + c.passedOn;
    ASSERT_GE(wrap.size(), tail.size()) << wrap;
    EXPECT_EQ(wrap.substr(wrap.size() - tail.size()), tail) << testing::PrintToString(c.options);
  }
  EXPECT_EQ(Batch({"submit", batch, "--hardware", "sometimes"}).status, 2);
  EXPECT_EQ(Batch({"submit", batch, "--stall-limit", "-1"}).status, 2);
}

// A NUL in a path would end it for the system: "a.avi\u0000evil" would convert a.avi while the status
// names the longer file. Such a record is refused with its reason, and nothing is converted for it.
TEST_F(BatchCli, APathWithAControlCharacterIsRefused) {
  const std::string clip = dir / "a.avi";
  fs::copy_file(Clip("a.avi"), clip);
  const std::string nul = dir / "nul.json";
  std::ofstream(nul) << R"({"version": 1, "jobs": [{"input": ")" << clip << R"(\u0000evil", "preset": 100,
      "output_folder": ")"
                     << dir / "nul-out"
                     << R"("}]})";
  const TCliResult run = Batch({"run", nul});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("a control character in \"input\""), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir / "nul-out") && !fs::is_empty(dir / "nul-out"));
  const nlohmann::json status = Status(nul);
  EXPECT_EQ(States(status), std::vector<std::string>{"bad record"});
  EXPECT_EQ(status["jobs"][0]["message"], "a control character in \"input\"");
}

// Who holds a job's claim, as the runner writes it inside.
struct TClaim {
  base::TFileLock lock;
  explicit TClaim(const std::string& AFile, const std::string& AHolder) : lock(AFile) {
    EXPECT_TRUE(lock.Held());
    EXPECT_TRUE(lock.WriteText(AHolder + "\n"));
  }
};

// A job another runner holds is passed over, and status says who holds it; once let go, it converts.
TEST_F(BatchCli, AJobAnotherRunnerHoldsIsPassedOver) {
  const std::string holder = "runner7 pid 4711 since 2026-12-14T00:00:00Z";
  {
    const TClaim claim(dir / "jobs.status/job-000002.lock", holder);
    const TCliResult run = Batch({"run", batch, "--only", "0,2"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("job 2: passed over, held by " + holder), std::string::npos) << run.output;
    const nlohmann::json status = Status(batch);
    EXPECT_EQ(States(status), (std::vector<std::string>{"done", "waiting", "waiting", "waiting"}));
    EXPECT_EQ(status["jobs"][2]["held_by"], holder);
    EXPECT_TRUE(status["jobs"][0]["held_by"].is_null());
    const TCliResult plain = Batch({"status", batch});
    EXPECT_NE(plain.output.find("\t" + holder + "\n"), std::string::npos) << plain.output;
  }
  EXPECT_EQ(Batch({"run", batch, "--only", "2"}).status, 0);
  const nlohmann::json status = Status(batch);
  EXPECT_EQ(States(status), (std::vector<std::string>{"done", "waiting", "done", "waiting"}));
  EXPECT_TRUE(status["jobs"][2]["held_by"].is_null());
}

// One batch run twice at once: each job is converted by one of them, never both (no "_1" copies).
TEST_F(BatchCli, TwoRunsOfOneBatchConvertEachJobOnce) {
  TCliResult first, second;
  std::thread other([&] { first = Batch({"run", batch}); });
  second = Batch({"run", batch});
  other.join();
  EXPECT_EQ(first.status + second.status, 1) << first.output << second.output;  // the damaged job, once
  const nlohmann::json status = Status(batch);
  EXPECT_EQ(States(status), (std::vector<std::string>{"done", "failed", "done", "done"}));
  int outputs = 0;
  for (const auto& entry : fs::directory_iterator(dir / "out")) {
    ++outputs;
    EXPECT_EQ(entry.path().stem().string().find("_1"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(outputs, 3);
  for (int job = 0; job < 4; ++job) {
    std::ifstream records(dir / ("jobs.status/job-00000" + std::to_string(job) + ".jsonl"));
    int ends = 0;
    for (std::string line; std::getline(records, line);)
      ends += line.find("\"running\"") == std::string::npos;
    EXPECT_EQ(ends, 1) << job;
  }
}

// Slurm's clients as they answer when the controller is down.
void UnreachableSlurm(const fs::path& ABin) {
  fs::create_directories(ABin);
  const std::pair<const char*, const char*> programs[] = {
      {"sbatch",
       "sbatch: error: Batch job submission failed: Unable to contact slurm controller (connect failure)"},
      {"squeue", "slurm_load_jobs error: Unable to contact slurm controller (connect failure)"},
      {"sacct", "sacct: error: Problem talking to the database: Connection refused"},
  };
  for (const auto& [name, answer] : programs) {
    std::ofstream(ABin / name) << "#!/bin/sh\necho '" << answer << "' >&2\nexit 1\n";
    fs::permissions(ABin / name, fs::perms::owner_all);
  }
}

TEST_F(BatchCli, ResumeWithoutAReachableSlurmSaysSoInOneLine) {
  const fs::path bin = dir / "bin";
  const std::string path = bin.string() + ":" + std::getenv("PATH");
  // A batch submitted once (Slurm then answering), and one never submitted.
  fs::create_directories(bin);
  std::ofstream(bin / "sbatch") << "#!/bin/sh\necho 4242\n";
  fs::permissions(bin / "sbatch", fs::perms::owner_all);
  const std::string fresh = dir / "fresh.json";
  fs::copy_file(batch, fresh);
  ASSERT_EQ(BatchWithPath(path, {"submit", batch}).status, 0);
  UnreachableSlurm(bin);
  const struct {
    std::string batch;
    std::string said;
  } cases[] = {
      {batch, "vornel-cli: Slurm cannot be reached: its controller does not answer (squeue); not resuming\n"},
      {fresh, "vornel-cli: Slurm cannot be reached: its controller does not answer (sbatch)\n"},
  };
  for (const auto& c : cases) {
    const TCliResult run = BatchWithPath(path, {"resume", c.batch});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, c.said);
  }
}

}  // namespace
