// The channel by which test threads hand their results to the main thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/channel.h"

namespace runner {
namespace {

TEST(Channel, FirstInFirstOutAcrossDrainsAndBeyondItsReservedRoom) {
  Channel<int> channel(2);
  channel.send(1);
  channel.send(2);
  EXPECT_EQ(channel.receive(), 1);
  channel.send(3);  // sent while one still waits
  EXPECT_EQ(channel.receive(), 2);
  EXPECT_EQ(channel.receive(), 3);
  for (int i = 10; i < 15; ++i) channel.send(i);  // more than the room reserved
  for (int i = 10; i < 15; ++i) EXPECT_EQ(channel.receive(), i);
}

TEST(Channel, ReceiveUntilGivesNothingAfterTheDeadlineAndWhatWasSentBefore) {
  Channel<int> channel(1);
  auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
  EXPECT_EQ(channel.receive_until(soon), std::nullopt);
  std::thread sender([&] { channel.send(7); });
  EXPECT_EQ(channel.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(60)),
            std::optional<int>(7));
  sender.join();
}

}  // namespace
}  // namespace runner
