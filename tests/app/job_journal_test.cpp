// The journal file: rows and states survive a round trip whatever the cells hold, and anything but a
// complete journal is refused with a reason.
#include "app/job_journal.h"

#include <gtest/gtest.h>

#include "fixtures/temp_folder.h"

namespace app {
namespace {

TJournalRow Row(TJobState AState, const std::string& AInput) {
  TJournalRow row{AState, std::vector<std::string>(kJobColumnCount)};
  row.Columns[jcInputFile] = AInput;
  row.Columns[jcOutputFile] = "out.mp4";
  row.Columns[jcPresetNumber] = "101";
  return row;
}

TEST(JobJournal, RowsAndStatesRoundTripWithAwkwardNames) {
  const std::vector<TJournalRow> rows = {
      Row(TJobState::jsWaiting, "/v/视频 1.avi"),
      Row(TJobState::jsFinished, "/v/tab\there\\back\\tn"),
      Row(TJobState::jsFailed, "/v/line\nbreak\r.avi"),
      Row(TJobState::jsStopped, ""),
  };
  std::vector<TJournalRow> read;
  std::string error;
  ASSERT_TRUE(ParseJobJournal(FormatJobJournal(rows), read, error)) << error;
  EXPECT_EQ(read, rows);

  fixtures::TempFolder dir;
  const std::string file = dir / "state/vornel/joblist.journal";
  EXPECT_EQ(ReadJobJournal(file, read, error), TJournalRead::jrNone);
  ASSERT_TRUE(WriteJobJournal(file, rows));  // the folder is created
  EXPECT_EQ(ReadJobJournal(file, read, error), TJournalRead::jrRead);
  EXPECT_EQ(read, rows);
  ASSERT_TRUE(WriteJobJournal(file, {}));  // nothing to restore: no file
  EXPECT_EQ(ReadJobJournal(file, read, error), TJournalRead::jrNone);
}

TEST(JobJournal, DamagedFilesAreRefused) {
  const std::string good = FormatJobJournal({Row(TJobState::jsWaiting, "/v/a.avi")});
  const std::string rowLine = good.substr(good.find('\n') + 1, good.rfind("end") - good.find('\n') - 1);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"other file", "[OutPath]\nOutPath=/x\n"},
      {"cut off in a row", good.substr(0, good.size() / 2)},
      {"cut off before the end line", good.substr(0, good.rfind("end"))},
      {"no final line break", good.substr(0, good.size() - 1)},
      {"row count wrong", good.substr(0, good.rfind("end")) + "end 2\n"},
      {"unknown state", "Vornel job journal 1\nrunning" + rowLine.substr(rowLine.find('\t')) + "end 1\n"},
      {"a column missing", "Vornel job journal 1\n" + rowLine.substr(0, rowLine.rfind('\t')) + "\nend 1\n"},
      {"bad escape",
       "Vornel job journal 1\nwaiting\t\\x" + rowLine.substr(rowLine.find('\t', 8)) + "end 1\n"},
      {"not UTF-8", good.substr(0, 30) + "\xff\xfe" + good.substr(30)},
      {"binary", std::string("\0\0\0\n", 4)},
  };
  for (const auto& c : cases) {
    std::vector<TJournalRow> rows;
    std::string error;
    EXPECT_FALSE(ParseJobJournal(c.text, rows, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(rows.empty()) << c.what;
  }
}

}  // namespace
}  // namespace app
