#pragma once
// The window's log lines: which job a library line belongs to, and which lines tell of a problem (the
// log window's choice of warnings and errors only).
#include <string>
#include <string_view>

namespace app {

// A library line as the log shows it: "#thread.level: text", after "[file name] " when the line came
// from a job's conversion (AJobFile: that job's input, "" for none).
std::string LibraryLogLine(unsigned AThreadID, int ALevel, const std::string& AText,
                           const std::string& AJobFile);

// A line telling of a warning or an error: a library line at the warning level or above (more
// serious), or one of the window's own "***" lines other than the all-clear after adding a file.
bool IsProblemLogLine(std::string_view ALine);

// A library line saying that part of a job's input could not be decoded.
bool IsDecodeTroubleLine(int ALevel, std::string_view AText);

}  // namespace app
