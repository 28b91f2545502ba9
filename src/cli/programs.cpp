#include "cli/programs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/text.h"

extern char** environ;

namespace cli {

std::string FindOnPath(const std::string& AName) {
  if (AName.find('/') != std::string::npos) return ::access(AName.c_str(), X_OK) == 0 ? AName : "";
  const char* path = std::getenv("PATH");
  for (const std::string& folder : base::Split(path ? path : "/usr/bin:/bin", ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + AName;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

namespace {

// Starts the program with standard input from /dev/null and its output and errors into the write ends of
// the two pipes (closed here in any case). The process id, or an error text.
pid_t Spawn(const std::string& AProgram, const std::vector<std::string>& AArgs, int AOut, int AErr,
            std::string& AError) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, AOut, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, AErr, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, AProgram.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(AOut);
  ::close(AErr);
  if (spawned == 0) return pid;
  AError = AProgram + ": " + std::strerror(spawned);
  return -1;
}

// Reads both pipes to their ends and closes them. Both are read as they fill, so a program that writes
// much to one never blocks on it.
void Drain(int AOut, int AErr, std::string& AOutText, std::string& AErrText) {
  pollfd fds[2] = {{AOut, POLLIN, 0}, {AErr, POLLIN, 0}};
  std::string* sinks[2] = {&AOutText, &AErrText};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0) ::close(fd.fd);
}

// The exit status of the ended process, -1 when a signal ended it.
int Reap(pid_t APid) {
  int status = 0;
  while (::waitpid(APid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TProgramResult RunProgram(const std::vector<std::string>& AArgs) {
  TProgramResult result;
  const std::string program = AArgs.empty() ? "" : FindOnPath(AArgs[0]);
  if (program.empty()) {
    result.Err = (AArgs.empty() ? std::string("?") : AArgs[0]) + ": not found on PATH";
    return result;
  }
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  const pid_t pid = Spawn(program, AArgs, out[1], err[1], result.Err);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }
  Drain(out[0], err[0], result.Out, result.Err);
  result.Status = Reap(pid);
  return result;
}

}  // namespace cli
