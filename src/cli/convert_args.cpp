/*
 * Defines the CLI11 options that fill a TConvertRequest, and completes the request after parsing.
 * The Define functions bind each option to a field of the request the caller passes in, so that
 * request must outlive parsing. FinishConvertRequest runs once parsing is done: it turns the order
 * of --verbose and --quiet into Verbosity, joins the --option values into ExtOptions and adds the
 * words after "--" to Files. Ranges are checked while parsing, so values reaching the request are
 * already within them.
 */
#include "cli/convert_args.h"

#include <CLI/CLI.hpp>

#include "catalogue/catalogue.h"
#include "cli/command.h"
#include "engine/converter/thread_share.h"

namespace cli {
namespace {

struct TChooserOption {
  const char* Name;
  catalogue::TChooser Chooser;
  const char* Help;
};

// One entry per chooser option; the loop in DefineJobOptions binds each to Positions at its
// chooser's index, so this table alone decides which chooser options exist.
constexpr TChooserOption kChooserOptions[] = {
    {"--size", catalogue::TChooser::Size, "frame size chooser position"},
    {"--vbitrate", catalogue::TChooser::VideoBitrate, "video bit rate chooser position"},
    {"--fps", catalogue::TChooser::FrameRate, "frame rate chooser position"},
    {"--abitrate", catalogue::TChooser::AudioBitrate, "audio bit rate chooser position"},
    {"--rate", catalogue::TChooser::SampleRate, "sample rate chooser position"},
    {"--aspect", catalogue::TChooser::Aspect, "aspect chooser position"},
};

// "NAME=VALUE" with a name.
const CLI::Validator kNameValue(
    [](const std::string& AText) {
      // Rejects text with no '=' or with an empty name: "a=" passes with an empty value, "=x"
      // fails. An empty text fails on the find, before AText[0] is read.
      return AText.find('=') == std::string::npos || AText[0] == '=' ? "wants NAME=VALUE, got '" + AText + "'"
                                                                     : std::string();
    },
    "");

}  // namespace

void DefineJobOptions(CLI::App& ACommand, TConvertRequest& ARequest) {
  ACommand.add_option("--preset", ARequest.PresetKey, "the preset's key (vornel-cli presets N lists them)")
      ->required()
      ->type_name("KEY");
  // A position not given keeps the value from the request's initializer, which the request's field
  // comment gives as -1 for the preset's own default.
  for (const TChooserOption& option : kChooserOptions)
    ACommand
        .add_option(option.Name, ARequest.Positions[static_cast<size_t>(option.Chooser)],
                    std::string(option.Help) + " (0, 1, ...; default: the preset's)")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N");
  ACommand.add_option("--out", ARequest.OutputFolder, "output folder (default: .)")->type_name("DIR");
  ACommand.add_flag("--overwrite,!--rename", ARequest.Overwrite,
                    "replace an existing output, or save under the next free name (the default)");
}

void DefineRunOptions(CLI::App& ACommand, TConvertRequest& ARequest) {
  // The range starts at 0, which per the request's field comment runs the jobs in turn on the
  // calling thread.
  ACommand.add_option("--jobs", ARequest.Jobs, "files converted at once (default 1)")
      ->check(CLI::Range(0, kMaxJobs))
      ->type_name("N");
  ACommand
      .add_option("--threads", ARequest.Threads,
                  "codec threads per file (default 0: the cores shared among the files converting at once)")
      ->check(CLI::Range(0, engine::kMaxCodecThreads))
      ->type_name("N");
  // allow_extra_args(false) makes each --option take exactly one word, so in "--option a=1 in.mp4"
  // the second word stays a FILE.
  ACommand.add_option("--option", ARequest.OptionLines, "an engine option for every output (repeatable)")
      ->check(kNameValue)
      ->allow_extra_args(false)
      ->type_name("NAME=VALUE");
  DefineHardwareOption(ACommand, ARequest.Hardware);
  DefineStallLimitOption(ACommand, ARequest.StallLimit);
  // --verbose and --quiet are bound to no field; FinishRunOptions reads them from the parse order.
  ACommand.add_flag("--verbose")->description("the libraries' information lines too");
  ACommand.add_flag("--quiet")->description("only the libraries' fatal lines (the last of the two counts)");
}

void DefineStallLimitOption(CLI::App& ACommand, int& AStallLimit) {
  ACommand
      .add_option("--stall-limit", AStallLimit,
                  "seconds a conversion may make no progress (stuck inside the media libraries) before it "
                  "fails (default 60; 0: never)")
      ->check(CLI::Range(0, 86400))
      ->type_name("SECONDS");
}

void DefineHardwareOption(CLI::App& ACommand, std::string& AHardware) {
  ACommand
      .add_option("--hardware", AHardware,
                  "auto: the graphics card's H.264/H.265 encoder when there is one (the default); off: never")
      ->check(CLI::IsMember({"auto", "off"}))
      ->type_name("auto|off");
}

void DefineFiles(CLI::App& ACommand, TConvertRequest& ARequest) {
  ACommand.add_option("FILE", ARequest.Files, "input files (after \"--\" even names starting with \"-\")");
}

void FinishRunOptions(const CLI::App& ACommand, TConvertRequest& ARequest) {
  // parse_order lists every option occurrence in command-line order, so the last of the two wins:
  // "--quiet --verbose" gives 2, neither leaves 1.
  for (const CLI::Option* option : ACommand.parse_order()) {
    if (option->check_lname("verbose")) ARequest.Verbosity = 2;
    if (option->check_lname("quiet")) ARequest.Verbosity = 0;
  }
  // Cleared first so a second call does not double the lines; "--option a=1 --option b=2" gives
  // "a=1\nb=2\n".
  ARequest.ExtOptions.clear();
  for (const std::string& line : ARequest.OptionLines) ARequest.ExtOptions += line + "\n";
}

bool FinishConvertRequest(const CLI::App& ACommand, TConvertRequest& ARequest, std::string& AError) {
  FinishRunOptions(ACommand, ARequest);
  const std::vector<std::string>& after = WordsAfterDashes();
  // The words after "--" are appended after the files given before it, so input order follows the
  // command line.
  ARequest.Files.insert(ARequest.Files.end(), after.begin(), after.end());
  if (ARequest.Files.empty()) {
    AError = "no input files";
    return false;
  }
  return true;
}

}  // namespace cli
