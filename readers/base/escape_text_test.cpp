/*
 * Checks the escape-text cursor and writer on byte strings built by hand. The cursor tests walk a
 * text and check how many bytes each item spans, how text bytes pair up, where the walk stops, and
 * whether ended() or truncated() gives the reason. The writer tests fill stack buffers of known
 * capacity and compare the exact bytes, the end position and the overflow state; one of them reads
 * its output back through the cursor. Each test builds its own cursors and writers, so none
 * depends on the order they run in.
 */
#include "readers/base/escape_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/fixtures/escape_text_fixture.h"

using escape_fixture::Esc;
using escape_fixture::EscData;

namespace {

// Exact-size heap copy, so that a read past the end trips the sanitizer.
struct Bytes {
  explicit Bytes(std::string_view s) : v(s.begin(), s.end()) {}
  // Points into v, so the Bytes object must outlive the cursor and every item read from it.
  ByteView view() const { return ByteView(v.data(), v.size()); }
  std::vector<uint8_t> v;
};

// Walks one escape per case from position 0, so the cursor's position afterwards must equal the
// size of the item.
TEST(EscapeTextCursor, EachEscapeSpansItsFormatLength) {
  struct Case {
    std::string escape;
    // Counts the whole escape, its 0x00 and code byte included.
    size_t size;
  };
  // Codes without an entry in the operand table take two bytes. The variable escapes add their
  // length byte: ESC_MEDIA_OUT with 255 data bytes is 4 + 255 = 259. In the "Vd" forms the byte at
  // offset 9 decides: 'd' gives 12, 'r' 14, an unlisted 'x' just the two bytes of the escape, and
  // 'c' runs to the next 0x00 searched from offset 11, here at 15.
  const Case cases[] = {
      {Esc(0x00), 2},
      {Esc(0x80), 2},
      {Esc(0xFF), 2},
      {Esc(ESC_TEXT_END), 2},
      {Esc(ESC_KEYWORD_IN), 2},
      {Esc(ESC_NEWLINE, std::string("\x01\x01\x00\x00\x00\x01\x00\x00", 8)), 10},
      {Esc(ESC_INDENT, std::string("\x00\x02", 2)), 4},
      {Esc(ESC_GAIJI_NARROW, "\xA1\x21"), 4},
      {Esc(ESC_GAIJI_WIDE, "\x24\x21"), 4},
      {EscData(ESC_LINK_OUT, 0, ""), 4},
      {EscData(ESC_SOUND_OUT, 0x1D, "abcdefghijklm"), 17},
      {EscData(ESC_MEDIA_OUT, 0x29, std::string(255, 'x')), 259},
      {EscData(ESC_FONT_IN, 'g', "SimSun"), 10},
      {Esc(ESC_HTML, std::string("\x00", 1)), 3},
      {Esc(ESC_HTML, "\x06<br />"), 9},
      {Esc(ESC_UTF16, "\x42\x30"), 4},
      {Esc(ESC_UCS4, std::string("\x00\xF6\x01\x00", 4)), 6},
      {Esc(ESC_SMALLCAPS_IN, "W\\#C!'#E" + Esc(ESC_SMALLCAPS_OUT)), 12},
      {Esc(ESC_SMALLCAPS_IN, "W\\#C!'#S" + Esc(ESC_SMALLCAPS_OUT)), 12},
      {Esc(ESC_SMALLCAPS_IN, "Vd.....d..."), 12},
      {Esc(ESC_SMALLCAPS_IN, "Vd.....r....."), 14},
      {Esc(ESC_SMALLCAPS_IN, "Vd.....x"), 2},
      {Esc(ESC_SMALLCAPS_IN, "Vd.....c..abc"), 15},  // up to the next escape
      {Esc(ESC_SMALLCAPS_IN, "\xA3\xC1\xA3\xC2" + Esc(ESC_SMALLCAPS_OUT)), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.escape));
    // The tail shows that an escape stops at its own end although more bytes follow. The 'c' form
    // also needs its 0x00, as without one it would count as truncated.
    const Bytes bytes(c.escape + Esc(0x00) + "x");
    EscapeTextCursor cursor(bytes.view());
    EscapeItem item;
    ASSERT_TRUE(cursor.Next(item, true));
    EXPECT_FALSE(item.isText);
    EXPECT_EQ(item.bytes.size(), c.size);
    EXPECT_EQ(cursor.pos(), c.size);
  }
}

