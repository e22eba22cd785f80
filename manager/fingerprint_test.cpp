#include "manager/fingerprint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/md5.h"
#include "tests/fixtures/temp_dir.h"

namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

// A sparse file of `size` bytes (no disk used) with a few marked bytes, so
// that each sampled piece differs.
void MakeSparseFile(const std::string& path, uint64_t size, const std::vector<uint64_t>& marks) {
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  for (uint64_t at : marks) {
    const char byte = static_cast<char>('A' + (at / 1000) % 26);
    ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(at)), 1);
  }
  ::close(fd);
}

std::string ReadBytes(const std::string& path, uint64_t offset, size_t n) {
  std::string out(n, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY);
  const ssize_t got = ::pread(fd, out.data(), n, static_cast<off_t>(offset));
  ::close(fd);
  out.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return out;
}

// The digest input built here from the rule, apart from the code under test:
// S as %08X, then the first min(S, 10,240,000) bytes, or ten 1,024,000-byte
// pieces at i * (S / 10) from S = 15,360,000 on.
std::string ExpectedCode(const std::string& path, uint64_t size, uint32_t s, bool pieces) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", s);
  std::string input(text, 8);
  if (!pieces) {
    input += ReadBytes(path, 0, std::min<uint64_t>(size, 10240000));
  } else {
    for (uint64_t i = 0; i < 10; ++i) input += ReadBytes(path, i * (s / 10), 1024000);
  }
  return Md5HexDigest(input);
}

TEST(ComputeDictionaryFingerprint, SampleBySize) {
  struct Case {
    uint64_t size;
    uint32_t s;
    bool pieces;
  };
  const Case cases[] = {
      {15359999, 15359999, false},   // the first 10,240,000 bytes
      {15360000, 15360000, true},    // ten pieces from 0 by 1,536,000
      {5 * kGiB, 0xA0000000u, true}, // S halved once: pieces by 268,435,456
  };
  fixtures::ScopedTempDir dir("vr_fingerprint");
  for (const Case& c : cases) {
    const std::string path = dir.Path("file_" + std::to_string(c.size));
    std::vector<uint64_t> marks;
    // A byte in each piece, one just past the 10,240,000-byte prefix, and one
    // between pieces (which must not count).
    for (uint64_t i = 0; i < 10; ++i) marks.push_back(i * (c.s / 10) + 17);
    marks.push_back(10240001);
    marks.push_back(c.s / 10 + 1024000 + 5);
    MakeSparseFile(path, c.size, marks);
    EXPECT_EQ(FingerprintSizeValue(c.size), c.s) << c.size;
    std::string code;
    ASSERT_TRUE(ComputeDictionaryFingerprint(path, code)) << c.size;
    EXPECT_EQ(code, ExpectedCode(path, c.size, c.s, c.pieces)) << c.size;
  }
}

TEST(ComputeDictionaryFingerprint, EmptyFileIsTheDigestOfEightZeroDigits) {
  fixtures::ScopedTempDir dir("vr_fingerprint");
  const std::string path = dir.Write("empty", "");
  std::string code;
  ASSERT_TRUE(ComputeDictionaryFingerprint(path, code));
  EXPECT_EQ(code, "DD4B21E9EF71E1291183A46B913AE6F2");  // MD5 of "00000000"
}

TEST(ComputeDictionaryFingerprint, OnlyTheSampleCountsAndMissingFilesFail) {
  fixtures::ScopedTempDir dir("vr_fingerprint");
  // Same size below 15,360,000, different only after the first 10,240,000
  // bytes: the same code (the second copy is a duplicate to registration).
  const std::string a = dir.Path("a"), b = dir.Path("b");
  MakeSparseFile(a, 12000000, {11000000});
  MakeSparseFile(b, 12000000, {11500000});
  std::string codeA, codeB;
  ASSERT_TRUE(ComputeDictionaryFingerprint(a, codeA));
  ASSERT_TRUE(ComputeDictionaryFingerprint(b, codeB));
  EXPECT_EQ(codeA, codeB);
  // A byte inside the sample changes it; letter case of the name does not matter.
  MakeSparseFile(dir.Path("C.DAT"), 12000000, {100});
  std::string codeC;
  ASSERT_TRUE(ComputeDictionaryFingerprint(dir.Path("c.dat"), codeC));
  EXPECT_NE(codeC, codeA);
  std::string untouched = "kept";
  EXPECT_FALSE(ComputeDictionaryFingerprint(dir.Path("missing"), untouched));
  EXPECT_EQ(untouched, "kept");
  EXPECT_FALSE(ComputeDictionaryFingerprint(dir.path(), untouched));  // a folder
}

// A file that is shorter than its size said when it is read (it shrank
// meanwhile): the missing bytes count as zeros.
TEST(FingerprintOf, MissingBytesOfAShrunkFileAreZeros) {
  const std::string head = "head of the file";
  const uint64_t kept = 5000000;  // bytes still there of a large file
  auto reader = [&](uint64_t offset, void* buffer, size_t n) -> size_t {
    if (offset >= kept) return 0;
    const size_t got = static_cast<size_t>(std::min<uint64_t>(n, kept - offset));
    auto* out = static_cast<char*>(buffer);
    for (size_t i = 0; i < got; ++i) out[i] = offset + i < head.size() ? head[offset + i] : 'x';
    return got;
  };
  // Below 15,360,000: the first 10,240,000 bytes, of which 5,000,000 are there.
  std::string small = "00B71B00" + head + std::string(kept - head.size(), 'x');
  small.resize(8 + 10240000, '\0');
  EXPECT_EQ(FingerprintOf(12000000, reader), Md5HexDigest(small));
  // From 15,360,000 on: the pieces past the end are zeros, the one across it
  // is cut there.
  std::string large = "00EA6000";
  for (uint64_t i = 0; i < 10; ++i) {
    const uint64_t at = i * 1536000;
    std::string piece(1024000, '\0');
    for (uint64_t j = 0; j < piece.size() && at + j < kept; ++j) piece[j] = at + j < head.size() ? head[at + j] : 'x';
    large += piece;
  }
  EXPECT_EQ(FingerprintOf(15360000, reader), Md5HexDigest(large));
  // The same call twice gives the same code.
  EXPECT_EQ(FingerprintOf(15360000, reader), FingerprintOf(15360000, reader));
}

}  // namespace
