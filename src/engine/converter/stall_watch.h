#pragma once
// A thread that watches a threaded run's conversions and gives up those that show no sign of life for
// too long: a conversion stuck inside a library call would otherwise hold its job, the run and every stop
// for ever. It sleeps until the earliest moment a conversion could be overdue, or until woken (a task
// started, stopped or resumed), and then looks again.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class TStallWatch {
 public:
  // A look, on the watch thread, at the steady-clock microseconds ANowMicros: it gives up what is overdue
  // and answers when to look next (steady-clock microseconds), or kNever to wait for a wake.
  using TLook = std::function<int64_t(int64_t ANowMicros)>;
  static constexpr int64_t kNever = INT64_MAX;

  TStallWatch() = default;
  ~TStallWatch() { End(); }
  TStallWatch(const TStallWatch&) = delete;
  TStallWatch& operator=(const TStallWatch&) = delete;

  // Starts watching with a first look at once; a watch already running is ended first.
  void Begin(TLook ALook);
  // Look again now: what the last look saw has changed.
  void Wake();
  // Ends the watch and waits for a look under way; from inside a look, the thread ends after it.
  void End();

 private:
  void Run(const TLook& ALook);

  // -- All of the following fields are guarded by FLock.
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FQuit = false;
  bool FWoken = false;
  std::thread FThread;
};

}  // namespace engine
