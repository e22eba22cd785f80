// The translator as tables of control codes in and escape text out, with
// cut and hostile inputs; entry boundaries and headings.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "readers/eb/ebxa.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/escape_text_fixture.h"
#include "tests/support/eb_test_support.h"

namespace {

using namespace eb_fixture;
using escape_fixture::Esc;
using escape_fixture::EscData;

std::string Newline() { return escape_fixture::Newline(); }
std::string End() { return Esc(ESC_END); }
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// A book whose body is exactly the raw text.
struct RawBook {
  explicit RawBook(const std::string& raw, uint32_t type = kBookTypeEbxa, bool singleByte = false,
                   const std::string& name = "Test Book")
      : raw(raw) {
    BookBuilder b;
    b.AddArea(0x00, raw);
    book = eb_test::OpenBook(dir, b.Build(), singleByte ? "ABC" : "\x30\x21\x30\x22", name);
    book->SetBookType(type);
  }
  // The escape text of the whole raw text, in a buffer of capacity bytes.
  std::string Translate(int capacity = 8192) {
    std::string out(static_cast<size_t>(capacity), '\x77');
    const int32_t start[2] = {2, 0};
    const uint32_t endPosition = 2048 + static_cast<uint32_t>(raw.size());
    const int32_t end[2] = {static_cast<int32_t>(endPosition / 2048 + 1), static_cast<int32_t>(endPosition % 2048)};
    result = book->TranslateText(start, end, nullptr, out.data(), capacity);
    return out;
  }
  std::string raw;
  fixtures::ScopedTempDir dir;
  std::unique_ptr<CEBXA> book;
  int result = -1;
};

const std::string kA = Jis("\x88\x9F");  // 亜, JIS 0x3021
const std::string kHira = Jis("\x82\xA0");  // あ, JIS 0x2422
const std::string kAddress = BcdAddress(5 * 2048 + 10);
const std::string kData44(44, 'm');

struct Case {
  const char* name;
  std::string raw;
  std::string escape;  // the expected escape text through ESC_END
  uint32_t type = kBookTypeEbxa;
};

std::string FullWidth(std::string_view ascii) {
  // JIS full-width forms: letters and digits at 0x23xx, & 0x2175, # 0x2174, ; 0x2128.
  std::string s;
  for (char c : ascii) {
    if (c == '&') {
      s += "\x21\x75";
    } else if (c == '#') {
      s += "\x21\x74";
    } else if (c == ';') {
      s += "\x21\x28";
    } else {
      s += std::string{'\x23', c};
    }
  }
  return s;
}

const Case kCases[] = {
    {"LinesAndTextEnd", Code(0x02) + kA + Code(0x0A) + kHira + Code(0x03),
     "\x88\x9F" + Newline() + "\x82\xA0" + Esc(ESC_TEXT_END) + End()},
    {"UnfinishedLastLineIsDropped", kA + Code(0x0A) + kHira, "\x88\x9F" + Newline() + End()},
    {"KeywordStarts", Code(0x41, B({0, 0})) + kA + Code(0x41, B({2, 0})) + kA + Code(0x61) + Code(0x0A),
     Esc(ESC_KEYWORD_IN) + "\x88\x9F\x88\x9F" + Esc(ESC_KEYWORD_OUT) + Newline() + End()},
    {"IndentLevels",
     Code(0x09, B({0, 3})) + Code(0x09, B({0x23, 0x35})) + Code(0x09, B({0x23, 0x41})) + Code(0x0A),
     Esc(ESC_INDENT, B({0, 3})) + Esc(ESC_INDENT, B({0, 5})) + Esc(ESC_INDENT, B({0, 2})) + Newline() + End()},
    {"CodePoint", Code(0x0B) + FullWidth("&#x3042;") + Code(0x2B) + Code(0x0A),
     Esc(ESC_UCS4, B({0x42, 0x30, 0, 0})) + Newline() + End()},
    {"CodePointWithoutSemicolon", Code(0x0B) + FullWidth("&#x3042") + Code(0x2B) + Code(0x0A),
     Esc(ESC_UCS4, B({0, 0, 0, 0})) + Newline() + End()},
    {"LinkWithoutText", Code(0x42) + Code(0x6E, kAddress) + Code(0x0A),
     Esc(ESC_LINK_IN) + "==>" + EscData(ESC_LINK_OUT, 0, kAddress) + Newline() + End()},
    {"Link", Code(0x42) + kA + Code(0x62, kAddress) + Code(0x0A),
     Esc(ESC_LINK_IN) + "\x88\x9F" + EscData(ESC_LINK_OUT, 0, kAddress) + Newline() + End()},
    {"NarrowMode", Code(0x04) + Jis("\x82\x60") + kA + Jis("\x83\x4B") + Code(0x05) + Jis("\x82\x60") + Code(0x0A),
     "A\x88\x9F\xB6\xDE\x82\x60" + Newline() + End()},
    {"Parentheses", Code(0x06) + Code(0x07) + Code(0x0A), "\x81\x69\x81\x6A" + Newline() + End()},
    {"ExternalCharacterOutsideTheFonts", B({0xA1, 0x21}) + Code(0x0A), Newline() + End()},
    {"ExternalCharacters", B({0xA1, 0x22}) + Code(0x04) + B({0xA1, 0x22}) + Code(0x0A),
     Esc(ESC_GAIJI_WIDE, B({0xA1, 0x22})) + Esc(ESC_GAIJI_NARROW, B({0xA1, 0x22})) + Newline() + End()},
    {"MediaClosedWithoutOpening", Code(0x59) + Code(0x64, kAddress) + Code(0x6A) + Code(0x52, kAddress) +
                                      Code(0x53, kAddress + "xx") + Code(0x0A),
     Newline() + End(), kBookTypeEpwing},
    {"MediaEndsWithoutOpening", Code(0x5C) + Code(0x6B) + Code(0x6D) + Code(0x5F, kAddress) + Code(0x0A),
     Newline() + End(), kBookTypeEpwing},
    // The link end looks two bytes back for a bare escape: at the start
    // there is nothing before it to read.
    {"LinkEndAtTheStart", Code(0x6E, kAddress) + Code(0x0A), EscData(ESC_LINK_OUT, 0, kAddress) + Newline() + End()},
    {"NecHdhLinkEndAtTheStart", Code(0x6A, kAddress) + Code(0x0A), EscData(ESC_LINK_OUT, 0, kAddress) + Newline() + End(),
     kBookTypeNecHdh},
    {"Movie", Code(0x39, kData44) + Code(0x59) + Code(0x0A),
     Esc(ESC_MEDIA_IN) + EscData(ESC_MEDIA_OUT, 0x27, kData44) + Newline() + End()},
    {"ColourGraphic", Code(0x3C, std::string(18, 'g')) + Code(0x5C) + Code(0x0A),
     Esc(ESC_MEDIA_IN) + "\x90\x7D" + EscData(ESC_MEDIA_OUT, 0x25, std::string(18, 'g')) + Newline() + End(),
     kBookTypeEpwing},
    {"MonochromeGraphic", Code(0x44, std::string(10, 'h')) + Code(0x64, kAddress) + Code(0x0A),
     Esc(ESC_MEDIA_IN) + EscData(ESC_MEDIA_OUT, 0x24, std::string(10, 'h') + kAddress) + Newline() + End(),
     kBookTypeEpwing},
    {"MonochromeGraphicInEbxa", Code(0x44, std::string(10, 'h')) + Code(0x64, kAddress) + Code(0x0A),
     Newline() + End()},
    {"Sound", Code(0x4A, std::string(16, 's')) + kA + Code(0x6A) + Code(0x0A),
     " " + Esc(ESC_SOUND_IN) + "\x88\x9F" + EscData(ESC_SOUND_OUT, 0x1C, std::string(16, 's')) + Newline() + End(),
     kBookTypeEpwing},
    {"GraphicWithImageMap", Code(0x3F) + Code(0x52, kAddress) + Code(0x0A),
     Esc(ESC_MEDIA_IN) + EscData(ESC_MEDIA_OUT, 0x23, kAddress) + Newline() + End()},
    {"InlineMedia", Code(0x14, B({1, 2, 0x1E, 4})) + Code(0x67, B({5, 6})) + Code(0x0A),
     Esc(ESC_MEDIA_IN) + EscData(ESC_MEDIA_OUT, 0x26, B({1, 2, 0x1E, 4})) + Esc(ESC_MEDIA_IN) +
         EscData(ESC_MEDIA_OUT, 0x26, B({5, 6, 0, 0})) + Newline() + End()},
    {"ItalicInEbxa", Code(0x1A) + Code(0x1B) + Code(0x0A), Esc(ESC_ITALIC_IN) + Esc(ESC_ITALIC_OUT) + Newline() + End()},
    {"SpaceInEpwing", Code(0x1A, "xx") + Code(0x0A), " " + Newline() + End(), kBookTypeEpwing},
    {"SmallCapsCopy", Code(0xE2) + "ab" + Code(0xE3) + Code(0x0A),
     Esc(ESC_SMALLCAPS_IN) + "ab" + Esc(ESC_SMALLCAPS_OUT) + Newline() + End()},
    // A zero byte of the run would start an escape: raw HTML made by the book.
    {"SmallCapsCopyMakesNoEscape", Code(0xE2) + B({'a', 0, 0x30, 3}) + "<i>" + Code(0xE3) + Code(0x0A),
     Esc(ESC_SMALLCAPS_IN) + "a\x30\x03<i>" + Esc(ESC_SMALLCAPS_OUT) + Newline() + End()},
    {"BoldAndNobreak", Code(0xE0, "xx") + Code(0xE1) + Code(0x10) + Code(0x11) + Code(0x0A),
     Esc(ESC_BOLD_IN) + Esc(ESC_BOLD_OUT) + Esc(ESC_NOBREAK_IN) + Esc(ESC_NOBREAK_OUT) + Newline() + End()},
    {"NecHdhLinkEnd", Code(0x4A) + Code(0x6A, kAddress) + Code(0x0A),
     Esc(ESC_LINK_IN) + "==>" + EscData(ESC_LINK_OUT, 0, kAddress) + Newline() + End(), kBookTypeNecHdh},
    {"NecHdhPassesOverGraphics", Code(0x4D) + "junk" + Code(0x6D) + kA + Code(0x0A),
     "\x88\x9F" + Newline() + End(), kBookTypeNecHdh},
    {"ParametersPastTheEnd", kA + Code(0x0A) + Code(0x39, "short"), "\x88\x9F" + Newline() + End()},
    {"LoneControlByteAtTheEnd", kA + Code(0x0A) + "\x1F", "\x88\x9F" + Newline() + End()},
    {"UnknownCodesAndStrayBytes", Code(0x99) + B({0x80, 0x21}) + Code(0x0A), Newline() + End()},
};

class Translator : public testing::TestWithParam<Case> {};

TEST_P(Translator, WritesTheEscapeText) {
  const Case& c = GetParam();
  RawBook r(c.raw, c.type);
  r.book->gaiji.wideFont = {16, 16, 0xA122, 0xA123, 1, {}};
  r.book->gaiji.narrowFont = {8, 16, 0xA122, 0xA123, 1, {}};
  const std::string out = r.Translate();
  EXPECT_EQ(r.result, 2);
  EXPECT_EQ(out.substr(0, c.escape.size()), c.escape);
}

INSTANTIATE_TEST_SUITE_P(Codes, Translator, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TranslatorText, AnchorsAtTheItemOffsets) {
  std::string line1, line2;
  for (int i = 0; i < 10; ++i) line1 += kA;
  for (int i = 0; i < 20; ++i) line2 += kA;
  RawBook r(line1 + Code(0x0A) + line2 + Code(0x0A));
  r.book->KeptItemIds = {0, 40};
  const std::string out = r.Translate();
  std::string sjis20;
  for (int i = 0; i < 10; ++i) sjis20 += "\x88\x9F";
  std::string want = sjis20 + Newline() + "\x88\x9F\x88\x9F\x88\x9F\x88\x9F\x88\x9F\x88\x9F\x88\x9F\x88\x9F\x88\x9F" +
                     Esc(ESC_ANCHOR);
  // Raw offset 40 falls in the second line after 9 characters (22 + 18).
  EXPECT_EQ(out.substr(0, want.size()), want);
  EXPECT_NE(out.find(Esc(ESC_ANCHOR_END) + Newline()), std::string::npos);
}

TEST(TranslatorText, SingleByteBooks) {
  RawBook r(std::string("A\xA0\xE9\x00z", 5) + Code(0x0A), kBookTypeEbxa, true);
  EXPECT_EQ(r.Translate().substr(0, 4 + 12), std::string("A \xE9z") + Newline() + End());
}

TEST(TranslatorText, MerriamWebsterSoundMark) {
  const std::string mark = B({0xA4, 0x27}) + std::string(16, 'n') + "xx";
  RawBook r(mark + Code(0x0A), kBookTypeEpwing, false, "メリアム・ウェブスター英英辞典");
  const std::string want =
      Esc(ESC_SOUND_IN) + EscData(ESC_SOUND_OUT, 0x22, std::string(16, 'n')) + Newline() + End();
  EXPECT_EQ(r.Translate().substr(0, want.size()), want);
  RawBook other(mark + Code(0x0A), kBookTypeEpwing);
  EXPECT_EQ(other.Translate().find(Esc(ESC_SOUND_IN)), std::string::npos);
}

TEST(TranslatorText, ReadersLayoutExternalCharacters) {
  RawBook r(B({0xB9, 0x24, 0xB9, 0x26, 0xB9, 0x25, 0xB9, 0x30}) + Code(0x0A), kBookTypeEpwing);
  r.book->gaiji.wideFont = {16, 16, 0xB921, 0xB93A, 25, {}};
  r.book->quirks.readersLayout = true;
  const std::string want = Esc(ESC_ITALIC_IN) + Esc(ESC_BOLD_IN) + Esc(ESC_BOLD_OUT) + Esc(ESC_ITALIC_OUT) +
                           Esc(ESC_GAIJI_WIDE, B({0xB9, 0x30})) + Newline() + End();
  EXPECT_EQ(r.Translate().substr(0, want.size()), want);
}

// Zero bytes are no character: a run of them writes nothing, unless the
// font has external characters whose codes begin with zero, and the
// anchors of the items they hold are still opened in their place (closed
// with the line, or at the end when no line ends after them).
TEST(TranslatorText, RunsOfZeroBytes) {
  const std::string zeros(3000, '\0');
  const std::string a = "\x88\x9F";
  struct ZeroCase {
    const char* name;
    std::string raw;
    std::vector<uint32_t> anchors;
    uint16_t firstGaiji;  // of a wide font of two characters
    std::string want;
  };
  const std::vector<ZeroCase> cases = {
      {"Between", kA + zeros + kA + Code(0x0A), {}, 0xA122, a + a + Newline() + End()},
      {"AfterTheLastLine", kA + Code(0x0A) + zeros, {}, 0xA122, a + Newline() + End()},
      {"ExternalCharacters", kA + B({0, 0, 0, 1}) + Code(0x0A), {}, 0x0000,
       a + Esc(ESC_GAIJI_WIDE, B({0, 0})) + Esc(ESC_GAIJI_WIDE, B({0, 1})) + Newline() + End()},
      {"ExternalCharacterAfterZeros", B({0, 0, 0, 0x21}) + Code(0x0A), {}, 0x0021,
       Esc(ESC_GAIJI_WIDE, B({0, 0x21})) + Newline() + End()},
      {"AnchorAmongZeros", kA + zeros + kA + Code(0x0A), {0, 10}, 0xA122,
       a + Esc(ESC_ANCHOR) + a + Esc(ESC_ANCHOR_END) + Newline() + End()},
      {"ThreeAnchorsInOnePlace", kA + zeros + kA + Code(0x0A), {0, 10, 10, 10}, 0xA122,
       a + Esc(ESC_ANCHOR) + Esc(ESC_ANCHOR) + Esc(ESC_ANCHOR) + a + Esc(ESC_ANCHOR_END) + Newline() + End()},
      {"AnchorAfterTheLastLine", kA + Code(0x0A) + zeros, {0, 2000}, 0xA122,
       a + Newline() + Esc(ESC_ANCHOR_END) + End()},
      {"AnchorPastTheText", kA + Code(0x0A) + zeros, {0, 9000}, 0xA122, a + Newline() + End()},
  };
  for (const ZeroCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawBook r(c.raw);
    r.book->gaiji.wideFont = {16, 16, c.firstGaiji, static_cast<uint16_t>(c.firstGaiji + 2), 2, {}};
    r.book->KeptItemIds = c.anchors;
    const std::string out = r.Translate();
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(out.substr(0, c.want.size()), c.want);
  }
}

TEST(TranslatorText, StartOutsideEveryAreaGivesAnEmptyText) {
  RawBook r(kA + Code(0x0A));
  std::string out(64, '\x77');
  const int32_t start[2] = {40, 0};
  const int32_t end[2] = {41, 0};
  EXPECT_EQ(r.book->TranslateText(start, end, nullptr, out.data(), 64), 0);
  EXPECT_EQ(out.substr(0, 2), End());
}

// Small buffers and hostile text: the escape text stays inside the buffer,
// ends with ESC_END and walks cleanly.
TEST(TranslatorText, NeverWritesPastTheBufferWhateverTheText) {
  std::mt19937 random(7);
  std::vector<std::string> texts = {
      Code(0xE2) + std::string(150000, 'v'),  // a small-caps copy far longer than any buffer
      [] {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += Code(0x39, kData44) + Code(0x59) + Code(0x0A);
        return s;
      }(),
  };
  for (int i = 0; i < 60; ++i) {
    std::string s(1 + random() % 3000, '\0');
    for (char& c : s) {
      const uint32_t x = random();
      c = static_cast<char>(x % 4 == 0 ? 0x1F : (x >> 8));
    }
    texts.push_back(s);
  }
  for (const std::string& text : texts) {
    for (uint32_t type : {kBookTypeEbxa, kBookTypeEpwing, kBookTypeNecHdh}) {
      RawBook r(text, type);
      r.book->gaiji.wideFont = {16, 16, 0xA121, 0xA221, 94, {}};
      r.book->quirks.readersLayout = type == kBookTypeEpwing;
      for (int capacity : {2, 3, 4, 5, 13, 64, 300, 4096}) {
        std::string buffer(static_cast<size_t>(capacity) + 64, '\x77');
        r.book->KeptItemIds = {0, 3, 100};
        const int32_t start[2] = {2, 0};
        const int32_t end[2] = {0, 0};  // before the start: the most there is
        r.book->TranslateText(start, end, nullptr, buffer.data(), capacity);
        ASSERT_EQ(buffer.substr(static_cast<size_t>(capacity)), std::string(64, '\x77'));
        EscapeTextCursor cursor(ByteView(buffer.data(), static_cast<size_t>(capacity)), SmallCapsReading::kCodeOnly);
        EscapeItem item;
        while (cursor.Next(item, true)) {
        }
        ASSERT_TRUE(cursor.ended()) << "capacity " << capacity;
      }
    }
  }
}

// ---- entries ----

struct EntryBook {
  EntryBook() {
    sample = MakeSampleBook(30);
    book = eb_test::OpenBook(dir, sample.stream);
  }
  fixtures::ScopedTempDir dir;
  SampleBook sample;
  std::unique_ptr<CEBXA> book;
};

TEST(EbEntries, NextEntryAndEntryStart) {
  EntryBook e;
  ASSERT_TRUE(e.book->keywordMarked);
  int32_t from[2], out[2];
  // From an entry's start, the next entry starts at its 1F 09.
  for (size_t i = 0; i + 1 < e.sample.entryPositions.size(); ++i) {
    // Inside the heading: past the entry's own keyword code.
    e.book->EntryToPosition(e.sample.entryPositions[i] + 10, from);
    ASSERT_TRUE(e.book->FindNextEntry(from, out));
    EXPECT_EQ(EbBytePosition(out), e.sample.entryPositions[i + 1]) << i;
    // The start of the entry that holds a position inside it.
    ASSERT_TRUE(e.book->FindEntryStart(from, out));
    if (i > 0) {
      EXPECT_EQ(EbBytePosition(out), e.sample.entryPositions[i]) << i;
    }
  }
  // The copyright page: the page after it.
  e.book->EntryToPosition(e.sample.copyrightStart + 7, from);
  ASSERT_TRUE(e.book->FindNextEntry(from, out));
  EXPECT_EQ(out[0], static_cast<int32_t>(e.sample.copyrightStart / 2048 + 2));
  EXPECT_EQ(out[1], 0);
  // The last entry has no next one; outside every area nothing is found.
  e.book->EntryToPosition(e.sample.entryPositions.back() + 5, from);
  EXPECT_FALSE(e.book->FindNextEntry(from, out));
  e.book->EntryToPosition(50 * 2048, from);
  EXPECT_FALSE(e.book->FindNextEntry(from, out));
  EXPECT_FALSE(e.book->FindEntryStart(from, out));
}

TEST(EbEntries, NotKeywordMarkedBooksFindNoEntries) {
  RawBook r(kA + Code(0x0A) + kA + Code(0x03));
  ASSERT_FALSE(r.book->keywordMarked);
  int32_t from[2] = {2, 0}, out[2] = {-1, -1};
  EXPECT_FALSE(r.book->FindNextEntry(from, out));
  EXPECT_EQ(out[0], -1);
  // Without items, the text runs from the position to 1F 03.
  std::string buffer(200, '\x77');
  r.book->ReadEntryText(2048, buffer.data(), 200);
  EXPECT_EQ(buffer.substr(0, 2 + 10 + 2 + 2 + 2), "\x88\x9F" + Newline() + "\x88\x9F" + Esc(ESC_TEXT_END) + End());
}

TEST(EbEntries, HeadwordsAndEntryText) {
  EntryBook e;
  const auto entries = SampleEntries(30);
  char buffer[kHeadingBufferSize];
  int32_t at[2];
  e.book->EntryToPosition(e.sample.headingPositions[1], at);
  e.book->GetHeadword(at, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, entries[1].heading.size() + 2), entries[1].heading + End());

