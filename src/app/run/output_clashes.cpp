#include "app/run/output_clashes.h"

#include <filesystem>
#include <set>

#include "app/output_naming.h"
#include "base/paths.h"
#include "engine/ffmpeg/part_file.h"

namespace app::run {

namespace {

// The same file however it is written ("a//b", links): compared by its canonical form, as far as the
// path exists.
std::string SameFileKey(const std::string& APath) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(APath, ec);
  return ec ? APath : canonical.string();
}

// The output's folder as the caller spelled it, with another file name.
std::string Renamed(const std::string& AOutput, const std::string& AName) {
  const size_t slash = AOutput.rfind('/');
  return slash == std::string::npos ? AName : AOutput.substr(0, slash + 1) + AName;
}

}  // namespace

TClashes ResolveOutputClashes(const std::vector<std::string>& AInputs, std::vector<std::string>& AOutputs,
                              bool AOverwrite) {
  TClashes clashes;
  std::set<std::string> inputs;
  for (const std::string& input : AInputs) inputs.insert(SameFileKey(input));
  std::set<std::string> taken;  // the outputs before, and their part names
  for (size_t i = 0; i < AOutputs.size(); ++i) {
    const std::string key = SameFileKey(AOutputs[i]);
    const std::string partKey = key + engine::kPartSuffix;
    if (!taken.contains(key) && !inputs.contains(key) && !taken.contains(partKey) &&
        !inputs.contains(partKey)) {
      taken.insert({key, partKey});
      continue;
    }
    if (AOverwrite) {
      clashes.Clashing.push_back(i);
      continue;
    }
    std::vector<std::string> held(inputs.begin(), inputs.end());
    held.insert(held.end(), taken.begin(), taken.end());
    for (size_t other = 0; other < AOutputs.size(); ++other)
      if (other != i) held.push_back(SameFileKey(AOutputs[other]));
    const std::string renamed = UniqueOutputName(key, false, held);
    AOutputs[i] = Renamed(AOutputs[i], base::ExtractFileName(renamed));
    clashes.Renamed.push_back(i);
    taken.insert({renamed, renamed + engine::kPartSuffix});
  }
  return clashes;
}

}  // namespace app::run
