// Option text as a user or a preset gives it: the "name=value" lines (with "<CRLF>" or CR LF breaks) of
// AddTask / AddInputFile / SetOutputFile, and the value parsers the options use.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/converter/ext_option_lines.h"
#include "engine/ffmpeg/options/ext_options.h"
#include "engine/ffmpeg/options/option_parsers.h"
#include "fuzz_check.h"

namespace {

// The parsers either give a value or throw the option's message; anything else is a fault.
template <typename Parse>
void ParseOrReject(Parse parse) {
  try {
    parse();
  } catch (const std::runtime_error& e) {
    FUZZ_CHECK(e.what()[0] != '\0');
  }
}

void CheckLineSplitting(const std::string& text) {
  for (const auto& [name, value] : engine::SplitOptionText(text)) {
    // No line break survives the split, whatever form it had.
    FUZZ_CHECK(name.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(value.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(name.find('=') == std::string::npos);
  }
}

// ExtOptions as OutputOptionsFromLines / InputOptionsFromLines carry it on is stable: once the first
// read has dropped the lines it took and trimmed the text's ends, reading it again changes nothing.
template <typename Options, typename Read>
void CheckCarriedLinesAreStable(const std::string& text, Read read) {
  Options first, second, third;
  read(text, first);
  read(first.ExtOptions, second);
  read(second.ExtOptions, third);
  FUZZ_CHECK(third.ExtOptions == second.ExtOptions);
}

void CheckValueParsers(const std::string& text) {
  ParseOrReject([&] { engine::StrToInt(text); });
  ParseOrReject([&] { engine::StrToInt64(text); });
  ParseOrReject([&] { engine::StrToFloat(text); });
  ParseOrReject([&] { engine::CodecTagFromText(text, "video"); });
  ParseOrReject([&] { FUZZ_CHECK(engine::ParseMatrix(text).size() == 64); });
  ParseOrReject([&] { engine::ParseStreamMapText(text); });
  ParseOrReject([&] { engine::ParseMetaDataMapText(text); });
  ParseOrReject([&] { FUZZ_CHECK(engine::ParseAspect(text) != 0); });
  size_t pos = 0;
  engine::LeadingInt(text, pos);
  FUZZ_CHECK(pos <= text.size());
  pos = 0;
  engine::LeadingFloat(text, pos);
  FUZZ_CHECK(pos <= text.size());
  engine::TimeFromText(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckLineSplitting(text);
  CheckCarriedLinesAreStable<engine::TOutputOptions>(text, engine::OutputOptionsFromLines);
  CheckCarriedLinesAreStable<engine::TInputOptions>(text, engine::InputOptionsFromLines);
  CheckValueParsers(text);
  return 0;
}
