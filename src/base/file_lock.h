#pragma once
// An exclusive advisory lock on a file (created when missing), held for the object's life and released
// by the system when the process ends in any way, so a crash never leaves it behind.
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

 private:
  int fd_ = -1;
};

}  // namespace base
