/*
 * Checks the dictionary file helpers and the zlib inflate functions by their results alone:
 * returned values, lengths and the contents left in output arguments. File tests build real files,
 * folders and named pipes in a scratch folder held by the fixture, while inflate tests compress a
 * generated text in memory and then feed it back whole, cut or altered. Output variables often
 * start with leftover values, so a helper that fails without clearing them is caught.
 */
#include "dictionary/file_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include "tests/fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class FileHelpersTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path();
  }
  // The temporary stream is destroyed at the end of its statement, so the bytes are flushed and
  // the file closed before a test gets the path.
  std::string Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fixtures::ScopedTempDir tmp_{"vr_file_helpers"};
  fs::path dir_;
};

TEST_F(FileHelpersTest, FileExistsOnlyForFiles) {
  Put("file.txt", "x");
  fs::create_directory(dir_ / "folder");
  EXPECT_TRUE(FileExistsA(Path("file.txt").c_str()));
  EXPECT_TRUE(FileExistsA(Path("FILE.TXT").c_str()));  // CD-ROM copies differ in case
  EXPECT_FALSE(FileExistsA(Path("folder").c_str()));
  // Asserted, because without a pipe the next check would pass merely since nothing exists at that
  // path.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(FileExistsA(Path("pipe").c_str()));
  EXPECT_FALSE(FileExistsA(Path("missing").c_str()));
  EXPECT_FALSE(FileExistsA(""));
  EXPECT_FALSE(FileExistsA(nullptr));
}

TEST_F(FileHelpersTest, ReadWholeFileAndFileSize) {
  const std::string ten = Put("ten", "0123456789");
  const std::string empty = Put("empty", "");
  fs::create_directory(dir_ / "folder");
  // A named pipe in a dictionary folder must not make a read wait for a writer.
  const std::string pipe = Path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool addNul;
    bool found;
    std::string content;  // with the added zero byte
  };
  // The first row passes length 11 because a string built from the bare literal would stop at the
  // zero byte and hold 10.
  const Case cases[] = {
      {ten, true, true, std::string("0123456789\0", 11)},
      {ten, false, true, "0123456789"},
      {empty, false, true, ""},
      {empty, true, true, std::string(1, '\0')},
      {Path("missing"), true, false, ""},
      {Path("folder"), false, false, ""},
      {pipe, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.addNul ? " +NUL" : ""));
    // Starts nonzero so that the rows with no buffer prove the size is set to 0.
    uint64_t size = 99;
    std::unique_ptr<char[]> buf = ReadWholeFile(c.path.c_str(), &size, c.addNul);
    ASSERT_EQ(buf != nullptr, c.found);
    EXPECT_EQ(size, c.content.size());
    if (buf) {
      EXPECT_EQ(std::string(buf.get(), size), c.content);
    }
  }
  EXPECT_EQ(GetFileSizeA(ten.c_str()), 10);
  EXPECT_EQ(GetFileSizeA(empty.c_str()), 0);
  EXPECT_EQ(GetFileSizeA(Path("missing").c_str()), -1);
  EXPECT_EQ(GetFileSizeA(Path("folder").c_str()), -1);
  EXPECT_EQ(GetFileSizeA(pipe.c_str()), -1);
}

TEST(SlashToBackslashTest, ReplacesEverySlash) {
  std::string s = "a/b//c";
  EXPECT_EQ(&SlashToBackslash(s), &s);
  EXPECT_EQ(s, "a\\b\\\\c");
}

TEST_F(FileHelpersTest, ListFolderNamesGivesBareNames) {
  Put("A-00001.htm", "x");
  Put(".hidden", "x");
  fs::create_directory(dir_ / "sub");
  std::vector<std::string> names = {"stale"};
  ListFolderNames(dir_.string().c_str(), names);
  // The listing comes in file system order, so it is sorted by byte value: "." before "A" before
  // "s".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "A-00001.htm", "sub"}));
  // names still holds three entries here, so an empty result shows that a failed listing clears
  // them.
  ListFolderNames(Path("missing").c_str(), names);
  EXPECT_TRUE(names.empty());
}

