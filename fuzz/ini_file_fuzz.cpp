// option.ini as it may be found on disk (edited by hand, cut short, not text at all), then one value
// written the way the program writes its settings. Writing one value keeps every other value, and the
// written value reads back.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "base/ini_file.h"
#include "base/text.h"
#include "fuzz_check.h"

namespace {

struct TName {
  std::string_view Section;
  std::string_view Key;
};
// Names of the kind the program reads and writes; the fuzzed bytes pick among them.
constexpr std::array<TName, 6> kNames = {{{"Option", "OutputPath"},
                                          {"Option", "ThreadCount"},
                                          {"option", "outputpath"},
                                          {"Snapshot", "Folder"},
                                          {"Skin", "Name"},
                                          {"窗口", "宽度"}}};
constexpr std::string_view kMissing = "\x01missing";

const std::string& FileName() {
  static const std::string name = "/dev/shm/vornel_ini_fuzz_" + std::to_string(getpid()) + ".ini";
  return name;
}

std::array<std::string, kNames.size()> ReadAll(const base::TIniFile& ini) {
  std::array<std::string, kNames.size()> values;
  for (size_t i = 0; i < kNames.size(); ++i)
    values[i] = ini.ReadString(kNames[i].Section, kNames[i].Key, kMissing);
  return values;
}

bool SameName(const TName& a, const TName& b) {
  return base::AsciiLower(a.Section) == base::AsciiLower(b.Section) &&
         base::AsciiLower(a.Key) == base::AsciiLower(b.Key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const size_t which = input.ConsumeIntegralInRange<size_t>(0, kNames.size() - 1);
  const std::string value = input.ConsumeRandomLengthString(64);
  const std::string contents = input.ConsumeRemainingBytesAsString();
  {
    std::ofstream out(FileName(), std::ios::binary | std::ios::trunc);
    out << contents;
  }
  base::TIniFile ini(FileName());
  ini.SetOnProblem([](const std::string&) {});  // damaged values are the point here, not news
  const auto before = ReadAll(ini);
  const bool written = ini.WriteString(kNames[which].Section, kNames[which].Key, value);
  const auto after = ReadAll(ini);
  if (written) {
    FUZZ_CHECK(after[which] == base::Trim(value));
    for (size_t i = 0; i < kNames.size(); ++i)
      if (!SameName(kNames[i], kNames[which])) FUZZ_CHECK(after[i] == before[i]);
  } else {
    FUZZ_CHECK(after == before);
  }
  unlink(FileName().c_str());
  return 0;
}
