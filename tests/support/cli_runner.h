#pragma once
// Runs vornel-cli as a user runs it from a shell, for the tests of its commands. VORNEL_CLI is the
// program's path, defined by the test target.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

struct TCliResult {
  int status = -1;     // the exit code, -1 when the program did not exit by itself
  std::string output;  // stdout and stderr together
};

inline std::string ShellQuote(const std::string& AText) {
  std::string quoted = "'";
  for (char c : AText) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `vornel-cli ACommand AArgs...`, its output and exit code.
inline TCliResult RunCliCommand(const std::string& AProgram, const std::string& ACommand,
                                const std::vector<std::string>& AArgs) {
  std::string command = ShellQuote(AProgram) + " " + ACommand;
  for (const std::string& arg : AArgs) command += " " + ShellQuote(arg);
  command += " 2>&1";
  TCliResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace testsupport