// An escape cut short is never handed out as an item: the cursor jumps to the end of the bytes,
// sets truncated() and returns false.
TEST(EscapeTextCursor, TruncatedEscapeEndsTheWalkInsideTheBytes) {
  // The cuts fall before the code byte, before or at the length byte, and inside the operands.
  // ESC_LINK_OUT with one operand has 3 bytes, so its length byte at offset 3 does not exist and
  // must not be read. In the last case the span search looks for ESC_SMALLCAPS_OUT alone, so the
  // ESC_END it passes over does not end the text normally.
  const std::string cases[] = {
      std::string(1, '\0'),
      Esc(ESC_NEWLINE, std::string(7, '\0')),
      Esc(ESC_INDENT, "\x01"),
      Esc(ESC_GAIJI_WIDE, "\x24"),
      Esc(ESC_LINK_OUT),
      Esc(ESC_LINK_OUT, std::string("\x00", 1)),
      Esc(ESC_LINK_OUT, std::string("\x00\x05"
                                    "abcd",
                                    6)),
      Esc(ESC_FONT_IN, "g\x07SimSun"),
      Esc(ESC_HTML),
      Esc(ESC_HTML, "\x05<br"),
      Esc(ESC_UTF16, "\x42"),
      Esc(ESC_UCS4, std::string("\x00\xF6\x01", 3)),
      Esc(ESC_SMALLCAPS_IN, "Vd..."),
      Esc(ESC_SMALLCAPS_IN, "Vd.....d."),
      Esc(ESC_SMALLCAPS_IN, "Vd.....c..abc"),
      Esc(ESC_SMALLCAPS_IN, "abc" + Esc(ESC_END)),
  };
  for (const std::string& tail : cases) {
    SCOPED_TRACE(::testing::PrintToString(tail));
    // The two text bytes in front show that what precedes the cut is still delivered.
    const Bytes bytes("ab" + tail);
    EscapeTextCursor cursor(bytes.view());
    EscapeItem item;
    std::string text;
    while (cursor.Next(item, true)) {
      ASSERT_TRUE(item.isText);
      text += item.bytes.AsString();
    }
    EXPECT_EQ(text, "ab");
    EXPECT_TRUE(cursor.truncated());
    // A further call stays false, because the position already stands at the end of the bytes.
    EXPECT_FALSE(cursor.Next(item, true));
  }
}

