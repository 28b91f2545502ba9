#pragma once
// TVideoState: the playback engine for one open file. Created by TCustomPlayer::Open, closed by the
// event loop (or by Stop's fallback). Threads: read (demux), video (decode + filter + picture queue),
// subtitle, refresh (paces the event loop), SDL's audio callback; the event loop runs on the player's
// play thread.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/wakeup.h"
#include "media/av.h"
#include "media/av_handles.h"
#include "player/output/audio_clock.h"
#include "player/output/audio_device.h"
#include "player/output/audio_display.h"
#include "player/output/video_sink.h"
#include "player/playback/packet_queue.h"
#include "player/playback/playback_host.h"
#include "player/types/player_settings.h"
#include "player/types/player_types.h"

namespace player {

constexpr int VIDEO_PICTURE_QUEUE_SIZE = 2;
constexpr int SUBPICTURE_QUEUE_SIZE = 4;
constexpr int MAX_QUEUE_SIZE = 15 * 1024 * 1024;
constexpr int MIN_AUDIOQ_SIZE = 20 * 16 * 1024;
constexpr int MIN_FRAMES = 5;
constexpr double AV_NOSYNC_THRESHOLD = 10.0;
constexpr double AV_REBASE_THRESHOLD = 0.1;  // without a master clock, a pace this far behind restarts now
constexpr double AUDIO_PREROLL_MAX = 1.0;    // sound waits at most this long for the first picture
constexpr int AUDIO_DIFF_AVG_NB = 20;
constexpr int SAMPLE_CORRECTION_PERCENT_MAX = 10;
constexpr double FRAME_SKIP_FACTOR = 0.05;
constexpr int AUDIO_BUF_BYTES = 288000;  // (192000 * 3) / 2

struct TVideoPicture {
  double PTS = 0;      // presentation time (seconds)
  double Target = 0;   // wall-clock time at which it is shown (seconds), once timed
  bool Timed = false;  // target is fixed (when the picture reached the head of the queue)
  int64_t Pos = -1;    // byte position in the file
  std::unique_ptr<TOverlay> Bmp;
  int Width = 0, Height = 0;
  bool Allocated = false;
  AVPixelFormat PixFmt = AV_PIX_FMT_NONE;
};

struct TSubPicture {
  double PTS = 0;
  AVSubtitle Sub{};
};

// How far the read thread got with opening the file.
enum class TOpenState {
  osOpening,         // still opening
  osOpened,          // the streams are open; Open may return
  osFailed,          // opening failed; the read thread is still cleaning up
  osFailedAndEnded,  // opening failed and the read thread has finished
};

// Opening paused still lets pictures through until the display has one to show.
enum class TOpenPause {
  opNone,           // not opened paused, or its pictures are through
  opFirstPicture,   // waiting for the first picture
  opSecondPicture,  // the first is queued; the second tells the player to report "paused"
};

// What the video thread got from the decoder.
enum class TFrameResult { frPicture, frNone, frAborted };

class TVideoState final : public TAudioSource {
 public:
  TVideoState(TPlaybackHost& host, TPlayerSettings& settings, TPlaybackShared& shared,
              const std::string& fileName, const AVInputFormat* fmt, bool openPaused);
  ~TVideoState();
  TVideoState(const TVideoState&) = delete;
  TVideoState& operator=(const TVideoState&) = delete;

  TPlaybackHost& FHost;          // the player it plays for
  TPlayerSettings& FSettings;    // the player's properties
  TPlaybackShared& FShared;      // what the player's methods and the engine share
  const void* const FLogSender;  // the player, as the sender of the engine's log lines

  // -- Threads. FParseTid and FRefreshTid are joined by Close; video and subtitle threads by stream closing.
  std::thread FParseTid, FVideoTid, FSubtitleTid, FRefreshTid;

  // -- Waiting. Each thread waits on its own condition; WakeAll() after any change of the control flags
  // below (pause, seek, abort, streams), so that every waiter looks again at once.
  base::TWakeup FGate;         // the video and subtitle threads halt here while paused
  base::TWakeup FReaderWake;   // the read thread: room in a queue (the queues notify it), a seek, the end
  base::TWakeup FRefreshWake;  // the refresh thread: a picture queued, a refresh handled, pause, seek, stop
  std::atomic<bool> FRefreshNudge{false};  // raised with FRefreshWake: recompute the next refresh time
  void WakeAll();
  void NudgeRefresh();

