#pragma once
// vornel-cli's sub-commands. Each command's file registers itself with a static CommandRegistration:
// Define adds its options and arguments to its CLI11 sub-command (with help, checks and the values bound
// to the command's own state); Run runs it once the command line is parsed.
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

struct Command {
  const char* name;
  const char* summary;  // one line, shown by --help
  void (*define)(CLI::App& ACommand);
  int (*run)();
};

struct CommandRegistration {
  explicit CommandRegistration(const Command& command);
};

const std::vector<Command>& Commands();

// The words after a "--" on the command line: file names, even those starting with "-". Each command
// that takes files adds them after the ones before the "--".
const std::vector<std::string>& WordsAfterDashes();

// Prints "vornel-cli: <message>" on standard error and returns the usage-error exit status (2).
int UsageError(const std::string& message);

// The exit status of a wrong command line.
inline constexpr int kUsageErrorStatus = 2;

}  // namespace cli
