/*
 * Checks that the version compiled into this program can be read back from its own file, and how
 * the reader treats a marker across a chunk boundary, a marker without a version and a missing
 * file.
 */
#include "platform/qt/version.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/temp_dir.h"

namespace {

TEST(VersionTest, VersionIsMarkedInTheProgramFile) {
  const std::string version = platform::qt::ProgramVersion();
  // Three numbers joined by dots.
  int dots = 0;
  // A true comparison adds 1, so "1.6.0" counts 2.
  for (char c : version) dots += c == '.';
  EXPECT_EQ(dots, 2) << version;
  EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
  EXPECT_TRUE(!version.empty() && version.front() != '.' && version.back() != '.') << version;
  std::string read;
  ASSERT_TRUE(platform::qt::ReadProgramVersion(QCoreApplication::applicationFilePath().toStdString(), read));
  EXPECT_EQ(read, version);
}

TEST(VersionTest, MarkerIsFoundAcrossChunksAndMissingOnesFail) {
  fixtures::ScopedTempDir dir;
  // The marker straddles the first 64 KiB boundary.
  std::string bytes(65536 - 10, 'x');
  // The marker is 23 bytes long: 10 lie before the boundary and 13 behind it. The NUL ends the
  // version, so "tail" is not part of it.
  bytes += std::string("@(#)Quillmarsh version ") + "2.10.3" + '\0' + "tail";
  std::string version;
  EXPECT_TRUE(platform::qt::ReadProgramVersion(dir.Write("program", bytes), version));
  EXPECT_EQ(version, "2.10.3");

  std::string bare = std::string("@(#)Quillmarsh version ") + '\0';  // the search text alone
  // No digit follows the marker, so the match is passed over and the search ends without a
  // version.
  EXPECT_FALSE(platform::qt::ReadProgramVersion(dir.Write("bare", bare), version));
  EXPECT_FALSE(platform::qt::ReadProgramVersion(dir.Path("missing"), version));
}

}  // namespace
