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

#include "media/av.h"
#include "media/av_handles.h"
#include "player/output/audio_clock.h"
#include "player/output/audio_device.h"
#include "player/output/audio_display.h"
#include "player/output/video_sink.h"
#include "player/playback/packet_queue.h"
#include "player/playback/playback_host.h"
#include "player/playback/wakeup.h"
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
  double pts = 0;      // presentation time (seconds)
  double target = 0;   // wall-clock time at which it is shown (seconds), once timed
  bool timed = false;  // target is fixed (when the picture reached the head of the queue)
  int64_t pos = -1;    // byte position in the file
  std::unique_ptr<TOverlay> bmp;
  int width = 0, height = 0;
  bool allocated = false;
  AVPixelFormat pix_fmt = AV_PIX_FMT_NONE;
};

struct TSubPicture {
  double pts = 0;
  AVSubtitle sub{};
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

  TPlaybackHost& Host;          // the player it plays for
  TPlayerSettings& Settings;    // the player's properties
  TPlaybackShared& Shared;      // what the player's methods and the engine share
  const void* const LogSender;  // the player, as the sender of the engine's log lines

  // -- Threads. parse_tid and refresh_tid are joined by Close; video and subtitle threads by stream closing.
  std::thread parse_tid, video_tid, subtitle_tid, refresh_tid;

  // -- Waiting. Each thread waits on its own condition; WakeAll() after any change of the control flags
  // below (pause, seek, abort, streams), so that every waiter looks again at once.
  TWakeup gate;          // the video and subtitle threads halt here while paused
  TWakeup reader_wake;   // the read thread: room in a queue (the queues notify it), a seek, the end
  TWakeup refresh_wake;  // the refresh thread: a picture queued, a refresh handled, pause, seek, stop
  std::atomic<bool> refresh_nudge{false};  // raised with refresh_wake: recompute the next refresh time
  void WakeAll();
  void NudgeRefresh();

  // -- Control. Written by the caller's thread, read by the engine's threads.
  std::atomic<bool> abort_request{false};
  std::atomic<bool> paused{false};  // change it through SetPaused, which wakes the waiters
  bool last_paused = false;         // read thread only
  std::atomic<bool> seek_req{false};
  // Written before seek_req is raised, read by the read thread after it sees it.
  int seek_flags = 0;
  int64_t seek_pos = 0;
  int64_t seek_rel = 0;
  std::atomic<int> read_pause_return{0};
  std::atomic<bool> refresh{false};  // a refresh event is queued for the event loop and not yet handled

  // -- Input; ic belongs to the read thread (others only read its constant parts while it is open).
  const AVInputFormat* iformat = nullptr;  // constant
  AVFormatContext* ic = nullptr;
  std::string filename;  // constant

  // -- Clocks (seconds).
  Tav_sync_type av_sync_type = Tav_sync_type::AV_SYNC_AUDIO_MASTER;  // constant
  std::atomic<double> external_clock{0};
  std::atomic<int64_t> external_clock_time{0};
  std::atomic<double> audio_clock{0};  // written by the audio callback: the end of the sound decoded so far
  TAudioClock audio_heard;             // the sound being heard now

  // -- Streams. The indexes are read by any thread. The stream pointers and decoders are written by the
  // read thread while opening (before Opened is published) or at its end, and by SwitchStream under
  // the player's data lock and stream_mutex; the play thread reads them under the player's data lock, a
  // stream's own thread (or the audio callback) only while its stream is open. Other threads ask
  // HasVideo/HasAudio.
  std::atomic<int> audio_stream{-1}, video_stream{-1}, subtitle_stream{-1};
  std::mutex stream_mutex;  // held while a packet is dispatched and while a stream is switched

