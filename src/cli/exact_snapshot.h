#pragma once
// vornel-cli snapshot's exact path: the picture at the asked time itself, not the key frame before it.
#include <cstdint>
#include <functional>
#include <string>

#include "player/snapshot/snapshot.h"

namespace cli {

// Decodes the picture at atMicroseconds (the last picture when the time is past the end) and saves it as
// folder/<file base name>_<first free number>.<type>, as the player's snapshot does. The converter's
// libraries must be loaded. Once AStopRequested says so, nothing is written ("stopped").
player::TSnapshotOutcome TakeExactSnapshot(const std::string& mediaFile, int64_t atMicroseconds,
                                           player::TPictureType type, const std::string& folder,
                                           const std::function<bool()>& AStopRequested);

}  // namespace cli
