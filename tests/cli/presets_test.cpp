// vornel-cli presets, run as a user would run it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "base/text.h"

namespace {

// Runs the vornel-cli presets command as a shell child and checks its tab-separated listings and
// its JSON catalogue. runCli builds the command line, throws stderr away, reads stdout through a
// pipe and returns the exit code with that text. lines turns the text into rows with no trailing
// empty row, and each test checks row counts, chosen cells, or exit status 2 for bad arguments. In
// each table listing, row 0 is a header, so data rows count from 1.
struct CliRun {
  int status;
  std::string out;
};

// Returns -1 with empty output when popen fails or the child did not exit normally, so a test
// expecting 0 or 2 fails.
CliRun runCli(const std::string& args) {
  const char* override = std::getenv("VORNEL_CLI");  // lets a developer point at another build
  // Arguments go in unquoted, so the shell splits them into words; stderr goes to /dev/null so
  // only stdout is compared.
  const std::string command = std::string(override ? override : VORNEL_CLI) + " " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, {}};
  std::string out;
  char buffer[4096];
  // Reads 4096-byte chunks until fread returns 0 at end of stream or on error.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result = base::Split(text, '\n');
  // Output ending in a newline leaves an empty last piece after Split; dropping it makes the count
  // match the printed lines, so "a\nb\n" gives {"a","b"}.
  if (!result.empty() && result.back().empty()) result.pop_back();
  return result;
}

// Each row holds index, stored number and name; the stored number equals the index in rows 1, 29
// and 30 but not in rows 2 or 28.
TEST(CliPresets, ListsTheCategoriesInChooserOrder) {
  const CliRun r = runCli("presets");
  ASSERT_EQ(r.status, 0);
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 31u);  // header + 30
  EXPECT_EQ(rows[1], "0\t0\t经典视频");
  EXPECT_EQ(rows[2], "1\t15\tAVI视频");
  EXPECT_EQ(rows[28], "27\t3\tiPod视频");
  EXPECT_EQ(rows[29], "28\t28\t高效视频");
  EXPECT_EQ(rows[30], "29\t29\t高品质音频");
}

TEST(CliPresets, ListsOneCategorysPresetsWithStoredNumbersAndDefaults) {
  const CliRun r = runCli("presets 24");
  ASSERT_EQ(r.status, 0);
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 14u);  // header + 13 presets of 平板电脑
  const auto last = base::Split(rows[13], '\t');
  // Every preset row has twelve tab-separated cells; cell 4 is not checked here.
  ASSERT_EQ(last.size(), 12u);
  EXPECT_EQ(last[0], "2612");
  EXPECT_EQ(last[1], "2512");
  EXPECT_EQ(last[2], "平板电脑MP3音频(*.mp3)");
  EXPECT_EQ(last[3], ".mp3");
  EXPECT_EQ(last[5], "libmp3lame");
  EXPECT_EQ(last[6], "该格式无视频 (R3 0)");
}

TEST(CliPresets, ListsTheNewCategoriesWithTheirQualityLevelsAndExtensions) {
  struct Case {
    int row;  // 1-based after the header
    const char* key;
    const char* ext;
    const char* video;
    const char* audio;
    const char* videoRate;
  };
  const CliRun video = runCli("presets 28");
  ASSERT_EQ(video.status, 0);
  const auto videoRows = lines(video.out);
  ASSERT_EQ(videoRows.size(), 10u);
  const CliRun audio = runCli("presets 29");
  ASSERT_EQ(audio.status, 0);
  const auto audioRows = lines(audio.out);
  ASSERT_EQ(audioRows.size(), 5u);
  for (const auto& [rows, c] :
       {std::pair{&videoRows, Case{1, "2900", ".mp4", "libx264", "aac", "标准（推荐） CRF 23 (Q264 1)"}},
        std::pair{&videoRows,
                  Case{6, "2905", ".webm", "libsvtav1", "libopus", "标准（推荐） CRF 35 (QAV1 1)"}},
        std::pair{&videoRows,
                  Case{7, "2906", ".webm", "libvpx-vp9", "libopus", "标准（推荐） CRF 35 (QVP9 1)"}},
        std::pair{&videoRows, Case{9, "2908", ".mkv", "copy", "copy", "保持原视频 (VB34 0)"}},
        std::pair{&audioRows, Case{1, "3000", ".opus", "(none)", "libopus", "无视频 (VB6 0)"}},
        std::pair{&audioRows, Case{3, "3002", ".m4a", "(none)", "alac", "无视频 (VB6 0)"}}}) {
    // The header sits at index 0, so a Case row of 1 picks the first preset.
    const auto cells = base::Split((*rows)[static_cast<size_t>(c.row)], '\t');
    ASSERT_EQ(cells.size(), 12u) << c.key;
    EXPECT_EQ(cells[0], c.key);
    EXPECT_EQ(cells[1], c.key) << "the stored number of a later category is its key";
    EXPECT_EQ(cells[3], c.ext) << c.key;
    EXPECT_EQ(cells[4], c.video) << c.key;
    EXPECT_EQ(cells[5], c.audio) << c.key;
    EXPECT_EQ(cells[7], c.videoRate) << c.key;
  }
}

TEST(CliPresets, JsonIsTheWholeCatalogue) {
  const CliRun r = runCli("presets --json");
  ASSERT_EQ(r.status, 0);
  const nlohmann::json doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["categories"].size(), 30u);
  ASSERT_EQ(doc["presets"].size(), 301u);
  EXPECT_EQ(doc["presets"][0]["key"], 100);
  EXPECT_EQ(doc["presets"][0]["defaults"]["VideoTag"], "XVID");
  EXPECT_EQ(doc["presets"][0]["choices"]["size"]["entries"][0], "保持原分辨率");
  const CliRun one = runCli("presets 1 --json");
  ASSERT_EQ(one.status, 0);
  // Naming a category narrows the JSON presets to that category's seven.
  EXPECT_EQ(nlohmann::json::parse(one.out)["presets"].size(), 7u);
}

// Exit status 2 marks a usage error: 30 is past the last category index 29, and a negative number,
// trailing text or a second argument is refused.
TEST(CliPresets, BadArgumentsAreUsageErrors) {
  for (const char* args : {"presets 30", "presets -1", "presets x", "presets 1 2", "presets 1x"})
    EXPECT_EQ(runCli(args).status, 2) << args;
}

}  // namespace
