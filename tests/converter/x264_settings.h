#pragma once
// libx264 writes the settings it encoded with into the stream as text ("x264 - core ... threads=4 ...").
// Reading them back shows what the encoder really ran with, not what it was asked for.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace convtest {

// The value of one setting ("threads") in the file's x264 settings text; -1 when the file has none.
inline int X264Setting(const std::string& APath, const std::string& AName) {
  std::ifstream file(APath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t text = bytes.find("x264 - core");
  if (text == std::string::npos) return -1;
  const size_t end = bytes.find('\0', text);
  const size_t at = bytes.find(" " + AName + "=", text);
  if (at == std::string::npos || at > end) return -1;
  return std::atoi(bytes.c_str() + at + AName.size() + 2);
}

}  // namespace convtest
