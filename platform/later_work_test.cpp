#include "platform/later_work.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(LaterWorkTest, JobsRunInOrderOffTheCallingThreadAndCanBeWaitedFor) {
  std::mutex m;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 50; ++i) {
    platform::RunLater([&, i] {
      std::lock_guard<std::mutex> lock(m);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    });
  }
  platform::WaitForLaterWork();
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  for (std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(LaterWorkTest, CloseLaterClosesTheDescriptor) {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  platform::CloseLater(fd);
  platform::CloseLater(-1);  // nothing to close
  platform::WaitForLaterWork();
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

}  // namespace