  // -- Control. Written by the caller's thread, read by the engine's threads.
  std::atomic<bool> FAbortRequest{false};
  std::atomic<bool> FPaused{false};  // change it through SetPaused, which wakes the waiters
  bool FLastPaused = false;          // read thread only
  std::atomic<bool> FSeekReq{false};
  // Written before FSeekReq is raised, read by the read thread after it sees it.
  int FSeekFlags = 0;
  int64_t FSeekPos = 0;
  int64_t FSeekRel = 0;
  std::atomic<int> FReadPauseReturn{0};
  std::atomic<bool> FRefresh{false};  // a refresh event is queued for the event loop and not yet handled

  // -- Input; FFormatContext belongs to the read thread (others only read its constant parts while it is
  // open).
  const AVInputFormat* FInputFormat = nullptr;  // constant
  AVFormatContext* FFormatContext = nullptr;
  std::string FFileName;  // constant

  // -- Clocks (seconds).
  Tav_sync_type FAVSyncType = Tav_sync_type::AV_SYNC_AUDIO_MASTER;  // constant
  std::atomic<double> FExternalClock{0};
  std::atomic<int64_t> FExternalClockTime{0};
  std::atomic<double> FAudioClock{0};  // written by the audio callback: the end of the sound decoded so far
  TAudioClock FAudioHeard;             // the sound being heard now

  // -- Streams. The indexes are read by any thread. The stream pointers and decoders are written by the
  // read thread while opening (before FOpened is published) or at its end, and by SwitchStream under
  // the player's data lock and FStreamMutex; the play thread reads them under the player's data lock, a
  // stream's own thread (or the audio callback) only while its stream is open. Other threads ask
  // HasVideo/HasAudio.
  std::atomic<int> FAudioStream{-1}, FVideoStream{-1}, FSubtitleStream{-1};
  std::mutex FStreamMutex;  // held while a packet is dispatched and while a stream is switched

  // -- Audio. The decoding fields belong to the audio callback once the device runs.
  std::atomic<bool> FAudioOpen{false};  // set after the audio fields are ready, cleared before they go
  AVStream* FAudioSt = nullptr;
  media::CodecContextPtr FAudioDec;
  TPacketQueue FAudioQ;
  int FAudioChannels = 0, FAudioFreq = 0;  // of the device (signed 16-bit); constant while it is open
  uint8_t* FAudioBuf = nullptr;
  std::vector<uint8_t> FAudioBuf1, FAudioBuf2;
  std::atomic<int> FAudioBufSize{0};
  std::atomic<int> FAudioBufIndex{0};
  std::atomic<bool> FAudioBufSilence{false};  // the current block is filler: it does not move the clock
  media::PacketPtr FAudioPkt;                 // the packet being decoded (empty when none)
  media::FramePtr FAudioFrame;
  bool FAudioPktPending = false;  // FAudioPkt still has to be sent to the decoder
  AVSampleFormat FAudioSrcFmt = AV_SAMPLE_FMT_NONE;
  int FAudioSrcChannels = 0, FAudioSrcRate = 0;
  media::SwrPtr FReformatCtx;
  double FAudioDiffCum = 0;
  double FAudioDiffAvgCoef = 0;
  double FAudioDiffThreshold = 0;
  int FAudioDiffAvgCount = 0;
  bool FAudioFlushed = false;  // the callback met a seek's marker while decoding the current block
  // Opening a file with pictures, the sound waits (silence, the clock unknown) until the first picture
  // is queued, so that neither starts ahead of the other; at most until the deadline.
  std::atomic<bool> FAudioPreroll{false};
  std::atomic<int64_t> FAudioPrerollDeadline{0};  // av_gettime_relative()

  // -- Audio drawing: the audio callback writes the ring, the play thread's painter draws from it.
  std::atomic<TShowAudio> FShowAudio{TShowAudio::saNone};
  TSampleRing FSampleRing;
  TAudioPainter FAudioPainter;
  // The device, last of the audio fields: its callback reads those above.
  TAudioDevice FAudioDevice;

  // -- Subtitles. The decoder belongs to the subtitle thread.
  std::atomic<bool> FSubtitleStreamChanged{false};
  AVStream* FSubtitleSt = nullptr;
  media::CodecContextPtr FSubtitleDec;
  TPacketQueue FSubtitleQ;
  std::mutex FSubPQMutex;
  std::condition_variable FSubPQCond;
  // -- Guarded by FSubPQMutex.
  TSubPicture FSubPQ[SUBPICTURE_QUEUE_SIZE];
  int FSubPQSize = 0, FSubPQRIndex = 0, FSubPQWIndex = 0;

