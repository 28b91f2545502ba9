#pragma once
// Runs a program as a child process and takes what the kernel counted for it alone: its peak resident
// memory and its CPU time (its threads included), besides its wall time and what it printed. Our engine
// and the reference program are measured the same way.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine_load.h"

namespace bench {

struct TChildRun {
  bool ok = false;     // ran and exited with status 0
  std::string output;  // its standard output
  double wall = 0;     // seconds
  double cpu = 0;      // user + system seconds
  double peakMB = 0;   // peak resident memory
  double others = 0;   // cores that other processes kept busy meanwhile, on average
};

inline TChildRun RunChild(const std::vector<std::string>& AArgs) {
  TChildRun run;
  std::vector<char*> argv;
  for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return run;
  const TCpuTimes machineBefore = ReadCpuTimes();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(out[0], buffer, sizeof buffer)) > 0)
    run.output.append(buffer, static_cast<size_t>(got));
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  if (run.wall > 0) run.others = std::max(0.0, ReadCpuTimes().busy - machineBefore.busy - run.cpu) / run.wall;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The program's full path when it is on the PATH, else empty.
inline std::string FindProgram(const std::string& AName) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t begin = 0;
  while (begin <= dirs.size()) {
    const size_t end = dirs.find(':', begin);
    const std::string candidate =
        dirs.substr(begin, end == std::string::npos ? std::string::npos : end - begin) + "/" + AName;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return {};
}

}  // namespace bench
