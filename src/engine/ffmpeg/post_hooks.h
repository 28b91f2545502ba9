#pragma once
// A task's post hooks (what runs on every encoded picture) and the process-wide lock that guards every
// change of a task's post hooks and every post-hook run.
#include <cstdint>
#include <mutex>

namespace engine {

// Post hooks of a task, one bit each (a TPostHooks set).
enum TPostHook : uint8_t { phPreview = 1, phBitmap = 2, phHBITMAP = 4 };
using TPostHooks = uint8_t;

std::recursive_mutex& PostHookLock();

}  // namespace engine
