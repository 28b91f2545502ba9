/*
 * Writes a whole file by creating a hidden temporary beside the target with mkstemp, giving it the
 * old file's permission bits or 0644, writing and syncing it, then renaming it over the target.
 * Any failure unlinks the temporary and leaves the target as it was. ReplaceFileAtomically first
 * creates the parent folder and drops the reason.
 */
#include "base/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/paths.h"

namespace base {

bool ReplaceFileAtomically(const std::string& target, const std::string& text) {
  const std::string folder = std::filesystem::path(target).parent_path().string();
  if (!folder.empty() && !ForceDirectories(folder)) return false;
  std::string reason;
  return WriteFileAtomically(target, text, reason);
}

bool WriteFileAtomically(const std::string& target, const std::string& text, std::string& AReason) {
  // A short hidden name beside the target: the target's own name may already use all 255 bytes.
  const std::string folder = std::filesystem::path(target).parent_path().string();
  std::string pattern = (folder.empty() ? std::string() : folder + "/") + ".vornel-XXXXXX";
  const int fd = mkstemp(pattern.data());
  // errno is kept at once, before fchmod, stat or close can overwrite it.
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    struct stat old {};
    fchmod(fd, stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = write(fd, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that returns zero makes no progress, so it counts as EIO instead of looping
        // forever.
        error = n < 0 ? errno : EIO;
        break;
      }
      written += static_cast<size_t>(n);
    }
    // The sync comes before the rename, so the data is on disk before the name points at it.
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    if (error == 0 && std::rename(pattern.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) unlink(pattern.c_str());
  }
  if (error == 0) return true;
  AReason = std::error_code(error, std::generic_category()).message();
  return false;
}

}  // namespace base
