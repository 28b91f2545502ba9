#pragma once
// Unfinished outputs carry ".part": an output file is written as "<name>.part" beside its final name and
// takes that name (rename(2), over an existing file when overwriting) only when its conversion ended
// finished or stopped. A crash, a kill or a failure therefore never leaves a broken file under a
// finished name, and a file being overwritten stays intact until the new one replaces it.
#include <string>

extern "C" {
struct AVOutputFormat;
}

namespace engine {

inline constexpr char kPartSuffix[] = ".part";

// The path an output named AAVFileName (from media::ToAVFileName) is written under while it converts:
// its path + ".part" for a plain file of its own (new or regular), "" for anything else, which is
// written under its own name: a protocol address, a device, a pipe, a symbolic link, a numbered picture
// sequence or a format that opens no file itself.
std::string PartPathOf(const std::string& AAVFileName, const AVOutputFormat* AFormat);

// A part file name held by an open output of this process. Two outputs of one name (a run that writes
// one file twice, the last to end wins) get part files of their own, "<name>.part", "<name>.1.part", ...,
// so neither renames or removes the other's. Released when it goes.
class TPartName {
 public:
  TPartName() = default;
  explicit TPartName(const std::string& AFinalPath);
  TPartName(TPartName&& AOther) noexcept;
  TPartName& operator=(TPartName&& AOther) noexcept;
  ~TPartName();

  bool empty() const { return path_.empty(); }
  const std::string& Path() const { return path_; }

 private:
  void Release();
  std::string path_;
};

}  // namespace engine
