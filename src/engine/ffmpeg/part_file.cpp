#include "engine/ffmpeg/part_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "media/av_error.h"
#include "media/ff_logger.h"
#include "media/unicode_io.h"

namespace engine {
namespace {

// The data reaches the disk before the name does, so that a power loss right after the rename cannot
// leave an empty or short file under the finished name.
int SyncPath(const std::string& APath, int AFlags) {
  const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC | AFlags);
  if (fd < 0) return AVERROR(errno);
  const int result = ::fsync(fd) == 0 ? 0 : AVERROR(errno);
  ::close(fd);
  return result;
}

std::string FailureText(const std::string& AFileName, const char* AWhat, int AErrorCode) {
  return base::Format("%s: %s: %s", AFileName.c_str(), AWhat, media::AVErrorString(AErrorCode).c_str());
}

// Closes the file and makes its data durable; "" or the reason it failed.
std::string ClosePart(TOutputFileEntry& AEntry) {
  if (AEntry.ctx && AEntry.ctx->pb) {
    if (const int closed = media::CloseOutputIO(&AEntry.ctx->pb); closed < 0)
      return FailureText(AEntry.FileName, "error closing the output", closed);
  }
  if (const int synced = SyncPath(AEntry.PartName.Path(), 0); synced < 0)
    return FailureText(AEntry.FileName, "error writing the output to disk", synced);
  return {};
}

// Gives the closed file its final name; "" or the reason it failed. A file left at 0 bytes keeps its
// part name, and the entry deletes it.
std::string RenamePart(TOutputFileEntry& AEntry) {
  struct stat info {};
  if (::stat(AEntry.PartName.Path().c_str(), &info) == 0 && info.st_size == 0) return {};
  if (::rename(AEntry.PartName.Path().c_str(), AEntry.FileName.c_str()) != 0)
    return FailureText(AEntry.FileName, "cannot give the output its name", AVERROR(errno));
  AEntry.PartName = TPartName();
  // Best effort: the rename itself reaches the disk with the folder.
  const std::string folder = std::filesystem::path(AEntry.FileName).parent_path().string();
  SyncPath(folder.empty() ? "." : folder, O_DIRECTORY);
  return {};
}

}  // namespace

