// The read thread: opens the file, chooses and opens the streams, and demultiplexes into the queues.
#include <cstring>

#include "base/text.h"
#include "media/av_error.h"
#include "media/codec.h"
#include "media/ff_logger.h"
#include "media/unicode_io.h"
#include "player/playback/video_state.h"

namespace player {
namespace {

using media::TLogLevel;
using std::chrono::milliseconds;

int DecodeInterrupt(void* opaque) { return static_cast<TVideoState*>(opaque)->abort_request ? 1 : 0; }

// The stream of a kind to play: the wanted ordinal among streams of that kind, else the libraries' best.
int ChooseStream(AVFormatContext* ic, AVMediaType type, int wanted, int related) {
  if (wanted >= 0) {
    int ordinal = 0;
    for (unsigned i = 0; i < ic->nb_streams; ++i)
      if (ic->streams[i]->codecpar->codec_type == type && ordinal++ == wanted) return static_cast<int>(i);
    return -1;
  }
  const int best = av::av_find_best_stream(ic, type, -1, related, nullptr, 0);
  return best >= 0 ? best : -1;
}

}  // namespace

void TVideoState::ReadThread() {
  const bool opened = OpenInput() && OpenStreams();
  if (opened) {
    Opened = TOpenState::osOpened;
    Shared.FWake.Notify();
    ReadPackets();
    // Stays until the player closes: the streams' threads still work on what was read.
    reader_wake.Wait([this] { return abort_request.load(); });
  } else {
    Opened = TOpenState::osFailed;
    Shared.FWake.Notify();
  }
  CloseInput();
  if (!opened) {
    Host.PushLoopEvent({TLoopEventKind::leQuit});
    Opened = TOpenState::osFailedAndEnded;
    Shared.FWake.Notify();
  }
}

// Opens the file and reads what it says about itself; false (with the reason reported) on failure.
bool TVideoState::OpenInput() {
  TPlayerSettings& p = Settings;
  ic = av::avformat_alloc_context();
  if (!ic) {
    Host.ReportError("av_mallocz() failed.");
    return false;
  }
  ic->interrupt_callback.callback = DecodeInterrupt;
  ic->interrupt_callback.opaque = this;
  AVDictionary* options = nullptr;
  if (p.FrameWidth > 0 && p.FrameHeight > 0) {
    av::av_dict_set(&options, "video_size",
                    base::Format("%dx%d", p.FrameWidth.load(), p.FrameHeight.load()).c_str(), 0);
    av::av_dict_set(&options, "framerate", "25", 0);
  }
  const int err = media::OpenInput(&ic, filename, iformat, &options);
  av::av_dict_free(&options);
  if (err < 0) {
    ic = nullptr;  // freed by the failed open
    Host.ReportError(media::OpenErrorMessage(filename, err));
    return false;
  }
  if (p.GenPTS) ic->flags |= AVFMT_FLAG_GENPTS;
  if (media::FindStreamInfo(ic) < 0) {
    Host.ReportError(base::Format("%s: could not find codec parameters", filename.c_str()));
    return false;
  }
  ReadStreamInfo();
  SeekToStartTime();
  return true;
}

void TVideoState::ReadStreamInfo() {
  TPlayerSettings& p = Settings;
  if (ic->pb) ic->pb->eof_reached = 0;
  if (p.SeekByBytes < 0) p.SeekByBytes = (ic->iformat->flags & AVFMT_TS_DISCONT) ? 1 : 0;
  const std::string fmt = ic->iformat->name;
  IsImage2 = fmt == "image2";
  IsDevice = fmt == "vfwcap" || fmt == "vfwcapture" || fmt == "video4linux2,v4l2";
  StartTime = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
  Duration = ic->duration != AV_NOPTS_VALUE ? ic->duration : -1;
  BitRate = ic->bit_rate;
  external_clock = static_cast<double>(StartTime) / 1000000.0;
}

void TVideoState::SeekToStartTime() {
  const int64_t start = Settings.StartTime;
  if (start == kNoPTS) return;
  int64_t timestamp = start;
  if (ic->start_time != AV_NOPTS_VALUE) timestamp += ic->start_time;
  if (av::avformat_seek_file(ic, -1, INT64_MIN, timestamp, INT64_MAX, 0) < 0)
    media::FFLogger().Log(LogSender, TLogLevel::llError, "%s: could not seek to position %0.3f",
                          filename.c_str(), static_cast<double>(timestamp) / AV_TIME_BASE);
}

// Chooses a stream of each kind and opens it; false when there is nothing to play.
bool TVideoState::OpenStreams() {
  TPlayerSettings& p = Settings;
  for (unsigned i = 0; i < ic->nb_streams; ++i) ic->streams[i]->discard = AVDISCARD_ALL;
  const int video_index =
      p.DisableVideo || p.DisableDisplay ? -1 : ChooseStream(ic, AVMEDIA_TYPE_VIDEO, p.WantedVideoStream, -1);
  const int audio_index =
      p.DisableAudio ? -1 : ChooseStream(ic, AVMEDIA_TYPE_AUDIO, p.WantedAudioStream, video_index);
  const int subtitle_index =
      p.DisableVideo ? -1 : ChooseStream(ic, AVMEDIA_TYPE_SUBTITLE, p.WantedSubtitleStream, video_index);
  audio_preroll = video_index >= 0;
  if (audio_index >= 0) StreamComponentOpen(audio_index);
  if (video_index >= 0) StreamComponentOpen(video_index);
  if (video_stream < 0) audio_preroll = false;
  if (subtitle_index >= 0) StreamComponentOpen(subtitle_index);
  if (video_stream < 0 && !p.DisableDisplay) show_audio = TShowAudio::saRDFT;
  if (video_stream < 0 && audio_stream < 0) {
    Host.ReportError(base::Format("%s: could not open codecs, no stream to play.", filename.c_str()));
    return false;
  }
  return true;
}

// The demultiplexing loop: until the player closes or a read error ends the input for good.
void TVideoState::ReadPackets() {
  media::PacketPtr pkt(av::av_packet_alloc());
  if (!pkt) {
    Host.ReportError("av_mallocz() failed.");
    return;
  }
  const auto woken = [this] { return abort_request || seek_req || paused != last_paused; };
  while (!abort_request) {
    if (paused != last_paused) {
      last_paused = paused;
      read_pause_return = paused ? av::av_read_pause(ic) : av::av_read_play(ic);
    }
    if (seek_req) CarryOutSeek();
    if (QueuesFull()) {
      // Read ahead as far as it may go and still no sound: the sound has ended or pauses for longer
      // than the queues reach, and the pictures go on at their own pace until it comes back.
      if (audio_stream >= 0 && audioq.nb_packets() == 0) NoSoundAhead = true;
      reader_wake.Wait([&] { return woken() || !QueuesFull(); });
      continue;
    }
    if (eof || (ic->pb && av::avio_feof(ic->pb))) {
      AtEndOfInput();
      // Until a queue runs empty (the end is then reached) or the user seeks.
      reader_wake.Wait([&] { return woken() || (!ReachEOF && PlayedOut()); });
      continue;
    }
    if (!ReadOnePacket(pkt.get())) return;
  }
}

void TVideoState::CarryOutSeek() {
  const int64_t seek_target = seek_pos;
  const int64_t seek_min = seek_rel > 0 ? seek_target - seek_rel + 2 : INT64_MIN;
  const int64_t seek_max = seek_rel < 0 ? seek_target - seek_rel - 2 : INT64_MAX;
  int ret = av::avformat_seek_file(ic, -1, seek_min, seek_target, seek_max, seek_flags);
  if (ret < 0) ret = av::av_seek_frame(ic, -1, seek_target, seek_flags);
  if (ret < 0) ret = av::av_seek_frame(ic, -1, seek_target, seek_flags ^ AVSEEK_FLAG_BACKWARD);
  if (ret < 0) {
    media::FFLogger().Log(LogSender, TLogLevel::llError, "%s: error while seeking", filename.c_str());
    if (video_stream >= 0) Shared.Signal(Shared.FPictEvent);
  } else {
    std::lock_guard lock(stream_mutex);
    // Marked before the markers go out, so the video thread cannot take its first new picture for an
    // old one and decode a second.
    if (video_stream >= 0) seek_flushed = false;
    seek_done = true;
    if (audio_stream >= 0) {
      audio_heard.ForgetUntilFlush();
      audioq.Flush();
      audioq.PutFlush();
    }
    if (subtitle_stream >= 0) {
      subtitleq.Flush();
      subtitleq.PutFlush();
    }
    if (video_stream >= 0) {
      videoq.Flush();
      videoq.PutFlush();
      Shared.FPictEvent.reset();
    }
    if (seek_flags & AVSEEK_FLAG_BYTE)
      external_clock = 0;
    else
      external_clock = static_cast<double>(seek_target) / AV_TIME_BASE;
    external_clock_time = av::av_gettime_relative();
  }
  ErrorEOF = false;
  ReachEOF = false;
  seek_done = true;
  seek_req = false;
  Shared.FSeekEvent.set();  // WakeAll below tells the waiters
  if (video_stream < 0) Shared.FSeeking = false;
  eof = false;
  InputEnded = false;
  NoSoundAhead = false;
  end_marker_sent = false;
  WakeAll();  // a paused video thread lets the new position's picture through
}

bool TVideoState::QueuesFull() const {
  return audioq.size() + videoq.size() + subtitleq.size() > MAX_QUEUE_SIZE ||
         ((audioq.size() > MIN_AUDIOQ_SIZE || audio_stream < 0) &&
          (videoq.nb_packets() > MIN_FRAMES || video_stream < 0) &&
          (subtitleq.nb_packets() > MIN_FRAMES || subtitle_stream < 0));
}

// Every queue has run empty, the audio callback has nothing left of the last packet, and the video
// decoder has given its last picture and that has been shown.
bool TVideoState::PlayedOut() const {
  const bool picturesOut =
      video_stream < 0 || video_thread_done || (videoq.nb_packets() == 0 && end_signalled && pictq_size == 0);
  return audioq.nb_packets() == 0 && subtitleq.nb_packets() == 0 && (audio_stream < 0 || audio_buf_silence) &&
         picturesOut;
}

// The input has ended: one end marker drains the video decoder (the video thread then releases picture
// waiters, as no picture can come before a seek); once everything is played out the end is reached and
// the event loop reports it.
void TVideoState::AtEndOfInput() {
  InputEnded = true;
  if (video_stream >= 0 && !video_thread_done && !end_marker_sent) {
    media::PacketPtr empty(av::av_packet_alloc());
    empty->stream_index = video_stream;
    videoq.Put(empty.get());
    end_marker_sent = true;
  }
  if (!ReachEOF && PlayedOut()) {
    ReachEOF = true;
    Host.PushLoopEvent({TLoopEventKind::leCheckPosition});
  }
}

// Reads and dispatches one packet; false when a read error ends the input for good.
bool TVideoState::ReadOnePacket(AVPacket* pkt) {
  Reading = true;
  const int ret = av::av_read_frame(ic, pkt);
  Reading = false;
  if (abort_request) return false;
  if (ret >= 0) {
    if (pkt->pos >= 0) ReaderPos = pkt->pos;
    Dispatch(pkt);
    av::av_packet_unref(pkt);
    return true;
  }
  if (ret == AVERROR(EAGAIN)) {  // a live source without data yet
    reader_wake.WaitFor(milliseconds(10), [this] { return abort_request || seek_req; });
    return true;
  }
  // At the end the video thread releases picture waiters once it has drained its decoder; earlier,
  // pictures of a seek may still be on their way.
  if (video_stream >= 0 && ret != AVERROR_EOF) Shared.Signal(Shared.FPictEvent);
  if (!ErrorEOF && !IsImage2) {
    ErrorEOF = true;
    if (ret == AVERROR_EOF)
      media::FFLogger().Log(LogSender, TLogLevel::llInfo, "reach end of file: %s", filename.c_str());
    else
      media::FFLogger().Log(LogSender, TLogLevel::llError, "error #%d while reading file: %s", ret,
                            filename.c_str());
  }
  if (ret == AVERROR_EOF || (ic->pb && av::avio_feof(ic->pb))) eof = true;
  if (ic->pb && ic->pb->error) return false;
  // Another kind of error: try again a little later, unless a seek or the close comes first.
  if (!eof) reader_wake.WaitFor(milliseconds(100), [this] { return abort_request || seek_req; });
  return true;
}

void TVideoState::Dispatch(AVPacket* pkt) {
  std::lock_guard lock(stream_mutex);
  if (pkt->stream_index == audio_stream) {
    audioq.Put(pkt);
    NoSoundAhead = false;
  } else if (pkt->stream_index == video_stream) {
    if (!video_thread_done) videoq.Put(pkt);
  } else if (pkt->stream_index == subtitle_stream) {
    subtitleq.Put(pkt);
  }
}

void TVideoState::CloseInput() {
  if (!ic) return;
  if (audio_stream >= 0) StreamComponentClose(audio_stream);
  if (video_stream >= 0) StreamComponentClose(video_stream);
  if (subtitle_stream >= 0) StreamComponentClose(subtitle_stream);
  media::CloseInput(&ic);  // also takes apart the I/O context of a "unicode:utf8:" name
}

}  // namespace player
