/*
 * Runs a real watch on temporary folders. Notices are counted on the watch's own thread, so the
 * tests poll for an outcome instead of reading it once. One test changes files, the other removes
 * the folder itself.
 */
#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Waits (at most a few seconds) until the watch's count passes `from`.
bool CountPasses(const platform::FolderWatch& watch, uint64_t from) {
  // 500 rounds of 10 ms: about five seconds before giving up.
  for (int i = 0; i < 500; ++i) {
    if (watch.changes() > from) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(FolderWatchTest, CountsWritesRenamesAndRemovals) {
  fixtures::ScopedTempDir dir;
  platform::FolderWatch watch;
  ASSERT_TRUE(watch.Start(dir.path()));
  EXPECT_TRUE(watch.active());
  const std::string file = dir.path() + "/f_wl", temp = dir.path() + "/f_wl.tmp";

  // Read before the change, so even a notice counted at once lies above it.
  uint64_t seen = watch.changes();
  std::ofstream(temp) << "new";
  EXPECT_TRUE(CountPasses(watch, seen));
  seen = watch.changes();
  fs::rename(temp, file);
  EXPECT_TRUE(CountPasses(watch, seen));
  seen = watch.changes();
  fs::remove(file);
  EXPECT_TRUE(CountPasses(watch, seen));
  EXPECT_TRUE(watch.active());
}

TEST(FolderWatchTest, AFolderGoneOrMissingLeavesNoActiveWatch) {
  platform::FolderWatch watch;
  EXPECT_FALSE(watch.Start("/nonexistent/vocabrine-folder"));
  EXPECT_FALSE(watch.active());

  fixtures::ScopedTempDir parent;
  const std::string folder = parent.path() + "/index";
  fs::create_directories(folder);
  ASSERT_TRUE(watch.Start(folder));
  fs::remove_all(folder);
  // Once the folder is gone the count covers nothing: the watch says so.
  for (int i = 0; i < 500 && watch.active(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(watch.active());
  // The thread has left its loop but is still joinable; Stop joins it and closes the descriptors.
  watch.Stop();
}

}  // namespace
