/*
 * Finds the picture at a time with media::DecodePictureAt and saves it through the player's
 * snapshot naming and picture writer, returning the same TSnapshotOutcome the key-frame path
 * returns. Every case other than a found picture returns at once, with Result left at its default
 * except for srNoVideo.
 */
#include "cli/exact_snapshot.h"

#include "media/picture_at.h"

namespace cli {

player::TSnapshotOutcome TakeExactSnapshot(const std::string& mediaFile, int64_t atMicroseconds,
                                           player::TPictureType type, const std::string& folder,
                                           const std::function<bool()>& AStopRequested) {
  player::TSnapshotOutcome outcome;
  const media::TPictureAt found = media::DecodePictureAt(mediaFile, atMicroseconds, AStopRequested);
  switch (found.Result) {
    case media::TPictureAtResult::paNoVideo:
      outcome.Result = player::TSnapshotResult::srNoVideo;
      return outcome;
    // A stop is reported like a failure, with only the message set; the caller checks StopSignal
    // itself before looking at the result.
    case media::TPictureAtResult::paStopped:
      outcome.ErrMsg = "stopped";
      return outcome;
    case media::TPictureAtResult::paFailed:
      outcome.ErrMsg = found.ErrMsg;
      return outcome;
    case media::TPictureAtResult::paFound:
      break;
  }
  // The picture's time and size are set before saving, so they are present even when saving fails.
  outcome.PTS = found.PTS;
  outcome.Width = found.Width;
  outcome.Height = found.Height;
  player::TBitmap picture;  // the same row layout
  picture.Width = found.Width;
  picture.Height = found.Height;
  picture.Pixels = found.Pixels;
  // The name is set before SavePicture, so a failed save returns that name together with
  // SavePicture's message in ErrMsg.
  outcome.FileName = player::NextSnapshotName(folder, player::SnapshotBaseName(mediaFile), type);
  if (!player::SavePicture(picture, type, outcome.FileName, outcome.ErrMsg)) return outcome;
  // srSaved is set only after the picture was written.
  outcome.Result = player::TSnapshotResult::srSaved;
  return outcome;
}

}  // namespace cli
