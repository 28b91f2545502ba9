#include "base/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/paths.h"

namespace base {

bool ReplaceFileAtomically(const std::string& target, const std::string& text) {
  const std::string folder = std::filesystem::path(target).parent_path().string();
  if (!folder.empty() && !ForceDirectories(folder)) return false;
  std::string pattern = target + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  struct stat old {};
  fchmod(fd, stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool ok = written == text.size() && fsync(fd) == 0;
  close(fd);
  if (!ok || std::rename(pattern.c_str(), target.c_str()) != 0) {
    unlink(pattern.c_str());
    return false;
  }
  return true;
}

}  // namespace base
