#pragma once
// A demuxed packet queue between the read thread and one decoder. The marker packet (data pointing at
// FlushData()) tells the decoder to flush after a seek.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "base/wakeup.h"

struct AVPacket;

namespace player {

// The marker packet's data: queues recognise the marker by this pointer.
const uint8_t* FlushData();
bool IsFlushPacket(const AVPacket* pkt);

// What Get found.
enum class TQueueResult {
  qrAborted,  // the queue was aborted
  qrEmpty,    // nothing queued (and not blocking)
  qrPacket,   // the oldest packet was moved into pkt
};

class TPacketQueue {
 public:
  static constexpr int kEntryOverhead = 72;  // bytes counted per list entry besides the packet data

  TPacketQueue() = default;
  ~TPacketQueue();
  TPacketQueue(const TPacketQueue&) = delete;
  TPacketQueue& operator=(const TPacketQueue&) = delete;

  // Resets the queue (abort cleared) and puts the marker packet, as a fresh queue starts.
  void Init();
  // Copies the packet in (referencing its data; the marker is copied as a marker). False when out of memory.
  bool Put(const AVPacket* pkt);
  void PutFlush();
  // With block, waits until there is a packet or the queue is aborted.
  TQueueResult Get(AVPacket* pkt, bool block);
  void Abort();
  void Flush();
  // Notified whenever a packet is taken, so that a producer waiting for room wakes (null: nobody).
  void NotifyOnTake(base::TWakeup* wake) { FTaken = wake; }
  // Flushes; the queue stays usable for the next Init.
  void End();

  int NbPackets() const { return FNbPackets.load(); }
  int Size() const { return FSize.load(); }
  bool Aborted() const { return FAbortRequest.load(); }

 private:
  TQueueResult Take(AVPacket* pkt, bool block);

  mutable std::mutex FMutex;
  std::condition_variable FCond;
  std::deque<AVPacket*> FPkts;  // guarded by FMutex; owned
  // Written under FMutex, read without it by the read thread's fullness checks.
  std::atomic<int> FNbPackets{0};
  std::atomic<int> FSize{0};
  std::atomic<bool> FAbortRequest{false};
  base::TWakeup* FTaken = nullptr;  // set before the queue is shared
};

}  // namespace player
