// The preset catalogue's value texts: a chooser entry's value (bit rates such as "7.95 kbps", sizes,
// rates, aspects) and the extension read off a preset title. The entries come from the data files, which
// a packager may edit, so any text must give a value or a clear "not a number", never a fault.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "catalogue/catalogue.h"
#include "fuzz_check.h"

namespace {

// A bit rate that parses is written back as "N.NNN kbps" and reads back to itself.
void CheckBitrate(std::string_view entry) {
  const auto bitrate = catalogue::EntryBitrate(entry);
  if (!bitrate || *bitrate == -1000) return;
  FUZZ_CHECK(*bitrate >= 0);
  const std::string fraction = std::to_string(1000 + *bitrate % 1000).substr(1);
  const std::string text = std::to_string(*bitrate / 1000) + "." + fraction + " kbps";
  FUZZ_CHECK(catalogue::EntryBitrate(text) == bitrate);
}

void CheckEntryTexts(std::string_view entry) {
  for (catalogue::TChooser chooser : catalogue::kChooserFillOrder) {
    const std::string value = catalogue::EntryText(chooser, entry);
    FUZZ_CHECK(value.size() <= entry.size() || value.size() <= 5);
  }
}

void CheckTitleExtension(std::string_view title) {
  const std::string extension = catalogue::TitleExtension(title);
  FUZZ_CHECK(extension.size() <= title.size() + 1);
  if (base::IsValidUtf8(title)) FUZZ_CHECK(base::IsValidUtf8(extension));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckBitrate(text);
  CheckEntryTexts(text);
  CheckTitleExtension(text);
  return 0;
}
