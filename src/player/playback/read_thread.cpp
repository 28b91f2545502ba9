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

// Reads of this thread that failed in a row without ending the input. One read thread per engine, so a
// thread's own counter is the engine's.
thread_local int tFailedReads = 0;

int QueuedPackets(const TVideoState& is) {
  return is.FAudioQ.NbPackets() + is.FVideoQ.NbPackets() + is.FSubtitleQ.NbPackets();
}

int DecodeInterrupt(void* opaque) { return static_cast<TVideoState*>(opaque)->FAbortRequest ? 1 : 0; }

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

// After a read that failed without ending the input. The first such read is retried at once; after
// more, the thread sleeps until a consumer takes a packet (the queues notify FReaderWake), a seek, a
// pause or the close: each of them is a reason to try again, while waiting on a timer would only poll
// a source that told us nothing. Inputs are opened blocking, so a source without data normally waits
// inside the read instead.
void WaitToReadAgain(TVideoState& is) {
  if (tFailedReads++ == 0) return;
  const int queued = QueuedPackets(is);
  is.FReaderWake.Wait([&] {
    return is.FAbortRequest || is.FSeekReq || is.FPaused != is.FLastPaused || QueuedPackets(is) < queued;
  });
}

}  // namespace

void TVideoState::ReadThread() {
  const bool opened = OpenInput() && OpenStreams();
  if (opened) {
    FOpened = TOpenState::osOpened;
    FShared.FWake.Notify();
    ReadPackets();
    // Stays until the player closes: the streams' threads still work on what was read.
    FReaderWake.Wait([this] { return FAbortRequest.load(); });
  } else {
    FOpened = TOpenState::osFailed;
    FShared.FWake.Notify();
  }
  CloseInput();
  if (!opened) {
    FHost.PushLoopEvent({TLoopEventKind::leQuit});
    FOpened = TOpenState::osFailedAndEnded;
    FShared.FWake.Notify();
  }
}

// Opens the file and reads what it says about itself; false (with the reason reported) on failure.
bool TVideoState::OpenInput() {
  TPlayerSettings& p = FSettings;
  FFormatContext = av::avformat_alloc_context();
  if (!FFormatContext) {
    FHost.ReportError("av_mallocz() failed.");
    return false;
  }
  FFormatContext->interrupt_callback.callback = DecodeInterrupt;
  FFormatContext->interrupt_callback.opaque = this;
  AVDictionary* options = nullptr;
  if (p.FrameWidth > 0 && p.FrameHeight > 0) {
    av::av_dict_set(&options, "video_size",
                    base::Format("%dx%d", p.FrameWidth.load(), p.FrameHeight.load()).c_str(), 0);
    av::av_dict_set(&options, "framerate", "25", 0);
  }
  const int err = media::OpenInput(&FFormatContext, FFileName, FInputFormat, &options);
  av::av_dict_free(&options);
  if (err < 0) {
    FFormatContext = nullptr;  // freed by the failed open
    FHost.ReportError(media::OpenErrorMessage(FFileName, err));
    return false;
  }
  if (p.GenPTS) FFormatContext->flags |= AVFMT_FLAG_GENPTS;
  if (media::FindStreamInfo(FFormatContext) < 0) {
    FHost.ReportError(base::Format("%s: could not find codec parameters", FFileName.c_str()));
    return false;
  }
  ReadStreamInfo();
  SeekToStartTime();
  return true;
}

void TVideoState::ReadStreamInfo() {
  TPlayerSettings& p = FSettings;
  if (FFormatContext->pb) FFormatContext->pb->eof_reached = 0;
  if (p.SeekByBytes < 0) p.SeekByBytes = (FFormatContext->iformat->flags & AVFMT_TS_DISCONT) ? 1 : 0;
  const std::string fmt = FFormatContext->iformat->name;
  FIsImage2 = fmt == "image2";
  FIsDevice = fmt == "vfwcap" || fmt == "vfwcapture" || fmt == "video4linux2,v4l2";
  FStartTime = FFormatContext->start_time != AV_NOPTS_VALUE ? FFormatContext->start_time : 0;
  FDuration = FFormatContext->duration != AV_NOPTS_VALUE ? FFormatContext->duration : -1;
  FBitRate = FFormatContext->bit_rate;
  FExternalClock = static_cast<double>(FStartTime) / 1000000.0;
}

void TVideoState::SeekToStartTime() {
  const int64_t start = FSettings.StartTime;
  if (start == kNoPTS) return;
  int64_t timestamp = start;
  if (FFormatContext->start_time != AV_NOPTS_VALUE) timestamp += FFormatContext->start_time;
  if (av::avformat_seek_file(FFormatContext, -1, INT64_MIN, timestamp, INT64_MAX, 0) < 0)
    media::FFLogger().Log(FLogSender, TLogLevel::llError, "%s: could not seek to position %0.3f",
                          FFileName.c_str(), static_cast<double>(timestamp) / AV_TIME_BASE);
}

