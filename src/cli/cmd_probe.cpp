// vornel-cli probe FILE...: each file's description, as the main window writes it into its log, or with
// --json one JSON document for the whole run.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "base/paths.h"
#include "cli/command.h"
#include "cli/probe_json.h"
#include "media/av_probe.h"

namespace cli {
namespace {

struct TProbeArgs {
  std::vector<std::string> Files;
  bool Json = false;
} args;

void DefineProbe(CLI::App& ACommand) {
  ACommand.add_option("FILE", args.Files, "media files (after \"--\" even names starting with \"-\")");
  ACommand.add_flag("--json", args.Json,
                    "one JSON document: {\"files\": [...], \"errors\": [{\"file\", \"error\"}]}");
}

int RunProbe() {
  args.Files.insert(args.Files.end(), WordsAfterDashes().begin(), WordsAfterDashes().end());
  if (args.Files.empty()) return UsageError("probe needs at least one FILE");
  media::TAVProbe probe;
  // Like the window: the LibAV folder beside the executable first, then the system's libraries.
  if (!probe.AVLibLoaded() && !probe.LoadAVLib(base::ExecutableFolder() + "/LibAV")) {
    std::fprintf(stderr, "%s\n", probe.LastErrMsg().c_str());
    return 1;
  }
  int status = 0;
  bool first = true;
  bool notUtf8 = false;  // a name JSON cannot hold as it is
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  nlohmann::ordered_json errors = nlohmann::ordered_json::array();
  for (const std::string& file : args.Files) {
    if (!probe.LoadFile(file)) {
      std::fprintf(stderr, "%s\n", probe.LastErrMsg().c_str());
      nlohmann::ordered_json error = nlohmann::ordered_json::object();
      notUtf8 |= AddFileName(error, file);
      error["error"] = probe.LastErrMsg();
      errors.push_back(std::move(error));
      status = 1;
      continue;
    }
    if (args.Json) {
      files.push_back(ProbeJson(probe));
      notUtf8 |= files.back().contains(kFileBytesField);
      continue;
    }
    if (!first) std::fputs("\n", stdout);
    first = false;
    std::fputs(probe.FileInfoText().c_str(), stdout);
    std::fflush(stdout);
  }
  if (args.Json) {
    const nlohmann::ordered_json document{{"files", files}, {"errors", errors}};
    // Names that are not UTF-8 show U+FFFD in "file"; their bytes are in their own field, said once.
    std::printf("%s\n", document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    if (notUtf8)
      std::fprintf(stderr, "vornel-cli: a file name is not UTF-8: \"%s\" holds its bytes (base64)\n",
                   kFileBytesField);
  }
  return status;
}

const CommandRegistration registration(
    {"probe", "prints each media file's container, streams and tags (--json: as one JSON document)",
     DefineProbe, RunProbe});

}  // namespace
}  // namespace cli
