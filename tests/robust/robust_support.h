#pragma once
// Damaged and odd inputs for the robustness tests, and vornel-cli run with a time bound.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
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
inline std::string AviClip() { return fixtures::MakeClip({.name = "robust.avi", .seconds = 1.0}); }
inline std::string MkvClip() {
  return fixtures::MakeClip({.name = "robust.mkv", .seconds = 1.0, .video_codec = "libx264"});
}
// The clean sources of the fuzz cases.
inline std::vector<std::string> FuzzSources() {
  return {MpegPsClip(), WavClip(), GifClip(), FlvClip(), AsfClip(), AviClip(), MkvClip()};
}
// Long enough that a conversion is still running when a signal arrives: a quiet machine converts it at
// about thirty times its speed, so a signal sent 300 ms after the part file appears still finds it running.
constexpr double kLongClipSeconds = 60.0;
inline std::string LongClip() {
  return fixtures::MakeClip(
      {.name = "robust_long.avi", .width = 640, .height = 480, .seconds = kLongClipSeconds});
}

inline std::string ReadAll(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string& APath, const std::string& AData) {
  std::ofstream(APath, std::ios::binary | std::ios::trunc) << AData;
}

// A copy of ASource holding only its first ABytes bytes, in the process's own folder (written in place,
// so not beside the shared source), named after its extension.
inline std::string CutCopy(const std::string& ASource, size_t ABytes) {
  const fs::path source(ASource);
  const std::string path = fixtures::RunDir() + "/cut" + std::to_string(ABytes) + source.extension().string();
  WriteAll(path, ReadAll(ASource).substr(0, ABytes));
  return path;
}

// Timestamp damage: the times of some packets jump by AJumpMs (forward when positive), the rest of the
// file as it was. AFrom: the first packet damaged (counted among the picture packets when AVideoOnly);
// AOnlyOne: that packet alone (one wild time) rather than it and all after it (a shifted timeline).
struct TTimestampJump {
  int64_t JumpMs = 60000;
  int From = 10;
  bool OnlyOne = false;
  bool VideoOnly = true;
};

// An FLV file's tags: each carries its time in milliseconds (24 bits, then 8 more).
inline std::string JumpFlvTimestamps(std::string AData, const TTimestampJump& AJump) {
  if (AData.size() < 13 || AData.compare(0, 3, "FLV") != 0) return AData;
  auto byte = [&](size_t AAt) { return static_cast<uint32_t>(static_cast<uint8_t>(AData[AAt])); };
  size_t at = (byte(5) << 24 | byte(6) << 16 | byte(7) << 8 | byte(8)) + 4;
  int counted = 0;
  while (at + 11 <= AData.size()) {
    const uint32_t type = byte(at) & 0x1f;
    const uint32_t size = byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if ((type == 9 || (type == 8 && !AJump.VideoOnly))) {
      const bool hit = AJump.OnlyOne ? counted == AJump.From : counted >= AJump.From;
      if (hit) {
        const int64_t old = byte(at + 7) << 24 | byte(at + 4) << 16 | byte(at + 5) << 8 | byte(at + 6);
        const uint32_t time = static_cast<uint32_t>(std::max<int64_t>(0, old + AJump.JumpMs));
        AData[at + 4] = static_cast<char>(time >> 16);
        AData[at + 5] = static_cast<char>(time >> 8);
        AData[at + 6] = static_cast<char>(time);
        AData[at + 7] = static_cast<char>(time >> 24);
      }
      ++counted;
    }
    at += 11 + size + 4;
  }
  return AData;
}