// Chooses a stream of each kind and opens it; false when there is nothing to play.
bool TVideoState::OpenStreams() {
  TPlayerSettings& p = FSettings;
  for (unsigned i = 0; i < FFormatContext->nb_streams; ++i)
    FFormatContext->streams[i]->discard = AVDISCARD_ALL;
  const int videoIndex = p.DisableVideo || p.DisableDisplay
                             ? -1
                             : ChooseStream(FFormatContext, AVMEDIA_TYPE_VIDEO, p.WantedVideoStream, -1);
  const int audioIndex =
      p.DisableAudio ? -1 : ChooseStream(FFormatContext, AVMEDIA_TYPE_AUDIO, p.WantedAudioStream, videoIndex);
  const int subtitleIndex = p.DisableVideo ? -1
                                           : ChooseStream(FFormatContext, AVMEDIA_TYPE_SUBTITLE,
                                                          p.WantedSubtitleStream, videoIndex);
  FAudioPreroll = videoIndex >= 0;
  if (audioIndex >= 0) StreamComponentOpen(audioIndex);
  if (videoIndex >= 0) StreamComponentOpen(videoIndex);
  if (FVideoStream < 0) FAudioPreroll = false;
  if (subtitleIndex >= 0) StreamComponentOpen(subtitleIndex);
  if (FVideoStream < 0 && !p.DisableDisplay) FShowAudio = TShowAudio::saRDFT;
  if (FVideoStream < 0 && FAudioStream < 0) {
    FHost.ReportError(base::Format("%s: could not open codecs, no stream to play.", FFileName.c_str()));
    return false;
  }
  return true;
}

// The demultiplexing loop: until the player closes or a read error ends the input for good.
void TVideoState::ReadPackets() {
  media::PacketPtr pkt(av::av_packet_alloc());
  if (!pkt) {
    FHost.ReportError("av_mallocz() failed.");
    return;
  }
  const auto woken = [this] { return FAbortRequest || FSeekReq || FPaused != FLastPaused; };
  while (!FAbortRequest) {
    if (FPaused != FLastPaused) {
      FLastPaused = FPaused;
      FReadPauseReturn = FPaused ? av::av_read_pause(FFormatContext) : av::av_read_play(FFormatContext);
    }
    if (FSeekReq) CarryOutSeek();
    if (QueuesFull()) {
      // Read ahead as far as it may go and still no sound: the sound has ended or pauses for longer
      // than the queues reach, and the pictures go on at their own pace until it comes back.
      if (FAudioStream >= 0 && FAudioQ.NbPackets() == 0) FNoSoundAhead = true;
      FReaderWake.Wait([&] { return woken() || !QueuesFull(); });
      continue;
    }
    if (FEOF || (FFormatContext->pb && av::avio_feof(FFormatContext->pb))) {
      AtEndOfInput();
      // Until a queue runs empty (the end is then reached) or the user seeks.
      FReaderWake.Wait([&] { return woken() || (!FReachEOF && PlayedOut()); });
      continue;
    }
    if (!ReadOnePacket(pkt.get())) return;
  }
}

void TVideoState::CarryOutSeek() {
  const int64_t seekTarget = FSeekPos;
  const int64_t seekMin = FSeekRel > 0 ? seekTarget - FSeekRel + 2 : INT64_MIN;
  const int64_t seekMax = FSeekRel < 0 ? seekTarget - FSeekRel - 2 : INT64_MAX;
  int ret = av::avformat_seek_file(FFormatContext, -1, seekMin, seekTarget, seekMax, FSeekFlags);
  if (ret < 0) ret = av::av_seek_frame(FFormatContext, -1, seekTarget, FSeekFlags);
  if (ret < 0) ret = av::av_seek_frame(FFormatContext, -1, seekTarget, FSeekFlags ^ AVSEEK_FLAG_BACKWARD);
  if (ret < 0) {
    media::FFLogger().Log(FLogSender, TLogLevel::llError, "%s: error while seeking", FFileName.c_str());
    if (FVideoStream >= 0) FShared.Signal(FShared.FPictEvent);
  } else {
    std::lock_guard lock(FStreamMutex);
    // Marked before the markers go out, so the video thread cannot take its first new picture for an
    // old one and decode a second.
    if (FVideoStream >= 0) FSeekFlushed = false;
    FSeekDone = true;
    if (FAudioStream >= 0) {
      FAudioHeard.ForgetUntilFlush();
      FAudioQ.Flush();
      FAudioQ.PutFlush();
    }
    if (FSubtitleStream >= 0) {
      FSubtitleQ.Flush();
      FSubtitleQ.PutFlush();
    }
    if (FVideoStream >= 0) {
      FVideoQ.Flush();
      FVideoQ.PutFlush();
      FShared.FPictEvent.reset();
    }
    if (FSeekFlags & AVSEEK_FLAG_BYTE)
      FExternalClock = 0;
    else
      FExternalClock = static_cast<double>(seekTarget) / AV_TIME_BASE;
    FExternalClockTime = av::av_gettime_relative();
  }
  FErrorEOF = false;
  FReachEOF = false;
  tFailedReads = 0;
  FSeekDone = true;
  FSeekReq = false;
  FShared.FSeekEvent.set();  // WakeAll below tells the waiters
  if (FVideoStream < 0) FShared.FSeeking = false;
  FEOF = false;
  FInputEnded = false;
  FNoSoundAhead = false;
  FEndMarkerSent = false;
  WakeAll();  // a paused video thread lets the new position's picture through
}

