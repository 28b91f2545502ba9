// The journal file: jobs and states survive a round trip whatever their texts hold, a journal of the
// first format (one row of texts per job) still reads, and anything but a complete journal is refused
// with a reason.
#include "app/job_journal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/job_row.h"
#include "base/text.h"
#include "fixtures/temp_folder.h"

namespace app {
namespace {

// Builds a job from EmptyJob with only state, input, output name and preset 101 set, so each case
// differs just in the fields it is about.
TJob Job(TJobState AState, const std::string& AInput) {
  TJob job = EmptyJob();
  job.State = AState;
  job.InputFile = AInput;
  job.OutputName = "out.mp4";
  job.PresetNumber = 101;
  return job;
}

// Every field set, none to its default.
TJob FullJob() {
  // The input holds " = ", the same text that separates key and value in a journal line, so the
  // round trip checks that such a value comes back whole.
  TJob job = Job(TJobState::jsStopped, "/v/a = b.avi");
  job.Duration = 61'500'000;
  job.FileSize = 123'456'789;
  job.Task = 4;
  job.OptionIndexes = "000310100904";
  job.Settings = {"libx264", "aac",    "2",     "XVID", ".mp4", "640*480", "CRF 23",
                  "25",      "128000", "44100", "16:9", true,   "dvd",     "PAL"};
  job.Progress = {"37%", "24", "00:00:22", "11.77MB"};
  return job;
}

// Jobs are compared twice, as row texts through JobRow and through SameShown. The size check is an
// ASSERT, so a length mismatch stops before the loops index past the shorter list.
void ExpectSameJobs(const std::vector<TJob>& AActual, const std::vector<TJob>& AExpected) {
  ASSERT_EQ(AActual.size(), AExpected.size());
  for (size_t i = 0; i < AActual.size(); ++i) EXPECT_EQ(JobRow(AActual[i]), JobRow(AExpected[i])) << i;
  for (size_t i = 0; i < AActual.size(); ++i) EXPECT_TRUE(AActual[i].SameShown(AExpected[i])) << i;
}

TEST(JobJournal, JobsAndStatesRoundTripWithAwkwardNames) {
  // The inputs carry non-ASCII text, a real tab, backslashes followed by "tn" (which look like an
  // escaped tab), line breaks and an empty name. Each must survive the journal's escaping
  // unchanged.
  std::vector<TJob> jobs = {
      Job(TJobState::jsWaiting, "/v/视频 1.avi"),
      Job(TJobState::jsFinished, "/v/tab\there\\back\\tn"),
      Job(TJobState::jsFailed, "/v/line\nbreak\r.avi"),
      Job(TJobState::jsStopped, ""),
      FullJob(),
  };
  jobs[2].PresetNumber.reset();  // a job that names no preset says so
  std::vector<TJob> read;
  std::string error;
  const std::string text = FormatJobJournal(jobs);
  // The present format writes a version 2 header; version 1 is the row format read in a later
  // test.
  EXPECT_TRUE(text.starts_with("Vornel job journal 2\n")) << text;
  ASSERT_TRUE(ParseJobJournal(text, read, error)) << error;
  ExpectSameJobs(read, jobs);

  fixtures::TempFolder dir;
  const std::string file = dir / "state/vornel/joblist.journal";
  // A journal that does not exist yet reads as jrNone, not as damage.
  EXPECT_EQ(ReadJobJournal(file, read, error), TJournalRead::jrNone);
  ASSERT_TRUE(WriteJobJournal(file, jobs));  // the folder is created
  EXPECT_EQ(ReadJobJournal(file, read, error), TJournalRead::jrRead);
  ExpectSameJobs(read, jobs);
  ASSERT_TRUE(WriteJobJournal(file, {}));  // nothing to restore: no file
  EXPECT_EQ(ReadJobJournal(file, read, error), TJournalRead::jrNone);
}

// Converting and not-started belong to a run only; a job caught in either is written as a waiting one,
// so a journal never holds a word an earlier version cannot read.
TEST(JobJournal, TheRunsOwnStatesAreWrittenAsWaiting) {
  // Both run-only states must produce text identical to a waiting job's, not merely read back as
  // waiting.
  for (const TJobState state : {TJobState::jsConverting, TJobState::jsNotStarted}) {
    const std::string text = FormatJobJournal({Job(state, "/v/a.avi")});
    EXPECT_EQ(text, FormatJobJournal({Job(TJobState::jsWaiting, "/v/a.avi")}));
    std::vector<TJob> read;
    std::string error;
    ASSERT_TRUE(ParseJobJournal(text, read, error)) << error;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].State, TJobState::jsWaiting);
  }
}

