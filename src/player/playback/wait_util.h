#pragma once
// Waiting that keeps the main thread responsive: on the main thread pending cross-thread calls are served
// (an engine thread may be waiting for one); elsewhere the caller sleeps on the player's wake-up, which
// every change a waiter looks at notifies.
#include <chrono>
#include <functional>

#include "base/wakeup.h"

namespace player {

bool WaitServing(base::TWakeup& wake, const std::function<bool()>& pred, std::chrono::milliseconds timeout);

}  // namespace player
