#pragma once
// The reasons a person reads in the window, in Chinese. The libraries' error texts are known by their
// codes (the AVERROR_* tags and errno values), our own messages by their wording; the original text
// stays in the log, where a report of a fault needs it.
#include <string>
#include <vector>

namespace app {

// The Chinese of a reason. A reason may put our message before the library's text ("Could not write
// header: Invalid argument"): both parts are given; a file named first ("/a/b.avi: ...") stays named. A
// reason already in Chinese is kept; one nothing here knows reads as a general failure whose detail is
// in the log.
std::string ChineseReason(const std::string& AReason);

// The text with each control character (a NUL among them) shown as U+FFFD, for a box or a log line.
std::string PrintableText(const std::string& AText);

// Whether a text holds Chinese (a CJK ideograph or a full-width punctuation mark).
bool HasChinese(const std::string& AText);

// A box shows at most this many lines of a list.
inline constexpr size_t kBoxListLines = 20;

// The lines of a list for a box: all of them when they fit, else the first AShown and a line with how
// many more there are (the caller writes the whole list to the log).
std::string BoxList(const std::vector<std::string>& ALines, size_t AShown = kBoxListLines);

}  // namespace app
