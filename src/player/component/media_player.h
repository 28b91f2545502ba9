#pragma once
// TCustomPlayer (published as TMediaPlayer): plays one media file at a time into a VideoSink, with SDL2
// audio output. Methods run on the caller's thread (normally the main thread); position and state
// events are queued by the engine and delivered by the event thread, by default on the main thread.
//
// This header shows only the player's own types: the playback engine, its library objects and the
// player's threads live in TPlayerCore (player_core.h), which only the player's own files include.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/wakeup.h"
#include "player/output/video_sink.h"
#include "player/types/player_settings.h"
#include "player/types/player_types.h"

struct AVFormatContext;

namespace player {

class TPlayerCore;
class TVideoState;
struct TLoopEvent;

class TCustomPlayer : public TPlayerSettings {
 public:
  TCustomPlayer();
  ~TCustomPlayer();
  TCustomPlayer(const TCustomPlayer&) = delete;
  TCustomPlayer& operator=(const TCustomPlayer&) = delete;

  static bool AVLibLoaded();
  bool LoadAVLib(const std::string& ALibraryPath);
  static void UnloadAVLib();

  // AScreenHandle: where pictures go (may be null: pictures are decoded but not shown).
  bool Open(const std::string& AFileName, VideoSink* AScreenHandle, bool APaused);
  void Stop(bool AWaitForStop);
  void Pause();
  void Resume();
  void TogglePause();
  void StepToNextFrame();
  void ToggleAudioDisplay();
  // Absolute: microseconds from the file start (a byte position with sfByte).
  void Seek(int64_t APTS, TSeekFlags ASeekFlags, bool AWaitForSeekEnd);
  // Relative: seconds from the master clock (converted to bytes with sfByte).
  void Seek(double ADelta, TSeekFlags ASeekFlags, bool AWaitForSeekEnd);
  // The picture at the picture queue's read position (0 x 0 without video). Owned by the player and
  // overwritten by the next call.
  const TBitmap& CurrentFrame();
  const TBitmap& CurrentFrame(int64_t& APTS);
  void UpdateScreenPosition();

  // -- Events; assign before Open.
  TFileOpenEvent OnFileOpen;
  THookEvent OnHook;
  TPositionEvent OnPosition;
  TPlayStateEvent OnState;

  // -- Besides the properties (the TPlayerSettings base): what the caller reads and sets while a file plays.
  int AudioVolume() const;
  void SetAudioVolume(int AVolume);  // 0..128, applied at once
  bool Mute() const;
  void SetMute(bool AOn);
  float AspectRatio() const;
  void SetAspectRatio(float ARatio);
  TShowAudio ShowAudio() const;
  void SetShowAudio(TShowAudio AMode);
  std::string Format() const;
  // Throws std::runtime_error "Unknown input format: %s"; reports when the libraries are missing.
  void SetFormat(const std::string& AName);
  std::string VideoFilters() const;
  void SetVideoFilters(const std::string& AFilters);

  // -- Read-only.
  std::string FileName() const;
  std::string LastErrMsg() const;
  VideoSink* ScreenHandle() const;
  bool FullScreen() const { return IsFullScreen; }
  int64_t CurrentPTS() const;
  bool Paused() const;
  TPlayState PlayState() const;
  bool Seeking() const;
  // True once no more input will come until a seek: the end of the file or a read error was reached, or
  // nothing is open. A waiter for pictures stops here instead of at its time limit.
  bool InputEnded() const;
  // Notified by the player's threads when what InputEnded() and the open state look at changes: the
  // wake-up for a caller waiting on them (with base::MainThread::waitUntil on the main thread).
  base::TWakeup& StateWakeup();
  static const char* Version() { return "2.3"; }
  int VideoStreamIndex() const;
  int AudioStreamIndex() const;
  int SubtitleStreamIndex() const;
  bool SetVideoStreamIndex(int AIndex);
  bool SetAudioStreamIndex(int AIndex);
  bool SetSubtitleStreamIndex(int AIndex);
  // The open file's format context (null when nothing is open); valid while the file stays open.
  const AVFormatContext* FormatContext() const;

  // Figures of the current playback (zeros when nothing is open).
  struct TPlayStats {
    int PicturesShown = 0;
    int PicturesDropped = 0;        // late pictures not shown: dropped at display or skipped after decoding
    double FirstPictureDelay = -1;  // seconds from Open to the first picture shown, -1 before
    double AverageAVDiff = 0;       // mean |video - audio clock| when a picture is shown, seconds
  };
  TPlayStats Stats() const;
  int PendingEvents() const;

 private:
  friend class TPlayerHost;  // the engine's calls back into the player
  // The kinds of stream SwitchStream changes.
  enum class TStreamKind { skVideo, skAudio, skSubtitle };

  std::shared_ptr<TVideoState> State() const;
  void SetState(std::shared_ptr<TVideoState> state);
  void SetLastErrMsg(const std::string& msg);
  void ReportError(const std::string& msg, bool store);

  // Engine side.
  void PostState(TPlayState state);
  void PostPosition(int64_t pts);
  void CheckPosition(TVideoState& is);  // position, end and play-time checks
  void CloseEngine();                   // closes the state and resets the per-play settings
  void ResetPerPlay();
  void PushLoopEvent(TLoopEvent ev);
  void RunEventLoop();
  void PlayThread();
  void EventThread();
  void FireFileOpen(TVideoState& is);
  void RequestQuit();
  bool WaitForStop();
  void DoRequestSeek(int64_t pos, int64_t rel, int flags, bool wait);
  bool StartSDL();
  void QuitSDL();
  void JoinThreads();
  bool SwitchStream(TStreamKind kind, int index);

  // Everything the player's methods, its threads and the playback engine share; see player_core.h for
  // which thread owns each part and which lock guards it.
  const std::unique_ptr<TPlayerCore> FCore;
};

using TMediaPlayer = TCustomPlayer;

}  // namespace player