  // -- Audio. The decoding fields belong to the audio callback once the device runs.
  std::atomic<bool> audio_open{false};  // set after the audio fields are ready, cleared before they go
  AVStream* audio_st = nullptr;
  media::CodecContextPtr audio_dec;
  TPacketQueue audioq;
  int audio_channels = 0, audio_freq = 0;  // of the device (signed 16-bit); constant while it is open
  uint8_t* audio_buf = nullptr;
  std::vector<uint8_t> audio_buf1, audio_buf2;
  std::atomic<int> audio_buf_size{0};
  std::atomic<int> audio_buf_index{0};
  std::atomic<bool> audio_buf_silence{false};  // the current block is filler: it does not move the clock
  media::PacketPtr audio_pkt;                  // the packet being decoded (empty when none)
  media::FramePtr audio_frame;
  bool audio_pkt_pending = false;  // audio_pkt still has to be sent to the decoder
  AVSampleFormat audio_src_fmt = AV_SAMPLE_FMT_NONE;
  int audio_src_channels = 0, audio_src_rate = 0;
  media::SwrPtr reformat_ctx;
  double audio_diff_cum = 0;
  double audio_diff_avg_coef = 0;
  double audio_diff_threshold = 0;
  int audio_diff_avg_count = 0;
  bool audio_flushed = false;  // the callback met a seek's marker while decoding the current block
  // Opening a file with pictures, the sound waits (silence, the clock unknown) until the first picture
  // is queued, so that neither starts ahead of the other; at most until the deadline.
  std::atomic<bool> audio_preroll{false};
  std::atomic<int64_t> audio_preroll_deadline{0};  // av_gettime_relative()

  // -- Audio drawing: the audio callback writes the ring, the play thread's painter draws from it.
  std::atomic<TShowAudio> show_audio{TShowAudio::saNone};
  TSampleRing sample_ring;
  TAudioPainter audio_painter;
  // The device, last of the audio fields: its callback reads those above.
  TAudioDevice audio_device;

  // -- Subtitles. The decoder belongs to the subtitle thread.
  std::atomic<bool> subtitle_stream_changed{false};
  AVStream* subtitle_st = nullptr;
  media::CodecContextPtr subtitle_dec;
  TPacketQueue subtitleq;
  std::mutex subpq_mutex;
  std::condition_variable subpq_cond;
  // -- Guarded by subpq_mutex.
  TSubPicture subpq[SUBPICTURE_QUEUE_SIZE];
  int subpq_size = 0, subpq_rindex = 0, subpq_windex = 0;

  // -- Video.
  std::atomic<bool> video_open{false};  // set after the video fields are ready, cleared before they go
  AVStream* video_st = nullptr;
  media::CodecContextPtr video_dec;
  TPacketQueue videoq;
  // The pace: the target of the picture timed last (pictq_mutex, or the caller's thread while paused).
  std::atomic<double> frame_timer{0};
  double frame_last_pts = NAN;         // pictq_mutex: the stamp of the picture timed last; NaN after a seek
  double frame_last_delay = 0;         // pictq_mutex: the time between the last two pictures timed
  double frame_delay = 0.04;           // video thread: one frame's duration
  std::atomic<double> video_clock{0};  // written by the video thread
  std::atomic<double> video_current_pts{0};
  std::atomic<double> video_current_pts_drift{0};
  std::atomic<int64_t> video_current_pos{-1};
  std::mutex pictq_mutex;
  std::condition_variable pictq_cond;
  // -- Guarded by pictq_mutex (the slot contents: written by the video thread, read by the play thread).
  TVideoPicture pictq[VIDEO_PICTURE_QUEUE_SIZE];
  std::atomic<int> pictq_size{0};  // also read without the lock by the read thread (the end)
  int pictq_rindex = 0, pictq_windex = 0;
  int last_shown = -1;  // the slot shown last (the picture on screen)
  // -- Video thread only.
  int faulty_pts = 0, faulty_dts = 0;
  int64_t last_dts_for_fault_detection = 0, last_pts_for_fault_detection = 0;
  media::FilterGraphPtr graph;
  AVFilterContext* in_video_filter = nullptr;
  AVFilterContext* out_video_filter = nullptr;
  std::atomic<int> graph_w{0}, graph_h{0};  // also read by the play thread for the window size
  AVPixelFormat graph_fmt = AV_PIX_FMT_NONE;
  std::atomic<double> skip_frames{1};
  double skip_frames_index = 0;
  bool decoder_drained = false;  // the decoder has been sent the end; flushed by the next marker
  // The drained decoder's end has released the picture waiters (the read thread reads it: the end).
  std::atomic<bool> end_signalled{false};
  std::atomic<bool> video_thread_done{false};  // it has ended: no picture comes, its queue is not fed

  // -- Display (play thread).
  int width = 0, height = 0, xleft = 0, ytop = 0;
  bool display_open = false;

