#pragma once
// A conversion's signs of life, which a watcher on another thread reads to tell a slow conversion from one
// stuck inside a library call, and the one claim on how a watched conversion ends: by its own final step
// (trailers, sync, names) or given up by the watcher. The thread running a watched conversion names its
// record (TWatchedThread); the engine's steps beat through it, and an unwatched conversion beats nowhere.
//
// Once given up, the thread is no longer the conversion's owner: should the library call ever return,
// it calls no handler of the component, gives no file a name and removes none by name (another output
// may hold that name by then); it only lets go of what it holds.
#include <atomic>
#include <cstdint>

namespace engine {

class TSignsOfLife {
 public:
  // A new conversion: no end claimed, alive now.
  void Arm();
  void Beat();
  // Steady-clock microseconds of the last sign of life.
  int64_t LastBeat() const { return FLastBeat.load(); }
  // The watcher's claim; false when the final step has begun, the thread is inside one of the
  // component's handlers (our code, not a library's), or the conversion was given up already.
  bool ClaimGivenUp();
  // The thread's claim before its final step; false once given up. Later claims hold as the first.
  bool ClaimFinalStep();
  bool InFinalStep() const { return FEnd.load() == kFinalStep; }
  bool GivenUp() const { return FEnd.load() == kGivenUp; }
  // Around a call into the component's handlers: false (and no call) once given up. A true answer in the
  // open state must be followed by LeaveHandler.
  bool EnterHandler(bool& ALeave);
  void LeaveHandler();

 private:
  static constexpr int kOpen = 0, kInHandler = 1, kFinalStep = 2, kGivenUp = 3;
  std::atomic<int64_t> FLastBeat{0};
  std::atomic<int> FEnd{kOpen};
};

// Names ASigns as the calling thread's record while it lives.
class TWatchedThread {
 public:
  explicit TWatchedThread(TSignsOfLife& ASigns);
  ~TWatchedThread();
  TWatchedThread(const TWatchedThread&) = delete;
  TWatchedThread& operator=(const TWatchedThread&) = delete;
};

// On the thread running a conversion: a packet read, a frame coded, a packet written.
void Beat();
// Before the final step: false when the watcher gave the conversion up, so that the files are no longer
// this thread's to finish; true for an unwatched conversion.
bool ClaimFinalStep();
// The conversion on this thread was given up.
bool GivenUp();

// A call from the conversion into the component's handlers (progress, pictures, the custom hook, the
// preview window): Allowed() is false once the conversion was given up, as the component may be gone by
// then; while allowed, the watcher does not give the conversion up, the thread being in our own code.
class THandlerCall {
 public:
  THandlerCall();
  ~THandlerCall();
  THandlerCall(const THandlerCall&) = delete;
  THandlerCall& operator=(const THandlerCall&) = delete;
  bool Allowed() const { return FAllowed; }

 private:
  TSignsOfLife* FSigns;
  bool FAllowed = true;
  bool FLeave = false;
};

// Steady-clock microseconds: the clock of the signs of life.
int64_t SteadyMicros();

// For the tests of stuck conversions: when VORNEL_TEST_BLOCK_ENCODER names a file, one encoder call of the
// process is held, as a damaged input held the AV1 encoder: the first, or the one counted by
// VORNEL_TEST_BLOCK_ENCODER_CALL. The file is made once the call is held; the call goes on when a writer
// opens the named pipe "<file>.release" (when the test made one), else never.
void BlockWhenTestsAsk();

}  // namespace engine
