// TCustomPlayer: opening, stopping, the play and event threads, and event posting.
#include "player/component/media_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "base/main_thread.h"
#include "base/text.h"
#include "media/ff_logger.h"
#include "media/ffmpeg_loader.h"
#include "player/component/player_core.h"
#include "player/playback/wait_util.h"

namespace player {

using media::TLogLevel;
using std::chrono::milliseconds;
// A year, used as "no deadline" for WaitServing where the wait ends only on its condition.
constexpr auto kForever = std::chrono::hours(24 * 365);

static_assert(kNoPTS == AV_NOPTS_VALUE && kSwsBicubic == SWS_BICUBIC,
              "the player's copies of library values");

// The core is built with a reference back to this player, so the player must exist for the core's
// whole life.
TCustomPlayer::TCustomPlayer() : FCore(std::make_unique<TPlayerCore>(*this)) {}

TCustomPlayer::~TCustomPlayer() {
  // The handlers are cleared before Stop, so teardown calls none of them; with OnState empty,
  // PostState turns the final stop into a peEndThread entry, which still ends the event thread.
  OnPosition = nullptr;
  OnState = nullptr;
  OnHook = nullptr;
  Stop(true);
}

bool TCustomPlayer::AVLibLoaded() { return media::Loader().Loaded(media::kPlayerLibraries); }

// An empty path keeps the loader's current library path; on failure the loader's message becomes
// LastErrMsg.
bool TCustomPlayer::LoadAVLib(const std::string& ALibraryPath) {
  auto& loader = media::Loader();
  if (!ALibraryPath.empty()) loader.SetLibraryPath(ALibraryPath);
  if (loader.Load(media::kPlayerLibraries)) return true;
  SetLastErrMsg(loader.LastErrMsg());
  return false;
}

void TCustomPlayer::UnloadAVLib() { media::Loader().Unload(media::kPlayerLibraries); }

std::shared_ptr<TVideoState> TCustomPlayer::State() const {
  std::lock_guard lock(FCore->FStateLock);
  return FCore->FVideoState;
}

void TCustomPlayer::SetState(std::shared_ptr<TVideoState> state) {
  std::lock_guard lock(FCore->FStateLock);
  FCore->FVideoState = std::move(state);
}

void TCustomPlayer::SetLastErrMsg(const std::string& msg) {
  std::lock_guard lock(FCore->FTextLock);
  FCore->FLastErrMsg = msg;
}

std::string TCustomPlayer::LastErrMsg() const {
  std::lock_guard lock(FCore->FTextLock);
  return FCore->FLastErrMsg;
}

std::string TCustomPlayer::FileName() const {
  std::lock_guard lock(FCore->FTextLock);
  return FCore->FFileName;
}

std::string TCustomPlayer::Format() const {
  std::lock_guard lock(FCore->FTextLock);
  return FCore->FFormat;
}

std::string TCustomPlayer::VideoFilters() const {
  std::lock_guard lock(FCore->FTextLock);
  return FCore->FVideoFilters;
}

void TCustomPlayer::SetVideoFilters(const std::string& AFilters) {
  std::lock_guard lock(FCore->FTextLock);
  FCore->FVideoFilters = AFilters;
}

void TCustomPlayer::ReportError(const std::string& msg, bool store) {
  if (store) SetLastErrMsg(msg);
  media::FFLogger().Log(this, TLogLevel::llError, msg);
}

// An unknown format name throws and leaves the stored format as it was; an empty name clears it,
// so the input format is found by probing.
void TCustomPlayer::SetFormat(const std::string& AName) {
  if (!AVLibLoaded()) {
    ReportError("libav or libsdl not loaded.", true);
    return;
  }
  const AVInputFormat* fmt = nullptr;
  if (!AName.empty()) {
    fmt = av::av_find_input_format(AName.c_str());
    if (!fmt) throw std::runtime_error(base::Format("Unknown input format: %s", AName.c_str()));
  }
  std::lock_guard lock(FCore->FTextLock);
  FCore->FFormat = AName;
  FCore->FInputFormat = fmt;
}

int TCustomPlayer::AudioVolume() const { return FCore->FAudioVolume; }
// Values outside 0..128 are clamped, e.g. 200 becomes 128 and -5 becomes 0.
void TCustomPlayer::SetAudioVolume(int AVolume) { FCore->FAudioVolume = std::clamp(AVolume, 0, 128); }
bool TCustomPlayer::Mute() const { return FCore->FMute; }
void TCustomPlayer::SetMute(bool AOn) { FCore->FMute = AOn; }
float TCustomPlayer::AspectRatio() const { return FCore->FAspectRatio; }
TShowAudio TCustomPlayer::ShowAudio() const { return FCore->FShowAudio; }
VideoSink* TCustomPlayer::ScreenHandle() const { return FCore->FScreenHandle; }
int64_t TCustomPlayer::CurrentPTS() const { return FCore->FCurrentPTS; }
TPlayState TCustomPlayer::PlayState() const { return FCore->FState; }
bool TCustomPlayer::Seeking() const { return FCore->FSeeking; }
int TCustomPlayer::PendingEvents() const { return FCore->FPlayEvent.Count(); }

void TCustomPlayer::SetAspectRatio(float ARatio) {
  // exchange returns the old ratio, so a redisplay is queued only when the ratio really changed
  // and a file is open.
  if (FCore->FAspectRatio.exchange(ARatio) != ARatio && State()) PushLoopEvent({TLoopEventKind::leRedisplay});
}

void TCustomPlayer::SetShowAudio(TShowAudio AMode) {
  FCore->FShowAudio = AMode;
  auto is = State();
  // Only a running file with audio and a display takes the new mode at once; otherwise it is kept
  // for the next Open.
  if (is && is->HasAudio() && !DisableDisplay) {
    is->FShowAudio = AMode;
    is->NudgeRefresh();
  }
}

bool TCustomPlayer::Paused() const {
  auto is = State();
  // With no file open the player counts as paused.
  return !is || is->FPaused;
}

const AVFormatContext* TCustomPlayer::FormatContext() const {
  auto is = State();
  return is ? is->FFormatContext : nullptr;
}

TCustomPlayer::TPlayStats TCustomPlayer::Stats() const {
  TPlayStats stats;
  auto is = State();
  if (!is) return stats;
  stats.PicturesShown = is->FPicturesShown;
  stats.PicturesDropped = is->FPicturesDropped;
  // Both times are in microseconds, e.g. 250000 between open and first picture gives 0.25 s;
  // FirstPictureDelay stays at its default until a picture has been shown.
  if (is->FFirstPictureTime)
    stats.FirstPictureDelay = static_cast<double>(is->FFirstPictureTime - FCore->FOpenTime) / 1e6;
  // The average is left unset when no differences were counted, so it never divides by zero.
  if (is->FAVDiffCount) stats.AverageAVDiff = is->FAVDiffSum / is->FAVDiffCount;
  return stats;
}

// -- SDL

bool TCustomPlayer::StartSDL() {
  // The driver choices keep their Windows names and map to SDL2's drivers: DirectSound to the desktop sound
  // server, waveOut to ALSA. The default leaves SDL its own choice (SDL_AUDIODRIVER from the environment).
  switch (AudioDriver.load()) {
    case TAudioDriver::adDefault:
      sdl::SDL_ResetHint(SDL_HINT_AUDIODRIVER);
      break;
    case TAudioDriver::adDirectSound:
      sdl::SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "pulseaudio", SDL_HINT_OVERRIDE);
      break;
    case TAudioDriver::adWaveOut:
      sdl::SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "alsa", SDL_HINT_OVERRIDE);
      break;
  }
  if (sdl::SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    ReportError(base::Format("Could not initialize SDL with ScreenHandle(%u): %s",
                             static_cast<unsigned>(reinterpret_cast<uintptr_t>(FCore->FScreenHandle)),
                             sdl::SDL_GetError()),
                true);
    return false;
  }
  // The flag pairs each successful init with one quit; QuitSDL's exchange makes a second quit a
  // no-op.
  FCore->FSDLStarted = true;
  const char* driver = sdl::SDL_GetCurrentAudioDriver();
  media::FFLogger().Log(this, TLogLevel::llDebug, "using audio driver: %s", driver ? driver : "(none)");
  return true;
}

