/*
 * Checks the order of jobs, the thread they run on and the closing of descriptors. The tests share
 * one process-wide queue and mode flag, so each waits for its jobs and sets the flag back before
 * it ends.
 */
#include "platform/later_work.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(LaterWorkTest, JobsRunInOrderOffTheCallingThreadAndCanBeWaitedFor) {
  std::mutex m;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  for (int i = 0; i < 50; ++i) {
    // The jobs refer to this test's locals, which must outlive the wait below; i is copied so that
    // each job keeps its own number.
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

TEST(LaterWorkTest, AtOnceJobsRunOnTheCallingThreadAfterTheQueuedOnes) {
  std::mutex m;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  auto job = [&](int i) {
    return [&, i] {
      // The sleep holds the helper thread, so job 1 is still queued when the mode changes and job
      // 2 has something to wait for.
      if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));  // still queued below
      std::lock_guard<std::mutex> lock(m);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    };
  };
  platform::RunLater(job(0));
  platform::RunLater(job(1));
  platform::SetLaterWorkAtOnce(true);
  platform::RunLater(job(2));
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));  // done on return, in the order given
    ASSERT_EQ(threads.size(), 3u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[2], std::this_thread::get_id());
  }
  // Left set, the flag would make job 3 run on this thread.
  platform::SetLaterWorkAtOnce(false);
  platform::RunLater(job(3));
  platform::WaitForLaterWork();
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(threads.size(), 4u);
  EXPECT_NE(threads[3], std::this_thread::get_id());
}

TEST(LaterWorkTest, CloseLaterClosesTheDescriptor) {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  platform::CloseLater(fd);
  platform::CloseLater(-1);  // nothing to close
  platform::WaitForLaterWork();
  // F_GETFD fails on a number that is no longer an open descriptor.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

}  // namespace
