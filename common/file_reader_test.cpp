#include "common/file_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include "tests/fixtures/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class FileReaderTest : public testing::Test {
 protected:
  static constexpr int kSize = 100;

  void SetUp() override {
    dir_ = tmp_.path();
    file_ = dir_ + "/data.bin";
    Write(file_, 0);
  }

  // kSize bytes whose value is (index + offset) & 0xFF.
  static void Write(const std::string& path, int offset) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kSize; ++i) out.put(static_cast<char>((i + offset) & 0xFF));
  }
  // Bytes expected from reading `length` bytes at `pos` of a file written with
  // `offset`: the file's bytes, then zeros past its end.
  static std::vector<uint8_t> Expected(int64_t pos, int length, int offset = 0, int64_t size = kSize) {
    std::vector<uint8_t> v(static_cast<size_t>(length), 0);
    for (int i = 0; i < length; ++i) {
      if (pos + i >= 0 && pos + i < size) v[static_cast<size_t>(i)] = static_cast<uint8_t>((pos + i + offset) & 0xFF);
    }
    return v;
  }
  // Reads into a buffer pre-filled with garbage, so zero-filling shows.
  static std::vector<uint8_t> ReadFrom(CFileReader& r, int length) {
    std::vector<uint8_t> buf(static_cast<size_t>(length), 0xAA);
    r.Read(buf.data(), length);
    return buf;
  }

  fixtures::ScopedTempDir tmp_{"vr_reader"};
  std::string dir_;
  std::string file_;
};

TEST_F(FileReaderTest, ShortReadZeroFillsAndFailsUntilSeek) {
  CFileReader r;
  r.Open(file_.c_str());
  EXPECT_EQ(r.GetSize(), kSize);
  r.Seek(kSize - 4);
  EXPECT_EQ(r.Tell(), kSize - 4);
  EXPECT_EQ(ReadFrom(r, 16), Expected(kSize - 4, 16));
  EXPECT_EQ(r.Tell(), -1);
  EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4, 0, 0));  // failed: zeros only
  r.Seek(0);
  EXPECT_EQ(ReadFrom(r, 8), Expected(0, 8));
  EXPECT_EQ(r.Tell(), 8);

  // Past the end and before the start.
  r.Seek(kSize + 50);
  EXPECT_EQ(ReadFrom(r, 4), Expected(kSize + 50, 4));
  r.Seek(-1);
  EXPECT_EQ(r.Tell(), -1);
  EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4, 0, 0));
  r.Seek(10);
  EXPECT_EQ(ReadFrom(r, 3), Expected(10, 3));
}

TEST_F(FileReaderTest, GetSizeKeepsThePosition) {
  CFileReader r;
  r.Open(file_.c_str());
  r.Seek(10);
  EXPECT_EQ(ReadFrom(r, 5), Expected(10, 5));
  EXPECT_EQ(r.GetSize(), kSize);
  EXPECT_EQ(r.Tell(), 15);
  EXPECT_EQ(ReadFrom(r, 5), Expected(15, 5));
  // After a short read GetSize clears the failure and the position holds.
  r.Seek(kSize - 2);
  ReadFrom(r, 4);
  EXPECT_EQ(r.GetSize(), kSize);
}

TEST_F(FileReaderTest, OpenStates) {
  const std::string other = dir_ + "/other.bin";
  Write(other, 7);

  {  // never opened
    CFileReader r;
    EXPECT_EQ(ReadFrom(r, 6), Expected(0, 6, 0, 0));
    EXPECT_EQ(r.Tell(), -1);
    EXPECT_EQ(r.GetSize(), -1);
    r.Close();  // nothing to close
  }
  {  // a second Open keeps the first file and marks the reader failed
    CFileReader r;
    r.Open(file_.c_str());
    r.Open(other.c_str());
    EXPECT_EQ(r.Tell(), -1);
    r.Seek(3);
    EXPECT_EQ(ReadFrom(r, 4), Expected(3, 4));
  }
  {  // a missing file; then an earlier failure outlives the next open until Seek
    CFileReader r;
    r.Open((dir_ + "/missing").c_str());
    EXPECT_EQ(r.Tell(), -1);
    EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4, 0, 0));
    EXPECT_EQ(r.GetSize(), -1);
    r.Close();
    r.Open(other.c_str());
    EXPECT_EQ(r.Tell(), -1);
    r.Seek(0);
    EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4, 7));
    EXPECT_TRUE(r.IsReady());  // only page readers clear the ready byte
  }
  {  // opened by the constructor
    CFileReader r(other.c_str());
    EXPECT_EQ(r.GetSize(), kSize);
    EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4, 7));
    CFileReader missing((dir_ + "/missing").c_str());
    EXPECT_EQ(missing.Tell(), -1);
    EXPECT_EQ(missing.GetSize(), -1);
  }
  {  // Close, then open another file
    CFileReader r;
    r.Open(file_.c_str());
    r.Close();
    r.Open(other.c_str());
    r.Seek(90);
    EXPECT_EQ(ReadFrom(r, 20), Expected(90, 20, 7));
  }
}

