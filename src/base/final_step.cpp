/*
 * Counts living TFinalStep objects in one lock-free atomic, so a signal handler can read the count
 * without a lock.
 */
#include "base/final_step.h"

#include <atomic>

namespace base {
namespace {

std::atomic<int> gRunning{0};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

}  // namespace

TFinalStep::TFinalStep() { gRunning.fetch_add(1); }

TFinalStep::~TFinalStep() { gRunning.fetch_sub(1); }

int FinalStepsRunning() { return gRunning.load(); }

}  // namespace base
