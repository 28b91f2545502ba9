#pragma once
// Whole-file writes that never leave a half-written file behind: the text goes to a temporary file in
// the same folder, is synced, then renamed over the target.
#include <string>

namespace base {

// Creates the folder when missing. False, and the target untouched, when any step fails. An existing
// target keeps its permission bits; a new one gets 0644.
bool ReplaceFileAtomically(const std::string& target, const std::string& text);

// The same into a folder that exists. False, the target untouched and no temporary file left, with the
// system's reason in AReason ("No space left on device", "Read-only file system") when a step fails.
bool WriteFileAtomically(const std::string& target, const std::string& text, std::string& AReason);

}  // namespace base
