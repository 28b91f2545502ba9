// The window's log lines: a job's library lines carry its file name, and the lines of warnings and
// errors are told from the rest.
#include "app/log_line.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Without an input name the line starts with "#task.level: "; with one, only the file's own name,
// without its folder, goes in brackets in front.
TEST(LogLine, ALibraryLineNamesItsJob) {
  EXPECT_EQ(LibraryLogLine(4242, 3, "something failed", ""), "#4242.3: something failed");
  EXPECT_EQ(LibraryLogLine(17, 4, "[mpeg4 @ 0x1] ac-tex damaged", "/v/家庭 聚会.avi"),
            "[家庭 聚会.avi] #17.4: [mpeg4 @ 0x1] ac-tex damaged");
}

// Only numbered lines at levels 0 to 4 and "***" lines reporting an error count as problems; a
// malformed "#" prefix (no level, no task, a level of several digits, an unclosed bracket) is
// never one.
TEST(LogLine, WarningsAndErrorsAreProblems) {
  const struct {
    const char* line;
    bool problem;
  } cases[] = {
      {"#12.0: fatal exception", true},
      {"#12.3: Invalid data found when processing input", true},
      {"#12.4: a warning", true},
      {"#12.5: Input #0, avi, from 'a.avi':", false},
      {"#12.6: verbose", false},
      {"[a.avi] #12.3: error in a job", true},
      {"[a.avi] #12.5: information of a job", false},
      {"***File load error: Invalid data found when processing input", true},
      {"***Cannot do convert, error: no encoder", true},
      {"***Can do convert.", false},
      {"[a.avi] ***Can do convert.", false},
      {"Duration: 00:00:02.00", false},
      {"", false},
      {"#12: no level", false},
      {"#.3: no thread", false},
      {"#12.345: a level too long", false},
      {"[unclosed #12.3: text", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsProblemLogLine(c.line), c.problem) << c.line;
}

// Levels 1 and 3 are trouble, and level 6 is only for a stream decoding error; level 0 is left out
// because a fatal exception ends the job anyway.
TEST(LogLine, DecodeTroubleIsAnErrorOrASkippedPacket) {
  const struct {
    int level;
    const char* text;
    bool trouble;
  } cases[] = {
      {3, "[mpeg4 @ 0x1] ac-tex damaged at 3 7", true}, {1, "panic", true},
      {4, "[avi @ 0x1] Something is not right", false}, {6, "Error while decoding stream #0.1 (audio)", true},
      {5, "Stream #0:0: Video: mpeg4", false},          {0, "a fatal exception ends the job anyway", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDecodeTroubleLine(c.level, c.text), c.trouble) << c.text;
}

}  // namespace
}  // namespace app