  // -- Video.
  std::atomic<bool> FVideoOpen{false};  // set after the video fields are ready, cleared before they go
  AVStream* FVideoSt = nullptr;
  media::CodecContextPtr FVideoDec;
  TPacketQueue FVideoQ;
  // The pace: the target of the picture timed last (FPictQMutex, or the caller's thread while paused).
  std::atomic<double> FFrameTimer{0};
  double FFrameLastPTS = NAN;          // FPictQMutex: the stamp of the picture timed last; NaN after a seek
  double FFrameLastDelay = 0;          // FPictQMutex: the time between the last two pictures timed
  double FFrameDelay = 0.04;           // video thread: one frame's duration
  std::atomic<double> FVideoClock{0};  // written by the video thread
  std::atomic<double> FVideoCurrentPTS{0};
  std::atomic<double> FVideoCurrentPTSDrift{0};
  std::atomic<int64_t> FVideoCurrentPos{-1};
  std::mutex FPictQMutex;
  std::condition_variable FPictQCond;
  // -- Guarded by FPictQMutex (the slot contents: written by the video thread, read by the play thread).
  TVideoPicture FPictQ[VIDEO_PICTURE_QUEUE_SIZE];
  std::atomic<int> FPictQSize{0};  // also read without the lock by the read thread (the end)
  int FPictQRIndex = 0, FPictQWIndex = 0;
  int FLastShown = -1;  // the slot shown last (the picture on screen)
  // -- Video thread only.
  int FFaultyPTS = 0, FFaultyDTS = 0;
  int64_t FLastDTSForFaultDetection = 0, FLastPTSForFaultDetection = 0;
  media::FilterGraphPtr FGraph;
  AVFilterContext* FInVideoFilter = nullptr;
  AVFilterContext* FOutVideoFilter = nullptr;
  std::atomic<int> FGraphW{0}, FGraphH{0};  // also read by the play thread for the window size
  AVPixelFormat FGraphFmt = AV_PIX_FMT_NONE;
  std::atomic<double> FSkipFrames{1};
  double FSkipFramesIndex = 0;
  bool FDecoderDrained = false;  // the decoder has been sent the end; flushed by the next marker
  // The drained decoder's end has released the picture waiters (the read thread reads it: the end).
  std::atomic<bool> FEndSignalled{false};
  std::atomic<bool> FVideoThreadDone{false};  // it has ended: no picture comes, its queue is not fed

  // -- Display (play thread).
  int FWidth = 0, FHeight = 0, FXLeft = 0, FYTop = 0;
  bool FDisplayOpen = false;

  // -- Engine control.
  std::atomic<TOpenState> FOpened{TOpenState::osOpening};
  std::atomic<int64_t> FStartTime{0};
  std::atomic<int64_t> FDuration{-1};
  std::atomic<int64_t> FAudioDuration{-1};
  std::atomic<bool> FIsImage2{false};    // written by the read thread while opening
  std::atomic<bool> FIsDevice{false};    // written by the read thread while opening
  std::atomic<bool> FErrorEOF{false};    // the end (or a read error) has been logged
  std::atomic<bool> FEventEOF{false};    // the end has been reported (psEnd)
  std::atomic<bool> FReachEOF{false};    // everything read was played out (set by the read thread)
  std::atomic<bool> FInputEnded{false};  // the read thread met the end of the input (until a seek)
  // The read thread's queues are full with no sound among them (until a sound packet or a seek).
  std::atomic<bool> FNoSoundAhead{false};
  std::atomic<bool> FReading{false};  // the read thread is inside av_read_frame
  std::atomic<TOpenPause> FOpenPaused{TOpenPause::opNone};
  std::atomic<bool> FSeekPaused{false};
  std::atomic<bool> FSeekDone{false};
  std::atomic<bool> FSeekFlushed{false};
  std::atomic<int64_t> FBitRate{0};
  std::atomic<int64_t> FReaderPos{0};

  // -- Playback figures for benchmarks and tests (play thread writes, anyone reads).
  std::atomic<int> FPicturesShown{0};
  std::atomic<int> FPicturesDropped{0};
  std::atomic<int64_t> FFirstPictureTime{0};  // av_gettime_relative() of the first picture shown, 0 before
  std::atomic<double> FAVDiffSum{0};
  std::atomic<int> FAVDiffCount{0};