TEST(JobJournal, KeysOfALaterVersionArePassedOver) {
  // "colour" is no key the reader knows. The keys after it must still be read, and the blank line
  // before the closing count is passed over.
  const std::string text =
      "Vornel job journal 2\njob\nstate = failed\ninput = /v/a.avi\ncolour = blue\n"
      "output = a.mp4\n\nend 1\n";
  std::vector<TJob> jobs;
  std::string error;
  ASSERT_TRUE(ParseJobJournal(text, jobs, error)) << error;
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].State, TJobState::jsFailed);
  EXPECT_EQ(jobs[0].InputFile, "/v/a.avi");
  EXPECT_EQ(jobs[0].OutputName, "a.mp4");
}

// The journal today's list leaves behind after three jobs of three presets: one finished, one stopped,
// one failed, written by the version that kept rows of texts.
TEST(JobJournal, AJournalOfTheFirstFormatReadsEveryField) {
  // The fixture's path is the test-data folder given at build time by VORNEL_APP_TEST_DATA, joined
  // by string-literal concatenation.
  const std::string text = fixtures::TempFolder::read(VORNEL_APP_TEST_DATA "/joblist_v1.journal");
  ASSERT_TRUE(text.starts_with("Vornel job journal 1\n"));
  std::vector<TJob> jobs;
  std::string error;
  ASSERT_TRUE(ParseJobJournal(text, jobs, error)) << error;
  ASSERT_EQ(jobs.size(), 3u);
  // The fixture's jobs name files in this folder, so each expected input is joined to it.
  const std::string folder = "/tmp/vornel-v1-journal/";
  struct Expected {
    TJobState state;
    const char* input;
    const char* output;
    TJobProgress progress;
    int task, preset;
    const char* indexes;
    TJobSettings settings;
  } expected[] = {
      {TJobState::jsFinished,
       "a.avi",
       "renamed.mp3",
       {"100%", "", "00:00:01", "0.02MB"},
       0,
       2400,
       "000010000004",
       {"", "libmp3lame", "2", "", ".mp3", "", "-1", "", "128000", "48000", "", true, "", ""}},
      {TJobState::jsStopped,
       "b.avi",
       "b.mp4",
       {"100%", "23", "00:00:00", "0.03MB"},
       1,
       2901,
       "000110000000",
       {"libx265", "aac", "2", "", ".mp4", "", "CRF 26", "", "128000", "", "", false, "", ""}},
      {TJobState::jsFailed,
       "c.avi",
       "c.mp4",
       {"100%", "", "00:00:00", "0.04MB"},
       2,
       2901,
       "000010000000",
       {"libx265", "aac", "2", "", ".mp4", "", "CRF 22", "", "128000", "-1", "", false, "", ""}},
  };
  for (size_t i = 0; i < jobs.size(); ++i) {
    SCOPED_TRACE(i);
    const TJob& job = jobs[i];
    const Expected& e = expected[i];
    EXPECT_EQ(job.State, e.state);
    EXPECT_EQ(job.InputFile, folder + e.input);
    EXPECT_EQ(job.Duration, 1'000'000);
    // The size is compared as its megabyte text, and an absent size becomes "", which fails the
    // match.
    EXPECT_EQ(job.FileSize.has_value() ? MegabyteText(*job.FileSize) : "", "0.12MB");
    EXPECT_EQ(job.OutputName, e.output);
    EXPECT_EQ(job.Progress, e.progress);
    EXPECT_EQ(job.Task, e.task);
    EXPECT_EQ(job.PresetNumber, e.preset);
    EXPECT_EQ(job.OptionIndexes, e.indexes);
    EXPECT_EQ(job.Settings, e.settings);
  }
  // Written again, in the present form, and read back: the same jobs.
  std::vector<TJob> again;
  ASSERT_TRUE(ParseJobJournal(FormatJobJournal(jobs), again, error)) << error;
  ExpectSameJobs(again, jobs);
}

