/*
 * Pins down two ways of turning escape text into plain text: rendering to UTF-16 with reserved
 * characters as references, and flattening to bytes with a list of what was taken out. Most tests
 * are tables whose rows pair input bytes with the exact result, run against a reader set up afresh
 * for each row. Rendering goes through one helper that hands over a copy of the bytes, while the
 * flattening test supplies its own output buffer and checks text and offsets together. A last test
 * feeds generated bytes to the consumers and checks bounds instead of exact text.
 */
#include "readers/base/escape_plain.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "readers/base/dictionary_base.h"
#include "readers/base/escape_html.h"
#include "tests/fixtures/escape_text_fixture.h"

using escape_fixture::End;
using escape_fixture::Esc;
using escape_fixture::EscData;
using escape_fixture::Newline;
using escape_fixture::ScriptedReader;

namespace {

// Put after a decoration's letters, it closes the span, and the letters vanish with it. In the
// bareSmallCaps row it is an escape by itself, so the "SC" before it stays in the output.
const std::string kSmallCapsOut = Esc(ESC_SMALLCAPS_OUT);

// Rendering appends, so the result starts from an empty string. The byte count that the renderer
// returns is not checked here.
std::u16string RenderPlain(ScriptedReader& reader, std::string_view text) {
  const std::vector<uint8_t> bytes(text.begin(), text.end());  // exact size for the sanitizer
  std::u16string out;
  RenderEscapeTextToPlain(reader, ByteView(bytes.data(), bytes.size()), out);
  return out;
}

// The two flags come last and have defaults, so a row lists them only when it departs from
// Shift-JIS text with ordinary small caps. Setting bareSmallCaps means writing shiftJis out as
// well.
struct PlainCase {
  const char* name;
  std::string text;
  std::u16string plain;
  bool shiftJis = true;
  bool bareSmallCaps = false;  // NEC HDH escape text
};

TEST(EscapeTextToPlain, EveryEscapeCode) {
  // Inputs holding a zero byte are built with an explicit length, since a plain literal would end
  // at the zero. UTF-16 and UCS-4 operands are little-endian: 42 30 is U+3042, and 00 00 11 00 is
  // 0x110000, one past the last code point, hence U+FFFD. Under font code g, 3C 41 is one pair and
  // comes out as "<A" unescaped, but 3C before the end escape has no trail byte and becomes
  // "&lt;". Of two adjacent small-caps spans only the first sees another one following, so a
  // single space results.
  const PlainCase cases[] = {
      {"end only", End(), u""},
      {"reserved characters", "a<b>\"c", u"a&lt;b&gt;&quot;c"},
      {"references stay", "&amp;&x&", u"&amp;&x&"},
      {"link gives spaces", Esc(ESC_LINK_IN) + "go" + EscData(ESC_LINK_OUT, 0, "123456"), u" go "},
      {"sound and media give spaces",
       Esc(ESC_SOUND_IN) + "s" + EscData(ESC_SOUND_OUT, 0x1E, "1234") + Esc(ESC_MEDIA_IN) +
           EscData(ESC_MEDIA_OUT, 0x29, "p"),
       u"s  "},
      {"newline is one line feed",
       "a" + Esc(ESC_NEWLINE, std::string("\x0D\x0A\x00\x01\x00\x00\x00\x00", 8)) + "b", u"a\nb"},
      {"markup escapes give nothing",
       Esc(ESC_KEYWORD_IN) + "k" + Esc(ESC_KEYWORD_OUT) + Esc(ESC_BOLD_IN) + Esc(ESC_ITALIC_OUT) +
           Esc(ESC_UNDERLINE_IN) + Esc(ESC_SUP_IN) + Esc(ESC_SUB_OUT) + Esc(ESC_NOBREAK_IN) +
           Esc(ESC_ANCHOR) + Esc(ESC_ANCHOR_END) + Esc(ESC_TEXT_END) + Esc(0x00) + Esc(0x99) +
           Esc(ESC_INDENT, std::string("\x00\x02", 2)) + "x",
       u"kx"},
      {"font escapes give nothing", EscData(ESC_FONT_IN, 'e', "Times") + "x" + Esc(ESC_FONT_OUT),
       u"x"},
      {"html piece gives nothing", Esc(ESC_HTML, "\x06<br />") + "x", u"x"},
      {"utf16 unit", Esc(ESC_UTF16, "\x42\x30"), u"\u3042"},
      {"ucs4 above the BMP is a surrogate pair", Esc(ESC_UCS4, std::string("\x00\xF6\x01\x00", 4)),
       u"\U0001F600"},
      {"ucs4 beyond unicode", Esc(ESC_UCS4, std::string("\x00\x00\x11\x00", 4)), u"\uFFFD"},
      {"external character without table", Esc(ESC_GAIJI_WIDE, "\x24\x21"), u"*"},
      {"shift-jis", "\x82\xA0\xB1", u"\u3042\uFF71"},
      {"code page 1252", "\x93", u"\u201C", false},
      {"gbk pair comes before the reference rules", EscData(ESC_FONT_IN, 'g', "") + "\x3C\x41",
       u"<A"},
      {"big5", EscData(ESC_FONT_IN, 'b', "") + "\xA4\x40", u"\u4E00"},
      {"small caps markers",
       Esc(ESC_SMALLCAPS_IN, "W\\#C!'#E" + kSmallCapsOut) + "A" +
           Esc(ESC_SMALLCAPS_IN, "W\\#C!'#S" + kSmallCapsOut),
       u"A"},
      {"small caps span alone", "a" + Esc(ESC_SMALLCAPS_IN, "xy" + kSmallCapsOut) + "b", u"ab"},
      {"adjacent small caps spans keep one space",
       Esc(ESC_SMALLCAPS_IN, "xy" + kSmallCapsOut) + Esc(ESC_SMALLCAPS_IN, "z" + kSmallCapsOut),
       u" "},
      {"small caps of NEC HDH books", Esc(ESC_SMALLCAPS_IN) + "SC" + kSmallCapsOut, u"SC", true,
       true},
      {"small caps Vd d", Esc(ESC_SMALLCAPS_IN, "Vd.....d..") + "x", u"x"},
      {"truncated link",
       "a" + Esc(ESC_LINK_OUT, std::string("\x00\x09"
                                           "ab",
                                           4)),
       u"a"},
      {"truncated small caps", "a" + Esc(ESC_SMALLCAPS_IN, "xy"), u"a"},
      {"gbk lead before end", EscData(ESC_FONT_IN, 'g', "") + "<" + End(), u"&lt;"},
  };
  // A new reader for each row keeps flags set for one row from reaching the next.
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader reader;
    reader.shiftJis = c.shiftJis;
    reader.textRules.bareSmallCaps = c.bareSmallCaps;
    EXPECT_EQ(RenderPlain(reader, c.text), c.plain);
  }
}

