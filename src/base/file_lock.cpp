#include "base/file_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "base/paths.h"

namespace base {

namespace {

// The whole file, whatever its length.
struct flock WholeFile(short AType) {
  struct flock lock {};
  lock.l_type = AType;
  lock.l_whence = SEEK_SET;
  return lock;
}

}  // namespace

TFileLock::TFileLock(const std::string& AFileName) {
  const std::string folder = std::filesystem::path(AFileName).parent_path().string();
  if (!folder.empty() && !ForceDirectories(folder)) return;
  const int fd = ::open(AFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

TFileLock::~TFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool TFileLock::WriteText(const std::string& AText) {
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) return false;
  return ::pwrite(fd_, AText.data(), AText.size(), 0) == static_cast<ssize_t>(AText.size());
}

bool TFileLock::IsHeld(const std::string& AFileName) {
  const int fd = ::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Asks whether a write lock could be placed: a read-only open may ask, though it could not take it.
  struct flock lock = WholeFile(F_WRLCK);
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace base
