#include "engine/ffmpeg/file_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/paths.h"
#include "engine/ffmpeg/signs_of_life.h"
#include "media/unicode_io.h"

namespace engine {

TInputFileEntry::~TInputFileEntry() {
  for (AVDictionary*& d : dec_opts) av::av_dict_free(&d);
  dec.clear();  // decoder contexts before the streams they were made from
  if (ctx) media::CloseInput(&ctx);
}

namespace {

// Only a regular file we created can be "left empty" or discarded; never unlink a device or a pipe.
void RemoveIfEmpty(const std::string& APath, bool ADiscard) {
  struct stat info {};
  if (::stat(APath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (ADiscard || info.st_size == 0))
    ::unlink(APath.c_str());
}

// Whether the folder a file would go in is there (as a folder).
bool FolderIsThere(const std::string& APath) {
  const std::filesystem::path folder = std::filesystem::path(APath).parent_path();
  return base::DirectoryExists(folder.empty() ? "." : folder.string());
}

}  // namespace

int ProveOutputCreatable(const std::string& APath) {
  struct stat info {};
  if (::stat(APath.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return AVERROR(EISDIR);
    return ::access(APath.c_str(), W_OK) == 0 ? 0 : AVERROR(errno);
  }
  const int missing = errno;
  if (missing == ENOTDIR || (missing == ENOENT && !FolderIsThere(APath))) return 0;  // the run makes it
  if (missing != ENOENT) return AVERROR(missing);
  // O_EXCL: the file removed below is the one made here, never one that appeared meanwhile.
  const int fd = ::open(APath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return AVERROR(errno);
  ::close(fd);
  ::unlink(APath.c_str());
  return 0;
}

TOutputFileEntry::~TOutputFileEntry() {
  streams.clear();
  av::av_dict_free(&mux_opts);
  if (ctx) {
    if (ctx->pb && !(ctx->oformat->flags & AVFMT_NOFILE)) media::CloseOutputIO(&ctx->pb);
    av::avformat_free_context(ctx);
    ctx = nullptr;
  }
  // A conversion given up as stuck removes nothing by name: its part file went with the verdict, and the
  // name may be another output's by now.
  if (created_file && !GivenUp()) RemoveIfEmpty(WrittenName(), discard || !PartName.empty());
}

}  // namespace engine
