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

// Blanks and control characters are trimmed off the text's ends only, not off each line, so a line
// that starts or ends with one may read differently once it stands first or last.
bool LinesHaveNoOuterBlanks(const std::string& text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  for (const std::string& line : engine::SplitOptionLines(text))
    if (!line.empty() && (blank(line.front()) || blank(line.back()))) return false;
  return true;
}

// ExtOptions as OutputOptionsFromLines / InputOptionsFromLines carry it on reads back to itself, and
// none of the lines they took is carried.
template <typename Options, typename Read>
void CheckCarriedLinesAreStable(const std::string& text, Read read) {
  if (!LinesHaveNoOuterBlanks(text)) return;
  Options first, second;
  read(text, first);
  read(first.ExtOptions, second);
  FUZZ_CHECK(second.ExtOptions == first.ExtOptions);
  FUZZ_CHECK(second.TimeStart == engine::kNoTime);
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
