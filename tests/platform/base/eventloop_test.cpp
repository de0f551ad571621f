#include "platform/base/eventloop.h"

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

}  // namespace
}  // namespace wc
