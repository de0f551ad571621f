#include "platform/base/eventloop.h"
#include "platform/base/manualloop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace wc {
namespace {

TEST(PollLoop, PostedWorkRunsInOrderAfterTheCurrentHandler) {
  PollLoop loop;
  std::string order;
  loop.post([&] {
    order += "a";
    loop.post([&] { order += "c"; });
    order += "b";
  });
  loop.runOnce(0);
  EXPECT_EQ(order, "abc");
}

TEST(PollLoop, CallsRunWhenDueAndCancelWorks) {
  PollLoop loop;
  std::string order;
  loop.callAfter(0, [&] { order += "1"; });
  int id = loop.callAfter(0, [&] { order += "x"; });
  loop.cancel(id);
  loop.runOnce(0);
  EXPECT_EQ(order, "1");
}

TEST(PollLoop, WatchedDescriptorWakesTheLoop) {
  PollLoop loop;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int hits = 0;
  int w = loop.watchReadable(fds[0], [&] {
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    ++hits;
  });
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  loop.runOnce(1000);
  EXPECT_EQ(hits, 1);
  loop.unwatch(w);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  loop.runOnce(0);
  EXPECT_EQ(hits, 1);
  close(fds[0]);
  close(fds[1]);
}

// advance() runs due calls in time order at their own time, including calls made
// on the way that fall inside the window; sleepMs() moves the clock and runs nothing.
TEST(ManualLoop, AdvanceRunsDueCallsInTimeOrderAndSleepRunsNothing) {
  ManualLoop loop(100);
  std::string order;
  std::uint64_t aAt = 0, bAt = 0;
  loop.callAfter(30, [&] { order += "c"; });
  loop.callAfter(10, [&] {
    order += "a";
    aAt = loop.nowMs();
    loop.callAfter(5, [&] { order += "b"; bAt = loop.nowMs(); });
    loop.post([&] { order += "p"; });
  });
  int dropped = loop.callAfter(20, [&] { order += "x"; });
  loop.cancel(dropped);
  loop.callAfter(50, [&] { order += "late"; });

  loop.sleepMs(40);
  EXPECT_EQ(order, "");
  EXPECT_EQ(loop.nowMs(), 140u);

  loop.advance(5);  // everything due by 145 runs, in due order
  EXPECT_EQ(order, "apcb");
  EXPECT_EQ(aAt, 140u);  // an overdue call runs at the current time, never in the past
  EXPECT_EQ(bAt, 145u);
  EXPECT_EQ(loop.nowMs(), 145u);
  EXPECT_EQ(loop.pendingCalls(), 1u);
  loop.advance(5);
  EXPECT_EQ(order, "apcblate");
}

}  // namespace
}  // namespace wc
