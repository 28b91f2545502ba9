/*
 * Cleans each library log line and prints it under a lock, folding consecutive copies of one line
 * into a count that is printed before the next different line or on Flush.
 */
#include "cli/log_lines.h"

#include <algorithm>

namespace cli {

std::string TLogLines::WithBlankAfterBracket(const std::string& AText) {
  if (AText.empty() || AText[0] != '[') return AText;
  const size_t close = AText.find(']');
  // The text is unchanged unless " @ " lies inside the first bracket and text follows it with no
  // blank.
  if (close == std::string::npos || AText.find(" @ ") > close || close + 1 >= AText.size() ||
      AText[close + 1] == ' ')
    return AText;
  return AText.substr(0, close + 1) + " " + AText.substr(close + 1);
}

void TLogLines::Line(const std::string& AText) {
  std::string text = WithBlankAfterBracket(AText);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return;
  std::lock_guard lock(FLock);
  if (text == FLast) {
    ++FRepeats;
    return;
  }
  FlushLocked();
  std::fprintf(FOut, "%s\n", text.c_str());
  std::fflush(FOut);
  FLast = text;
}

void TLogLines::Flush() {
  std::lock_guard lock(FLock);
  FlushLocked();
}

void TLogLines::FlushLocked() {
  if (FRepeats > 0) std::fprintf(FOut, "(repeated %d times)\n", FRepeats);
  FRepeats = 0;
  std::fflush(FOut);
}

}  // namespace cli
