#pragma once
// The picture shown at a given time of a media file, decoded exactly: from the key frame at or before the
// time on to the first picture at or after it. Slower than a player's seek, which stops at the key frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace media {

enum class TPictureAtResult { paFound, paNoVideo, paFailed, paStopped };

struct TPictureAt {
  TPictureAtResult Result = TPictureAtResult::paFailed;
  std::string ErrMsg;  // paFailed: "<file name>: <reason>"
  // paFound: the picture as 24-bit B, G, R rows, top row first, Width * 3 bytes each with no padding.
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  int64_t PTS = -1;  // paFound: the picture's time, microseconds from the file's start
};

// Opens the file (media files only: FIFOs and devices are refused), picks its main video stream and
// decodes the first picture whose time is at or after AAtMicroseconds (from the file's start). A time
// past the last picture gives the last picture; PTS says which time that is. AStopRequested is asked
// between packets and ends a blocked read. The converter libraries (or the player's) must be loaded.
TPictureAt DecodePictureAt(const std::string& AFileName, int64_t AAtMicroseconds,
                           const std::function<bool()>& AStopRequested = {});

}  // namespace media
