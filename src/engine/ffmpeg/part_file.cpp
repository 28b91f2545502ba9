#include "engine/ffmpeg/part_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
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

#include "base/final_step.h"
#include "base/numbered_name.h"
#include "base/text.h"
#include "engine/ffmpeg/custom_ffmpeg.h"
#include "engine/ffmpeg/file_entries.h"
#include "engine/ffmpeg/signs_of_life.h"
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

// Moves AFrom to ATo unless ATo exists; 0 or the errno (EEXIST when the name is taken). The check and
// the move are one step, so a file another process put there meanwhile is never replaced.
int MoveWithoutReplacing(const std::string& AFrom, const std::string& ATo) {
  if (::renameat2(AT_FDCWD, AFrom.c_str(), AT_FDCWD, ATo.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a hard link cannot replace either.
  if (::link(AFrom.c_str(), ATo.c_str()) == 0) {
    ::unlink(AFrom.c_str());
    return 0;
  }
  if (errno == EEXIST || (errno != EPERM && errno != EXDEV && errno != ENOTSUP)) return errno;
  // Nor hard links (vfat, ...): the name is claimed by creating it, then the rename replaces the claim.
  const int claim = ::open(ATo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (claim < 0) return errno;
  ::close(claim);
  if (::rename(AFrom.c_str(), ATo.c_str()) == 0) return 0;
  const int failed = errno;
  ::unlink(ATo.c_str());
  return failed;
}

// Gives the closed file its final name, or when it may not replace a file found there the next free name
// of the unique-name rule; "" or the reason it failed. A file left at 0 bytes keeps its part name, and
// the entry deletes it. ASavedAs gets the name taken when it is not the one asked for.
std::string RenamePart(TOutputFileEntry& AEntry, bool AMayReplace, std::string& ASavedAs) {
  struct stat info {};
  const std::string& part = AEntry.PartName.Path();
  if (::stat(part.c_str(), &info) == 0 && info.st_size == 0) return {};
  if (AMayReplace) {
    if (::rename(part.c_str(), AEntry.FileName.c_str()) != 0)
      return FailureText(AEntry.FileName, "cannot give the output its name", AVERROR(errno));
  } else {
    std::string name = AEntry.FileName;
    unsigned long n = 0;
    for (;;) {
      const int moved = MoveWithoutReplacing(part, name);
      if (moved == 0) break;
      if (moved != EEXIST) return FailureText(name, "cannot give the output its name", AVERROR(moved));
      // A name whose part file another output holds is that output's to take.
      do name = base::NumberedFileName(AEntry.FileName, ++n);
      while (PartFileHeld(name + kPartSuffix));
    }
    if (name != AEntry.FileName) ASavedAs = name;
  }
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
      // Held: another process opened the file made here and locked it first, between the two steps;
      // it writes there now, so the name stays.
      if (created && !held) ::unlink(APath.c_str());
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

bool PartFileHeld(const std::string& APath) {
  {
    std::lock_guard lock(HeldPartsLock());
    if (HeldParts().contains(APath)) return true;
  }
  const int fd = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A holder keeps an exclusive lock: a shared one is refused while it lives.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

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
  // A check proves the name the file would be written under, and holds no part name; so does a task that
  // opens its plain files when its conversion starts, until then.
  const bool deferred = FOpenOutputsAtStart && !FProveOutputsOnly && !partPath.empty();
  const bool proveOnly = FProveOutputsOnly || deferred;
  if (!partPath.empty() && !proveOnly) AEntry.PartName = TPartName(AEntry.FileName);
  const std::string& written = proveOnly && !partPath.empty() ? partPath : AEntry.WrittenName();
  // Neither the file nor its part may be one of the task's inputs: writing would truncate it.
  if (OutputIsInput(AEntry.FileName) || OutputIsInput(written))
    return AFileName + ": output file is one of the input files; it would be overwritten";
  // A rename would replace a file the user may not write; refused as an open of it would be.
  if (!partPath.empty() && ::access(AEntry.FileName.c_str(), W_OK) != 0 && errno != ENOENT &&
      !(proveOnly && errno == ENOTDIR))
    return media::OpenErrorMessage(AFileName, AVERROR(errno));
  if (proveOnly) {
    const int proved = ProveOutputCreatable(written);
    if (proved < 0) return media::OpenErrorMessage(AFileName, proved);
    AEntry.open_deferred = deferred;
    return {};
  }
  return OpenEntryFile(AEntry, AFileName);
}

std::string TCustomFFmpeg::OpenEntryFile(TOutputFileEntry& AEntry, const std::string& AFileName) {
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

void TCustomFFmpeg::OpenDeferredOutputs() {
  for (const auto& entry : Foutput_files) {
    if (!entry->open_deferred) continue;  // join mode repeats an entry: opened once
    entry->open_deferred = false;
    entry->PartName = TPartName(entry->FileName);
    if (!entry->PartName.empty()) PartFileMade(entry->PartName.Path());
    // Proved when the task was set up; an input may have taken the part's name since.
    if (OutputIsInput(entry->WrittenName()))
      throw FFmpegException(entry->FileName +
                            ": output file is one of the input files; it would be overwritten");
    if (std::string failed = OpenEntryFile(*entry, entry->FileName); !failed.empty())
      throw FFmpegException(failed);
  }
}

void TCustomFFmpeg::FinishOutputFiles() {
  // Given up as stuck: the files went with the watcher's verdict, and this thread names and removes none.
  if (!ClaimFinalStep()) {
    FFatalException = true;
    return;
  }
  const base::TFinalStep finalStep;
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
    for (TOutputFileEntry* entry : parts) {
      if (entry->discard) continue;
      // Only a finished conversion may replace a file: a stopped one is a part of what was asked for.
      const bool mayReplace = entry->may_replace && FFinished;
      std::string savedAs;
      if (std::string failed = RenamePart(*entry, mayReplace, savedAs); !failed.empty() && error.empty())
        error = std::move(failed);
      if (savedAs.empty()) continue;
      if (FSavedOutputName.empty() && entry == Foutput_files.front().get()) FSavedOutputName = savedAs;
      const char* why = entry->may_replace && !FFinished
                            ? "the conversion was stopped, so the file already there is kept; the unfinished "
                              "output is saved as"
                            : "that name was taken meanwhile; the output is saved as";
      media::FFLogger().Log(this, media::TLogLevel::llWarning,
                            base::Format("%s: %s %s", entry->FileName.c_str(), why, savedAs.c_str()));
    }
  }
  if (!error.empty()) throw FFmpegException(error);
}

void TCustomFFmpeg::DiscardOutputs() { Foutput_files.clear(); }

std::vector<std::string> TCustomFFmpeg::PartPaths() const {
  std::vector<std::string> paths;
  for (const auto& entry : Foutput_files)
    if (!entry->PartName.empty() &&
        std::find(paths.begin(), paths.end(), entry->PartName.Path()) == paths.end())
      paths.push_back(entry->PartName.Path());
  return paths;
}

}  // namespace engine
