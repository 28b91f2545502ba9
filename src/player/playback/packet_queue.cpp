/*
 * Packets pass by reference from the read thread through Put into a mutex-guarded deque, and one
 * decoder takes them in order through Get, optionally blocking until one arrives or Abort. The
 * marker is known only by its data pointer to kFlush. FNbPackets and FSize are atomics, so
 * fullness checks read them without the lock.
 */
#include "player/playback/packet_queue.h"

#include "media/av.h"

namespace player {
namespace {
// Only the address matters; the marker adds just kEntryOverhead to FSize.
const uint8_t kFlush[] = "FLUSH";
}

const uint8_t* FlushData() { return kFlush; }
bool IsFlushPacket(const AVPacket* pkt) { return pkt && pkt->data == kFlush; }

TPacketQueue::~TPacketQueue() { Flush(); }

void TPacketQueue::Init() {
  Flush();
  FAbortRequest = false;
  PutFlush();
}

bool TPacketQueue::Put(const AVPacket* pkt) {
  AVPacket* copy = av::av_packet_alloc();
  if (!copy) return false;
  // The marker has no buffer to reference; copying the pointer keeps it recognisable.
  if (IsFlushPacket(pkt)) {
    copy->data = const_cast<uint8_t*>(kFlush);
    copy->size = 0;
  } else if (av::av_packet_ref(copy, pkt) < 0) {
    av::av_packet_free(&copy);
    return false;
  }
  {
    std::lock_guard lock(FMutex);
    FPkts.push_back(copy);
    FNbPackets += 1;
    // Example: a 1000-byte packet adds 1072.
    FSize += copy->size + kEntryOverhead;
  }
  FCond.notify_all();
  return true;
}

void TPacketQueue::PutFlush() {
  AVPacket marker{};
  marker.data = const_cast<uint8_t*>(kFlush);
  Put(&marker);
}

TQueueResult TPacketQueue::Get(AVPacket* pkt, bool block) {
  const TQueueResult got = Take(pkt, block);
  // Only a taken packet notifies, not an empty or aborted result.
  if (got == TQueueResult::qrPacket && FTaken) FTaken->Notify();
  return got;
}

TQueueResult TPacketQueue::Take(AVPacket* pkt, bool block) {
  std::unique_lock lock(FMutex);
  if (block) FCond.wait(lock, [this] { return FAbortRequest.load() || !FPkts.empty(); });
  // Checked before emptiness, so an aborted queue reports qrAborted even with packets left.
  if (FAbortRequest) return TQueueResult::qrAborted;
  if (FPkts.empty()) return TQueueResult::qrEmpty;
  AVPacket* first = FPkts.front();
  FPkts.pop_front();
  FNbPackets -= 1;
  FSize -= first->size + kEntryOverhead;
  if (IsFlushPacket(first)) {
    // The static marker data goes to pkt and is cleared in the entry before the entry is freed.
    av::av_packet_unref(pkt);
    pkt->data = first->data;
    pkt->size = 0;
    first->data = nullptr;
  } else {
    av::av_packet_move_ref(pkt, first);
  }
  av::av_packet_free(&first);
  return TQueueResult::qrPacket;
}

void TPacketQueue::Abort() {
  {
    std::lock_guard lock(FMutex);
    // Set under the lock so a waiter cannot test the predicate and then sleep past the notify.
    FAbortRequest = true;
  }
  FCond.notify_all();
}

void TPacketQueue::Flush() {
  std::lock_guard lock(FMutex);
  for (AVPacket* p : FPkts) {
    if (IsFlushPacket(p)) p->data = nullptr;
    av::av_packet_free(&p);
  }
  FPkts.clear();
  FNbPackets = 0;
  FSize = 0;
}

// The abort flag stays set until Init clears it.
void TPacketQueue::End() { Flush(); }

}  // namespace player
