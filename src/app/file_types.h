#pragma once
// The file types the open dialogs offer and the listing of a folder's files.
#include <string>
#include <vector>

namespace app {

// The open dialogs' filter: for every file type its description, "|", its patterns, "|". The first
// entry ("所有文件格式 (*.*)") is the one a dialog opens with.
const std::string& FileTypeFilterText();
// True when the file's name matches one of the media types the open dialogs list (any case).
bool IsMediaFileName(const std::string& APath);

// Full paths of the folder's entries that are not folders, in natural name order (clip2 before clip10),
// hidden ones included. Subfolders are not entered. Empty when the folder does not exist. AMask is a
// shell pattern matched against the name; "*.*" matches every name, with or without a dot.
std::vector<std::string> GetFilenames(const std::string& AFolder, const std::string& AMask);
// GetFilenames of the folder, then of each subfolder in turn, to any depth, subfolders in natural name order.
// Links to folders are not entered (a link to a file is listed); a folder reached twice is listed once.
std::vector<std::string> GetFilenamesRecursive(const std::string& AFolder, const std::string& AMask);

}  // namespace app
