#pragma once
// Unfinished outputs carry ".part": an output file is written as "<name>.part" beside its final name and
// takes that name only when its conversion ended finished or stopped. Only a finished conversion with the
// overwrite choice replaces a file found under that name; otherwise (no overwrite, or stopped) the output
// takes the next free name of the unique-name rule, checked and taken in one step, so neither a stop nor
// another process writing the same name can cost a whole file. A crash, a kill or a failure therefore never
// leaves a broken file under a finished name, and a file being overwritten stays intact until the new one
// replaces it.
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

// Whether an output (of this process or another) holds the part file APath now; false for a missing one
// and for one left by a crash or a kill, which is free to take over.
bool PartFileHeld(const std::string& APath);

// A part file name held by an open output. Two outputs of one name (a run that writes one file twice,
// the last to end wins, or another Vornel process writing the same name) get part files of their own,
// "<name>.part", "<name>.1.part", ..., so neither writes into, renames or removes the other's. Within the
// process the names are counted; across processes the part file is created (when missing) and locked
// (flock) while held, so a part file left by a crash is taken over. Released when it goes; a part file
// it created that is still empty then is removed.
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
  int fd_ = -1;           // holds the lock on the part file; -1 when it could not be made here
  bool created_ = false;  // the part file did not exist before
};

}  // namespace engine
