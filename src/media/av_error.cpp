/*
 * Turns error codes into the texts the rest of the media code shows. AVErrorString tries the
 * program's own non-regular-input codes first, then av_strerror, then the system's text for a
 * negated errno, and falls back to ErrorNumberText. ClassicOpenErrorText looks up the own codes
 * and then a fixed table of common open failures. OpenErrorMessage puts the file name before that
 * text, or before AVErrorString when the table has no row; AVErrorText makes the same call.
 */
#include "media/av_error.h"

#include <cerrno>
#include <cstring>

#include "base/text.h"
#include "media/av.h"

namespace media {
namespace {

struct TErrorRow {
  int Code;
  const char* Text;
};

// Older library generations used errno values for several of these; both forms read the same.
constexpr TErrorRow kOpenErrors[] = {
    {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg"},
    {AVERROR_PROTOCOL_NOT_FOUND, "Unsupported network protocol"},
    {AVERROR_DEMUXER_NOT_FOUND, "Unknown format"},
    {AVERROR(EILSEQ), "Unknown format"},
    {AVERROR(EDOM), "Number syntax expected in filename"},
    {AVERROR_EOF, "End of file"},
    {AVERROR(EPIPE), "End of file"},
    {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
    {AVERROR(EINVAL), "Invalid data found when processing input"},
    {AVERROR(ENOMEM), "Not enough memory"},
    {AVERROR(EIO), "I/O error"},
    {AVERROR(ENOENT), "No such file or directory"},
};

constexpr TErrorRow kOwnErrors[] = {
    {kErrorInputIsFifo, "not a regular file but a FIFO (named pipe)"},
    {kErrorInputIsSocket, "not a regular file but a socket"},
    {kErrorInputIsDevice, "not a regular file but a device"},
};

// A linear search of the three own codes; nullptr tells the caller to go on to the library's
// texts.
const char* OwnErrorText(int AErrorCode) {
  for (const TErrorRow& row : kOwnErrors)
    if (row.Code == AErrorCode) return row.Text;
  return nullptr;
}

}  // namespace

std::string ErrorNumberText(int AErrorCode) { return base::Format("Error number %d occurred", AErrorCode); }

std::string AVErrorString(int AErrorCode) {
  if (const char* own = OwnErrorText(AErrorCode)) return own;
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  // av_strerror is a run-time bound pointer, so it is tested for null before the call; a nonzero
  // return means the library had no text and the search goes on.
  if (av::av_strerror && av::av_strerror(AErrorCode, text, sizeof text) == 0) return text;
  // The system's own text for an errno code, also while avutil is not bound.
  if (AErrorCode < 0 && AErrorCode > -4096) {
    char buffer[256] = {};
    return ::strerror_r(-AErrorCode, buffer, sizeof buffer);  // GNU form: returns the text
  }
  // Reached for a positive code, or for a negative one at -4096 or below, that av_strerror could
  // not describe.
  return ErrorNumberText(AErrorCode);
}

const char* ClassicOpenErrorText(int AErrorCode) {
  if (const char* own = OwnErrorText(AErrorCode)) return own;
  for (const TErrorRow& row : kOpenErrors)
    if (row.Code == AErrorCode) return row.Text;
  return nullptr;
}

std::string OpenErrorMessage(const std::string& AFileName, int AErrorCode) {
  const char* classic = ClassicOpenErrorText(AErrorCode);
  return AFileName + ": " + (classic ? std::string(classic) : AVErrorString(AErrorCode));
}

std::string AVErrorText(const std::string& AFileName, int AErrorCode) {
  return OpenErrorMessage(AFileName, AErrorCode);
}

}  // namespace media
