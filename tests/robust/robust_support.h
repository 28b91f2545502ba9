#pragma once
// Damaged and odd inputs for the robustness tests, and vornel-cli run with a time bound.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/media_fixtures.h"

namespace robust {

namespace fs = std::filesystem;

// Clean sources that the damaged files are cut from: 1 s each, small pictures.
inline std::string MpegPsClip() {
  return fixtures::MakeClip({.name = "robust.mpg",
                             .format = "mpeg",
                             .seconds = 1.0,
                             .video_codec = "mpeg1video",
                             .audio_codec = "mp2"});
}
inline std::string WavClip() {
  return fixtures::MakeClip(
      {.name = "robust.wav", .seconds = 1.0, .video_codec = "", .audio_codec = "pcm_s16le"});
}
inline std::string GifClip() {
  return fixtures::MakeClip({.name = "robust.gif",
                             .width = 64,
                             .height = 48,
                             .frame_rate = {10, 1},
                             .seconds = 1.0,
                             .video_codec = "gif",
                             .audio_codec = ""});
}
inline std::string FlvClip() {
  return fixtures::MakeClip(
      {.name = "robust.flv", .seconds = 1.0, .video_codec = "flv", .sample_rate = 44100});
}
inline std::string AsfClip() {
  return fixtures::MakeClip(
      {.name = "robust.wmv", .format = "asf", .seconds = 1.0, .video_codec = "wmv2", .audio_codec = "wmav2"});
}
// Long enough that a conversion is still running when a signal arrives.
inline std::string LongClip() {
  return fixtures::MakeClip({.name = "robust_long.avi", .width = 640, .height = 480, .seconds = 30.0});
}

inline std::string ReadAll(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& APath, const std::string& AData) {
  std::ofstream(APath, std::ios::binary | std::ios::trunc) << AData;
}

// A copy of ASource holding only its first ABytes bytes, beside the source, named after its extension.
inline std::string CutCopy(const std::string& ASource, size_t ABytes) {
  const fs::path source(ASource);
  const std::string path =
      (source.parent_path() / ("cut" + std::to_string(ABytes))).string() + source.extension().string();
  WriteAll(path, ReadAll(ASource).substr(0, ABytes));
  return path;
}

// A fresh empty folder for a test's outputs.
inline std::string OutputFolder(const std::string& AName) {
  const std::string dir = fixtures::FixtureDir() + "/robust_out/" + AName;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::vector<std::string> FilesIn(const std::string& AFolder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(AFolder)) names.push_back(e.path().filename().string());
  return names;
}

struct TRun {
  int status = -1;        // exit code; -1 when it did not exit by itself
  int killedBy = 0;       // the signal that ended it without its consent
  bool timedOut = false;  // killed at the bound: a hang
  std::string out;        // stdout
  std::string err;        // stderr
};

struct TSignalPlan {
  int signal = 0;     // 0: none
  std::string after;  // sent once this text appeared on stdout or stderr (empty: at once)
  int delayMs = 0;    // ... and this much later
};

// Runs vornel-cli; kills it at ABoundSeconds (then timedOut). AStdin, when not empty, is opened as stdin.
inline TRun RunCli(const std::vector<std::string>& AArgs, double ABoundSeconds = 60, TSignalPlan APlan = {},
                   const std::string& AStdin = "") {
  TRun run;
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (!AStdin.empty()) {
      const int in = ::open(AStdin.c_str(), O_RDWR);  // read-write: a FIFO opens without a writer
      if (in >= 0) ::dup2(in, 0);
    }
    std::vector<char*> argv{const_cast<char*>(VORNEL_CLI)};
    for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(VORNEL_CLI, argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(ABoundSeconds * 1000));
  Clock::time_point sendAt = Clock::time_point::max();
  bool sent = APlan.signal == 0;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    const auto now = Clock::now();
    if (!sent && sendAt == Clock::time_point::max() &&
        (APlan.after.empty() || run.out.find(APlan.after) != std::string::npos ||
         run.err.find(APlan.after) != std::string::npos))
      sendAt = now + std::chrono::milliseconds(APlan.delayMs);
    if (!sent && now >= sendAt) {
      ::kill(pid, APlan.signal);
      sent = true;
    }
    if (now >= deadline) {
      ::kill(pid, SIGKILL);
      run.timedOut = true;
      break;
    }
    if (::poll(fds, 2, 20) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!run.timedOut && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (!run.timedOut && WIFSIGNALED(status)) run.killedBy = WTERMSIG(status);
  return run;
}

// For a failing expectation: what the program said.
inline std::string Said(const TRun& ARun) { return "stdout:\n" + ARun.out + "\nstderr:\n" + ARun.err; }

}  // namespace robust
