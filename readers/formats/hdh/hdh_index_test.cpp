// The index run's side of an HDH book: the words of its forward and backward
// indexes with the block ids of their items, the division map written
// atomically, and the run as a whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "index/index_sink.h"
#include "platform/atomic_file.h"
#include "readers/formats/hdh/hdh.h"
#include "tests/support/eb_test_support.h"
#include "tests/support/hdh_test_support.h"
#include "tests/support/index_sink_support.h"
#include "tests/fixtures/sjis_text.h"

namespace {

using fixtures::ToSjis;
using hdh_test::OpenBook;

constexpr uint32_t B = 0x80000000;

// A sink that takes every kind and writes nothing.
struct KeepingSink : test_support::WordMapSink {
  bool AddWords(uint32_t, char kind, const IndexWordMap& w) override {
    words[kind] = w;
    return true;
  }
  bool AddPostings(uint32_t, char, std::unique_ptr<IndexPostingSource>, size_t) override { return true; }
  bool HoldsPostings() const override { return false; }
  std::map<char, IndexWordMap> words;
};

// Fails the first write that any atomic file makes while it is alive.
struct FailFirstWrite {
  FailFirstWrite() {
    platform::g_atomic_write_fault = [this](uint64_t index) {
      if (!first) first = index;
      return index == *first;
    };
  }
  ~FailFirstWrite() { platform::g_atomic_write_fault = nullptr; }
  std::optional<uint64_t> first;
};

TEST(HdhIndexWords, WordsOfEachKind) {
  hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  fixture.forward.push_back({ToSjis("辞書"), 0});      // a second entry of the same block
  fixture.forward.push_back({ToSjis("無効"), 999});    // a title that leads nowhere
  fixture.forward.push_back({"", 1});                  // an empty word
  OpenBook b(fixture);
  ASSERT_EQ(b.result, 0);
  IndexWordMap words;
  EBPositionMap positions{{5, {6}}};
  words = eb_test::CollectedWords(*b.book, positions, 'f');
  EXPECT_EQ(words, (IndexWordMap{{u"じしょ", {B}}, {u"辞書", {B, B}}, {u"言葉", {B + 1}}, {u"APPLE", {B + 2}}}));  // full-width letters as the EB engine reads them
  words = eb_test::CollectedWords(*b.book, positions, 'b');
  EXPECT_EQ(words, (IndexWordMap{{u"書辞", {B}}, {u"葉言", {B + 1}}}));
  words = eb_test::CollectedWords(*b.book, positions, 'k');
  EXPECT_TRUE(words.empty());
  words = eb_test::CollectedWords(*b.book, positions, 'x');
  EXPECT_TRUE(words.empty());
  EXPECT_EQ(positions, (EBPositionMap{{5, {6}}}));
}

TEST(HdhIndexWords, BookWithoutForwardIndex) {
  hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  fixture.forward.clear();
  OpenBook b(fixture);
  ASSERT_EQ(b.result, 0);
  IndexWordMap words;
  EBPositionMap positions;
  words = eb_test::CollectedWords(*b.book, positions, 'f');
  EXPECT_TRUE(words.empty());
  words = eb_test::CollectedWords(*b.book, positions, 'b');
  EXPECT_EQ(words.size(), 2u);
}

TEST(HdhDivisionMap, OneRecordPerLocator) {
  struct Case {
    size_t locatorBytes;
    std::string expected;
  };
  auto record = [](uint32_t i) { return hdh_test::LE32(B + i) + hdh_test::LE32(0); };
  const Case cases[] = {{40, record(0) + record(1)}, {15, ""}, {48, record(0) + record(1) + record(2)}};
  for (const Case& c : cases) {
    OpenBook b(hdh_fixture::SampleBook());
    b.Replace("Itemloc.dat", std::string(c.locatorBytes, '\0'));
    b.Open();
    ASSERT_EQ(b.result, 0);
    const DivisionMapResult r = b.book->WriteDivisionMap({}, b.dir.Path("work"), 0);
    EXPECT_TRUE(r.items);
    EXPECT_TRUE(r.written);
    EXPECT_EQ(b.dir.Read("work/divmap.dat"), c.expected) << c.locatorBytes;
  }
}

// A failed write keeps the old map and is reported; the index run then
// fails rather than marking the book built.
TEST(HdhDivisionMap, FailedWriteKeepsTheOldMap) {
  OpenBook b(hdh_fixture::SampleBook());
  ASSERT_EQ(b.result, 0);
  b.Replace("work/divmap.dat", "old map");
  {
    FailFirstWrite fault;
    const DivisionMapResult r = b.book->WriteDivisionMap({}, b.dir.Path("work"), 0);
    EXPECT_FALSE(r.written);
  }
  EXPECT_EQ(b.dir.Read("work/divmap.dat"), "old map");
  {
    FailFirstWrite fault;
    KeepingSink sink;
    EXPECT_FALSE(b.book->MakeIndex(sink, IndexMakeOptions{}));
  }
  EXPECT_EQ(b.dir.Read("work/divmap.dat"), "old map");
  KeepingSink sink;
  EXPECT_TRUE(b.book->MakeIndex(sink, IndexMakeOptions{}));
  EXPECT_EQ(sink.words['f'].size(), 4u);
  EXPECT_EQ(b.book->GetItemCount(), 3u);
  uint32_t item = 0;
  ASSERT_TRUE(b.book->GetItemAt(2, &item));
  EXPECT_EQ(item, B + 2);
}

}  // namespace