// compressBound gives room for the worst case; compress then lowers size to the bytes written. The
// trim matters: the damage test expects the stream's last byte to belong to the Adler-32.
std::string Deflate(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size,
           reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

// Repeatable text: the numbers run 0, 919, 838 and so on. A line has at most 10 bytes, so the
// result is 100000 to 100009 bytes long.
std::string SampleText() {
  std::string s;
  for (int i = 0; s.size() < 100000; ++i) s += "entry " + std::to_string(i * 7919 % 1000) + "\n";
  return s;
}

TEST(InflateBufferTest, AnyEstimateGivesTheWholeData) {
  const std::string data = SampleText();
  const std::string z = Deflate(data);
  // Estimate 1 forces repeated doubling, and 1 << 40 is cut to z.size() * 1032 + 64 before
  // allocation. With data.size() + 1 and addNul the buffer already has the final length, so the
  // trimming copy is skipped.
  for (uint64_t estimate : {uint64_t{0}, uint64_t{1}, uint64_t{100}, uint64_t(data.size()),
                            uint64_t(data.size()) + 1, uint64_t{1} << 40}) {
    for (bool addNul : {false, true}) {
      SCOPED_TRACE(std::to_string(estimate) + (addNul ? " +NUL" : ""));
      uint64_t length = 0;
      std::unique_ptr<char[]> out = InflateBuffer(z.data(), z.size(), estimate, addNul, &length);
      ASSERT_TRUE(out);
      EXPECT_EQ(length, data.size());
      EXPECT_EQ(std::string(out.get(), length), data);
      if (addNul) {
        EXPECT_EQ(out[length], '\0');
      }
    }
  }
  std::string s = "stale";
  ASSERT_TRUE(InflateBuffer(ByteView(z), 0, s));
  EXPECT_EQ(s, data);
  // Bytes after the end of the stream are not part of it.
  ASSERT_TRUE(InflateBuffer(ByteView(z + "junk"), 0, s));
  EXPECT_EQ(s, data);
}

TEST(InflateBufferTest, DamagedStreamsFailWithoutThrowing) {
  const std::string data = SampleText();
  const std::string z = Deflate(data);
  std::string badHeader = z;
  badHeader[0] = 0x00;
  std::string badCheck = z;
  badCheck[badCheck.size() - 1] ^= 0x55;  // Adler-32 mismatch
  std::string badData = z;
  // Bytes 10 to 39 lie past the two-byte zlib header, so the header still passes and the failure
  // arises later in the stream.
  for (size_t i = 10; i < 40; ++i) badData[i] = static_cast<char>(0xFF);
  // Cutting two bytes leaves half of the four-byte check, so all the text may come out but the
  // stream never ends. In the last row the buffer may grow to data.size() bytes, one over the
  // limit, and the result is refused.
  const struct {
    const char* name;
    std::string input;
    uint64_t maxOutput;
  } cases[] = {
      {"empty input", "", kInflateDefaultMaxOutput},
      {"cut in half", z.substr(0, z.size() / 2), kInflateDefaultMaxOutput},
      {"cut before the check", z.substr(0, z.size() - 2), kInflateDefaultMaxOutput},
      {"bad header", badHeader, kInflateDefaultMaxOutput},
      {"bad check", badCheck, kInflateDefaultMaxOutput},
      {"bad data", badData, kInflateDefaultMaxOutput},
      {"not zlib", "plain text that was never compressed", kInflateDefaultMaxOutput},
      {"larger than allowed", z, data.size() - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t length = 7;
    EXPECT_FALSE(InflateBuffer(c.input.data(), c.input.size(), 0, true, &length, c.maxOutput));
    EXPECT_EQ(length, 0u);
    std::string s = "stale";
    EXPECT_FALSE(InflateBuffer(ByteView(c.input), 0, s, c.maxOutput));
    EXPECT_TRUE(s.empty());
  }
  // A limit equal to the text's length must succeed. This call also reuses the thread's inflate
  // stream after the failures above, so it depends on the reset in Begin.
  uint64_t length = 0;
  EXPECT_TRUE(InflateBuffer(z.data(), z.size(), 0, false, &length, data.size()));
}

}  // namespace