TEST(JobJournal, DamagedFilesAreRefused) {
  // The good journal holds one job, so its body reused below is that job's lines alone.
  const std::string good = FormatJobJournal({Job(TJobState::jsWaiting, "/v/a.avi")});
  // The body starts after the header line and stops before the closing "end" line, so it can be
  // given a different header or closing count.
  const std::string body = good.substr(good.find('\n') + 1, good.rfind("end") - good.find('\n') - 1);
  // A first-format row is a state word and then the row's columns separated by tabs, all empty
  // except the input.
  const std::string v1Row = "waiting\t/v/a.avi" + std::string(kJobColumnCount - 1, '\t') + "\n";
  const std::string v1 = "Vornel job journal 1\n" + v1Row + "end 1\n";
  // In the first-format cases, v1Row.substr(7) drops "waiting" (7 bytes) so "running" takes its
  // place. v1Row.substr(16) drops "waiting\t/v/a.avi" (7 + 1 + 8 bytes) so the input becomes the
  // bad escape "\x". "not UTF-8" inserts two bytes at offset 30, inside the job's lines.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"other file", "[OutPath]\nOutPath=/x\n"},
      {"a later version", "Vornel job journal 3\n" + body + "end 1\n"},
      {"cut off in a job", good.substr(0, good.size() / 2)},
      {"cut off before the end line", good.substr(0, good.rfind("end"))},
      {"no final line break", good.substr(0, good.size() - 1)},
      {"job count wrong", good.substr(0, good.rfind("end")) + "end 2\n"},
      {"a field before the first job", "Vornel job journal 2\ninput = /v/a.avi\njob\nend 1\n"},
      {"unknown state", "Vornel job journal 2\njob\nstate = running\nend 1\n"},
      {"no assignment", "Vornel job journal 2\njob\ninput /v/a.avi\nend 1\n"},
      {"bad number", "Vornel job journal 2\njob\nduration = 1s\nend 1\n"},
      {"bad escape", "Vornel job journal 2\njob\ninput = \\x\nend 1\n"},
      {"not UTF-8", good.substr(0, 30) + "\xff\xfe" + good.substr(30)},
      {"binary", std::string("\0\0\0\n", 4)},
      {"first format: row count wrong", "Vornel job journal 1\n" + v1Row + "end 2\n"},
      {"first format: unknown state", "Vornel job journal 1\nrunning" + v1Row.substr(7) + "end 1\n"},
      {"first format: a column missing",
       "Vornel job journal 1\n" + v1Row.substr(0, v1Row.size() - 2) + "\nend 1\n"},
      {"first format: bad escape", "Vornel job journal 1\nwaiting\t\\x" + v1Row.substr(16) + "end 1\n"},
  };
  std::vector<TJob> jobs;
  std::string error;
  // The unchanged rows parse, so each first-format failure below comes from its one altered part
  // alone. This call also leaves jobs holding one job.
  ASSERT_TRUE(ParseJobJournal(v1, jobs, error)) << error;  // the first format's rows themselves are good
  for (const auto& c : cases) {
    error.clear();
    // Every case must fail with a reason. Because jobs still held v1's job from above,
    // jobs.empty() shows that a failed parse clears its output and gives back no part of a damaged
    // text.
    EXPECT_FALSE(ParseJobJournal(c.text, jobs, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(jobs.empty()) << c.what;
  }
}

// A damaged journal gives back every job that still reads whole, and says of each problem which job or
// what of the file; a job that may lack fields (cut off) is not given back half.
TEST(JobJournal, ADamagedJournalGivesBackEveryJobThatReads) {
  const std::string good =
      FormatJobJournal({Job(TJobState::jsWaiting, "/v/a.avi"), Job(TJobState::jsFinished, "/v/b.avi"),
                        Job(TJobState::jsFailed, "/v/c.avi")});
  // The offsets locate job b's input line and the "job" line that opens job b. cState is found by
  // searching for "state" from 30 bytes before job c's input, so the first match is meant to be
  // c's own state line.
  const auto lineOf = [&](const std::string& AText) { return good.find(AText); };
  const size_t bInput = lineOf("input = /v/b.avi");
  const size_t bJob = good.rfind("job\n", bInput);
  const size_t cState = good.find("state", good.find("input = /v/c.avi") - 30);
  // This is the 1-based line number of job b's "job" line: the count of line breaks before it,
  // plus one.
  const std::string bLine =
      std::to_string(std::count(good.begin(), good.begin() + static_cast<long>(bJob), '\n') + 1);
  std::string badByte = good, badJobLine = good, lostJobLine = good, v1 = "Vornel job journal 1\n";
  // "input = " is 8 bytes long, so offset 12 falls inside b's path "/v/b.avi". Only job b becomes
  // unreadable.
  badByte[bInput + 12] = '\xff';
  // Spoiling the "job" word of b's opening line damages that line alone. The expected cases still
  // give back all three jobs.
  badJobLine[bJob + 1] = '\xfe';
  // Erasing the 4 bytes "job\n" removes b's opening line entirely.
  lostJobLine.erase(bJob, 4);
  for (const char* input : {"/v/a.avi", "/v/\\x.avi", "/v/c.avi"})
    v1 += "waiting\t" + std::string(input) + std::string(kJobColumnCount - 1, '\t') + "\n";
  v1 += "end 3\n";
  // Cutting at cState + 3 ends inside c's "state" word. Cutting at good.size() - 3 leaves only the
  // start of "end 3", so all three jobs are whole but the count is missing.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> inputs;  // the jobs given back
    std::vector<std::string> problems;
  } cases[] = {
      {"random bytes", std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11), {}, {"not a Vornel job journal"}},
      {"empty", "", {}, {"not a Vornel job journal"}},
      {"a later version",
       "Vornel job journal 7\n" + good.substr(good.find('\n') + 1),
       {},
       {"journal version 7 is not one this program reads"}},
      {"cut off inside the last job",
       good.substr(0, cState + 3),
       {"/v/a.avi", "/v/b.avi"},
       {"cut off after job 2"}},
      {"cut off at a line end of the last job",
       good.substr(0, good.find('\n', cState) + 1),
       {"/v/a.avi", "/v/b.avi"},
       {"cut off after job 2"}},
      {"cut off in the closing line",
       good.substr(0, good.size() - 3),
       {"/v/a.avi", "/v/b.avi", "/v/c.avi"},
       {"cut off after job 3"}},
      {"one bad byte in a job", badByte, {"/v/a.avi", "/v/c.avi"}, {"job 2 damaged (line " + bLine + ")"}},
      {"one bad byte in a job line",
       badJobLine,
       {"/v/a.avi", "/v/b.avi", "/v/c.avi"},
       {"line " + bLine + " damaged"}},
      {"a job line gone", lostJobLine, {"/v/a.avi", "/v/b.avi", "/v/c.avi"}, {"line " + bLine + " damaged"}},
      {"a wrong closing count",
       good.substr(0, good.rfind("end")) + "end 5\n",
       {"/v/a.avi", "/v/b.avi", "/v/c.avi"},
       {"the closing count says 5 jobs, 3 were found"}},
      {"first format: a damaged row", v1, {"/v/a.avi", "/v/c.avi"}, {"job 2 damaged (line 3)"}},
  };
  fixtures::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Unlike ParseJobJournal above, ReadJobJournal on a damaged file returns jrDamaged together
    // with every job that read whole, in file order. Its problems are joined by line breaks, one
    // per line of error.
    const std::string file = folder.write("joblist.journal", c.text);
    std::vector<TJob> jobs;
    std::string error;
    ASSERT_EQ(ReadJobJournal(file, jobs, error), TJournalRead::jrDamaged);
    std::vector<std::string> inputs;
    for (const TJob& job : jobs) inputs.push_back(job.InputFile);
    EXPECT_EQ(inputs, c.inputs);
    EXPECT_EQ(base::Split(error, '\n'), c.problems);
  }
  // Whatever was given back is the job as written.
  std::vector<TJob> jobs;
  std::string error;
  // The return value is not checked here; only the jobs given back matter.
  ReadJobJournal(folder.write("joblist.journal", badByte), jobs, error);
  ASSERT_EQ(jobs.size(), 2u);
  // Job b was dropped, so jobs[1] is job c, with the state, output name and preset it was written
  // with.
  EXPECT_EQ(jobs[1].State, TJobState::jsFailed);
  EXPECT_EQ(jobs[1].OutputName, "out.mp4");
  EXPECT_EQ(jobs[1].PresetNumber, 101);
}

}  // namespace
}  // namespace app
