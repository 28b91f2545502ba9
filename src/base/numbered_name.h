#pragma once
// The unique-name rule's numbering: "clip.mp4" becomes "clip_1.mp4", "clip_2.mp4", ... Shared by the
// naming of new jobs and the engine, which takes the next number when an output's name was taken while
// it converted.
#include <string>

namespace base {

// APath with "_" + AN inserted before its file name's extension (appended when it has none).
std::string NumberedFileName(const std::string& APath, unsigned long AN);

}  // namespace base