// Text between escapes goes over as the characters the cursor reads one by
// one (see the HTML renderer's table of the same bytes).
TEST(EscapeTextToPlain, TextRunsKeepTheirCharacterBoundaries) {
  // 300 pairs make 600 input bytes but 300 UTF-16 units, so a run converted in blocks has to keep
  // pairs whole wherever a block ends.
  std::string longRun;
  std::u16string longRunPlain;
  for (int i = 0; i < 300; ++i) {
    longRun += "\x8E\xAB";  // 辞
    longRunPlain += u'\u8F9E';
  }
  // A lead byte without a valid trail yields U+30FB and uses up one byte only, so what follows is
  // read anew: 81 3C gives U+30FB and then "&lt;". In 81 81 40 the first two bytes pair up and 40
  // is left as "@". The literal is split after \xAB because the digits behind it would otherwise
  // be read as part of the hex escape.
  const PlainCase cases[] = {
      {"ascii, pairs and reserved characters", "a<\x8E\xAB\x8F\x91\"b" + End(),
       u"a&lt;\u8F9E\u66F8&quot;b"},
      {"lead with an ascii trail", "\x81\x40x" + End(), u"\u3000x"},
      {"lead whose next byte is a lead and a trail", "\x81\x81\x40" + End(), u"\uFF1D@"},
      {"lead before a byte that is no trail", "\x81<\x81\x7F" + End(), u"\u30FB&lt;\u30FB\x7F"},
      {"lead before an escape", "\x8E" + Esc(ESC_BOLD_IN) + "\xAB" + Esc(ESC_BOLD_OUT) + End(),
       u"\u30FB\uFF6B"},
      {"lead cut by the end of the bytes", "x\x8E", u"x\u30FB"},
      {"lead before an escape cut short", std::string("\x8E\x00", 2), u"\u30FB"},
      {"half-width katakana are single bytes", "\xB1\xB2" + End(), u"\uFF71\uFF72"},
      {"code page 1252 reads every byte by itself", "\x8E\xAB<\xE9" + End(), u"\u017D\u00AB&lt;\u00E9",
       false},
      {"a long run", longRun + "<" + longRun + End(), longRunPlain + u"&lt;" + longRunPlain},
      {"reserved characters anywhere in long ascii",
       "abcdefgh<bcdefghijklmno>pqrstuvwxyz012\"3456789abcdefghijklmn<" + End(),
       u"abcdefgh&lt;bcdefghijklmno&gt;pqrstuvwxyz012&quot;3456789abcdefghijklmn&lt;"},
      {"a quote first in long ascii", "abcdefghijklmn\"pqrstuvwxyz" + End(), u"abcdefghijklmn&quot;pqrstuvwxyz"},
      {"single and paired bytes inside long ascii",
       "abcdefghij\xB1klmnopqrstuvwxyz\x8E\xAB" "0123456789" + End(),
       u"abcdefghij\uFF71klmnopqrstuvwxyz\u8F9E0123456789"},
      {"a long run after an odd start", "x\xB1" + longRun + "\x8E" + End(),
       u"x\uFF71" + longRunPlain + u"\u30FB"},
  };
  // bareSmallCaps is not handed to the reader here, so a row that sets it would have no effect in
  // this table.
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader reader;
    reader.shiftJis = c.shiftJis;
    EXPECT_EQ(RenderPlain(reader, c.text), c.plain);
  }
}

