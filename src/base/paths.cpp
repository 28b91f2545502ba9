/*
 * Works out the program's per-user locations and answers small file-system questions through POSIX
 * calls. The *Location and *In functions take environment values and the home folder as arguments
 * and hold the path rules. The forms without arguments feed them getenv and HomeFolder. The
 * extension helpers look only at the part after the last "/".
 */
#include "base/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"

namespace base {

namespace {
constexpr const char* kProductFolder = "Vornel视频软件";
constexpr const char* kOutputFolder = "输出";
constexpr const char* kSnapshotFolder = "快照";

// Keeps a lone "/" so the root stays "/", while "/home/u//" becomes "/home/u".
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
}  // namespace

std::string ExecutableFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Falls back to the working folder when /proc/self/exe cannot be read; if that fails too the
  // result is "".
  if (ec) return StripTrailingSlashes(std::filesystem::current_path(ec).string());
  return StripTrailingSlashes(exe.parent_path().string());
}

std::string HomeFolder() {
  // An empty HOME counts as unset and falls through to the password database.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  // getpwuid_r writes the entry's strings into this buffer; a lookup needing more room fails and
  // yields "".
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return "";
}

bool IsWritableFolder(const std::string& folder) {
  // Creating an entry needs write permission on the folder and search (execute) permission to
  // reach inside it.
  return DirectoryExists(folder) && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string OptionIniLocation(const char* xdgConfigHome, const std::string& home) {
  std::string config;
  if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
    config = StripTrailingSlashes(xdgConfigHome);
  else
    config = StripTrailingSlashes(home) + "/.config";
  return config + "/vornel/option.ini";
}

std::string OptionIniPath() { return OptionIniLocation(std::getenv("XDG_CONFIG_HOME"), HomeFolder()); }

bool SeedOptionIni(const std::string& userIni, const std::string& programIni) {
  struct stat st {};
  // lstat counts even a dangling symlink as an existing entry, and any error other than ENOENT
  // also stops the copy.
  if (::lstat(userIni.c_str(), &st) == 0 || errno != ENOENT) return false;  // the user has settings
  // stat follows symlinks here; the source must end at a regular file.
  if (::stat(programIni.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::ifstream in(programIni, std::ios::binary);
  if (!in.is_open()) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading to the end sets eof and fail, so only bad() marks a read error.
  return !in.bad() && ReplaceFileAtomically(userIni, text);
}

std::string JobJournalLocation(const char* xdgStateHome, const std::string& home) {
  const std::string state = xdgStateHome != nullptr && xdgStateHome[0] == '/'
                                ? StripTrailingSlashes(xdgStateHome)
                                : StripTrailingSlashes(home) + "/.local/state";
  return state + "/vornel/joblist.journal";
}

std::string JobJournalPath() { return JobJournalLocation(std::getenv("XDG_STATE_HOME"), HomeFolder()); }

std::string DefaultOutputFolderIn(const std::string& home) {
  return StripTrailingSlashes(home) + "/" + kProductFolder + "/" + kOutputFolder;
}
std::string DefaultSnapshotFolderIn(const std::string& home) {
  return StripTrailingSlashes(home) + "/" + kProductFolder + "/" + kSnapshotFolder;
}
std::string DefaultOutputFolder() { return DefaultOutputFolderIn(HomeFolder()); }
std::string DefaultSnapshotFolder() { return DefaultSnapshotFolderIn(HomeFolder()); }

bool ForceDirectories(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  // Errors are ignored and DirectoryExists decides: a folder that already existed counts as
  // success, and a file in the way counts as failure.
  std::filesystem::create_directories(folder, ec);
  return DirectoryExists(folder);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // stat follows symlinks, so a link to a file counts and a dangling link does not.
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtractFileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
  const std::string name = ExtractFileName(path);
  // A dot-file such as "a/.bashrc" yields ".bashrc", and "clip.tar.gz" yields ".gz".
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string oldExt = ExtractFileExt(path);
  return path.substr(0, path.size() - oldExt.size()) + ext;
}

}  // namespace base