  // Engine operations (files: engine_open.cpp, stream_open.cpp, read_thread.cpp, video_thread.cpp,
  // subtitle_thread.cpp, display.cpp, refresh_thread.cpp, audio_decode.cpp).
  bool StartReadThread();
  void Close();  // aborts and joins every thread, frees the pictures
  void ReadThread();
  bool StreamComponentOpen(int streamIndex);
  void StreamComponentClose(int streamIndex);
  void VideoThread();
  void SubtitleThread();
  void RefreshThread();
  void FillAudio(uint8_t* stream, int len) override;  // SDL's audio thread
  void RequestSeek(int64_t pos, int64_t rel, int flags);
  void TogglePauseEngine();
  void SetPaused(bool on);

  double GetAudioClock();
  double GetVideoClock();
  double GetExternalClock();
  double GetMasterClock();
  bool HasVideo() const { return FVideoOpen; }
  bool HasAudio() const { return FAudioOpen; }

  // Play thread: event loop work.
  void VideoRefresh(bool advance);
  void VideoDisplay();
  void AllocPicture();
  bool VideoOpen(bool force);
  void VideoAudioDisplay();
  void ClearDisplay();
  bool ShowDuePicture();
  bool DropHeadIfLate(const TVideoPicture& vp, double target, double now);
  void AdvanceSubtitles();
  void ShowHead(const TVideoPicture& vp);

  // Video thread helpers.
  void WaitWhilePaused();
  TFrameResult GetVideoFrame(AVFrame* frame);
  TFrameResult StampFrame(AVFrame* frame);
  void FlushVideoDecoder(AVPacket* marker);
  bool OutputPicture(AVFrame* frame, bool stamped, double pts, int64_t pos);

  // Picture timing (picture_timing.cpp); FPictQMutex held.
  double HeadTarget();
  double TargetFor(double pts);
  double DurationAfter(const TVideoPicture& vp) const;
  bool NextIsDue(const TVideoPicture& vp, double target, double now);
  double VideoMasterClock(double now);
  bool SoundPlayedOut() const;
  bool ConfigureFilters(const AVFrame* frame);
  void RunHook(AVFrame* frame, TOverlay& overlay, double pts);

  // Audio helpers (audio_decode.cpp; the audio callback).
  int AudioDecodeFrame(double* ptsPtr);
  int SynchronizeAudio(int16_t* samples, int samplesSize);

 private:
  // Read thread steps (read_thread.cpp).
  bool OpenInput();
  void ReadStreamInfo();
  void SeekToStartTime();
  bool OpenStreams();
  void ReadPackets();
  void CarryOutSeek();
  bool QueuesFull() const;
  bool PlayedOut() const;  // wake FReaderWake when any of its conditions may have come true
  void AtEndOfInput();
  bool ReadOnePacket(AVPacket* pkt);
  void Dispatch(AVPacket* pkt);
  void CloseInput();
  bool FEndMarkerSent = false;  // read thread: the video queue has its end marker for this end
  bool FEOF = false;            // read thread: the input has ended (until the next seek)

  // Audio callback steps (audio_decode.cpp).
  struct THandedSound {
    int From = -1;  // where the sound handed over starts in the device's block (bytes); -1: none yet
    int Bytes = 0;
  };
  bool NextAudioBlock(THandedSound& handed);
  void NoteHandedSound(int64_t calledAt, const THandedSound& handed);
  int ConvertAudioFrame(AVFrame* f);
  bool TakeAudioPacket(AVCodecContext* dec);
  int HeardDelay(int channels);  // audio_display: sample frames from the sound heard to the ring's newest

  // Stream opening and closing steps (stream_open.cpp, engine_open.cpp).
  media::CodecContextPtr OpenDecoder(AVStream* st);
  bool OpenAudioDevice(const AVCodecContext& dec);
  void StartAudio(int streamIndex, AVStream* st, media::CodecContextPtr dec);
  void StartVideo(int streamIndex, AVStream* st, media::CodecContextPtr dec);
  void StartSubtitle(int streamIndex, AVStream* st, media::CodecContextPtr dec);
  void StopAudio();
  void StopVideo();
  void StopSubtitle();
  void ForgetStream(AVMediaType type);

  // Refresh pacing (refresh_thread.cpp): when the event loop next has work (periodic work counts from
  // the last refresh queued), or max() for "when woken".
  std::chrono::steady_clock::time_point NextRefreshTime(std::chrono::steady_clock::time_point last);
};

double NowSeconds();  // wall clock for the refresh pacing

}  // namespace player
