#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "base/paths.h"

namespace base {

TFileLock::TFileLock(const std::string& AFileName) {
  const std::string folder = std::filesystem::path(AFileName).parent_path().string();
  if (!folder.empty() && !ForceDirectories(folder)) return;
  const int fd = ::open(AFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

TFileLock::~TFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace base
