#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/channel.h"

namespace {

TEST(Channel, ErrorTexts) {
  EXPECT_EQ(hb::to_text(hb::SendErrorKind::Full), "sending on a full channel");
  EXPECT_EQ(hb::to_text(hb::SendErrorKind::Disconnected), "sending on a disconnected channel");
}

// Fills each capacity exactly, refuses one more with the value handed back, then drains in order
// and accepts a second lap: the cells' states must stay apart for every capacity, 1 included.
TEST(Channel, CapacityEdgesKeepFifoOverSeveralLaps) {
  for (std::size_t cap : {1u, 2u, 3u, 7u, 64u}) {
    SCOPED_TRACE(cap);
    auto [tx, rx] = hb::make_channel<std::string>(cap);
    EXPECT_EQ(rx.capacity(), cap);
    int next_sent = 0;
    int next_received = 0;
    for (int lap = 0; lap < 3; ++lap) {
      for (std::size_t i = 0; i < cap; ++i) ASSERT_TRUE(tx.try_send(std::to_string(next_sent++)).has_value());
      const std::string refused = "refused value that is long enough to live on the heap " + std::to_string(lap);
      auto r = tx.try_send(refused);
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().kind, hb::SendErrorKind::Full);
      EXPECT_EQ(r.error().value, refused);
      for (std::size_t i = 0; i < cap; ++i) {
        auto got = rx.try_recv();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, std::to_string(next_received++));
      }
      auto empty = rx.try_recv();
      ASSERT_FALSE(empty.has_value());
      EXPECT_EQ(empty.error(), hb::RecvError::Empty);
    }
  }
}

TEST(Channel, ZeroCapacityHoldsOne) {
  auto [tx, rx] = hb::make_channel<int>(0);
  EXPECT_EQ(rx.capacity(), 1u);
  EXPECT_TRUE(tx.try_send(1).has_value());
  EXPECT_FALSE(tx.try_send(2).has_value());
}

TEST(Channel, SendAfterReceiverDroppedGivesValueBack) {
  auto [tx, rx] = hb::make_channel<std::unique_ptr<int>>(4);
  rx.reset();
  for (int i = 0; i < 3; ++i) {
    auto r = tx.try_send(std::make_unique<int>(i));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, hb::SendErrorKind::Disconnected);
    EXPECT_EQ(hb::to_text(r.error().kind), "sending on a disconnected channel");
    ASSERT_NE(r.error().value, nullptr);
    EXPECT_EQ(*r.error().value, i);
  }
  EXPECT_TRUE(tx.is_disconnected());
  hb::Sender<std::unique_ptr<int>> unbound;
  EXPECT_EQ(unbound.try_send(nullptr).error().kind, hb::SendErrorKind::Disconnected);
}

// The receiver drains what is left before it reports the senders gone, copies included.
TEST(Channel, ReceiverSeesDisconnectedOnlyOnceEmpty) {
  auto [tx, rx] = hb::make_channel<int>(8);
  auto tx2 = tx;
  ASSERT_TRUE(tx.try_send(1).has_value());
  ASSERT_TRUE(tx2.try_send(2).has_value());
  tx.reset();
  EXPECT_EQ(*rx.try_recv(), 1);
  EXPECT_EQ(*rx.try_recv(), 2);
  EXPECT_EQ(rx.try_recv().error(), hb::RecvError::Empty);  // tx2 still alive
  ASSERT_TRUE(tx2.try_send(3).has_value());
  ASSERT_TRUE(tx2.try_send(4).has_value());
  { auto moved = std::move(tx2); }
  EXPECT_EQ(*rx.try_recv(), 3);
  EXPECT_EQ(*rx.try_recv(), 4);
  EXPECT_EQ(rx.try_recv().error(), hb::RecvError::Disconnected);
  EXPECT_EQ(rx.try_recv().error(), hb::RecvError::Disconnected);
}

TEST(Channel, AssignedSenderReleasesItsOldChannel) {
  auto [tx_a, rx_a] = hb::make_channel<int>(2);
  auto [tx_b, rx_b] = hb::make_channel<int>(2);
  tx_a = tx_b;  // channel a loses its only sender
  EXPECT_EQ(rx_a.try_recv().error(), hb::RecvError::Disconnected);
  ASSERT_TRUE(tx_a.try_send(5).has_value());
  EXPECT_EQ(*rx_b.try_recv(), 5);
  tx_b.reset();
  EXPECT_EQ(rx_b.try_recv().error(), hb::RecvError::Empty);  // tx_a is a sender of b now
}

// Counts live objects: every constructed item is destroyed exactly once, whether received,
// refused, or still queued when both ends go away.
struct Tracked {
  static inline int live = 0;
  static inline int constructed = 0;
  int id = -1;
  explicit Tracked(int i) : id(i) {
    ++live;
    ++constructed;
  }
  Tracked(Tracked&& o) noexcept : id(o.id) {
    o.id = -1;
    ++live;
    ++constructed;
  }
  Tracked& operator=(Tracked&&) = delete;
  ~Tracked() { --live; }
};

TEST(Channel, ItemsAreDestroyedOnce) {
  Tracked::live = 0;
  Tracked::constructed = 0;
  {
    auto [tx, rx] = hb::make_channel<Tracked>(3);
    for (int i = 0; i < 5; ++i) {
      auto r = tx.try_send(Tracked(i));
      if (i >= 3) {
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().value.id, i);
      }
    }
    EXPECT_EQ(Tracked::live, 3);  // refused values died with their errors
    {
      auto got = rx.try_recv();
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->id, 0);
      EXPECT_EQ(Tracked::live, 3);
    }
    EXPECT_EQ(Tracked::live, 2);
    rx.reset();  // two items still queued; the senders keep the ring alive
    EXPECT_EQ(Tracked::live, 2);
    EXPECT_FALSE(tx.try_send(Tracked(9)).has_value());
    EXPECT_EQ(Tracked::live, 2);
  }
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_GT(Tracked::constructed, 0);
}

TEST(Channel, OverAlignedItems) {
  struct alignas(128) Big {
    int v;
  };
  auto [tx, rx] = hb::make_channel<Big>(3);
  for (int lap = 0; lap < 4; ++lap) {
    ASSERT_TRUE(tx.try_send(Big{lap}).has_value());
    auto got = rx.try_recv();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->v, lap);
  }
}

}  // namespace