bool TVideoState::QueuesFull() const {
  return FAudioQ.Size() + FVideoQ.Size() + FSubtitleQ.Size() > MAX_QUEUE_SIZE ||
         ((FAudioQ.Size() > MIN_AUDIOQ_SIZE || FAudioStream < 0) &&
          (FVideoQ.NbPackets() > MIN_FRAMES || FVideoStream < 0) &&
          (FSubtitleQ.NbPackets() > MIN_FRAMES || FSubtitleStream < 0));
}

// Every queue has run empty, the audio callback has nothing left of the last packet, and the video
// decoder has given its last picture and that has been shown.
bool TVideoState::PlayedOut() const {
  const bool picturesOut =
      FVideoStream < 0 || FVideoThreadDone || (FVideoQ.NbPackets() == 0 && FEndSignalled && FPictQSize == 0);
  return FAudioQ.NbPackets() == 0 && FSubtitleQ.NbPackets() == 0 && (FAudioStream < 0 || FAudioBufSilence) &&
         picturesOut;
}

// The input has ended: one end marker drains the video decoder (the video thread then releases picture
// waiters, as no picture can come before a seek); once everything is played out the end is reached and
// the event loop reports it.
void TVideoState::AtEndOfInput() {
  FInputEnded = true;
  if (FVideoStream >= 0 && !FVideoThreadDone && !FEndMarkerSent) {
    media::PacketPtr empty(av::av_packet_alloc());
    empty->stream_index = FVideoStream;
    FVideoQ.Put(empty.get());
    FEndMarkerSent = true;
  }
  if (!FReachEOF && PlayedOut()) {
    FReachEOF = true;
    FShared.FWake.Notify();
    FHost.PushLoopEvent({TLoopEventKind::leCheckPosition});
  }
}

// Reads and dispatches one packet; false when a read error ends the input for good.
bool TVideoState::ReadOnePacket(AVPacket* pkt) {
  FReading = true;
  const int ret = av::av_read_frame(FFormatContext, pkt);
  FReading = false;
  if (FAbortRequest) return false;
  if (ret >= 0) {
    tFailedReads = 0;
    if (pkt->pos >= 0) FReaderPos = pkt->pos;
    Dispatch(pkt);
    av::av_packet_unref(pkt);
    return true;
  }
  if (ret == AVERROR(EAGAIN)) {  // a source without data yet
    WaitToReadAgain(*this);
    return true;
  }
  // At the end the video thread releases picture waiters once it has drained its decoder; earlier,
  // pictures of a seek may still be on their way.
  if (FVideoStream >= 0 && ret != AVERROR_EOF) FShared.Signal(FShared.FPictEvent);
  if (!FErrorEOF && !FIsImage2) {
    FErrorEOF = true;
    FShared.FWake.Notify();
    if (ret == AVERROR_EOF)
      media::FFLogger().Log(FLogSender, TLogLevel::llInfo, "reach end of file: %s", FFileName.c_str());
    else
      media::FFLogger().Log(FLogSender, TLogLevel::llError, "error #%d while reading file: %s", ret,
                            FFileName.c_str());
  }
  if (ret == AVERROR_EOF || (FFormatContext->pb && av::avio_feof(FFormatContext->pb))) FEOF = true;
  if (FFormatContext->pb && FFormatContext->pb->error) return false;
  // Another kind of error, which a demuxer may read past.
  if (!FEOF) WaitToReadAgain(*this);
  return true;
}

void TVideoState::Dispatch(AVPacket* pkt) {
  std::lock_guard lock(FStreamMutex);
  if (pkt->stream_index == FAudioStream) {
    FAudioQ.Put(pkt);
    FNoSoundAhead = false;
  } else if (pkt->stream_index == FVideoStream) {
    if (!FVideoThreadDone) FVideoQ.Put(pkt);
  } else if (pkt->stream_index == FSubtitleStream) {
    FSubtitleQ.Put(pkt);
  }
}

void TVideoState::CloseInput() {
  if (!FFormatContext) return;
  if (FAudioStream >= 0) StreamComponentClose(FAudioStream);
  if (FVideoStream >= 0) StreamComponentClose(FVideoStream);
  if (FSubtitleStream >= 0) StreamComponentClose(FSubtitleStream);
  media::CloseInput(&FFormatContext);  // also takes apart the I/O context of a "unicode:utf8:" name
}

}  // namespace player
