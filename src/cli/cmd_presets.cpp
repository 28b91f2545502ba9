// vornel-cli presets: the output categories, a category's presets, or the whole catalogue as JSON.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_json.h"
#include "cli/command.h"

namespace cli {
namespace {

// An empty field prints as "-" so every tab-separated row keeps its columns filled.
std::string orDash(const std::string& text) { return text.empty() ? "-" : text; }

void listCategories() {
  std::printf("index\tcode\tcaption\n");
  for (const catalogue::TCategory& c : catalogue::Categories())
    std::printf("%d\t%d\t%s\n", c.Index, c.Code, c.Caption.c_str());
}

// The entry a chooser starts at, as shown to the user.
std::string defaultEntry(const catalogue::TPresetChoices& choices, catalogue::TChooser chooser) {
  // The text is the default entry of the chooser's list, then in parentheses the list's Id and
  // that entry's position.
  const catalogue::TChoice& c = choices[chooser];
  return c.List->Entries[c.Default] + " (" + c.List->Id + " " + std::to_string(c.Default) + ")";
}

void listPresets(int categoryIndex) {
  // Six fixed columns, then one per chooser in kChooserFillOrder; the rows below walk the same
  // order, so the headers match the values.
  std::printf("key\tstored\ttitle\text\tvideo\taudio");
  for (catalogue::TChooser chooser : catalogue::kChooserFillOrder)
    std::printf("\t%s", catalogue::ChooserJsonName(chooser));
  std::printf("\n");
  for (const catalogue::TPreset& p : catalogue::PresetsOfCategory(categoryIndex)) {
    const catalogue::TPresetDefaults* d = catalogue::FindDefaults(p.Key);
    const catalogue::TPresetChoices* choices = catalogue::FindChoices(p.Key);
    if (!d || !choices) continue;  // every catalogue key has both; guarded for safety
    // Video column: "(none)" when the preset disables video, otherwise its codec or "-", with
    // "/tag" added when a video tag is set.
    std::string video = d->DisableVideo ? "(none)" : orDash(d->VideoCodec);
    if (!d->VideoTag.empty()) video += "/" + d->VideoTag;
    std::string audio = orDash(d->AudioCodec);
    // A preset with a TargetType shows the target and norm type in both the video and the audio
    // columns, replacing the codecs.
    if (!d->TargetType.empty()) video = audio = d->TargetType + " " + d->NormType;
    // The key is what --preset takes; the stored number comes from the category and the preset's
    // position in it.
    std::printf("%d\t%d\t%s\t%s\t%s\t%s", p.Key, catalogue::StoredPresetNumber(categoryIndex, p.Index),
                p.Title.c_str(), catalogue::OutputNameExtension(*d).c_str(), video.c_str(), audio.c_str());
    for (catalogue::TChooser chooser : catalogue::kChooserFillOrder)
      std::printf("\t%s", defaultEntry(*choices, chooser).c_str());
    std::printf("\n");
  }
}

struct TPresetsArgs {
  // -1 means no category was given; the Range check keeps any given value within 0 to
  // kCategoryCount - 1, so every value of 0 or more is a valid index.
  int CategoryIndex = -1;
  bool Json = false;
} args;

void definePresets(CLI::App& command) {
  command
      .add_option("CATEGORY_INDEX", args.CategoryIndex, "a category's chooser position: lists its presets")
      ->check(CLI::Range(0, catalogue::kCategoryCount - 1));
  command.add_flag("--json", args.Json, "the whole catalogue (or the category) as one JSON document");
}

int runPresets() {
  std::optional<int> categoryIndex;
  if (args.CategoryIndex >= 0) categoryIndex = args.CategoryIndex;
  // --json comes first: with a category it dumps that category, otherwise the whole catalogue,
  // indented by 2. Without it, a category lists its presets, otherwise the categories are listed.
  if (args.Json)
    std::printf("%s\n", catalogue::CatalogueJson(categoryIndex).dump(2).c_str());
  else if (categoryIndex)
    listPresets(*categoryIndex);
  else
    listCategories();
  // Always succeeds; nothing here can fail once the arguments have passed their checks.
  return 0;
}

const CommandRegistration kRegistration(
    {"presets", "lists the output categories, a category's presets, or the catalogue as JSON", definePresets,
     runPresets});

}  // namespace
}  // namespace cli
