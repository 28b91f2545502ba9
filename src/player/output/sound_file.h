#pragma once
// A short notification sound (the after-run chime) played once through SDL2, without blocking the caller.
#include <chrono>
#include <string>

namespace player {

// Starts playing a WAV file once on the default audio device and returns at once. False, and nothing
// plays, when SDL cannot be loaded, the file is missing or not a WAV, or no audio device opens. A sound
// still playing from an earlier call is cut off.
bool PlaySoundFile(const std::string& path);

// Waits until the sound started last has played to its end and its device is closed; true when it has
// within the timeout (also when nothing plays).
bool WaitSoundFinished(std::chrono::milliseconds timeout);

}  // namespace player
