#pragma once
// libx264 writes the settings it encoded with into the stream as text ("x264 - core ... threads=4 ...").
// Reading them back shows what the encoder really ran with, not what it was asked for.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace convtest {

// The settings text of the file's first x264 stream ("cabac=1 ref=3 ..."); empty when it has none.
inline std::string X264SettingsText(const std::string& APath) {
  std::ifstream file(APath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t header = bytes.find("x264 - core");
  if (header == std::string::npos) return {};
  const size_t options = bytes.find("options: ", header);
  const size_t end = bytes.find('\0', header);
  if (options == std::string::npos || options > end) return {};
  return bytes.substr(options + 9, end == std::string::npos ? std::string::npos : end - options - 9);
}

// The value of one setting ("threads"); -1 when the file has no such setting.
inline int X264Setting(const std::string& APath, const std::string& AName) {
  std::string text(1, ' ');
  text += X264SettingsText(APath);
  const size_t at = text.find(" " + AName + "=");
  if (at == std::string::npos) return -1;
  return std::atoi(text.c_str() + at + AName.size() + 2);
}

}  // namespace convtest