TEST(EscapeTextToPlain, ExternalCharactersUseTheirOwnTable) {
  ScriptedReader reader;
  reader.wideTable[0x2421] = "<\xE2\x91\xA0>";  // replacement passes unescaped
  reader.narrowFolder = "F";                    // pictures play no part
  // Operand bytes 24 21 form the code 0x2421, high byte first. The same code is looked up once as
  // wide and once as narrow; only the wide table has it, so the narrow one falls back to "*". The
  // "<" stays bare because replacement text is appended without going through the reference rules.
  EXPECT_EQ(
      RenderPlain(reader, Esc(ESC_GAIJI_WIDE, "\x24\x21") + Esc(ESC_GAIJI_NARROW, "\x24\x21")),
      u"<\u2460>*");
}

TEST(EscapeTextToPlain, GetPlainTextReadsTheEntryThroughTheReader) {
  ScriptedReader reader;
  // The "z" behind the end escape must not show up, and "old" must be replaced: GetPlainText
  // overwrites its output, whereas RenderEscapeTextToPlain appends.
  reader.entryText = "x" + Newline() + "y" + End() + "z";
  std::u16string out = u"old";
  reader.GetPlainText(4, out);
  EXPECT_EQ(out, u"x\ny");
  EXPECT_EQ(reader.lastCapacity, kEscapeTextWorkSize);

  // The string still holds the previous result here, so the check also shows that a dictionary
  // with no entry to give clears it.
  CDictionary silent("S", "0123456789ABCDEF0123456789ABCDEF", 1, "/nonexistent");
  silent.GetPlainText(1, out);
  EXPECT_EQ(out, u"");
}

