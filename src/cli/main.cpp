// vornel-cli: Vornel's conversion core from a terminal.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/main_thread.h"
#include "cli/command.h"
#include "media/ffmpeg_loader.h"

namespace cli {
namespace {

std::vector<Command>& registry() {
  static std::vector<Command> commands;
  return commands;
}

std::vector<std::string>& afterDashes() {
  static std::vector<std::string> words;
  return words;
}

}  // namespace

CommandRegistration::CommandRegistration(const Command& command) { registry().push_back(command); }

const std::vector<Command>& Commands() { return registry(); }

const std::vector<std::string>& WordsAfterDashes() { return afterDashes(); }

int UsageError(const std::string& message) {
  std::fprintf(stderr, "vornel-cli: %s\n", message.c_str());
  return kUsageErrorStatus;
}

}  // namespace cli

int main(int argc, char** argv) {
  media::SetupFloatingPoint();
  base::MainThread::bindCurrentThread();
  CLI::App app("Vornel's conversion core from a terminal.", "vornel-cli");
  app.require_subcommand(1);
  app.footer("vornel-cli COMMAND --help shows a command's usage.");
  std::vector<std::pair<CLI::App*, const cli::Command*>> commands;
  for (const cli::Command& command : cli::Commands()) {
    CLI::App* sub = app.add_subcommand(command.name, command.summary);
    command.define(*sub);
    commands.emplace_back(sub, &command);
  }
  if (argc < 2) {
    std::printf("%s", app.help().c_str());
    return cli::kUsageErrorStatus;
  }
  const std::string first = argv[1];
  if (!first.starts_with("-") && std::none_of(commands.begin(), commands.end(), [&](const auto& AEntry) {
        return first == AEntry.second->name;
      }))
    return cli::UsageError("unknown command '" + first + "' (see vornel-cli --help)");
  // A "--" after the command ends its options: CLI11 would hand the words after it back to the
  // top level once the command has files, so they are kept apart here and added by the command.
  std::vector<std::string> words(argv + 1, argv + argc);
  const auto dashes = std::find(words.begin() + 1, words.end(), "--");
  if (dashes != words.end()) {
    cli::afterDashes().assign(dashes + 1, words.end());
    words.erase(dashes, words.end());
  }
  std::reverse(words.begin(), words.end());  // CLI11 takes its words last first
  try {
    app.parse(words);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help
    std::string hint = " (see vornel-cli --help)";
    for (const auto& [sub, command] : commands)
      if (sub->parsed()) hint = " (see vornel-cli " + std::string(command->name) + " --help)";
    return cli::UsageError(error.what() + hint);
  }
  for (const auto& [sub, command] : commands)
    if (sub->parsed()) return command->run();
  return cli::UsageError("no command (see vornel-cli --help)");
}
