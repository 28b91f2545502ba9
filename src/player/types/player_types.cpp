/*
 * Names play states by enum position, so names must follow TPlayState's declaration order.
 */
#include "player/types/player_types.h"

namespace player {

const char* PlayStateName(TPlayState state) {
  static const char* const names[] = {"Play", "Pause", "Resume", "Step", "Stop", "End"};
  return names[static_cast<int>(state)];
}

}  // namespace player