TEST(FlattenEscapeText, CopiesTextAndRecordsRemovedEscapes) {
  struct Case {
    const char* name;
    std::string text;
    std::string flat;
    std::vector<std::pair<int, int>> removed;
  };
  // Each pair is the output offset and the input bytes taken beyond those written. The newline
  // escape has 10 bytes and writes one, hence {2, 9}; adding the counts so far to an output offset
  // gives the input offset, so "c" at 3 came from 3 + 9 = 12. Escapes that write nothing can share
  // an offset, as the link and font escapes do at 1. The end escape is not recorded.
  const Case cases[] = {
      {"newline", "ab" + Newline() + "c" + End() + "zz", "ab\rc", {{2, 9}}},
      {"indent and external characters",
       Esc(ESC_INDENT, std::string("\x00\x02", 2)) + "a" + Esc(ESC_GAIJI_NARROW, "\xA1\x21"),
       "\ta*",
       {{0, 3}, {2, 3}}},
      {"reference escapes drop their data",
       "a" + EscData(ESC_LINK_OUT, 1, "xyz") + EscData(ESC_FONT_IN, 'j', "") + "b" +
           Esc(ESC_BOLD_IN),
       "ab",
       {{1, 7}, {1, 4}, {2, 2}}},
      {"text bytes unchanged", "\x82\xA0<&", "\x82\xA0<&", {}},
      // Two-byte units of a font code, one of them cut by the next escape.
      {"text under font code g",
       EscData(ESC_FONT_IN, 'g', "") + "\xB0\xA1x" + Esc(ESC_BOLD_IN) + "y\xB0",
       "\xB0\xA1xy\xB0",
       {{0, 4}, {3, 2}}},
      // Whatever follows it: the decoration's bytes stay as text.
      {"small caps escapes take two bytes",
       "a" + Esc(ESC_SMALLCAPS_IN, "W\\#C!'#E" + kSmallCapsOut) + "b",
       "aW\\#C!'#Eb",
       {{1, 2}, {9, 2}}},
      {"no end escape", "abc", "abc", {}},
      {"escape cut short",
       "abc" + Esc(ESC_SOUND_OUT,
                   "\x1E\x04"
                   "12"),
       "abc",
       {}},
      {"empty", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output has the smallest size the function allows, one byte more than the input, and is
    // filled with "#" so that a zero byte can only come from the call. The list starts empty for
    // each row because the function adds to it without clearing.
    const std::vector<char> in(c.text.begin(), c.text.end());
    std::vector<char> out(in.size() + 1, '#');
    std::vector<std::pair<int, int>> removed;
    FlattenEscapeText(in.data(), in.data() + in.size(), out.data(), removed);
    EXPECT_EQ(std::string(out.data()), c.flat);
    EXPECT_EQ(removed, c.removed);
  }
}

// Random bytes, zero-heavy so that escapes and cut escapes are common: every
// consumer stays inside the bytes and ends.
TEST(EscapeTextConsumers, SurviveRandomBytes) {
  // The fixed seed gives the same bytes on each run, so a failing round can be repeated. Unsigned
  // arithmetic wraps by definition, which the generator relies on.
  uint32_t x = 12345;
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(next() % 300);
    for (auto& b : bytes) {
      // The low bits of such a generator repeat quickly, so they are shifted out first. About a
      // quarter of the bytes become zero, another quarter fall below 0x40, and the rest can take
      // any value: r = 0x1234 gives 0, 0x1239 gives 0x39 and 0x1235 gives 0x12.
      const uint32_t r = next() >> 8;
      b = r % 4 == 0 ? 0 : static_cast<uint8_t>(r % 3 == 0 ? r % 0x40 : r >> 8);
    }
    ScriptedReader reader;
    // Periods of 3 and 2 bring up all four combinations of the two settings within six rounds.
    reader.textRules.bareSmallCaps = round % 3 == 0;
    reader.shiftJis = round % 2 == 0;
    reader.wideFolder = "F";
    const escape_fixture::RenderedForms forms =
        escape_fixture::RenderAllForms(reader, ByteView(bytes.data(), bytes.size()), true, 20);
    // Escapes do not overlap in the input, so their counts add up to its length at most; copied
    // text and characters written in place of an escape make the sum smaller.
    size_t consumed = 0;
    for (const auto& [at, taken] : forms.removed) consumed += static_cast<size_t>(taken);
    EXPECT_LE(consumed, bytes.size());
  }
}

}  // namespace