TEST_F(FileReaderTest, FindsInstalledFilesInAnotherCase) {
  Write(dir_ + "/SEKAI/HONMON.DAT;1", 3);
  const std::string asked = dir_ + "/sekai/honmon.dat";
  CFileReader plain;
  plain.Open(asked.c_str());
  plain.Seek(0);
  EXPECT_EQ(ReadFrom(plain, 4), Expected(0, 4, 3));

  CClosingFileReader closing;
  closing.Open(asked.c_str());
  EXPECT_EQ(closing.GetSize(), kSize);
  EXPECT_EQ(ReadFrom(closing, 4), Expected(0, 4, 3));
  EXPECT_EQ(ReadFrom(closing, 4), Expected(4, 4, 3));
}

// Positions beyond 4 GiB in a sparse file, through both readers.
TEST_F(FileReaderTest, PositionsAreSixtyFourBit) {
  const std::string big = dir_ + "/big.bin";
  const int64_t where = (int64_t{5} << 30) + 123;
  {
    int fd = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const char tail[] = "TAIL";
    ASSERT_EQ(::pwrite(fd, tail, 4, where), 4);
    ::close(fd);
  }
  const std::vector<uint8_t> want = {'T', 'A', 'I', 'L', 0, 0};
  CFileReader r;
  r.Open(big.c_str());
  EXPECT_EQ(r.GetSize(), where + 4);
  r.Seek(where);
  EXPECT_EQ(r.Tell(), where);
  EXPECT_EQ(ReadFrom(r, 6), want);

  CClosingFileReader c;
  c.Open(big.c_str());
  EXPECT_EQ(c.GetSize(), where + 4);
  c.Seek(where);
  EXPECT_EQ(ReadFrom(c, 6), want);
  EXPECT_EQ(c.Tell(), where + 6);
}

TEST_F(FileReaderTest, ClosingReaderReadsThroughTheBaseInterface) {
  std::unique_ptr<CFileReader> r = std::make_unique<CClosingFileReader>();
  r->Open(file_.c_str());
  EXPECT_EQ(r->Tell(), 0);
  EXPECT_EQ(ReadFrom(*r, 10), Expected(0, 10));
  EXPECT_EQ(ReadFrom(*r, 10), Expected(10, 10));
  EXPECT_EQ(r->Tell(), 20);
  r->Seek(kSize - 4);
  EXPECT_EQ(ReadFrom(*r, 10), Expected(kSize - 4, 10));
  EXPECT_EQ(r->Tell(), kSize + 6);  // the requested length is added
  EXPECT_EQ(ReadFrom(*r, 4), Expected(0, 4, 0, 0));
  r->Seek(-5);
  EXPECT_EQ(ReadFrom(*r, 4), Expected(0, 4, 0, 0));
  EXPECT_EQ(r->Tell(), -1);
  r->Close();
  EXPECT_EQ(r->Tell(), 0);
  EXPECT_EQ(r->GetSize(), 0);  // no path any more
}

TEST_F(FileReaderTest, ClosingReaderCachesTheSizeUntilOpenOrClose) {
  const std::string later = dir_ + "/later.bin";
  CClosingFileReader r;
  r.Open(later.c_str());
  EXPECT_EQ(r.GetSize(), 0);
  EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4, 0, 0));
  EXPECT_EQ(r.Tell(), 4);  // advanced although nothing was read

  Write(later, 1);
  EXPECT_EQ(r.GetSize(), 0);  // the cached 0 stays
  r.Seek(0);
  EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4, 1));  // reads see the new file

  r.Open(later.c_str());  // a new Open measures again, without a Close
  EXPECT_EQ(r.GetSize(), kSize);
  fs::resize_file(later, 10);
  EXPECT_EQ(r.GetSize(), kSize);  // measured once
  r.Close();
  r.Open(later.c_str());
  EXPECT_EQ(r.GetSize(), 10);
}

// The files this process holds open.
size_t OpenFileCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(FileReaderTest, ClosingReaderKeepsOneHandleUntilClosed) {
  const std::string other = dir_ + "/other.bin";
  Write(other, 7);
  const size_t before = OpenFileCount();
  {
    CClosingFileReader r;
    r.Open(file_.c_str());
    EXPECT_EQ(OpenFileCount(), before);  // Open opens nothing
    for (int i = 0; i < 50; ++i) {
      r.Seek(i);
      ASSERT_EQ(ReadFrom(r, 4), Expected(i, 4));
    }
    EXPECT_EQ(r.GetSize(), kSize);
    EXPECT_EQ(OpenFileCount(), before + 1);  // one handle for all the reads
    r.Open(other.c_str());  // the earlier file is closed
    EXPECT_EQ(OpenFileCount(), before);
    r.Seek(0);
    EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4, 7));
    EXPECT_EQ(OpenFileCount(), before + 1);
    r.Close();
    EXPECT_EQ(OpenFileCount(), before);
    r.Open((dir_ + "/missing.bin").c_str());
    EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4, 0, 0));
    EXPECT_EQ(OpenFileCount(), before);  // a failed open keeps nothing
    r.Open(file_.c_str());
    r.Seek(0);
    EXPECT_EQ(ReadFrom(r, 4), Expected(0, 4));
  }
  EXPECT_EQ(OpenFileCount(), before);  // and its end closes it
}

}  // namespace
