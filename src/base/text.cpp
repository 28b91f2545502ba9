/*
 * Formats, measures and compares UTF-8 text without locale support. Format and FormatV size the
 * output with a dry vsnprintf run before writing it. Utf8Length and IsValidUtf8 share one
 * sequence-length check. NaturalLess walks both names together and hands digit runs to
 * CompareNumbers.
 */
#include "base/text.h"

#include <cstdarg>
#include <cstdio>

namespace base {

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  // vsnprintf consumes a va_list, so the sizing pass uses a copy and leaves args for the real
  // write.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string result;
  // A negative length (an encoding error) and a zero length both give an empty string.
  if (length > 0) {
    result.resize(static_cast<size_t>(length));
    // size()+1 lets vsnprintf put its terminator in the slot std::string keeps after the last
    // character.
    std::vsnprintf(result.data(), result.size() + 1, format, args);
  }
  return result;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = FormatV(format, args);
  va_end(args);
  return result;
}

namespace {
// Length of the UTF-8 sequence starting at text[i], or 0 when it is malformed.
size_t sequenceLength(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // Lead bits 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give lengths 1 to 4; a continuation byte
  // or any byte from 0xF8 up gives 0.
  size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}
}  // namespace

size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    const size_t n = sequenceLength(text, i);
    // A malformed byte counts as one character and is stepped over alone: the bytes C3 41 count 2.
    i += n ? n : 1;
  }
  return count;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = sequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    // Empty pieces are kept: "a,,b" gives "a", "", "b", and "" gives one empty part.
    parts.emplace_back(
        text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps, so a text shorter than the prefix compares unequal instead of throwing.
  return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string AsciiLower(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs starting at a[i] and b[j] by value and advances past them; 0 when equal.
int CompareNumbers(std::string_view a, size_t& i, std::string_view b, size_t& j) {
  while (i < a.size() && a[i] == '0') ++i;  // leading zeros do not change the value
  while (j < b.size() && b[j] == '0') ++j;
  const size_t startA = i, startB = j;
  while (i < a.size() && IsDigit(a[i])) ++i;
  while (j < b.size() && IsDigit(b[j])) ++j;
  const std::string_view numberA = a.substr(startA, i - startA), numberB = b.substr(startB, j - startB);
  // Once zeros are stripped, a longer run is the larger number ("10" beats "9"), so runs of any
  // length compare without being converted.
  if (numberA.size() != numberB.size()) return numberA.size() < numberB.size() ? -1 : 1;
  return numberA.compare(numberB);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      if (const int order = CompareNumbers(a, i, b, j); order != 0) return order < 0;
      continue;
    }
    const auto folded = [](char c) {
      return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    if (folded(a[i]) != folded(b[j])) return folded(a[i]) < folded(b[j]);
    ++i, ++j;
  }
  // When one name ran out first, the shorter one is less: "clip" before "clip2".
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // Names equal under these rules, such as "Clip" and "clip" or "007" and "7", fall back to byte
  // order.
  return a < b;
}

}  // namespace base
