/*
 * Runs the built command-line program's probe command as a child process through the shell, then
 * checks its exit status, stdout and stderr. runCli quotes every argument, sends the two streams
 * into files in one shared "cmd_probe" folder under the run directory, reads them back and deletes
 * the folder. Calls therefore must not overlap within one run directory. The tests cover text and
 * JSON output for a mix of readable and unreadable inputs, names that are not UTF-8 (their bytes
 * are decoded back with FromBase64), and a broken library placed beside a copy of the program.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/media_fixtures.h"
#include "fixtures/probe_fixtures.h"

namespace {

namespace fs = std::filesystem;

// status is the program's exit code, or -1 when the shell did not exit normally, for example when
// a signal ended it. out and err hold the whole captured streams, or are empty when nothing was
// written.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// Single-quotes text for a POSIX shell. Nothing is special inside single quotes except the quote
// itself, so each ' becomes '\'' (close, escaped quote, reopen). For example it's becomes
// 'it'\''s'. Spaces, Chinese characters and bytes such as 0xFF pass through as they are.
std::string quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Reads in binary mode, so bytes that are not UTF-8 come back unchanged. A file that cannot be
// opened reads as an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

CliRun runCli(const std::string& program, const std::vector<std::string>& args) {
  // Every call uses this same folder, and it is removed at the end of each call.
  const fs::path dir = fs::path(fixtures::RunDir()) / "cmd_probe";
  fs::create_directories(dir);
  std::string command = quoted(program);
  for (const std::string& arg : args) {
    command += ' ';
    command += quoted(arg);
  }
  // The shell creates or truncates both files before the program runs, so stale output from an
  // earlier call cannot leak in.
  command += " >" + quoted((dir / "out").string()) + " 2>" + quoted((dir / "err").string());
  const int raw = std::system(command.c_str());
  // std::system returns a wait status. WIFEXITED/WEXITSTATUS extract the exit code of the program,
  // which is the only command in the line.
  CliRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / "out"), readFile(dir / "err")};
  fs::remove_all(dir);
  return run;
}

// The four inputs mix readable and unreadable files: a readable AVI, a text file named like a
// video, a path that does not exist, and a clip with a Chinese name. One failure is enough for
// exit status 1, yet the later readable file must still be described.
TEST(CmdProbeTest, DescribesEachFileAndReportsTheOnesItCannotRead) {
  // The space and the non-ASCII characters in this path exercise quoted().
  const std::string missing = fixtures::FixtureDir() + "/cmd_probe_missing 文件.avi";
  const CliRun run = runCli(VORNEL_CLI, {"probe", fixtures::AviMpeg4Mp3(), fixtures::TextNamedLikeVideo(),
                                         missing, fixtures::ChineseNamedClip()});
  EXPECT_EQ(run.status, 1);
  // Each search includes the trailing newline, so a longer name that starts with the same text
  // cannot match.
  const size_t first = run.out.find("File Name: " + fixtures::AviMpeg4Mp3() + "\n");
  const size_t second = run.out.find("File Name: " + fixtures::ChineseNamedClip() + "\n");
  // Offset 0 means nothing is printed before the first file's block.
  EXPECT_EQ(first, 0u) << run.out;
  ASSERT_NE(second, std::string::npos) << run.out;  // tried the rest after the failures
  EXPECT_LT(first, second);
  EXPECT_NE(run.out.find("Stream #0, 1/25: Video: mpeg4"), std::string::npos) << run.out;
  // The comparison is exact. It needs one "name: reason" line per failed input, in argument order,
  // and nothing else on stderr.
  EXPECT_EQ(run.err, fixtures::TextNamedLikeVideo() + ": Invalid data found when processing input\n" +
                         missing + ": No such file or directory\n");
}

// A single tagged MP3 gives exit 0 and an empty stderr, and its tag line has the key padded to a
// fixed width. Calling probe with no file at all gives 2, kept apart from the 1 used for
// unreadable files.
TEST(CmdProbeTest, AllReadableFilesExitZeroAndNoFileIsAUsageError) {
  const CliRun ok = runCli(VORNEL_CLI, {"probe", fixtures::Mp3WithTags()});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  EXPECT_NE(ok.out.find("  title           : Probe Title\n"), std::string::npos) << ok.out;
  EXPECT_EQ(runCli(VORNEL_CLI, {"probe"}).status, 2);
}

// Even when one input fails, stdout must be one parseable JSON document. "files" holds only the
// readable inputs, in argument order, and "errors" holds the failures.
TEST(CmdProbeTest, JsonIsOneDocumentWithStreamsDurationsAndTags) {
  const std::string missing = fixtures::FixtureDir() + "/cmd_probe_missing.avi";
  const CliRun run =
      runCli(VORNEL_CLI, {"probe", "--json", fixtures::Mp3WithTags(), missing, fixtures::AviMpeg4Mp3()});
  EXPECT_EQ(run.status, 1);
  // With exceptions off, bad JSON yields a discarded value, which the next assertion reports
  // together with the raw output.
  const auto doc = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << run.out;
  // The missing file is absent from "files", so two entries remain: the MP3 first and then the
  // AVI.
  ASSERT_EQ(doc["files"].size(), 2u) << run.out;
  const auto& mp3 = doc["files"][0];
  EXPECT_EQ(mp3["file"], fixtures::Mp3WithTags());
  EXPECT_EQ(mp3["tags"]["title"], "Probe Title");
  EXPECT_GT(mp3["duration"].get<double>(), 0.5);
  ASSERT_EQ(mp3["streams"].size(), 1u);
  EXPECT_EQ(mp3["streams"][0]["type"], "audio");
  EXPECT_GT(mp3["streams"][0]["sample_rate"].get<int>(), 0);
  const auto& avi = doc["files"][1];
  ASSERT_EQ(avi["streams"].size(), 2u);
  EXPECT_EQ(avi["streams"][0]["type"], "video");
  // rfind(x, 0) == 0 is a starts-with test, because the codec text may carry more after "mpeg4".
  EXPECT_EQ(avi["streams"][0]["codec"].get<std::string>().rfind("mpeg4", 0), 0u) << avi;
  EXPECT_GT(avi["streams"][0]["width"].get<int>(), 0);
  // The stream's line is the one the text form prints.
  EXPECT_NE(runCli(VORNEL_CLI, {"probe", fixtures::AviMpeg4Mp3()})
                .out.find(avi["streams"][0]["description"].get<std::string>()),
            std::string::npos);
  // The error text is the same "name: reason" form as the stderr line, without the newline.
  ASSERT_EQ(doc["errors"].size(), 1u);
  EXPECT_EQ(doc["errors"][0]["file"], missing);
  EXPECT_EQ(doc["errors"][0]["error"], missing + ": No such file or directory");
}

// Decodes the standard base64 alphabet. Each character adds 6 bits to bits, and whenever 8 or more
// bits are pending, the top 8 of them become a byte. For "TWE=": T(19) and W(22) give 1238 with 12
// bits pending, which yields 1238>>4 = 77 'M'. E(4) then gives 79236 with 10 bits pending, which
// yields (79236>>2)&0xFF = 97 'a'. At '=' decoding stops, so the result is "Ma". Only the low bits
// are ever read, so bits wrapping around does no harm.
std::string FromBase64(const std::string& AText) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0, count = 0;
  for (const char c : AText) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<unsigned>(digits.find(c));
    if ((count += 6) >= 8) bytes += static_cast<char>((bits >> (count -= 8)) & 0xFF);
  }
  return bytes;
}

// A name that is not UTF-8 cannot be JSON text: its bytes come in their own field, from which a script
// gets the very name back (of a file read and of one that could not be), and stderr says which field.
TEST(CmdProbeTest, JsonGivesTheBytesOfANameThatIsNotUtf8) {
  // The process id in the folder name keeps concurrent test processes from sharing one folder.
  const fs::path dir = fs::path(fixtures::FixtureDir()) / ("cmd_probe_names_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string latin1 = (dir / "caf\xe9.mp3").string();  // "café" as Latin-1 wrote it
  // This file is never created, so it lands in "errors" with a name that is not UTF-8.
  const std::string missing = (dir / "gone\xff.avi").string();
  const std::string plain = (dir / "plain.mp3").string();
  fs::copy_file(fixtures::Mp3WithTags(), latin1);
  fs::copy_file(fixtures::Mp3WithTags(), plain);
  const CliRun run = runCli(VORNEL_CLI, {"probe", "--json", latin1, missing, plain});
  // The folder is removed before any ASSERT, which could otherwise return early and leave it
  // behind.
  fs::remove_all(dir);
  EXPECT_EQ(run.status, 1);
  const auto doc = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << run.out;
  ASSERT_EQ(doc["files"].size(), 2u) << run.out;
  ASSERT_EQ(doc["errors"].size(), 1u) << run.out;
  // The entries are references into doc, which outlives the loop. Both a read file and a failed
  // one must carry the name's bytes.
  const struct {
    const nlohmann::json& entry;
    std::string name;
  } cases[] = {{doc["files"][0], latin1}, {doc["errors"][0], missing}};
  for (const auto& c : cases) {
    ASSERT_TRUE(c.entry.contains("file_base64")) << c.entry;
    EXPECT_EQ(FromBase64(c.entry["file_base64"].get<std::string>()), c.name);
    // "file" is still present as JSON text, with U+FFFD standing where the invalid bytes were.
    EXPECT_NE(c.entry["file"].get<std::string>().find("\uFFFD"), std::string::npos) << c.entry;
  }
  EXPECT_EQ(doc["files"][1]["file"], plain);
  // A name that is valid UTF-8 gets no base64 field.
  EXPECT_FALSE(doc["files"][1].contains("file_base64"));
  EXPECT_NE(run.err.find("\"file_base64\""), std::string::npos) << run.err;
}

// A copy of the program runs from a folder whose LibAV subfolder holds a text file named like
// libavcodec. The library beside the program must be the one tried, so the run fails with exit 1.
// It must print one stderr line that starts with "Load library <path> error: <path>: " and nothing
// on stdout.
TEST(CmdProbeTest, LibrariesBesideTheProgramComeFirst) {
  // A copy of the program with a LibAV folder whose libavcodec is not a library at all.
  const fs::path dir = fs::path(fixtures::RunDir()) / "cmd_probe_libav";
  fs::create_directories(dir / "LibAV");
  // overwrite_existing stops copy_file from throwing if a copy is still there.
  fs::copy_file(VORNEL_CLI, dir / "vornel-cli", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "LibAV" / "libavcodec.so.59") << "not a shared object\n";
  const CliRun run = runCli((dir / "vornel-cli").string(), {"probe", fixtures::AviMpeg4Mp3()});
  fs::remove_all(dir);
  EXPECT_EQ(run.status, 1);
  // Only the path text is needed here, so building it after the folder is gone is fine.
  const std::string library = (dir / "LibAV" / "libavcodec.so.59").string();
  EXPECT_EQ(run.err.rfind("Load library " + library + " error: " + library + ": ", 0), 0u) << run.err;
  // Exactly one newline means exactly one line of error output.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
