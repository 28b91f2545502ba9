#include "cli/exact_snapshot.h"

#include <cstring>

#include "media/picture_at.h"

namespace cli {

namespace {

// The decoder's bitmap pads its rows to 4 bytes; the picture writer's rows are unpadded.
player::TBitmap ToWriterBitmap(const media::TBitmap& AFrom) {
  player::TBitmap to;
  to.SetSize(AFrom.Width, AFrom.Height);
  for (int r = 0; r < AFrom.Height; ++r)
    std::memcpy(to.Row(r), AFrom.Row(r), static_cast<size_t>(to.Stride()));
  return to;
}

}  // namespace

player::TSnapshotOutcome TakeExactSnapshot(const std::string& mediaFile, int64_t atMicroseconds,
                                           player::TPictureType type, const std::string& folder,
                                           const std::function<bool()>& AStopRequested) {
  player::TSnapshotOutcome outcome;
  const media::TPictureAt found = media::DecodePictureAt(mediaFile, atMicroseconds, AStopRequested);
  switch (found.Result) {
    case media::TPictureAtResult::paNoVideo:
      outcome.Result = player::TSnapshotResult::srNoVideo;
      return outcome;
    case media::TPictureAtResult::paStopped:
      outcome.ErrMsg = "stopped";
      return outcome;
    case media::TPictureAtResult::paFailed:
      outcome.ErrMsg = found.ErrMsg;
      return outcome;
    case media::TPictureAtResult::paFound:
      break;
  }
  outcome.PTS = found.PTS;
  outcome.Width = found.Bitmap.Width;
  outcome.Height = found.Bitmap.Height;
  outcome.FileName = player::NextSnapshotName(folder, player::SnapshotBaseName(mediaFile), type);
  if (!player::SavePicture(ToWriterBitmap(found.Bitmap), type, outcome.FileName, outcome.ErrMsg))
    return outcome;
  outcome.Result = player::TSnapshotResult::srSaved;
  return outcome;
}

}  // namespace cli