// An MPEG program stream's PES headers: times in 90 kHz units, MPEG-1 or MPEG-2 style.
inline std::string JumpMpegPsTimestamps(std::string AData, const TTimestampJump& AJump) {
  auto byte = [&](size_t AAt) { return static_cast<uint64_t>(static_cast<uint8_t>(AData[AAt])); };
  auto shift = [&](size_t AAt) {  // the 5-byte time at AAt
    const uint64_t old = (byte(AAt) >> 1 & 7) << 30 | byte(AAt + 1) << 22 | (byte(AAt + 2) >> 1) << 15 |
                         byte(AAt + 3) << 7 | byte(AAt + 4) >> 1;
    const uint64_t time =
        static_cast<uint64_t>(std::max<int64_t>(0, static_cast<int64_t>(old) + AJump.JumpMs * 90)) &
        0x1FFFFFFFFull;
    AData[AAt] = static_cast<char>((byte(AAt) & 0xF0) | (time >> 29 & 0x0E) | 1);
    AData[AAt + 1] = static_cast<char>(time >> 22);
    AData[AAt + 2] = static_cast<char>((time >> 14 & 0xFE) | 1);
    AData[AAt + 3] = static_cast<char>(time >> 7);
    AData[AAt + 4] = static_cast<char>((time << 1 & 0xFE) | 1);
  };
  int counted = 0;
  for (size_t at = 0; at + 20 < AData.size(); ++at) {
    if (AData[at] != 0 || AData[at + 1] != 0 || AData[at + 2] != 1) continue;
    const uint64_t id = byte(at + 3);
    const bool video = (id & 0xF0) == 0xE0, audio = (id & 0xE0) == 0xC0;
    if (!video && !(audio && !AJump.VideoOnly)) continue;
    size_t p = at + 6;
    while (p < at + 22 && byte(p) == 0xFF) ++p;  // MPEG-1 stuffing
    size_t time = 0, second = 0;
    if ((byte(p) & 0xC0) == 0x80) {  // MPEG-2 header
      if (byte(p + 1) & 0x80) time = p + 3;
      if ((byte(p + 1) & 0xC0) == 0xC0) second = p + 8;
    } else {
      if ((byte(p) & 0xC0) == 0x40) p += 2;  // buffer size
      if ((byte(p) & 0xE0) == 0x20) time = p;
      if ((byte(p) & 0xF0) == 0x30) second = p + 5;
    }
    if (time == 0 || second + 5 > AData.size() || time + 5 > AData.size()) continue;
    const bool hit = AJump.OnlyOne ? counted == AJump.From : counted >= AJump.From;
    if (hit) {
      shift(time);
      if (second) shift(second);
    }
    ++counted;
  }
  return AData;
}

// A fresh empty folder for a test's outputs.
inline std::string OutputFolder(const std::string& AName) {
  const std::string dir = fixtures::RunDir() + "/robust_out/" + AName;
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
  int status = -1;          // exit code; -1 when it did not exit by itself
  int killedBy = 0;         // the signal that ended it without its consent
  bool timedOut = false;    // killed at the bound: a hang
  double afterSignal = -1;  // seconds from the first signal to the end; -1 without a signal
  std::string out;          // stdout
  std::string err;          // stderr
};

struct TSignalPlan {
  int signal = 0;           // 0: none
  std::string after;        // sent once this text appeared on stdout or stderr (empty: at once) ...
  std::string afterFile;    // ... or once this file exists (a conversion's part file: it starts at once)
  int delayMs = 0;          // ... and this much later
  int second = 0;           // a second signal after the first (0: none) ...
  std::string secondAfter;  // ... sent once this text appeared (it must not appear before the first)
  std::function<void()> whenDue;  // runs when the first signal is due, just before it is sent
};

#ifdef VORNEL_CLI  // the path of the built program, given to the tests that run it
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
  Clock::time_point sentAt;
  bool sent = APlan.signal == 0;
  bool secondSent = APlan.second == 0;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    const auto now = Clock::now();
    if (!sent && sendAt == Clock::time_point::max() &&
        (!APlan.afterFile.empty() ? fs::exists(APlan.afterFile)
                                  : APlan.after.empty() || run.out.find(APlan.after) != std::string::npos ||
                                        run.err.find(APlan.after) != std::string::npos))
      sendAt = now + std::chrono::milliseconds(APlan.delayMs);
    if (!sent && now >= sendAt) {
      if (APlan.whenDue) APlan.whenDue();
      ::kill(pid, APlan.signal);
      sentAt = Clock::now();
      sent = true;
    }
    if (sent && !secondSent &&
        (run.out.find(APlan.secondAfter) != std::string::npos ||
         run.err.find(APlan.secondAfter) != std::string::npos)) {
      ::kill(pid, APlan.second);
      secondSent = true;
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
  if (APlan.signal != 0 && sent)
    run.afterSignal = std::chrono::duration<double>(Clock::now() - sentAt).count();
  if (!run.timedOut && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (!run.timedOut && WIFSIGNALED(status)) run.killedBy = WTERMSIG(status);
  return run;
}

#endif

// For a failing expectation: what the program said.
inline std::string Said(const TRun& ARun) { return "stdout:\n" + ARun.out + "\nstderr:\n" + ARun.err; }

}  // namespace robust
