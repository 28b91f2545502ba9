#pragma once
// An exclusive advisory lock on a file (created when missing), held for the object's life and released
// by the system when the process ends in any way, so a crash never leaves it behind. The lock belongs
// to the open file (an open file description lock): two objects conflict even within one process, and
// a file system shared between machines (NFS) carries it to the others.
#include <string>

namespace base {

class TFileLock {
 public:
  // Tries once, without waiting; Held() says whether it was granted.
  explicit TFileLock(const std::string& AFileName);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Replaces the file's text (who holds it, for others to read); false when not held or not written.
  bool WriteText(const std::string& AText);

  // Whether someone holds the lock on the file now, without taking it (a file that does not exist has
  // no holder).
  static bool IsHeld(const std::string& AFileName);

 private:
  int fd_ = -1;
};

}  // namespace base
