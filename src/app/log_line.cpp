#include "app/log_line.h"

#include "base/paths.h"
#include "base/text.h"

namespace app {

namespace {
// The log bridge's levels (media::TLogLevel) as numbers: quiet 0 ... error 3, warning 4, info 5.
constexpr int kErrorLevel = 3;
constexpr int kWarningLevel = 4;
constexpr std::string_view kAllClear = "***Can do convert.";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The line without its "[file name] " prefix.
std::string_view WithoutJob(std::string_view ALine) {
  if (!ALine.starts_with('[')) return ALine;
  const size_t close = ALine.find("] ");
  return close == std::string_view::npos ? ALine : ALine.substr(close + 2);
}
}  // namespace

std::string LibraryLogLine(unsigned AThreadID, int ALevel, const std::string& AText,
                           const std::string& AJobFile) {
  // Formatted rather than "#" + ...: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
  std::string line = base::Format("#%u.%d: ", AThreadID, ALevel) + AText;
  return AJobFile.empty() ? line : "[" + base::ExtractFileName(AJobFile) + "] " + line;
}

bool IsProblemLogLine(std::string_view ALine) {
  const std::string_view line = WithoutJob(ALine);
  if (line.starts_with("***")) return line != kAllClear;
  if (!line.starts_with('#')) return false;
  size_t i = 1;
  while (i < line.size() && IsDigit(line[i])) ++i;
  if (i == 1 || i >= line.size() || line[i] != '.') return false;
  const size_t start = ++i;
  while (i < line.size() && IsDigit(line[i])) ++i;
  if (i == start || i + 1 >= line.size() || line[i] != ':' || i - start > 2) return false;
  return std::stoi(std::string(line.substr(start, i - start))) <= kWarningLevel;
}

bool IsDecodeTroubleLine(int ALevel, std::string_view AText) {
  return (ALevel >= 1 && ALevel <= kErrorLevel) || AText.starts_with("Error while decoding stream");
}

}  // namespace app
