// The owner of a system handle: exactly one close, whoever ends up holding it.
#include <gtest/gtest.h>

#include <vector>

#include "base/owned_handle.h"

namespace base {
namespace {

// Handles closed by record_close, in order; the tests run one at a time.
std::vector<NativeHandle> closed;

void record_close(NativeHandle handle) noexcept {
  closed.push_back(handle);
}

class OwnedHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { closed.clear(); }
};

TEST_F(OwnedHandleTest, EmptyOwnsNothing) {
  OwnedHandle empty;
  EXPECT_FALSE(empty.valid());
  EXPECT_EQ(empty.get(), NO_HANDLE);
  OwnedHandle invalid(NO_HANDLE, record_close);
  EXPECT_FALSE(invalid.valid());
}

TEST_F(OwnedHandleTest, ClosesOnceOnDestruction) {
  { OwnedHandle owned(7, record_close); }
  EXPECT_EQ(closed, std::vector<NativeHandle>{7});
}

TEST_F(OwnedHandleTest, MovesCarryOwnership) {
  {
    OwnedHandle first(7, record_close);
    OwnedHandle second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), 7);
    OwnedHandle third(9, record_close);
    third = std::move(second);  // closes 9, takes 7
    EXPECT_EQ(closed, std::vector<NativeHandle>{9});
    EXPECT_EQ(third.get(), 7);
  }
  EXPECT_EQ(closed, (std::vector<NativeHandle>{9, 7}));
}

TEST_F(OwnedHandleTest, ReleaseGivesUpAndResetCloses) {
  OwnedHandle owned(7, record_close);
  EXPECT_EQ(owned.release(), 7);
  EXPECT_FALSE(owned.valid());
  owned.reset(8);
  EXPECT_TRUE(owned.valid());
  owned.reset(8);  // the same handle again is kept, not closed
  EXPECT_TRUE(closed.empty());
  owned.reset();
  EXPECT_EQ(closed, std::vector<NativeHandle>{8});
  EXPECT_FALSE(owned.valid());
}

}  // namespace
}  // namespace base
