// The main thread's wait: it sleeps until a call is queued for it or the state it waits for is notified.
// The deadlines here are an hour: a wait that re-checked only on a timer, or lost a wake-up, would hang
// until the test's own time limit ends it, so none of these tests measures time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/main_thread.h"
#include "base/manual_reset_event.h"
#include "base/wakeup.h"

namespace {

using base::MainThread;
using std::chrono::hours;

constexpr auto kHour = std::chrono::duration_cast<std::chrono::milliseconds>(hours(1));

TEST(MainThreadWait, WakesForAStateANotherThreadChangesAndNotifies) {
  // Each way a waiter can learn of the change: an event's set(), a flag and its wakeup, or a flag and
  // notifyWaiters (a handler run off the main thread) for a wait that names no wakeup.
  enum class TWay { wEvent, wWakeup, wAnyWait };
  for (const TWay way : {TWay::wEvent, TWay::wWakeup, TWay::wAnyWait}) {
    SCOPED_TRACE(static_cast<int>(way));
    base::ManualResetEvent event;
    base::TWakeup wake;
    std::atomic<bool> flag{false};
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the main thread fall asleep
      if (way == TWay::wEvent) {
        event.set();
        return;
      }
      flag = true;
      if (way == TWay::wWakeup)
        wake.Notify();
      else
        MainThread::notifyWaiters();
    });
    bool met = false;
    switch (way) {
      case TWay::wEvent:
        met = MainThread::waitUntil(
            event.wakeup(), [&] { return event.isSet(); }, kHour);
        break;
      case TWay::wWakeup:
        met = MainThread::waitUntil(
            wake, [&] { return flag.load(); }, kHour);
        break;
      case TWay::wAnyWait:
        met = MainThread::waitUntil([&] { return flag.load(); }, kHour);
        break;
    }
    setter.join();
    EXPECT_TRUE(met);
  }
}

TEST(MainThreadWait, NoWakeUpIsLostWhenTheStateChangesAsTheWaitBegins) {
  // The setter races the start of the wait: before it, during the first check, or while it sleeps.
  for (int round = 0; round < 300; ++round) {
    base::ManualResetEvent event;
    std::thread setter([&] { event.set(); });
    MainThread::waitUntil(event.wakeup(), [&] { return event.isSet(); });
    setter.join();
  }
  SUCCEED();
}

TEST(MainThreadWait, ServesACallQueuedWhileItSleeps) {
  // A worker hands a call over while the main thread waits for something else: the call runs at once,
  // and the state it changes (the main thread's own) ends a wait that knows no other wakeup.
  base::TWakeup unrelated;
  std::atomic<bool> ran{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MainThread::invokeAndWait([&] { ran = true; });
  });
  EXPECT_TRUE(MainThread::waitUntil(
      unrelated, [&] { return ran.load(); }, kHour));
  worker.join();

  bool posted = false;  // main thread only
  std::thread poster([&] { MainThread::post([&] { posted = true; }); });
  EXPECT_TRUE(MainThread::waitUntil([&] { return posted; }, kHour));
  poster.join();
}

TEST(MainThreadWait, ANestedWaitInsideAServedCallStillServesTheQueue) {
  // The outer wait serves a call that itself waits; a second worker's call must reach that inner wait.
  base::ManualResetEvent outerDone;
  std::atomic<bool> innerServed{false};
  std::thread first([&] {
    MainThread::invokeAndWait([&] {
      base::TWakeup innerWake;
      std::thread second([&] { MainThread::invokeAndWait([&] { innerServed = true; }); });
      EXPECT_TRUE(MainThread::waitUntil(
          innerWake, [&] { return innerServed.load(); }, kHour));
      second.join();
    });
    outerDone.set();
  });
  MainThread::waitUntil(outerDone.wakeup(), [&] { return outerDone.isSet(); });
  first.join();
  EXPECT_TRUE(innerServed);
}

TEST(MainThreadWait, ADeadlineWithNothingHappeningReturnsFalse) {
  base::TWakeup wake;
  EXPECT_FALSE(MainThread::waitUntil(
      wake, [] { return false; }, std::chrono::milliseconds(30)));
  EXPECT_FALSE(MainThread::waitUntil([] { return false; }, std::chrono::milliseconds(0)));
}

}  // namespace
