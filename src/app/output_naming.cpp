#include "app/output_naming.h"

#include <algorithm>

#include "base/numbered_name.h"
#include "base/paths.h"
#include "catalogue/catalogue.h"
#include "engine/ffmpeg/part_file.h"

namespace app {

std::string OutputCandidate(const std::string& AFolder, const std::string& AInputFile,
                            const std::string& AExt) {
  // The separator is always added, even after a folder that ends with one: the file system accepts "//".
  return AFolder + "/" + base::ChangeFileExt(base::ExtractFileName(AInputFile), AExt);
}

std::string UniqueOutputName(const std::string& ACandidate, bool AOverwrite,
                             const std::vector<std::string>& AHeld) {
  // An output is written as "<name>.part" until it is done: a name is taken by that file too, and two
  // outputs may not be each other's part file.
  auto held = [&](const std::string& APath) {
    return std::any_of(AHeld.begin(), AHeld.end(), [&](const std::string& AOther) {
      return AOther == APath || AOther == APath + engine::kPartSuffix ||
             AOther + engine::kPartSuffix == APath;
    });
  };
  // A part file nobody holds was left by a crash or a kill: the output of that name takes it over.
  auto taken = [&](const std::string& APath) {
    return base::FileExists(APath) || engine::PartFileHeld(APath + engine::kPartSuffix) || held(APath);
  };
  if (AOverwrite || !taken(ACandidate)) return ACandidate;
  for (unsigned long n = 1;; ++n) {
    std::string numbered = base::NumberedFileName(ACandidate, n);
    if (!taken(numbered)) return numbered;
  }
}

std::string UnfinishedName(const std::string& AName) {
  return base::ChangeFileExt(AName, "") + "（未完成）" + base::ExtractFileExt(AName);
}

std::string PresetOutputExtension(int APresetKey) {
  const catalogue::TPresetDefaults* defaults = catalogue::FindDefaults(APresetKey);
  return defaults == nullptr ? std::string() : catalogue::OutputNameExtension(*defaults);
}

std::string JobOutputPath(const std::string& AFolder, const std::string& AInputFile, int APresetKey,
                          bool AOverwrite, const std::vector<std::string>& AHeld) {
  return UniqueOutputName(OutputCandidate(AFolder, AInputFile, PresetOutputExtension(APresetKey)), AOverwrite,
                          AHeld);
}

}  // namespace app