TEST(EscapeTextCursor, TextUnitsFollowShiftJisAndFontCode) {
  struct Case {
    std::string text;
    bool shiftJis;
    std::vector<EscapeTextUnit> units;
  };
  using U = EscapeTextUnit;
  // Under 'g' three bytes give one pair and a single, since the last byte has no partner left.
  // 0xA4 and 0xC4 are not Shift-JIS lead bytes, so those cases reach the font code test even with
  // shiftJis true.
  const Case cases[] = {
      {"\x82\xA0"
       "a",
       true,
       {U::kShiftJisPair, U::kSingle}},
      {"\x82\xA0", false, {U::kSingle, U::kSingle}},
      {"\x82\x7F", true, {U::kSingle, U::kSingle}},  // 0x7F is no trail byte
      {"\x82", true, {U::kSingle}},                  // lead byte at the very end
      {EscData(ESC_FONT_IN, 'g', "") + "\x41\x42\x43", true, {U::kCp936Pair, U::kSingle}},
      {EscData(ESC_FONT_IN, 'b', "") + "\xA4\x40", true, {U::kCp950Pair}},
      {EscData(ESC_FONT_IN, 'e', "") + "\xA4\x40", false, {U::kSingle, U::kSingle}},
      // Shift-JIS is tried before the font code.
      {EscData(ESC_FONT_IN, 'g', "") + "\x82\xA0", true, {U::kShiftJisPair}},
      // ESC_FONT_OUT keeps the font code.
      {EscData(ESC_FONT_IN, 'g', "") + Esc(ESC_FONT_OUT) + "\xC4\xE3", true, {U::kCp936Pair}},
      // A pair never takes the 0x00 of the next escape.
      {EscData(ESC_FONT_IN, 'g', "") + "\xC4" + Esc(ESC_END), true, {U::kSingle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const Bytes bytes(c.text);
    EscapeTextCursor cursor(bytes.view());
    EscapeItem item;
    std::vector<EscapeTextUnit> units;
    while (cursor.Next(item, c.shiftJis)) {
      // The font escapes in the cases only set the font code and are left out of the comparison.
      if (item.isText) units.push_back(item.unit);
    }
    EXPECT_EQ(units, c.units);
  }
}

TEST(EscapeTextCursor, StopsAtEscEndAndBareSmallCapsTakeTwoBytes) {
  const Bytes bytes("a" + Esc(ESC_END) + "b");
  EscapeTextCursor cursor(bytes.view());
  EscapeItem item;
  ASSERT_TRUE(cursor.Next(item, true));
  EXPECT_FALSE(cursor.Next(item, true));
  EXPECT_TRUE(cursor.ended());
  EXPECT_FALSE(cursor.truncated());
  // One text byte plus the two of ESC_END; the "b" behind it stays unread.
  EXPECT_EQ(cursor.pos(), 3u);

  const Bytes caps(Esc(ESC_SMALLCAPS_IN) + "abc" + Esc(ESC_SMALLCAPS_OUT));
  // With true the escape is bare, and "abc" remains as text. The default reading would take a span
  // of 2 + 3 + 2 = 7 bytes.
  EscapeTextCursor bare(caps.view(), true);
  ASSERT_TRUE(bare.Next(item, true));
  EXPECT_EQ(item.smallCaps, EscapeSmallCaps::kBare);
  EXPECT_EQ(item.bytes.size(), 2u);
}

// A run is the bytes up to the next escape whatever they are (Shift-JIS
// pairs and single bytes alike), and the code-only reading leaves a small
// caps span's text to it.
TEST(EscapeTextCursor, TextRunTakesTheBytesUpToTheNextEscape) {
  const Bytes bytes("a\x82\xa0<x>" + Esc(ESC_SMALLCAPS_IN) + "<tag>" + Esc(ESC_SMALLCAPS_OUT) + "z");
  EscapeTextCursor cursor(bytes.view(), SmallCapsReading::kCodeOnly);
  EXPECT_EQ(cursor.TakeTextRun().AsString(), "a\x82\xa0<x>");
  // An empty run does not move the cursor, so a caller has to use Next to get past the escape.
  EXPECT_TRUE(cursor.TakeTextRun().empty());  // at the escape
  EscapeItem item;
  // The book-forms reading would swallow "<tag>" and the closing escape in this one item.
  ASSERT_TRUE(cursor.Next(item, true));
  EXPECT_EQ(item.code, ESC_SMALLCAPS_IN);
  EXPECT_EQ(item.bytes.size(), 2u);
  EXPECT_EQ(cursor.TakeTextRun().AsString(), "<tag>");
  ASSERT_TRUE(cursor.Next(item, true));
  EXPECT_EQ(item.code, ESC_SMALLCAPS_OUT);
  EXPECT_EQ(cursor.TakeTextRun().AsString(), "z");  // up to the end of the bytes
  EXPECT_TRUE(cursor.TakeTextRun().empty());
  EXPECT_FALSE(cursor.Next(item, true));

  const Bytes ended(Esc(ESC_END) + "after");
  EscapeTextCursor stop(ended.view());
  EXPECT_FALSE(stop.Next(item, true));
  // Bytes do remain after the position here; it is the ended state that keeps them from being
  // returned.
  EXPECT_TRUE(stop.TakeTextRun().empty());  // nothing after ESC_END is text
}

TEST(EscapeWriters, NewlineEscapeIsTenBytes) {
  char buffer[24];
  // The filler is neither 0x00 nor an escape code used here, so the zero operands must come from
  // the writer and an untouched byte can be recognised.
  std::memset(buffer, 0x7E, sizeof buffer);
  EscapeTextWriter writer(buffer, sizeof buffer);
  EXPECT_TRUE(writer.Newline());
  EXPECT_TRUE(writer.Newline());
  EXPECT_EQ(writer.size(), 20u);
  const std::string expected = escape_fixture::Newline() + escape_fixture::Newline();
  EXPECT_EQ(std::string(buffer, 20), expected);
  EXPECT_EQ(buffer[20], 0x7E);
}

TEST(EscapeWriters, HtmlEscapeSplitsLongTextAndRefusesWhatDoesNotFit) {
  char buffer[600];
  std::memset(buffer, 0x7E, sizeof buffer);
  {
    EscapeTextWriter writer(buffer, sizeof buffer);
    ASSERT_TRUE(writer.Html("<br />"));
    EXPECT_EQ(writer.size(), 9u);
    EXPECT_EQ(std::string(buffer, 9), Esc(ESC_HTML, "\x06<br />"));
  }

  // 300 bytes become a piece of 255 and one of 45; the cursor walks both.
  const std::string longText(300, 'h');
  {
    EscapeTextWriter writer(buffer, sizeof buffer);
    ASSERT_TRUE(writer.Html(longText));
    // Each piece costs three bytes of its own: 300 + 2 * 3 = 306.
    EXPECT_EQ(writer.size(), 306u);
    // The text is not finished with ESC_END, so the walk stops at the end of the view instead.
    const ByteView view(buffer, writer.size());
    EscapeTextCursor walk(view);
    EscapeItem item;
    std::string joined;
    while (walk.Next(item, true)) {
      ASSERT_EQ(item.code, ESC_HTML);
      // The first operand byte is the length of the piece; the HTML starts after it.
      joined += item.operands.AsString().substr(1);
    }
    EXPECT_EQ(joined, longText);
  }

  // Exactly enough room is 3 + length, and the 2 bytes kept for ESC_END;
  // one byte less writes nothing.
  std::memset(buffer, 0x7E, sizeof buffer);
  // Capacity 7 leaves 5 usable bytes, while "abc" needs 6.
  EscapeTextWriter tight(buffer, 7);
  EXPECT_FALSE(tight.Html("abc"));
  EXPECT_TRUE(tight.overflowed());
  EXPECT_EQ(tight.size(), 0u);
  // The room is checked before the first byte is written, so the filler survives.
  EXPECT_EQ(buffer[0], 0x7E);
  EscapeTextWriter enough(buffer, 8);
  EXPECT_TRUE(enough.Html("abc"));
  EXPECT_EQ(enough.Finish(), 8u);
  EXPECT_EQ(std::string(buffer, 8), Esc(ESC_HTML, "\x03" "abc") + Esc(ESC_END));
}

TEST(EscapeWriters, FontEscapeCutsTheFaceNameAt127Bytes) {
  char buffer[200];
  EscapeTextWriter writer(buffer, sizeof buffer);
  EXPECT_TRUE(writer.Font('g', "SimSun"));
  EXPECT_EQ(writer.size(), 10u);
  EXPECT_EQ(std::string(buffer, 10), EscData(ESC_FONT_IN, 'g', "SimSun"));
  EXPECT_TRUE(writer.Font('e', std::string(200, 'n')));
  // The second escape takes 4 + 127 bytes. The cut is silent: Font still returns true and no
  // overflow is set.
  EXPECT_EQ(writer.size(), 10u + 131u);
  // The second escape starts at 10, so its length byte is at 10 + 3.
  EXPECT_EQ(static_cast<uint8_t>(buffer[13]), 127);
}

TEST(EscapeWriters, BoundedWriterAlwaysLeavesRoomForEscEnd) {
  char buffer[16];
  EscapeTextWriter writer(buffer, sizeof buffer);
  EXPECT_TRUE(writer.Escape(ESC_KEYWORD_IN));
  // This refusal does not set overflowed(), which is why the next write still succeeds.
  EXPECT_FALSE(writer.Text(std::string("a\0b", 3)));  // text never holds 0x00
  EXPECT_TRUE(writer.Text("word"));
  EXPECT_FALSE(writer.Newline());  // 6 + 10 > 14
  EXPECT_TRUE(writer.overflowed());
  // One byte would fit in the 8 that are left, but the overflow state is kept, so a later short
  // write cannot follow a gap.
  EXPECT_FALSE(writer.Text("x"));  // nothing after an overflow
  // Finish works after an overflow too: the 6 bytes that fitted, plus the 2 held back for ESC_END.
  EXPECT_EQ(writer.Finish(), 8u);
  EXPECT_EQ(std::string(buffer, 8), Esc(ESC_KEYWORD_IN) + "word" + Esc(ESC_END));

  char tiny[1];
  // Below two bytes of capacity the writer drops the buffer, so Finish writes nothing and returns
  // 0.
  EscapeTextWriter none(tiny, sizeof tiny);
  EXPECT_FALSE(none.Text("a"));
  EXPECT_EQ(none.Finish(), 0u);
}

}  // namespace
