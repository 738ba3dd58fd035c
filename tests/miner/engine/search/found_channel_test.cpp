/*
 * Checks the bounded channel that carries FoundAddress records from workers. make_found_channel
 * returns a sender and a receiver. Senders can be copied and released, and the receiver tells an
 * empty queue apart from one with no senders left. try_send never waits, while receive blocks
 * until a record arrives or the last sender is gone.
 */
#include <gtest/gtest.h>

#include <thread>

#include "miner/engine/search/found_channel.h"

namespace corvanite {
namespace {

// Builds a find tagged only by its targetId, so order can be checked.
FoundAddress record(std::string id) {
  FoundAddress found;
  found.targetId = std::move(id);
  return found;
}

TEST(FoundChannel, BoundedSendNeverWaitsAndKeepsOrder) {
  auto channel = make_found_channel(2);
  EXPECT_TRUE(channel.sender.try_send(record("a")));
  EXPECT_TRUE(channel.sender.try_send(record("b")));
  EXPECT_FALSE(channel.sender.try_send(record("c")));  // full: refused at once
  FoundAddress out;
  ASSERT_EQ(channel.receiver.try_receive(out), ReceiveStatus::record);
  EXPECT_EQ(out.targetId, "a");
  ASSERT_EQ(channel.receiver.try_receive(out), ReceiveStatus::record);
  EXPECT_EQ(out.targetId, "b");
  EXPECT_EQ(channel.receiver.try_receive(out), ReceiveStatus::empty);
}

TEST(FoundChannel, TellsEmptyFromEverySenderReleased) {
  auto channel = make_found_channel(4);
  // Two senders exist now, so releasing one leaves the channel open and the receiver reports
  // empty, not disconnected.
  FoundSender clone(channel.sender);
  channel.sender.release();
  FoundAddress out;
  EXPECT_EQ(channel.receiver.try_receive(out), ReceiveStatus::empty);
  EXPECT_TRUE(clone.try_send(record("late")));
  clone.release();
  // A record sent before the last release is still delivered.
  ASSERT_EQ(channel.receiver.try_receive(out), ReceiveStatus::record);
  EXPECT_EQ(out.targetId, "late");
  // Disconnected is reported only once the queue is drained and no sender remains.
  EXPECT_EQ(channel.receiver.try_receive(out), ReceiveStatus::disconnected);
  EXPECT_FALSE(channel.receiver.receive().has_value());
}

TEST(FoundChannel, BlockingReceiveWaitsForRecordOrLastSender) {
  auto channel = make_found_channel(1);
  // The thread owns its own sender copy, so the main thread's release does not close the channel
  // and receive waits for the delayed record.
  std::thread producer([sender = FoundSender(channel.sender)]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sender.try_send(record("x"));
  });
  channel.sender.release();
  auto first = channel.receiver.receive();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->targetId, "x");
  producer.join();
  // After the join the thread's copy is gone, so receive returns nothing instead of blocking.
  EXPECT_FALSE(channel.receiver.receive().has_value());
}

TEST(FoundChannel, SendFailsOnceTheReceiverIsGone) {
  auto channel = make_found_channel(1);
  FoundSender sender(channel.sender);
  { FoundReceiver gone = std::move(channel.receiver); }
  EXPECT_FALSE(sender.try_send(record("dropped")));
}

}  // namespace
}  // namespace corvanite
