// The catalogue's lookups over the process-wide tables.
#include "catalogue/catalogue.h"

#include <algorithm>

#include "catalogue/tables.h"

namespace catalogue {

using detail::Tables;

namespace {
// Binary search of a key-ordered vector.
template <typename T>
const T* findByKey(const std::vector<T>& rows, int key) {
  // Requires rows sorted by ascending Key; lower_bound finds the first row not below key, which is
  // a match only when its Key is equal.
  auto it = std::lower_bound(rows.begin(), rows.end(), key, [](const T& row, int k) { return row.Key < k; });
  return it != rows.end() && it->Key == key ? &*it : nullptr;
}
}  // namespace

std::span<const TCategory> Categories() { return Tables().Categories; }

const TCategory* CategoryAt(int categoryIndex) {
  const auto& all = Tables().Categories;
  if (categoryIndex < 0 || static_cast<size_t>(categoryIndex) >= all.size()) return nullptr;
  return &all[categoryIndex];
}

const TCategory* CategoryByCode(int code) {
  // Linear scan in chooser order; the first category with the code wins.
  for (const TCategory& c : Tables().Categories)
    if (c.Code == code) return &c;
  return nullptr;
}

std::span<const TPreset> Presets() { return Tables().Presets; }

std::span<const TPreset> PresetsOfCode(int code) {
  // The check keeps code a valid index of CodeRange, whose pair gives the first and one-past-last
  // positions of the code's presets in the key-ordered list.
  if (code < 0 || code >= kCategoryCount) return {};
  const auto [first, end] = Tables().CodeRange[code];
  return std::span<const TPreset>(Tables().Presets).subspan(first, end - first);
}

std::span<const TPreset> PresetsOfCategory(int categoryIndex) {
  const TCategory* c = CategoryAt(categoryIndex);
  return c ? PresetsOfCode(c->Code) : std::span<const TPreset>();
}

const TPreset* FindPreset(int key) { return findByKey(Tables().Presets, key); }

int PresetKey(int categoryIndex, int presetIndex) {
  const TCategory* c = CategoryAt(categoryIndex);
  // The chooser position is mapped through its category's code, because the original categories
  // list their codes in an order of their own.
  return c ? PresetKeyOfCode(c->Code, presetIndex) : -1;
}

const TPresetDefaults* FindDefaults(int key) { return findByKey(Tables().Defaults, key); }

const std::string& OutputNameExtension(const TPresetDefaults& defaults) {
  return defaults.NameExt.empty() ? defaults.FileExt : defaults.NameExt;
}

bool IsAudioOnly(int key) {
  const TPresetChoices* c = FindChoices(key);
  // A key with no choice row is not audio-only.
  return c && c->AudioOnly;
}

// The enum's value indexes Lists, which holds one group of lists per chooser kind.
std::span<const TValueList> ValueLists(TChooser kind) { return Tables().Lists[static_cast<int>(kind)]; }

const TValueList* FindValueList(std::string_view id) {
  // Every chooser kind is searched, and the first list with the identifier wins.
  for (const auto& lists : Tables().Lists)
    for (const TValueList& list : lists)
      if (list.Id == id) return &list;
  return nullptr;
}

const TPresetChoices* FindChoices(int key) { return findByKey(Tables().Choices, key); }

const TEncoderSettings* FindEncoderSettings(int key) { return findByKey(Tables().EncoderSettings, key); }

}  // namespace catalogue