void TCustomPlayer::QuitSDL() {
  if (FCore->FSDLStarted.exchange(false)) sdl::SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// -- Open and Stop

bool TCustomPlayer::Open(const std::string& AFileName, VideoSink* AScreenHandle, bool APaused) {
  if (!AVLibLoaded()) {
    ReportError("libav or libsdl not loaded.", true);
    return false;
  }
  // Any earlier file is stopped and its threads joined before this one starts.
  Stop(true);
  FCore->FScreenHandle = AScreenHandle;
  if (!StartSDL()) return false;
  {
    std::lock_guard lock(FCore->FLoopLock);
    // Loop events left from an earlier play are dropped, so a stale leQuit cannot end the new loop
    // at once.
    FCore->FLoopEvents.clear();
  }
  FCore->FPlayEvent.Clear();
  FCore->FOpenTime = av::av_gettime_relative();
  const AVInputFormat* fmt;
  {
    std::lock_guard lock(FCore->FTextLock);
    fmt = FCore->FInputFormat;
  }
  auto is = std::make_shared<TVideoState>(FCore->FHost, *this, *FCore, AFileName, fmt, APaused);
  if (!is->StartReadThread()) {
    ReportError("SDL_CreateThread() failed.", true);
    QuitSDL();
    return false;
  }
  // Open blocks until the read thread leaves osOpening.
  WaitServing(
      FCore->FWake, [&] { return is->FOpened != TOpenState::osOpening; }, kForever);
  if (is->FOpened != TOpenState::osOpened) {
    // On failure it also waits for osFailedAndEnded, so the read thread has finished before Close
    // takes the state apart.
    WaitServing(
        FCore->FWake, [&] { return is->FOpened == TOpenState::osFailedAndEnded; }, kForever);
    is->Close();
    ResetPerPlay();
    QuitSDL();
    return false;
  }
  // The state is published before the refresh, event and play threads start, so each of them finds
  // it through State().
  SetState(is);
  FCore->FPlaying = true;
  if (!is->HasVideo() && !DisableDisplay) is->FShowAudio = ShowAudio();
  if (DisableDisplay) is->FShowAudio = TShowAudio::saNone;
  // The thread gets a raw pointer; the TVideoState is kept alive by the shared pointer in the core
  // until CloseEngine clears it.
  is->FRefreshTid = std::thread([raw = is.get()] { raw->RefreshThread(); });
  {
    std::lock_guard lock(FCore->FTextLock);
    FCore->FFileName = AFileName;
  }
  FireFileOpen(*is);

  // The stop event is reset before the play thread starts, so JoinThreads and WaitForStop wait for
  // this play's signal and not an earlier one.
  FCore->FStopEvent.reset();
  FCore->FEventThreadDone = false;
  FCore->FEventThread = std::thread([this] { EventThread(); });
  FCore->FPlayThread = std::thread([this] { PlayThread(); });
  return true;
}

void TCustomPlayer::FireFileOpen(TVideoState& is) {
  FCore->FRGBContext.Free();
  {
    std::lock_guard lock(FCore->FHookLock);
    FCore->FHookContext.Free();
  }
  if (OnFileOpen) {
    // An image2 input reports duration 0; a missing video decoder reports -1 for both frame sizes.
    const int64_t duration = is.FIsImage2 ? 0 : is.FDuration.load();
    const int fw = is.FVideoDec ? is.FVideoDec->width : -1;
    const int fh = is.FVideoDec ? is.FVideoDec->height : -1;
    int sw = ScreenWidth, sh = ScreenHeight;
    // The handler gets its own copies of the screen size; they are written back after it returns,
    // even when it threw.
    auto call = [&] { OnFileOpen(this, duration, fw, fh, sw, sh); };
    try {
      if (TriggerEventInMainThread)
        base::MainThread::invokeAndWait(call);
      else
        call();
    } catch (const std::exception& e) {
      // The file is open and its threads run: a failing handler must not leave them without an owner.
      media::FFLogger().Log(this, TLogLevel::llError, std::string("OnFileOpen failed: ") + e.what());
    }
    ScreenWidth = sw;
    ScreenHeight = sh;
  }
  // When the size is still 0 on either side, the sink's client size is used.
  if (FCore->FScreenHandle && (ScreenWidth == 0 || ScreenHeight == 0)) {
    ScreenWidth = FCore->FScreenHandle->ClientWidth();
    ScreenHeight = FCore->FScreenHandle->ClientHeight();
  }
}

void TCustomPlayer::Stop(bool AWaitForStop) {
  if (auto is = State()) {
    // A paused file is unpaused before the quit is posted.
    if (is->FPaused) is->SetPaused(false);
    FCore->FStepping = false;
    RequestQuit();
    if (AWaitForStop) WaitForStop();
  }
  // Without waiting, the threads are only joined by a later Stop(true) or Open.
  if (AWaitForStop) {
    JoinThreads();
    QuitSDL();
  }
}

// The event loop answers a quit request at its next event. One that does not (stuck in a handler, or its
// engine in a read that does not return) is asked once more, then its engine is closed here: 1 s after
// the request while the read thread is inside a read, 2 s after it otherwise. The stop event, the release
// of the loop's lock and each queued main-thread call wake the wait; the times are only its deadlines.
bool TCustomPlayer::WaitForStop() {
  using Clock = std::chrono::steady_clock;
  // The state is gone once CloseEngine has run, whether from the loop or from here.
  const auto stopped = [this] { return FCore->FStopEvent.isSet() || !State(); };
  const auto waitStopped = [&](Clock::time_point ADeadline) {
    const auto left = std::chrono::ceil<milliseconds>(ADeadline - Clock::now());
    return WaitServing(FCore->FWake, stopped, std::max(left, milliseconds(0)));
  };
  // The loop holds its lock only while it handles one event; false when the stop came first.
  const auto lockLoop = [&] {
    while (!FCore->FDataLock.try_lock()) {
      WaitServing(
          FCore->FWake, [&] { return stopped() || !FCore->FDataLock.Held(); }, kForever);
      if (stopped()) return false;
    }
    return true;
  };
  // From here on each release of the loop's lock wakes FWake, so lockLoop's wait notices it.
  FCore->FDataLock.NotifyOnRelease(&FCore->FWake);
  const Clock::time_point asked = Clock::now();
  // Both deadlines count from the same request: 1 s after it, then 2 s after it.
  for (const auto patience : {std::chrono::seconds(1), std::chrono::seconds(2)}) {
    if (waitStopped(asked + patience)) return true;
    if (!lockLoop()) return true;
    auto is = State();
    if (!is) {
      FCore->FDataLock.unlock();
      return true;
    }
    // In the first round, with the read thread not inside a read, the loop is only asked to quit
    // again; otherwise (inside a read, or the second round) the engine is closed here.
    if (patience < std::chrono::seconds(2) && !is->FReading) {
      RequestQuit();
      FCore->FDataLock.unlock();
      continue;
    }
    // The event loop does not answer: close the engine here.
    media::FFLogger().Log(this, TLogLevel::llWarning,
                          "the play thread did not stop; closing the engine directly");
    // The loop's lock is held, so the event loop cannot be handling an event while the engine is
    // closed.
    CloseEngine();
    FCore->FDataLock.unlock();
    RequestQuit();  // wakes the event loop, which then finds the engine gone
    // false tells the caller that the engine was closed here and not by the event loop.
    return false;
  }
  return false;
}

void TCustomPlayer::JoinThreads() {
  if (FCore->FPlayThread.joinable()) {
    // A thread cannot join itself, so the play thread is detached when Stop is called from it.
    if (FCore->FPlayThread.get_id() == std::this_thread::get_id()) {
      FCore->FPlayThread.detach();  // Stop with waiting from inside a handler on the play thread
    } else {
      // The wait serves FWake while the play thread finishes, then joins it.
      WaitServing(
          FCore->FWake, [this] { return FCore->FStopEvent.isSet(); }, kForever);
      FCore->FPlayThread.join();
    }
  }
  if (FCore->FEventThread.joinable()) {
    // A nonzero FDeliveringEvent means this thread is running a handler for the event thread,
    // which waits in invokeAndWait; joining it here would never return.
    if (FCore->FEventThread.get_id() == std::this_thread::get_id() || FCore->FDeliveringEvent) {
      FCore->FEventThread.detach();  // called from an event handler: the thread ends by itself after it
    } else {
      WaitServing(
          FCore->FWake, [this] { return FCore->FEventThreadDone.load(); }, kForever);
      FCore->FEventThread.join();
    }
  }
}

// Every per-play option returns to its default, so the next Open starts clean; the seek event is
// signalled so no waiter on it is left behind.
void TCustomPlayer::ResetPerPlay() {
  FCore->FPlaying = false;
  FCore->FLastPTS = kNoPTS;
  FCore->FCurrentPTS = -1;
  FCore->FStepping = false;
  WantedVideoStream = -1;
  WantedAudioStream = -1;
  WantedSubtitleStream = -1;
  SeekByBytes = -1;
  StartTime = kNoPTS;
  PlayTime = kNoPTS;
  RepeatType = TRepeatType::rtStop;
  VerticalFlip = false;
  FCore->FSeeking = false;
  // FSeeking is cleared before the signal, so a waiter that wakes sees no seek in progress.
  FCore->Signal(FCore->FSeekEvent);
}

void TCustomPlayer::CloseEngine() {
  auto is = State();
  if (!is) return;
  is->Close();
  SetState(nullptr);
  ResetPerPlay();
}

// -- The play thread and its event loop

void TCustomPlayer::RequestQuit() { PushLoopEvent({TLoopEventKind::leQuit}); }

void TCustomPlayer::PushLoopEvent(TLoopEvent ev) {
  {
    std::lock_guard lock(FCore->FLoopLock);
    FCore->FLoopEvents.push_back(ev);
  }
  FCore->FLoopCond.notify_one();
}

void TCustomPlayer::RunEventLoop() {
  for (;;) {
    TLoopEvent ev;
    {
      std::unique_lock lock(FCore->FLoopLock);
      // Events are taken in the order pushed; FLoopLock is released before the event is handled,
      // so PushLoopEvent never waits for a handler.
      FCore->FLoopCond.wait(lock, [this] { return !FCore->FLoopEvents.empty(); });
      ev = FCore->FLoopEvents.front();
      FCore->FLoopEvents.erase(FCore->FLoopEvents.begin());
    }
    // Each event is handled under FDataLock, the lock WaitForStop tries for; if the state is
    // already gone (CloseEngine ran elsewhere) the loop ends.
    std::lock_guard dataLock(FCore->FDataLock);
    auto is = State();
    if (!is) return;
    switch (ev.Kind) {
      case TLoopEventKind::leQuit:
        is->ClearDisplay();
        // A quit clears the display, closes the engine and quits SDL before the loop returns.
        CloseEngine();
        QuitSDL();
        return;
      case TLoopEventKind::leAlloc:
        is->AllocPicture();
        break;
      case TLoopEventKind::leRefresh:
        is->VideoRefresh(true);
        // FRefresh is cleared after the refresh, and the nudge lets the next refresh be queued.
        is->FRefresh = false;
        is->NudgeRefresh();
        break;
      case TLoopEventKind::leCheckPosition:
        CheckPosition(*is);
        break;
      case TLoopEventKind::leRedisplay:
        is->VideoOpen(true);
        is->VideoDisplay();
        break;
      case TLoopEventKind::leExpose:
        if (is->FPaused)
          is->VideoRefresh(false);
        else
          is->VideoDisplay();
        break;
      case TLoopEventKind::leResize:
        // The sizes change only when the sink accepted the new mode; a failed resize leaves them
        // as they were.
        if (FCore->FScreenHandle && FCore->FScreenHandle->SetVideoMode(ev.Width, ev.Height, false)) {
          ScreenWidth = ev.Width;
          ScreenHeight = ev.Height;
          is->FWidth = ev.Width;
          is->FHeight = ev.Height;
          is->FDisplayOpen = true;
          if (is->FPaused) is->VideoRefresh(false);
        }
        break;
    }
  }
}

void TCustomPlayer::PlayThread() {
  PostState(TPlayState::psPlay);
  // An exception from the loop closes the engine; either way psStop is posted and the stop event
  // signalled, so waiters in Stop are released.
  try {
    RunEventLoop();
  } catch (const std::exception& e) {
    media::FFLogger().Log(this, TLogLevel::llFatal, std::string("PlayThread Exception: ") + e.what());
    CloseEngine();
  }
  PostState(TPlayState::psStop);
  FCore->Signal(FCore->FStopEvent);
}

// -- Events

void TCustomPlayer::PostState(TPlayState state) {
  FCore->FState = state;
  // With an OnState handler every state is posted; without one only psStop produces an entry
  // (peEndThread), so the event thread still learns when to end.
  if (OnState)
    FCore->FPlayEvent.Post(TPlayEventKind::peState, static_cast<int64_t>(state));
  else if (state == TPlayState::psStop)
    FCore->FPlayEvent.Post(TPlayEventKind::peEndThread, 0);
}

void TCustomPlayer::PostPosition(int64_t pts) { FCore->FPlayEvent.Post(TPlayEventKind::pePosition, pts); }

void TCustomPlayer::EventThread() {
  auto deliver = [this](const std::function<void()>& call) {
    try {
      if (TriggerEventInMainThread) {
        base::MainThread::invokeAndWait([&] {
          // The counter is raised while the handler runs on the main thread and lowered on throw
          // as well, so JoinThreads sees a true value.
          ++FCore->FDeliveringEvent;
          try {
            call();
          } catch (...) {
            --FCore->FDeliveringEvent;
            throw;
          }
          --FCore->FDeliveringEvent;
        });
      } else {
        call();
      }
    } catch (const std::exception& e) {
      media::FFLogger().Log(this, TLogLevel::llError, std::string("event handler failed: ") + e.what());
    }
  };
  for (;;) {
    TPlayEventEntry entry;
    // With nothing queued the thread sleeps on the queue's event and then tries again.
    if (!FCore->FPlayEvent.Take(entry)) {
      FCore->FPlayEvent.FEvent.wait();
      continue;
    }
    if (entry.Kind == TPlayEventKind::pePosition) {
      // The value is stored in the core before delivery, and the handler reads it from there.
      FCore->FEventPTS = entry.Value;
      if (OnPosition) deliver([this] { OnPosition(this, FCore->FEventPTS); });
    } else if (entry.Kind == TPlayEventKind::peState) {
      FCore->FEventState = static_cast<TPlayState>(entry.Value);
      if (OnState) deliver([this] { OnState(this, FCore->FEventState); });
      // A psStop state, or any other entry kind such as peEndThread, ends the thread.
      if (static_cast<TPlayState>(entry.Value) == TPlayState::psStop) break;
    } else {
      break;
    }
  }
  // The flag and the notify let JoinThreads' wait end before it joins.
  FCore->FEventThreadDone = true;
  FCore->FWake.Notify();
}

// Position, end and play-time checks, after each picture shown (and at the end of the file).
void TCustomPlayer::CheckPosition(TVideoState& is) {
  // An image2 input reports no positions and has no end or play-time checks.
  if (is.FIsImage2) return;
  double clock;
  if (is.HasVideo()) {
    clock = is.GetVideoClock();
  } else if (is.HasAudio()) {
    // Played out, the position is the end of the sound; the last block may still be sounding.
    clock = is.FReachEOF ? is.FAudioClock.load() : is.GetAudioClock();
  } else {
    Stop(false);
    return;
  }
  const int64_t duration = is.FDuration;
  // Clock seconds become microseconds from the file's start, e.g. clock 12.5 s with start 2000000
  // gives 10500000.
  int64_t p = std::llround(clock * 1000000.0) - is.FStartTime;
  // Audio only: once the sound's own duration is reached but the file's duration is longer, the
  // position jumps to the file's duration.
  if (!is.HasVideo() && is.FAudioDuration > 0 && p >= is.FAudioDuration && duration > p) p = duration;
  FCore->FCurrentPTS = p;
  if (duration > 0 && p >= duration) {
    p = duration;
    // At the end, a last position other than the duration is set to 0, so the end position is
    // posted (for any duration above 10000).
    if (FCore->FLastPTS != duration) FCore->FLastPTS = 0;
  }
  // A position is posted only after moving more than 10000 µs (10 ms) from the last one posted, or
  // for the first one.
  if (FCore->FLastPTS == kNoPTS || std::llabs(p - FCore->FLastPTS) > 10000) {
    FCore->FLastPTS = p;
    if (OnPosition) PostPosition(p);
  }
  if (!is.FIsDevice && !is.FEventEOF && is.FReachEOF) {
    // With video the end is posted once; with audio only FEventEOF stays false, so psEnd is posted
    // at each check after EOF.
    if (is.HasVideo()) is.FEventEOF = true;
    PostState(TPlayState::psEnd);
  }
  const int64_t playTime = PlayTime;
  if (playTime != kNoPTS) {
    const int64_t start = StartTime;
    // The limit counts from StartTime when one is set, e.g. start 5000000 and play time 3000000
    // end at 8000000.
    const int64_t limit = start != kNoPTS ? start + playTime : playTime;
    if (p >= limit) {
      switch (RepeatType.load()) {
        case TRepeatType::rtStop:
          Stop(false);
          break;
        case TRepeatType::rtLoop:
          // Looping seeks back to StartTime, or to 0 with sfAny when there is none.
          if (start != kNoPTS)
            Seek(start, sfNone, false);
          else
            Seek(int64_t{0}, sfAny, false);
          break;
        case TRepeatType::rtNone:
          break;
      }
    }
  }
}

}  // namespace player
