/*
 * Turns option value text into numbers. The strict parsers (StrToInt, StrToInt64, StrToFloat,
 * CodecTagFromText, ParseAspect) throw std::runtime_error with a user message. LeadingInt and
 * LeadingFloat read a number at a position, advance it past what they read and return 0 when there
 * is none. The matrix and map parsers build on LeadingInt, so a field that is not a number reads
 * as 0.
 */
#include "engine/ffmpeg/options/option_parsers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "base/text.h"

namespace engine {

namespace {
// Leading spaces and tabs are skipped, but any trailing character fails the parse. Empty text and
// out-of-range values (ERANGE) also return false.
bool parseInt64(const std::string& AText, int64_t& AResult) {
  const char* begin = AText.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  if (*begin == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  if (errno == ERANGE || end == begin || *end != '\0') return false;
  AResult = value;
  return true;
}

[[noreturn]] void notInteger(const std::string& AText) {
  throw std::runtime_error(base::Format("'%s' is not a valid integer value", AText.c_str()));
}
}  // namespace

// Parsed through 64 bits so the int range can be checked: "3000000000" parses but throws here.
int StrToInt(const std::string& AText) {
  int64_t value = 0;
  if (!parseInt64(AText, value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    notInteger(AText);
  return static_cast<int>(value);
}

int64_t StrToInt64(const std::string& AText) {
  int64_t value = 0;
  if (!parseInt64(AText, value)) notInteger(AText);
  return value;
}

// from_chars does not accept a leading '+', so it is stepped over by hand. On failure APos is left
// unchanged and 0 is returned. Example: "1.5x" from 0 gives 1.5 with APos 3.
double LeadingFloat(const std::string& AText, size_t& APos) {
  // from_chars ignores the process locale, which the GUI toolkit may have set to one with a decimal comma.
  size_t pos = APos;
  if (pos < AText.size() && AText[pos] == '+') ++pos;
  double value = 0.0;
  const auto [end, error] = std::from_chars(AText.data() + pos, AText.data() + AText.size(), value);
  if (error != std::errc()) return 0.0;
  APos = static_cast<size_t>(end - AText.data());
  return value;
}

// Throws on blank text, no number, or anything after the number: "2.5 " fails because of its
// trailing space.
double StrToFloat(const std::string& AText) {
  size_t pos = AText.find_first_not_of(" \t");
  const size_t start = pos;
  const double value = pos == std::string::npos ? 0.0 : LeadingFloat(AText, pos);
  if (start == std::string::npos || pos == start || pos != AText.size())
    throw std::runtime_error(base::Format("'%s' is not a valid floating point value", AText.c_str()));
  return value;
}

uint32_t CodecTagFromText(const std::string& AValue, const char* AKind) {
  if (AValue.size() != 4) throw std::runtime_error(base::Format("%s tag parameter must be 4 chars", AKind));
  uint32_t tag = 0;
  // The first character goes into the lowest byte: "abcd" gives 'a' | 'b'<<8 | 'c'<<16 | 'd'<<24.
  for (int i = 3; i >= 0; --i) tag = (tag << 8) | static_cast<unsigned char>(AValue[static_cast<size_t>(i)]);
  return tag;
}

// With no digits at APos, strtol leaves end at begin, so APos is unchanged and 0 is returned.
long LeadingInt(const std::string& AText, size_t& APos) {
  if (APos >= AText.size()) return 0;
  const char* begin = AText.c_str() + APos;
  char* end = nullptr;
  const long value = std::strtol(begin, &end, 10);
  APos += static_cast<size_t>(end - begin);
  return value;
}

// Needs 64 comma-separated fields; text after the 64th field is ignored and each value is cut to
// 16 bits. Example: "1,2" reads 1, then finds no comma after "2" at i = 1 and throws "at coeff 1".
std::vector<uint16_t> ParseMatrix(const std::string& AValue) {
  std::vector<uint16_t> matrix(64, 0);
  size_t pos = 0;
  for (int i = 0; i < 64; ++i) {
    size_t fieldPos = pos;
    matrix[static_cast<size_t>(i)] = static_cast<uint16_t>(LeadingInt(AValue, fieldPos));
    const size_t comma = AValue.find(',', pos);
    if (comma == std::string::npos) {
      if (i < 63)
        throw std::runtime_error(
            base::Format("Syntax error in matrix \"%s\" at coeff %d", AValue.c_str(), i));
      break;
    }
    pos = comma + 1;
  }
  return matrix;
}

// Any single character separates the numbers. Example: "0.1" gives {0,1,0,1}, and "0.1:1.0" gives
// {0,1,1,0}.
std::array<int, 4> ParseStreamMapText(const std::string& AValue) {
  std::array<int, 4> numbers{};
  size_t pos = 0;
  numbers[0] = static_cast<int>(LeadingInt(AValue, pos));
  if (pos < AValue.size()) ++pos;
  numbers[1] = static_cast<int>(LeadingInt(AValue, pos));
  if (pos >= AValue.size()) {  // no sync stream given: the stream syncs to itself
    numbers[2] = numbers[0];
    numbers[3] = numbers[1];
    return numbers;
  }
  ++pos;
  numbers[2] = static_cast<int>(LeadingInt(AValue, pos));
  if (pos < AValue.size()) ++pos;
  numbers[3] = static_cast<int>(LeadingInt(AValue, pos));
  return numbers;
}

// Example: "1:0" gives out 1, in 0; a missing second number reads as 0.
std::pair<int, int> ParseMetaDataMapText(const std::string& AValue) {
  size_t pos = 0;
  const int out = static_cast<int>(LeadingInt(AValue, pos));
  if (pos < AValue.size()) ++pos;
  const int in = static_cast<int>(LeadingInt(AValue, pos));
  return {out, in};
}

// "16:9" gives about 1.778 and "1.3333" is read as is. "4:0", zero and non-numeric text leave the
// ratio at 0 and throw.
float ParseAspect(const std::string& AValue) {
  double ratio = 0.0;
  const size_t colon = AValue.find(':');
  if (colon != std::string::npos) {
    size_t pos = 0;
    const double width = static_cast<double>(LeadingInt(AValue, pos));
    pos = colon + 1;
    const double height = static_cast<double>(LeadingInt(AValue, pos));
    if (height > 0) ratio = width / height;
  } else {
    size_t pos = 0;
    ratio = LeadingFloat(AValue, pos);  // 0 when the text is not a number
  }
  // A ratio too small or too large for a float would pass as "keep" or as no shape at all.
  const float aspect = static_cast<float>(ratio);
  if (aspect == 0.0f || !std::isfinite(aspect))
    throw std::runtime_error("Incorrect aspect ratio specification.");
  return aspect;
}

}  // namespace engine
