// convert keeps standard output for the jobs: the libraries' lines go to standard error, readable and
// without repeats, at the level chosen.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "robust_support.h"
#include "support/media_libraries.h"

namespace {

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(LogLinesTest, LibraryLinesGoToStandardErrorOnceAndReadable) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string input = robust::CutCopy(robust::MpegPsClip(), 61);  // the MP3 decoder complains
  const struct {
    const char* name;
    const char* flag;
    bool libraryLines;
  } cases[] = {{"default", nullptr, true}, {"quiet", "--quiet", false}, {"verbose", "--verbose", true}};
  const std::regex bracket(R"(^\[[^\]]* @ 0x[0-9a-f]+\])");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"convert", "--preset", "101", "--out",
                                     robust::OutputFolder("log_lines")};
    if (c.flag) args.push_back(c.flag);
    args.push_back(input);
    const robust::TRun run = robust::RunCli(args, 60);
    EXPECT_EQ(run.status, 1) << robust::Said(run);
    for (const std::string& line : Lines(run.out)) EXPECT_FALSE(std::regex_search(line, bracket)) << line;
    bool seen = false;
    std::string last;
    for (const std::string& line : Lines(run.err)) {
      std::smatch m;
      if (!std::regex_search(line, m, bracket)) continue;
      seen = true;
      EXPECT_EQ(line[static_cast<size_t>(m.length())], ' ') << line;
      EXPECT_NE(line, last);
      last = line;
    }
    EXPECT_EQ(seen, c.libraryLines) << robust::Said(run);
  }
}

// libx265 prints its own information lines past the log bridge: they follow the level chosen too, so a
// plain batch run shows none of them and --verbose shows them.
TEST(LogLinesTest, X265InformationLinesOnlyWhenVerbose) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kConverterLibraries));
  const std::string input = robust::FlvClip();
  const struct {
    const char* name;
    const char* flag;
    bool information;
  } cases[] = {{"default", nullptr, false}, {"quiet", "--quiet", false}, {"verbose", "--verbose", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"convert", "--preset", "2901", "--out",
                                     robust::OutputFolder(std::string("x265_lines_") + c.name)};
    if (c.flag) args.push_back(c.flag);
    args.push_back(input);
    const robust::TRun run = robust::RunCli(args, 120);
    ASSERT_EQ(run.status, 0) << robust::Said(run);
    EXPECT_EQ(run.err.find("x265 [info]") != std::string::npos, c.information) << robust::Said(run);
  }
}

}  // namespace