  // A position with no item at or after it: up to the next entry; with the
  // keyword mark and nothing after, an empty text.
  std::string text(4096, '\x77');
  e.book->ReadEntryText(e.sample.entryPositions[2], text.data(), 4096);
  EXPECT_NE(text.find(entries[2].heading), std::string::npos);
  EXPECT_EQ(text.find(entries[3].heading), std::string::npos);
  e.book->ReadEntryText(e.sample.bodyEnd - 4, text.data(), 4096);
  EXPECT_EQ(text.substr(0, 2), End());
}

// Headings whose text runs past the first bytes read of them, or across a
// 4096-byte block of the stream, or up to the end of the stream: each is
// the text the whole 2048-byte window gives.
TEST(EbEntries, HeadingsPastTheFirstBytesAndAcrossBlocks) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string a = "\x88\x9F";  // 亜 in Shift-JIS
  struct Case {
    const char* name;
    uint32_t offset;      // of the heading in the body (the body starts at stream byte 2048)
    std::string heading;  // raw
    std::string expected;
  };
  const Case cases[] = {
      {"Short", 0, kA + kA + Code(0x0A), a + a + End()},
      // 80 characters: the end code lies past the first 128 bytes.
      {"Long", 0, repeat(kA, 80) + Code(0x0A), repeat(a, 80) + End()},
      // A narrow-mode code on bytes 126-127, its character after them.
      {"CodeAtTheCut", 0, repeat(kA, 63) + Code(0x04) + Jis("\x82\x60") + Code(0x0A), repeat(a, 63) + "A" + End()},
      // A character cut by the first bytes: after a lone byte (no
      // character), the 64th character takes bytes 127 and 128.
      {"CharacterAtTheCut", 0, "\x80" + repeat(kA, 64) + Code(0x0A), repeat(a, 64) + End()},
      // Across the stream's byte 4096 (body offset 2048).
      {"AcrossABlock", 2040, repeat(kA, 8) + Code(0x0A), repeat(a, 8) + End()},
      // The last bytes of the stream, no end code: zeros after them.
      {"AtTheEnd", 4096 - 4, kA + kA, a + a + End()},
  };
  for (const Case& c : cases) {
    std::string body(4096, '\0');
    body.replace(c.offset, c.heading.size(), c.heading);
    RawBook r(body.substr(0, 4096));
    char buffer[kHeadingBufferSize];
    int32_t at[2];
    r.book->EntryToPosition(2048 + c.offset, at);
    r.book->GetHeadword(at, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, c.expected.size()), c.expected) << c.name;
  }
  // A buffer smaller than the heading: what fits, then the end.
  RawBook r(repeat(kA, 80) + Code(0x0A));
  char tiny[6];
  const int32_t at[2] = {2, 0};
  r.book->GetHeadword(at, tiny, sizeof tiny);
  EXPECT_EQ(std::string(tiny, 6), a + a + End());
}

}  // namespace
