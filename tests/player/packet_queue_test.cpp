// Packet queues: sizes with the per-entry overhead, the marker, blocking and abort.
#include <gtest/gtest.h>

#include <thread>

#include "media/av.h"
#include "media/av_handles.h"
#include "player/playback/packet_queue.h"
#include "support/media_libraries.h"

namespace player {
namespace {

using media::PacketPtr;

// The packet gets a payload of size bytes, which the test fills only where it checks it.
PacketPtr MakePacket(int size) {
  PacketPtr p(av::av_packet_alloc());
  av::av_new_packet(p.get(), size);
  return p;
}

TEST(PacketQueue, CountsSizesAndKeepsTheMarkerFirst) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TPacketQueue q;
  q.Init();
  // Init places the flush marker, so a fresh queue already holds one entry costing one
  // kEntryOverhead.
  EXPECT_EQ(q.NbPackets(), 1);
  EXPECT_EQ(q.Size(), TPacketQueue::kEntryOverhead);
  auto a = MakePacket(100);
  a->data[0] = 42;
  ASSERT_TRUE(q.Put(a.get()));
  // Each entry costs kEntryOverhead plus its payload: marker plus the 100-byte packet gives 2 *
  // kEntryOverhead + 100.
  EXPECT_EQ(q.Size(), 2 * TPacketQueue::kEntryOverhead + 100);
  a.reset();  // the queue keeps the data alive on its own

  PacketPtr got(av::av_packet_alloc());
  ASSERT_EQ(q.Get(got.get(), false), TQueueResult::qrPacket);
  EXPECT_TRUE(IsFlushPacket(got.get()));
  // The packet is reused after the marker, with its data pointer cleared first.
  got->data = nullptr;
  ASSERT_EQ(q.Get(got.get(), false), TQueueResult::qrPacket);
  EXPECT_FALSE(IsFlushPacket(got.get()));
  ASSERT_EQ(got->size, 100);
  EXPECT_EQ(got->data[0], 42);
  av::av_packet_unref(got.get());
  EXPECT_EQ(q.Get(got.get(), false), TQueueResult::qrEmpty);
  // Once all entries are taken, Size drops to 0, the marker's overhead included.
  EXPECT_EQ(q.Size(), 0);
}

TEST(PacketQueue, AbortReleasesABlockedReader) {
  ASSERT_TRUE(testsupport::LoadLibraries(media::kPlayerLibraries));
  TPacketQueue q;
  q.Init();
  PacketPtr got(av::av_packet_alloc());
  ASSERT_EQ(q.Get(got.get(), true), TQueueResult::qrPacket);  // the marker
  got->data = nullptr;
  TQueueResult result = TQueueResult::qrPacket;
  // The queue is empty, so this blocking Get waits until Abort wakes it.
  std::thread reader([&] { result = q.Get(got.get(), true); });
  q.Abort();
  reader.join();
  EXPECT_EQ(result, TQueueResult::qrAborted);
  auto p = MakePacket(10);
  // A packet put after Abort is not handed out.
  q.Put(p.get());
  EXPECT_EQ(q.Get(got.get(), false), TQueueResult::qrAborted)
      << "an aborted queue gives nothing until it is initialised again";
}

}  // namespace
}  // namespace player