  // -- Engine control.
  std::atomic<TOpenState> Opened{TOpenState::osOpening};
  std::atomic<int64_t> StartTime{0};
  std::atomic<int64_t> Duration{-1};
  std::atomic<int64_t> AudioDuration{-1};
  std::atomic<bool> IsImage2{false};    // written by the read thread while opening
  std::atomic<bool> IsDevice{false};    // written by the read thread while opening
  std::atomic<bool> ErrorEOF{false};    // the end (or a read error) has been logged
  std::atomic<bool> EventEOF{false};    // the end has been reported (psEnd)
  std::atomic<bool> ReachEOF{false};    // everything read was played out (set by the read thread)
  std::atomic<bool> InputEnded{false};  // the read thread met the end of the input (until a seek)
  // The read thread's queues are full with no sound among them (until a sound packet or a seek).
  std::atomic<bool> NoSoundAhead{false};
  std::atomic<bool> Reading{false};  // the read thread is inside av_read_frame
  std::atomic<TOpenPause> open_paused{TOpenPause::opNone};
  std::atomic<bool> seek_paused{false};
  std::atomic<bool> seek_done{false};
  std::atomic<bool> seek_flushed{false};
  std::atomic<int64_t> BitRate{0};
  std::atomic<int64_t> ReaderPos{0};

  // -- Playback figures for benchmarks and tests (play thread writes, anyone reads).
  std::atomic<int> PicturesShown{0};
  std::atomic<int> PicturesDropped{0};
  std::atomic<int64_t> FirstPictureTime{0};  // av_gettime_relative() of the first picture shown, 0 before
  std::atomic<double> AVDiffSum{0};
  std::atomic<int> AVDiffCount{0};

  // Engine operations (files: engine_open.cpp, stream_open.cpp, read_thread.cpp, video_thread.cpp,
  // subtitle_thread.cpp, display.cpp, refresh_thread.cpp, audio_decode.cpp).
  bool StartReadThread();
  void Close();  // aborts and joins every thread, frees the pictures
  void ReadThread();
  bool StreamComponentOpen(int stream_index);
  void StreamComponentClose(int stream_index);
  void VideoThread();
  void SubtitleThread();
  void RefreshThread();
  void FillAudio(uint8_t* stream, int len) override;  // SDL's audio thread
  void RequestSeek(int64_t pos, int64_t rel, int flags);
  void TogglePauseEngine();
  void SetPaused(bool on);

  double get_audio_clock();
  double get_video_clock();
  double get_external_clock();
  double get_master_clock();
  bool HasVideo() const { return video_open; }
  bool HasAudio() const { return audio_open; }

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

  // Picture timing (picture_timing.cpp); pictq_mutex held.
  double HeadTarget();
  double TargetFor(double pts);
  double DurationAfter(const TVideoPicture& vp) const;
  bool NextIsDue(const TVideoPicture& vp, double target, double now);
  double VideoMasterClock(double now);
  bool SoundPlayedOut() const;
  bool ConfigureFilters(const AVFrame* frame);
  void RunHook(AVFrame* frame, TOverlay& overlay, double pts);

  // Audio helpers (audio_decode.cpp; the audio callback).
  int AudioDecodeFrame(double* pts_ptr);
  int SynchronizeAudio(int16_t* samples, int samples_size);

 private:
  // Read thread steps (read_thread.cpp).
  bool OpenInput();
  void ReadStreamInfo();
  void SeekToStartTime();
  bool OpenStreams();
  void ReadPackets();
  void CarryOutSeek();
  bool QueuesFull() const;
  bool PlayedOut() const;  // wake reader_wake when any of its conditions may have come true
  void AtEndOfInput();
  bool ReadOnePacket(AVPacket* pkt);
  void Dispatch(AVPacket* pkt);
  void CloseInput();
  bool end_marker_sent = false;  // read thread: the video queue has its end marker for this end
  bool eof = false;              // read thread: the input has ended (until the next seek)

  // Audio callback steps (audio_decode.cpp).
  struct THandedSound {
    int from = -1;  // where the sound handed over starts in the device's block (bytes); -1: none yet
    int bytes = 0;
  };
  bool NextAudioBlock(THandedSound& handed);
  void NoteHandedSound(int64_t calledAt, const THandedSound& handed);
  int ConvertAudioFrame(AVFrame* f);
  bool TakeAudioPacket(AVCodecContext* dec);
  int HeardDelay(int channels);  // audio_display: sample frames from the sound heard to the ring's newest

  // Stream opening and closing steps (stream_open.cpp, engine_open.cpp).
  media::CodecContextPtr OpenDecoder(AVStream* st);
  bool OpenAudioDevice(const AVCodecContext& dec);
  void StartAudio(int stream_index, AVStream* st, media::CodecContextPtr dec);
  void StartVideo(int stream_index, AVStream* st, media::CodecContextPtr dec);
  void StartSubtitle(int stream_index, AVStream* st, media::CodecContextPtr dec);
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
