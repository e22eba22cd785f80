/*
 * Exercises the write, commit and read-back paths on real files in a fresh folder per test. Most
 * cases follow one path: put old content in place, open an AtomicFile on it, write, then commit,
 * drop or fail it, and check both the content and how many entries the folder holds, so a stray
 * temporary shows up. Failures are forced through the process-wide write hook, and durability is a
 * process-wide switch, so the fixture puts both back after a test. Content checks come after the
 * writer has committed, or while the old bytes must still be in place.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/later_work.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name over the X's in place, so it needs a string of its own that
    // can be changed.
    std::string tmpl = testing::TempDir() + "vr_atomic_XXXXXX";
    dir_ = ::mkdtemp(tmpl.data());
  }
  // Runs even when an ASSERT leaves a test early, so a hook or a durability setting changed there
  // cannot reach the next test.
  void TearDown() override {
    platform::g_atomic_write_fault = nullptr;
    platform::SetDurableCommits(true);
    fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes straight to the name without AtomicFile, so the fault hook never sees it. The stream is
  // a temporary, closed at the end of the statement, and the content is in the file when Put
  // returns.
  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  // An empty file gives an empty string and an unreadable one gives the marker, so the two cannot
  // be confused in a comparison.
  std::string Get(const std::string& name) const {
    std::string out;
    return platform::ReadWholeFile(Path(name), out) ? out : "<missing>";
  }
  // Only the given files are left in the folder: no temporary survives.
  size_t FileCount() const {
    // Counts the top level alone: a subfolder or a link is one entry, whatever lies behind it.
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
    return n;
  }

  std::string dir_;
};

TEST_F(AtomicFileTest, CommitReplacesTheFileAndLeavesNoTemporary) {
  Put("list", "old");
  platform::AtomicFile f(Path("list"));
  ASSERT_TRUE(f.Open());
  EXPECT_EQ(fs::path(f.temp_path()).parent_path().string(), dir_);  // same folder
  ASSERT_TRUE(f.Write("new "));
  ASSERT_TRUE(f.WriteU8(0x41));
  // The low byte goes first: 0x4342 is stored as 42 43, "BC". The values are picked so that the
  // four integer writes together read A to O in order.
  ASSERT_TRUE(f.WriteU16LE(0x4342));
  ASSERT_TRUE(f.WriteU32LE(0x47464544));
  ASSERT_TRUE(f.WriteU64LE(0x4F4E4D4C4B4A4948ull));
  EXPECT_EQ(f.written(), 4u + 1 + 2 + 4 + 8);
  EXPECT_EQ(Get("list"), "old");  // nothing visible before the commit
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(Get("list"), "new ABCDEFGHIJKLMNO");
  EXPECT_EQ(FileCount(), 1u);
  // The first commit cleared the temporary's path and ok(), so this one fails before any rename,
  // and its clean-up has no name to delete.
  EXPECT_FALSE(f.Commit());  // a second commit has nothing to commit

  EXPECT_TRUE(platform::WriteFileAtomically(Path("fresh"), "made"));
  EXPECT_EQ(Get("fresh"), "made");
}

TEST_F(AtomicFileTest, ALinkedTargetIsReplacedWhereTheLinkPoints) {
  fs::create_directory(Path("store"));
  Put("store/real", "old");
  // The link's text is relative, so it is resolved from the folder holding the link and not from
  // the working directory.
  fs::create_symlink("store/real", Path("link"));
  ASSERT_TRUE(platform::WriteFileAtomically(Path("link"), "new"));
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(Get("store/real"), "new");
}

// A replaced file keeps its permission bits, whichever way its temporary is
// named and also through a link; a new file gets the usual mode.
TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeAndANewOneGetsTheUsualOne) {
  const auto modeOf = [&](const std::string& name) {
    struct stat st {};
    // stat follows a link, so the mode is that of the file behind it. The fallback 0xFFFF has bits
    // outside 07777 and so equals no real mode.
    return ::stat(Path(name).c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFu;
  };
  const auto write = [&](const std::string& name, int naming) {
    std::unique_ptr<platform::AtomicFile> f;
    if (naming == 0) f = std::make_unique<platform::AtomicFile>(Path(name));
    else if (naming == 1) f = std::make_unique<platform::AtomicFile>(Path(name), "_TMP");
    else f = std::make_unique<platform::AtomicFile>(Path(name), platform::AtomicFile::Temp{Path(name + ".part")});
    return f->Open() && f->Write("new") && f->Commit();
  };
  // umask can be read only by setting it, hence the second call that puts the old value back.
  const mode_t umaskNow = ::umask(022);
  ::umask(umaskNow);
  for (int naming = 0; naming < 3; ++naming) {
    // 0666 shows that the mode is set again after creation: a umask of 022 would otherwise leave
    // 0644. 0444 shows that a file without write permission can be made and replaced, since the
    // rename depends on the folder's permissions.
    for (const unsigned mode : {0600u, 0640u, 0666u, 0444u}) {
      const std::string name = "kept" + std::to_string(naming) + "_" + std::to_string(mode);
      Put(name, "old");
      ASSERT_EQ(::chmod(Path(name).c_str(), mode), 0);
      ASSERT_TRUE(write(name, naming)) << name;
      EXPECT_EQ(Get(name), "new");
      EXPECT_EQ(modeOf(name), mode) << name;
    }
    const std::string fresh = "fresh" + std::to_string(naming);
    ASSERT_TRUE(write(fresh, naming));
    // A new file gets no fchmod, so the umask counts: 022 gives 0644, 077 gives 0600.
    EXPECT_EQ(modeOf(fresh), 0644u & ~umaskNow) << fresh;
  }
  fs::create_directory(Path("store"));
  Put("store/real", "old");
  ASSERT_EQ(::chmod(Path("store/real").c_str(), 0600), 0);
  fs::create_symlink("store/real", Path("link"));
  ASSERT_TRUE(platform::WriteFileAtomically(Path("link"), "new"));
  EXPECT_EQ(modeOf("store/real"), 0600u);
}

TEST_F(AtomicFileTest, ANamedTemporaryReplacesALeftoverAndNeverFollowsALink) {
  Put("dic.html", "old");
  Put("dic.html_TMP", "left over by a crash");
  {
    platform::AtomicFile f(Path("dic.html"), "_TMP");
    ASSERT_TRUE(f.Open());
    EXPECT_EQ(f.temp_path(), Path("dic.html_TMP"));
    ASSERT_TRUE(f.Write("new"));
    ASSERT_TRUE(f.Commit());
  }
  EXPECT_EQ(Get("dic.html"), "new");
  EXPECT_EQ(FileCount(), 1u);

  // A link of the temporary's name is replaced; where it pointed stays.
  Put("elsewhere", "keep");
  // An exclusive create fails on a link too, and the unlink that follows removes the link itself,
  // not the file it names.
  fs::create_symlink(Path("elsewhere"), Path("dic.html_TMP"));
  platform::AtomicFile f(Path("dic.html"), "_TMP");
  ASSERT_TRUE(f.Open());
  ASSERT_TRUE(f.Write("newer"));
  ASSERT_TRUE(f.Commit());
  EXPECT_EQ(Get("dic.html"), "newer");
  EXPECT_EQ(Get("elsewhere"), "keep");
}

TEST_F(AtomicFileTest, FinishAllLeavesWholeTemporariesForTheCallerToRename) {
  // Temporaries of given names: a leftover file and a link of those names
  // are replaced; the targets are not touched.
  Put("a", "old a");
  Put("a_NEW", "left over");
  Put("elsewhere", "keep");
  fs::create_symlink(Path("elsewhere"), Path("b_NEW"));
  {
    platform::AtomicFile a(Path("a"), platform::AtomicFile::Temp{Path("a_NEW")});
    platform::AtomicFile b(Path("b"), platform::AtomicFile::Temp{Path("b_NEW")});
    ASSERT_TRUE(a.Open() && b.Open());
    EXPECT_EQ(b.temp_path(), Path("b_NEW"));
    ASSERT_TRUE(a.Write("new a") && b.Write("new b"));
    // Success makes both objects forget their temporaries, so the destructors at the end of this
    // block delete nothing. That is why the checks come after it.
    ASSERT_TRUE(platform::FinishAll({&a, &b}));
  }
  EXPECT_EQ(Get("a_NEW"), "new a");
  EXPECT_EQ(Get("b_NEW"), "new b");
  EXPECT_FALSE(fs::is_symlink(Path("b_NEW")));
  EXPECT_EQ(Get("elsewhere"), "keep");
  EXPECT_EQ(Get("a"), "old a");
  EXPECT_FALSE(fs::exists(Path("b")));

  // One failed write: neither temporary is left.
  {
    // a_NEW still holds the result of the block above. Open replaces it, and the failed FinishAll
    // then deletes the replacement, so the name is gone afterwards.
    platform::AtomicFile a(Path("a"), platform::AtomicFile::Temp{Path("a_NEW")});
    platform::AtomicFile c(Path("c"), platform::AtomicFile::Temp{Path("c_NEW")});
    ASSERT_TRUE(a.Open() && c.Open());
    ASSERT_TRUE(a.Write("newer a"));
    platform::g_atomic_write_fault = [](uint64_t) { return true; };
    EXPECT_FALSE(c.Write("c"));
    platform::g_atomic_write_fault = nullptr;
    // a is sound and is flushed and closed, but c's failed write fails the group, and both are
    // discarded.
    EXPECT_FALSE(platform::FinishAll({&a, &c}));
  }
  EXPECT_FALSE(fs::exists(Path("a_NEW")));
  EXPECT_FALSE(fs::exists(Path("c_NEW")));
  EXPECT_EQ(Get("a"), "old a");
  EXPECT_EQ(FileCount(), 3u);  // a, b_NEW, elsewhere
}

TEST_F(AtomicFileTest, UncommittedOrFailedWritesKeepTheOldFile) {
  Put("list", "old");
  {
    platform::AtomicFile f(Path("list"));
    ASSERT_TRUE(f.Open());
    ASSERT_TRUE(f.Write("abandoned"));
  }  // destroyed without commit
  EXPECT_EQ(Get("list"), "old");
  EXPECT_EQ(FileCount(), 1u);

  {
    platform::AtomicFile f(Path("list"));
    ASSERT_TRUE(f.Open());
    ASSERT_TRUE(f.Write("discarded"));
    // Discard closes the descriptor and clears ok(), so the object refuses writes until it is
    // opened again.
    f.Discard();
    EXPECT_FALSE(f.Write("more"));
    EXPECT_FALSE(f.Commit());
  }
  EXPECT_EQ(Get("list"), "old");
  EXPECT_EQ(FileCount(), 1u);

  platform::AtomicFile nowhere(Path("no/such/folder/list"));
  EXPECT_FALSE(nowhere.Open());
  EXPECT_FALSE(nowhere.Write("x"));
  EXPECT_FALSE(nowhere.Commit());
  EXPECT_FALSE(platform::WriteFileAtomically(Path("no/such/folder/list"), "x"));
}

TEST_F(AtomicFileTest, InjectedWriteFaultKeepsTheOldFile) {
  // The fault hits the first, a middle and the last of three writes.
  for (int fail_at : {0, 1, 2}) {
    SCOPED_TRACE(fail_at);
    Put("index", "old");
    int calls = 0;
    // The hook's own argument counts writes over the whole process and would not start at 0 here,
    // so a local counter picks the failing write.
    platform::g_atomic_write_fault = [&](uint64_t) { return calls++ == fail_at; };
    platform::AtomicFile f(Path("index"));
    ASSERT_TRUE(f.Open());
    bool all = true;
    // Write stands before && so that it is still called after a failure. Those later calls are
    // refused before they reach the hook.
    for (const char* part : {"a", "b", "c"}) all = f.Write(part) && all;
    EXPECT_FALSE(all);
    EXPECT_FALSE(f.ok());
    EXPECT_FALSE(f.Commit());
    EXPECT_EQ(Get("index"), "old");
    EXPECT_EQ(FileCount(), 1u);
    // The hook holds references to this round's locals and must be gone before they are.
    platform::g_atomic_write_fault = nullptr;
  }
}

TEST_F(AtomicFileTest, CommitAllReplacesAllOrNone) {
  EXPECT_TRUE(platform::DurableCommits());  // the default
  // Durable or not, a commit replaces all files or none.
  for (bool durable : {true, false}) {
    SCOPED_TRACE(durable ? "durable" : "not durable");
    platform::SetDurableCommits(durable);
    const char* names[] = {"f_wl", "f_wlt", "f_el"};
    // Puts the old content back, as the round before ended with all three replaced.
    for (const char* n : names) Put(n, "old");

    // One of the three fails: none is replaced.
    {
      std::vector<std::unique_ptr<platform::AtomicFile>> files;
      std::vector<platform::AtomicFile*> raw;
      for (const char* n : names) {
        // An AtomicFile cannot be copied or moved, so the vector holds pointers; raw only borrows
        // them and must not outlive files.
        files.push_back(std::make_unique<platform::AtomicFile>(Path(n)));
        ASSERT_TRUE(files.back()->Open());
        raw.push_back(files.back().get());
      }
      ASSERT_TRUE(raw[0]->Write("new"));
      ASSERT_TRUE(raw[2]->Write("new"));
      platform::g_atomic_write_fault = [](uint64_t) { return true; };
      EXPECT_FALSE(raw[1]->Write("new"));
      platform::g_atomic_write_fault = nullptr;
      EXPECT_FALSE(platform::CommitAll(raw));
    }
    for (const char* n : names) EXPECT_EQ(Get(n), "old") << n;
    EXPECT_EQ(FileCount(), 3u);

    // All good: all are replaced.
    {
      std::vector<std::unique_ptr<platform::AtomicFile>> files;
      std::vector<platform::AtomicFile*> raw;
      for (const char* n : names) {
        files.push_back(std::make_unique<platform::AtomicFile>(Path(n)));
        ASSERT_TRUE(files.back()->Open());
        ASSERT_TRUE(files.back()->Write(std::string("new ") + n));
        raw.push_back(files.back().get());
      }
      EXPECT_TRUE(platform::CommitAll(raw));
    }
    for (const char* n : names) EXPECT_EQ(Get(n), std::string("new ") + n);
    EXPECT_EQ(FileCount(), 3u);
    // With durability off this returns true without opening the folder.
    EXPECT_TRUE(platform::SyncFolder(dir_));
  }
}

TEST_F(AtomicFileTest, PartsWrittenSideBySideMakeTheFile) {
  // Four threads write their own ranges at once and start their writeback
  // (8 MB, so the early syncs on the clean-up thread run too); the last
  // part is written again one byte lower, the tail cut off. The file is what was placed, and
  // once the clean-up thread is done no descriptor is left behind.
  auto descriptors = [] {
    size_t n = 0;
    // The iterator's own descriptor is listed as well, in both counts alike, so it cancels out.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  const size_t before = descriptors();
  Put("big", "old");
  constexpr size_t kPart = size_t(2) << 20;
  {
    platform::AtomicFile file(Path("big"));
    ASSERT_TRUE(file.Open());
    std::vector<std::thread> threads;
    // char and not bool: vector<bool> packs its elements into shared words, and threads setting
    // neighbours would race.
    std::vector<char> good(4, 0);
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        const std::string bytes(kPart, char('a' + t));
        bool ok = true;
        for (size_t at = 0; at < kPart; at += 1 << 20) {
          // WriteAt leaves ok() alone on failure, so each thread has to gather the results itself.
          // For t = 3 and the second step the offset is 6 MB + 1 MB = 7 MB.
          ok = ok && file.WriteAt(bytes.data() + at, 1 << 20, t * kPart + at);
          // The eight calls add up to 8 MB over all threads, so the 4 MB mark is crossed twice;
          // the second crossing queues no sync if the first is still waiting.
          file.StartWriteback(t * kPart + at, 1 << 20);
        }
        good[t] = ok;
      });
    }
    for (std::thread& t : threads) t.join();
    for (char g : good) EXPECT_TRUE(g);
    // The last part moved down by one byte over the end of the third.
    const std::string last(kPart, 'd');
    // Covers 6 MB - 1 up to 8 MB - 1. The old final byte stays behind it until Truncate cuts it
    // off.
    ASSERT_TRUE(file.WriteAt(last.data(), kPart, 3 * kPart - 1));
    ASSERT_TRUE(file.Truncate(4 * kPart - 1));
    ASSERT_TRUE(file.Commit());
  }
  const std::string got = Get("big");
  ASSERT_EQ(got.size(), 4 * kPart - 1);
  EXPECT_EQ(got.find_first_not_of('a'), kPart);
  EXPECT_EQ(got.find_first_not_of('b', kPart), 2 * kPart);
  EXPECT_EQ(got.find_first_not_of('c', 2 * kPart), 3 * kPart - 1);
  EXPECT_EQ(got.find_first_not_of('d', 3 * kPart - 1), std::string::npos);
  EXPECT_EQ(FileCount(), 1u);
  // Early syncs work on duplicated descriptors that the clean-up thread closes, so counting before
  // it is done could find one still open.
  platform::WaitForLaterWork();
  EXPECT_EQ(descriptors(), before);
}

TEST_F(AtomicFileTest, WritesOfAnySizeReachTheFileInTheirOrder) {
  // Small writes are gathered, big ones go straight to the file: sizes on
  // both sides of 4 KB, one after another. Identity and Truncate see every
  // byte written before them.
  const std::vector<size_t> sizes = {1, 4095, 1, 4096, 3, 200000, 4095, 2, 7000, 0, 5};
  std::string want;
  platform::AtomicFile f(Path("mixed"));
  ASSERT_TRUE(f.Open());
  for (size_t i = 0; i < sizes.size(); ++i) {
    // Each write has its own letter, so two writes in the wrong order would show.
    const std::string bytes(sizes[i], char('a' + i));
    ASSERT_TRUE(f.Write(bytes));
    want += bytes;
    // Bytes are still in the buffer at both points, 1 and then 4095, so the sizes of 4097 and
    // 212291 come out right only if Identity flushes first.
    if (i == 2 || i == 6) {
      const platform::FileIdentity now = f.Identity();
      ASSERT_TRUE(now.exists());
      EXPECT_EQ(uint64_t(now.size), want.size()) << i;
    }
  }
  EXPECT_EQ(f.written(), 219298u);
  ASSERT_TRUE(f.Commit());
  EXPECT_TRUE(Get("mixed") == want);

  platform::AtomicFile cut(Path("cut"));
  ASSERT_TRUE(cut.Open());
  ASSERT_TRUE(cut.Write("0123456789"));
  // The ten bytes are still buffered here. Cutting without flushing them first would let Commit
  // write all ten afterwards.
  ASSERT_TRUE(cut.Truncate(4));
  ASSERT_TRUE(cut.Commit());
  EXPECT_EQ(Get("cut"), "0123");
}

TEST_F(AtomicFileTest, ReadWholeFileFailsOnWhatIsNotAFile) {
  std::string out = "stale";
  EXPECT_FALSE(platform::ReadWholeFile(Path("missing"), out));
  EXPECT_TRUE(out.empty());
  fs::create_directory(Path("folder"));
  // A folder can be opened for reading; it is the check for a regular file that refuses it.
  EXPECT_FALSE(platform::ReadWholeFile(Path("folder"), out));
  Put("empty", "");
  // Reading zero bytes succeeds, so only the return value tells an empty file from a failed read.
  EXPECT_TRUE(platform::ReadWholeFile(Path("empty"), out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
