#include "engine/ffmpeg/signs_of_life.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>

namespace engine {
namespace {

thread_local TSignsOfLife* tWatched = nullptr;

}  // namespace

int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TSignsOfLife::Arm() {
  FEnd = kOpen;
  Beat();
}

void TSignsOfLife::Beat() { FLastBeat.store(SteadyMicros(), std::memory_order_relaxed); }

bool TSignsOfLife::ClaimGivenUp() {
  int open = kOpen;
  return FEnd.compare_exchange_strong(open, kGivenUp);
}

bool TSignsOfLife::ClaimFinalStep() {
  int state = kOpen;
  return FEnd.compare_exchange_strong(state, kFinalStep) || state == kFinalStep;
}

bool TSignsOfLife::EnterHandler(bool& ALeave) {
  int state = kOpen;
  ALeave = FEnd.compare_exchange_strong(state, kInHandler);
  // In the final step, or a handler inside a handler: the state stays as it is.
  return ALeave || state != kGivenUp;
}

void TSignsOfLife::LeaveHandler() {
  Beat();  // back from our own code: the quiet time starts again
  int inHandler = kInHandler;
  FEnd.compare_exchange_strong(inHandler, kOpen);
}

TWatchedThread::TWatchedThread(TSignsOfLife& ASigns) { tWatched = &ASigns; }

TWatchedThread::~TWatchedThread() { tWatched = nullptr; }

void Beat() {
  if (tWatched) tWatched->Beat();
}

bool ClaimFinalStep() { return !tWatched || tWatched->ClaimFinalStep(); }

bool GivenUp() { return tWatched && tWatched->GivenUp(); }

THandlerCall::THandlerCall() : FSigns(tWatched) {
  if (FSigns) FAllowed = FSigns->EnterHandler(FLeave);
}

THandlerCall::~THandlerCall() {
  if (FLeave) FSigns->LeaveHandler();
}

void BlockWhenTestsAsk() {
  static const char* const marker = std::getenv("VORNEL_TEST_BLOCK_ENCODER");
  static const int heldCall = [] {
    const char* call = std::getenv("VORNEL_TEST_BLOCK_ENCODER_CALL");
    return call ? std::max(1, std::atoi(call)) : 1;
  }();
  static std::atomic<int> calls{0};
  if (!marker || ++calls != heldCall) return;
  if (const int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644); fd >= 0) ::close(fd);
  // Opening the pipe for reading waits for its writer; reading waits until the writer closes it.
  const std::string release = std::string(marker) + ".release";
  int fd;
  while ((fd = ::open(release.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
  }
  if (fd >= 0) {
    char byte;
    for (ssize_t got; (got = ::read(fd, &byte, 1)) != 0;)
      if (got < 0 && errno != EINTR) break;
    ::close(fd);
    return;
  }
  // No way out: held for good. Never destroyed, as the process may end while this thread waits.
  static auto* lock = new std::mutex;
  static auto* never = new std::condition_variable;
  std::unique_lock hold(*lock);
  never->wait(hold, [] { return false; });
}

}  // namespace engine
