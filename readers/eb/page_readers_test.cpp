// Every page reader over the same text stream must give the stream's bytes
// at any offset and length.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "common/file_reader.h"
#include "readers/eb/comp_epwing_reader.h"
#include "readers/eb/nec_hdh.h"
#include "readers/eb/newss_reader.h"
#include "readers/eb/sebxa_reader.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/eb_encoders.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using namespace eb_fixture;

const SampleBook& Book() {
  static const SampleBook book = MakeSampleBook(1200);
  return book;
}

// A reader over the sample book's stream and the byte range it serves.
struct Served {
  std::unique_ptr<CFileReader> reader;
  int64_t from = 0;
  int64_t to = 0;
};

struct ReaderKind {
  const char* name;
  std::function<Served(const fixtures::ScopedTempDir&)> make;
};

std::vector<EBIndex> TableOf(std::string_view file) {
  std::vector<EBIndex> table;
  for (int i = 0; i < static_cast<uint8_t>(file[1]); ++i) {
    const auto* e = reinterpret_cast<const uint8_t*>(file.data()) + 16 + 16 * i;
    auto be = [](const uint8_t* p) { return static_cast<int>(uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]); };
    table.push_back({e[0], be(e + 2), be(e + 6), be(e + 10)});
  }
  return table;
}

const ReaderKind kKinds[] = {
    {"Plain",
     [](const fixtures::ScopedTempDir& dir) {
       Served s{std::make_unique<CClosingFileReader>(), 0, static_cast<int64_t>(Book().stream.size())};
       s.reader->Open(dir.Write("HONMON", Book().stream).c_str());
       return s;
     }},
    {"Sebxa",
     [](const fixtures::ScopedTempDir& dir) {
       const std::string file = EncodeSebxa(Book().stream);
       auto reader = std::make_unique<CSEBXAReader>();
       reader->Open(dir.Write("HONMON", file).c_str());
       reader->SetTable(TableOf(file));
       // Page 1 is no area: the book reads it before the reader is in place.
       return Served{std::move(reader), kEbPageSize, static_cast<int64_t>(Book().stream.size())};
     }},
    {"CompEpwing",
     [](const fixtures::ScopedTempDir& dir) {
       auto reader = std::make_unique<CCompEPWINGReader>(false);
       reader->Open(dir.Write("HONMON2", EncodeCompEpwing(Book().stream, false)).c_str());
       return Served{std::move(reader), 0, static_cast<int64_t>(Book().stream.size())};
     }},
    {"CompEpwingV6",
     [](const fixtures::ScopedTempDir& dir) {
       auto reader = std::make_unique<CCompEPWINGReader>(true);
       reader->Open(dir.Write("HONMON2", EncodeCompEpwing(Book().stream, true)).c_str());
       return Served{std::move(reader), 0, static_cast<int64_t>(Book().stream.size())};
     }},
    {"NewSS",
     [](const fixtures::ScopedTempDir& dir) {
       std::vector<NewSSFInfo> files;
       for (const NewSSMember& m : EncodeNewSS(Book().stream)) {
         files.push_back({m.id, m.start, m.end, dir.Write("member" + std::to_string(files.size()), m.file)});
       }
       auto reader = std::make_unique<CNewSSReader>();
       reader->SetFiles(files);
       return Served{std::move(reader), 0, static_cast<int64_t>(Book().stream.size())};
     }},
    {"NecHdh",
     [](const fixtures::ScopedTempDir& dir) {
       for (const auto& [path, bytes] : NecHdhFiles(Book().stream)) dir.Write(path.substr(1), bytes);
       return Served{std::make_unique<CNecHDHReader>(dir.path()), kEbPageSize,
                     static_cast<int64_t>(Book().stream.size())};
     }},
};

class SameStream : public testing::TestWithParam<ReaderKind> {};

TEST_P(SameStream, GivesThePlainBytesAtAnyOffsetAndLength) {
  fixtures::ScopedTempDir dir;
  Served s = GetParam().make(dir);
  ASSERT_TRUE(s.reader->IsReady());
  const std::string& stream = Book().stream;

  // Boundaries where a reader changes what it decodes: pages, S-EBXA
  // slices, NewSS blocks and areas; then reads at random.
  std::vector<std::pair<int64_t, int64_t>> reads;
  for (int64_t at : {s.from, s.from + 1, int64_t{2047}, int64_t{2048}, int64_t{4095}, int64_t{32767},
                     int64_t{32768}, int64_t{Book().bodyStart}, int64_t{Book().bodyStart} + 3072,
                     int64_t{Book().bodyStart} + 32760, s.to - 2048, s.to - 1}) {
    for (int64_t length : {int64_t{1}, int64_t{2048}, int64_t{5000}}) reads.push_back({at, length});
  }
  std::mt19937 random(20);
  for (int i = 0; i < 300; ++i) {
    const int64_t at = s.from + static_cast<int64_t>(random() % static_cast<uint64_t>(s.to - s.from));
    reads.push_back({at, 1 + static_cast<int64_t>(random() % (i % 10 == 0 ? 70000 : 6000))});
  }
  reads.push_back({s.from, s.to - s.from});  // everything in one read

  for (auto [at, length] : reads) {
    if (at < s.from || at >= s.to) continue;
    length = std::min(length, s.to - at);
    std::string got(static_cast<size_t>(length), '\x55');
    s.reader->Seek(at);
    s.reader->Read(got.data(), length);
    const std::string want = stream.substr(static_cast<size_t>(at), static_cast<size_t>(length));
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    ASSERT_TRUE(diff.first == got.end()) << "read at " << at << " of " << length << " bytes differs at byte "
                                         << (diff.first - got.begin());
    ASSERT_EQ(s.reader->Tell(), at + length);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPageReader, SameStream, testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
