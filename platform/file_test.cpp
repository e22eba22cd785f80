#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/path.h"

namespace fs = std::filesystem;

namespace {

// What a use of the kept file reads: its whole text, or "<none>".
// What a use reads of the kept file; what it saw of it (SizeWhenGot,
// ReadAllWhenGot) must be the same.
std::string Read(platform::KeptFile& kept, const std::string& path) {
  const platform::File& f = kept.Get(path, true);
  std::string text, seen;
  const std::string read = f.IsOpen() && f.ReadAll(text) ? text : "<none>";
  EXPECT_EQ(kept.ReadAllWhenGot(seen) ? seen : "<none>", read);
  EXPECT_EQ(kept.SizeWhenGot(), f.IsOpen() ? static_cast<int64_t>(text.size()) : -1);
  // A read bounded by the end it saw: from the second byte on, with room
  // to spare, and at the end.
  char part[64];
  const size_t got = kept.ReadUpToAt(1, part, sizeof part);
  EXPECT_EQ(std::string(part, got), f.IsOpen() && !text.empty() ? text.substr(1) : "");
  EXPECT_EQ(kept.ReadUpToAt(text.size(), part, sizeof part), 0u);
  return read;
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(KeptFileTest, EachUseReadsWhatThePathNamesNow) {
  // Each case: the file as it stands before the first use, a change made
  // between the two uses, and what the second use reads.
  struct Case {
    const char* name;
    bool before;  // "old" there before the first use
    std::function<void(const std::string& path, const std::string& folder)> change;
    std::string second;
  };
  const std::vector<Case> cases = {
      {"unchanged", true, [](const std::string&, const std::string&) {}, "old"},
      {"rewritten in place", true, [](const std::string& p, const std::string&) { Put(p, "new text"); }, "new text"},
      {"a new file renamed over it", true,
       [](const std::string& p, const std::string& d) {
         Put(d + "/next", "renamed");
         ASSERT_EQ(std::rename((d + "/next").c_str(), p.c_str()), 0);
       },
       "renamed"},
      {"removed", true, [](const std::string& p, const std::string&) { fs::remove(p); }, "<none>"},
      {"removed, then made again", true,
       [](const std::string& p, const std::string&) {
         fs::remove(p);
         Put(p, "again");
       },
       "again"},
      {"a folder in its place", true,
       [](const std::string& p, const std::string&) {
         fs::remove(p);
         fs::create_directory(p);
       },
       "<none>"},
      {"there only from the second use on", false, [](const std::string& p, const std::string&) { Put(p, "late"); },
       "late"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tmpl = testing::TempDir() + "vr_kept_XXXXXX";
    const std::string folder = ::mkdtemp(tmpl.data());
    const std::string path = folder + "/file";
    if (c.before) Put(path, "old");
    platform::KeptFile kept;
    EXPECT_EQ(Read(kept, path), c.before ? "old" : "<none>");
    c.change(path, folder);
    EXPECT_EQ(Read(kept, path), c.second);
    fs::remove_all(folder);
  }
}

TEST(KeptFileTest, ABoundedReadStopsWhereTheLastUseSawTheEnd) {
  std::string tmpl = testing::TempDir() + "vr_kept_XXXXXX";
  const std::string folder = ::mkdtemp(tmpl.data());
  const std::string path = folder + "/file";
  Put(path, "abcdef");
  platform::KeptFile kept;
  ASSERT_TRUE(kept.Get(path, true).IsOpen());
  std::ofstream(path, std::ios::binary | std::ios::app) << "ghij";  // grows after the look
  char part[16];
  EXPECT_EQ(std::string(part, kept.ReadUpToAt(2, part, sizeof part)), "cdef");
  EXPECT_EQ(std::string(part, kept.ReadUpToAt(1, part, 3)), "bcd");
  EXPECT_EQ(kept.ReadUpToAt(6, part, sizeof part), 0u);
  kept.Get(path, true);
  EXPECT_EQ(std::string(part, kept.ReadUpToAt(2, part, sizeof part)), "cdefghij");
  fs::remove_all(folder);
}

TEST(KeptFileTest, ResolvesLetterCaseUnlessExact) {
  std::string tmpl = testing::TempDir() + "vr_kept_XXXXXX";
  const std::string folder = ::mkdtemp(tmpl.data());
  Put(folder + "/DATA.INX", "x");
  platform::KeptFile exact, resolved;
  EXPECT_FALSE(exact.Get(folder + "/data.inx", true).IsOpen());
  EXPECT_TRUE(resolved.Get(folder + "/data.inx", false).IsOpen());
  fs::remove_all(folder);
}

TEST(FileTest, WhatTheOpenSawStaysWhileTheSizeIsTheFileNow) {
  std::string tmpl = testing::TempDir() + "vr_file_XXXXXX";
  const std::string folder = ::mkdtemp(tmpl.data());
  const std::string path = folder + "/DATA.BIN";
  Put(path, "abc");
  struct ::stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);

  platform::File file(folder + "/data.bin");  // found by letter case: the walk
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(file.SizeWhenOpened(), 3);
  EXPECT_EQ(file.Size(), 3);
  EXPECT_EQ(file.device(), static_cast<uint64_t>(st.st_dev));
  EXPECT_EQ(file.inode(), static_cast<uint64_t>(st.st_ino));
  EXPECT_EQ(file.mtimeNs(), static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);

  // Grown behind it: Size() tells, what the open saw does not change.
  std::ofstream(path, std::ios::binary | std::ios::app) << "defg";
  EXPECT_EQ(file.Size(), 7);
  EXPECT_EQ(file.SizeWhenOpened(), 3);
  std::string all;
  EXPECT_TRUE(file.ReadAll(all));
  EXPECT_EQ(all, "abcdefg");

  platform::File moved(std::move(file));
  EXPECT_EQ(moved.SizeWhenOpened(), 3);
  EXPECT_EQ(file.SizeWhenOpened(), -1);
  moved.Close();
  EXPECT_EQ(moved.SizeWhenOpened(), -1);
  EXPECT_EQ(moved.inode(), 0u);

  // The whole-file reads, exact and by letter case, and what is no file.
  for (const char* name : {"/DATA.BIN", "/data.bin", "/Data.Bin"}) {
    std::string text = "left over";
    EXPECT_TRUE(platform::ReadFile(folder + name, text)) << name;
    EXPECT_EQ(text, "abcdefg") << name;
    std::string start;
    uint64_t size = 0;
    EXPECT_TRUE(platform::ReadFileStart(folder + name, 2, start, size)) << name;
    EXPECT_EQ(start, "ab");
    EXPECT_EQ(size, 7u);
  }
  std::string text = "left over";
  EXPECT_FALSE(platform::ReadFile(folder + "/data.bin", text, 6));  // larger than allowed
  EXPECT_FALSE(platform::ReadFile(folder + "/missing", text));
  EXPECT_FALSE(platform::ReadFile(folder, text));  // a folder
  EXPECT_FALSE(platform::File(folder).IsOpen());

  // A regular file's size by its exact name, through a link too; nothing
  // for the name in another letter case, a missing name or a folder.
  fs::create_symlink(path, folder + "/link");
  EXPECT_EQ(platform::RegularFileSize(path), std::optional<uint64_t>(7));
  EXPECT_EQ(platform::RegularFileSize(folder + "/link"), std::optional<uint64_t>(7));
  EXPECT_EQ(platform::RegularFileSize(folder + "/data.bin"), std::nullopt);
  EXPECT_EQ(platform::RegularFileSize(folder + "/missing"), std::nullopt);
  EXPECT_EQ(platform::RegularFileSize(folder), std::nullopt);
  fs::remove_all(folder);
}

TEST(FileTest, AFileIdentityTellsOneVersionFromAnother) {
  std::string tmpl = testing::TempDir() + "vr_file_XXXXXX";
  const std::string folder = ::mkdtemp(tmpl.data());
  const std::string path = folder + "/a.bin";
  Put(path, "abc");
  platform::File file(path);
  const platform::FileIdentity opened = file.identity();
  EXPECT_EQ(opened.size, 3);
  EXPECT_EQ(platform::FileIdentityOf(path), opened);
  fs::create_symlink(path, folder + "/link");
  EXPECT_EQ(platform::FileIdentityOf(folder + "/link"), opened);  // the file it leads to
  // Another file renamed over it: another identity, though the size is the same.
  Put(folder + "/b.bin", "xyz");
  fs::rename(folder + "/b.bin", path);
  EXPECT_TRUE(platform::FileIdentityOf(path).exists());
  EXPECT_NE(platform::FileIdentityOf(path), opened);
  // No file: missing, a folder, a pipe; PathExists tells what is there at all.
  ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
  fs::create_symlink(folder + "/gone", folder + "/dangling");
  const struct {
    std::string path;
    bool file, there;
  } cases[] = {{path, true, true},
               {folder + "/missing", false, false},
               {folder, false, true},
               {folder + "/pipe", false, true},
               {folder + "/dangling", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FileIdentityOf(c.path).exists(), c.file) << c.path;
    EXPECT_EQ(platform::PathExists(c.path), c.there) << c.path;
  }
  fs::remove_all(folder);
}

// What a page may be pointed at: a regular file (through a link too) or
// nothing; never a folder, a pipe, a device or a socket, told by a look
// that opens nothing. And where a path really leads.
TEST(FileTest, OnlyRegularFilesOrNothingMayBeLinked) {
  const std::string folder = testing::TempDir() + "vr_linkable_" + std::to_string(::getpid());
  fs::remove_all(folder);
  fs::create_directories(folder + "/sub");
  Put(folder + "/file", "x");
  ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0644), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = folder + "/socket";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_symlink("file", folder + "/to-file");
  fs::create_symlink("pipe", folder + "/to-pipe");
  fs::create_symlink("gone", folder + "/dangling");
  const struct {
    std::string path;
    bool linkable;
  } cases[] = {
      {folder + "/file", true},      {folder + "/to-file", true},  {folder + "/missing", true},
      {folder + "/file/below", true}, {folder + "/dangling", true}, {folder + "/sub", false},
      {folder + "/pipe", false},     {folder + "/to-pipe", false}, {folder + "/socket", false},
      {"/dev/null", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsRegularFileOrMissing(c.path), c.linkable) << c.path;

  const std::optional<std::string> real = platform::RealPath(folder);
  ASSERT_TRUE(real);
  EXPECT_EQ(platform::RealPath(folder + "/sub/../to-file"), *real + "/file");
  EXPECT_EQ(platform::RealPath(folder + "/dangling"), std::nullopt);
  EXPECT_EQ(platform::RealPath(folder + "/missing"), std::nullopt);
  ::close(sock);
  fs::remove_all(folder);
}

// A file is read-only by its mode even for root, who may write anything:
// the mark is the user's. A link answers for the file it leads to.
TEST(FileTest, AFileMarkedReadOnlyIsKeptFromWriting) {
  const std::string folder = testing::TempDir() + "vr_read_only_" + std::to_string(::getpid());
  fs::remove_all(folder);
  fs::create_directories(folder);
  const struct {
    const char* name;
    fs::perms mode;
    bool readOnly;
  } cases[] = {
      {"all may read", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, true},
      {"owner only", fs::perms::owner_read, true},
      {"owner writes", fs::perms::owner_read | fs::perms::owner_write, false},
      {"group writes", fs::perms::owner_read | fs::perms::group_write, ::geteuid() != 0},  // root writes it
  };
  for (const auto& c : cases) {
    const std::string path = folder + "/" + c.name;
    Put(path, "x");
    fs::permissions(path, c.mode);
    EXPECT_EQ(platform::IsReadOnlyFile(path), c.readOnly) << c.name;
  }
  fs::create_symlink("all may read", folder + "/link");
  EXPECT_TRUE(platform::IsReadOnlyFile(folder + "/link"));
  EXPECT_FALSE(platform::IsReadOnlyFile(folder + "/missing"));
  fs::remove_all(folder);
}

}  // namespace
