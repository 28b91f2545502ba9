// The subtitle thread: decodes subtitles into the four-slot subtitle queue.
#include "player/playback/video_state.h"

namespace player {

void TVideoState::SubtitleThread() {
  media::PacketPtr pkt(av::av_packet_alloc());
  for (;;) {
    // While paused the thread halts here; an aborted queue also releases it, so the Get below can
    // report the abort.
    FGate.Wait([this] { return !FPaused || FSubtitleQ.Aborted(); });
    if (FSubtitleQ.Get(pkt.get(), true) == TQueueResult::qrAborted) break;
    // A seek's marker: the decoder starts afresh and no subtitle is queued for it.
    if (IsFlushPacket(pkt.get())) {
      pkt->data = nullptr;
      av::avcodec_flush_buffers(FSubtitleDec.get());
      continue;
    }
    {
      std::unique_lock lock(FSubPQMutex);
      // Waits for one of the four slots to be free, or for an abort.
      FSubPQCond.wait(lock, [this] { return FSubPQSize < SUBPICTURE_QUEUE_SIZE || FSubtitleQ.Aborted(); });
    }
    if (FSubtitleQ.Aborted()) break;
    TSubPicture& sp = FSubPQ[FSubPQWIndex];
    const double pts = pkt->pts != AV_NOPTS_VALUE ? av_q2d(FSubtitleSt->time_base) * pkt->pts : 0;
    int got = 0;
    av::avcodec_decode_subtitle2(FSubtitleDec.get(), &sp.Sub, &got, pkt.get());
    av::av_packet_unref(pkt.get());
    // Nothing decoded: the write slot stays free and is reused by the next packet.
    if (!got) continue;
    if (sp.Sub.format != 0) {  // only bitmap subtitles are drawn
      av::avsubtitle_free(&sp.Sub);
      continue;
    }
    sp.PTS = pts;
    std::lock_guard lock(FSubPQMutex);
    // The slot is published only under the lock, after its stamp is written.
    FSubPQWIndex = (FSubPQWIndex + 1) % SUBPICTURE_QUEUE_SIZE;
    FSubPQSize++;
  }
}

}  // namespace player