namespace {

std::mutex& HeldPartsLock() {
  static std::mutex lock;
  return lock;
}

std::set<std::string>& HeldParts() {  // guarded by HeldPartsLock
  static std::set<std::string> held;
  return held;
}

// Claims APath for this process: opens it (creating it when missing) and locks it. False when another
// process holds it. A part file that cannot be made here (no such folder, no right to write) counts as
// free: opening the output then fails with the system's reason, as it would without part files.
bool ClaimPartFile(const std::string& APath, int& AFd, bool& ACreated) {
  AFd = -1;
  ACreated = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Made as the output's own open would make it: 0666 less the umask.
    int fd = ::open(APath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool created = fd >= 0;
    if (!created) {
      if (errno != EEXIST) return true;
      fd = ::open(APath.c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;  // removed between the two opens
      if (fd < 0) return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      if (created) ::unlink(APath.c_str());
      ::close(fd);
      if (held) return false;
      return true;  // a file system without locks: counted within the process only
    }
    AFd = fd;
    ACreated = created;
    return true;
  }
  return true;
}

}  // namespace

TPartName::TPartName(const std::string& AFinalPath) {
  std::lock_guard lock(HeldPartsLock());
  std::string path = AFinalPath + kPartSuffix;
  for (int n = 1; HeldParts().contains(path) || !ClaimPartFile(path, fd_, created_); ++n)
    path = AFinalPath + "." + std::to_string(n) + kPartSuffix;
  HeldParts().insert(path);
  path_ = std::move(path);
}

TPartName::TPartName(TPartName&& AOther) noexcept
    : path_(std::exchange(AOther.path_, {})),
      fd_(std::exchange(AOther.fd_, -1)),
      created_(std::exchange(AOther.created_, false)) {}

TPartName& TPartName::operator=(TPartName&& AOther) noexcept {
  if (this != &AOther) {
    Release();
    path_ = std::exchange(AOther.path_, {});
    fd_ = std::exchange(AOther.fd_, -1);
    created_ = std::exchange(AOther.created_, false);
  }
  return *this;
}

TPartName::~TPartName() { Release(); }

void TPartName::Release() {
  if (path_.empty()) return;
  std::lock_guard lock(HeldPartsLock());
  if (fd_ >= 0) {
    // Never written (the output did not open): the empty file made for the claim goes, while it is
    // still the one claimed and locked.
    struct stat held {};
    struct stat named {};
    if (created_ && ::fstat(fd_, &held) == 0 && held.st_size == 0 && ::stat(path_.c_str(), &named) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
  }
  HeldParts().erase(path_);
  path_.clear();
}

std::string PartPathOf(const std::string& AAVFileName, const AVOutputFormat* AFormat) {
  if ((AFormat->flags & AVFMT_NOFILE) || !media::IsLocalFileName(AAVFileName)) return {};
  if (av::av_filename_number_test(AAVFileName.c_str())) return {};
  const std::string path = media::FromAVFileName(AAVFileName);
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return {};
  return path + kPartSuffix;
}

std::string TCustomFFmpeg::OpenWrittenFile(TOutputFileEntry& AEntry, const std::string& AFileName) {
  const std::string partPath = PartPathOf(AEntry.AVFileName, AEntry.ctx->oformat);
  // A check proves the name the file would be written under, and holds no part name.
  if (!partPath.empty() && !FProveOutputsOnly) AEntry.PartName = TPartName(AEntry.FileName);
  const std::string& written = FProveOutputsOnly && !partPath.empty() ? partPath : AEntry.WrittenName();
  // Neither the file nor its part may be one of the task's inputs: writing would truncate it.
  if (OutputIsInput(AEntry.FileName) || OutputIsInput(written))
    return AFileName + ": output file is one of the input files; it would be overwritten";
  // A rename would replace a file the user may not write; refused as an open of it would be.
  if (!partPath.empty() && ::access(AEntry.FileName.c_str(), W_OK) != 0 && errno != ENOENT)
    return media::OpenErrorMessage(AFileName, AVERROR(errno));
  if (FProveOutputsOnly) {
    const int proved = ProveOutputCreatable(written);
    return proved < 0 ? media::OpenErrorMessage(AFileName, proved) : std::string();
  }
  const std::string writtenAV = media::ToAVFileName(AEntry.WrittenName());
  const int opened = media::OpenOutputIO(&AEntry.ctx->pb, writtenAV, AVIO_FLAG_WRITE, nullptr);
  if (opened < 0) return media::OpenErrorMessage(AFileName, opened);
  AEntry.created_file = true;
  // A muxer that reads its output back ("movflags=+faststart") reopens it by the context's name: that
  // must be the part file, not the final name (missing, or an older file being overwritten). The
  // streams were made from the final name already.
  if (!AEntry.PartName.empty())
    if (char* name = av::av_strdup(writtenAV.c_str())) {
      av::av_free(AEntry.ctx->url);
      AEntry.ctx->url = name;
    }
  return {};
}

void TCustomFFmpeg::FinishOutputFiles() {
  // Join mode repeats one entry per input: each file once.
  std::vector<TOutputFileEntry*> parts;
  for (const auto& entry : Foutput_files)
    if (entry->created_file && !entry->PartName.empty() &&
        std::find(parts.begin(), parts.end(), entry.get()) == parts.end())
      parts.push_back(entry.get());
  std::string error;
  if (!FFatalException)
    for (TOutputFileEntry* entry : parts)
      if (error.empty() && !entry->discard) error = ClosePart(*entry);
  // A task either names all its outputs or none: a failed one leaves nothing under a finished name.
  if (FFatalException || !error.empty()) {
    for (TOutputFileEntry* entry : parts) {
      entry->discard = true;
      media::FFLogger().Log(this, media::TLogLevel::llWarning,
                            base::Format("%s: the conversion failed; its unfinished file %s is removed",
                                         entry->FileName.c_str(), entry->PartName.Path().c_str()));
    }
  } else {
    for (TOutputFileEntry* entry : parts)
      if (!entry->discard)
        if (std::string failed = RenamePart(*entry); !failed.empty() && error.empty())
          error = std::move(failed);
  }
  if (!error.empty()) throw FFmpegException(error);
}

void TCustomFFmpeg::DiscardOutputs() { Foutput_files.clear(); }

}  // namespace engine
