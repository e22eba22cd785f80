/*
 * Runs ConvertSrdMarkup on short inputs held in strings and compares the escape text it writes
 * byte for byte with expected strings put together from small builders. Convert() supplies an
 * output buffer, trims it to the length reported and keeps the flag that tells whether the input's
 * end was met. The table-driven tests cover line keys, tags, references and cut inputs, while the
 * others vary output size, anchors, extent and edition. Each conversion starts with fresh state,
 * so the order of cases does not matter, but flags do carry from line to line within one input.
 */
#include "readers/formats/srd/srd_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readers/base/escape_text.h"
#include "tests/fixtures/escape_text_fixture.h"

namespace {

using escape_fixture::End;
using escape_fixture::Esc;
using escape_fixture::EscData;
using escape_fixture::Newline;
using namespace std::string_literals;

// The operand is two bytes, a zero and then the level. The braces build the string from a list of
// characters, so the leading zero is kept, where a plain C string would end at it.
std::string Indent(int level) { return Esc(ESC_INDENT, std::string{'\0', static_cast<char>(level)}); }
// The low byte comes first, as the converter writes it: 0x0251 becomes 0x51, 0x02. A character
// beyond 16 bits takes two of these escapes, one for each surrogate.
std::string U16(char16_t u) {
  return Esc(ESC_UTF16, std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)});
}
// What every line feed writes (no keyword or anchor open).
std::string Lf() { return Newline() + Indent(0); }
std::string KwIn() { return Esc(ESC_KEYWORD_IN); }
std::string KwOut() { return Esc(ESC_KEYWORD_OUT); }

struct Converted {
  std::string text;
  bool reachedEnd = false;
};

// The 4096-byte default is far more than the table inputs need, so the output reserve plays no
// part unless a test passes a smaller size.
Converted Convert(const std::string& in, size_t outSize = 4096, int edition = 2,
                  const std::vector<uint32_t>& anchors = {}) {
  // The filler is not zero, so a byte counted as written but never stored shows up as a mismatch
  // instead of passing for the start of an escape.
  std::string out(outSize, '\x7F');
  const SrdMarkupResult r = ConvertSrdMarkup(ByteView(in), out.data(), out.size(), edition, anchors);
  out.resize(r.written);
  return {out, r.reachedInputEnd};
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(SrdMarkupTest, LineKeysTagsAndReferences) {
  // 8 digits, a separator and 8 digits make 17 bytes; with "IMG=" that is the 21 bytes the
  // converter consumes in one step.
  const std::string picName = "0001A2B3:00004C00";
  // 8 + 1 + 4 = 13 bytes. The separator at index 8 is left out of the test for an all-zero name,
  // which is why "00000000x0000" below still counts as no sound.
  const std::string sndName = "00012345:1F40";
  // Some cases rest on state that outlives a line or tag. "EN=" arms the alternates flag, no "|"
  // follows on that line, so the "|y" of the next line is dropped and clears it, and "p|q" stays
  // whole. Any closing "</G..>" resets the font set, whichever one was open. In "# 9x" the number
  // parser skips the space and yields 9, while "zz" yields 0. The lengths 0x10 and 0x07 before the
  // font tags are their 16 and 7 bytes.
  const Case cases[] = {
      {"empty input", "", End()},
      {"record ends at the next RA line", "RA=1\nEN=abc\nRA=2\nEN=def\n",
       KwIn() + "abc" + KwOut() + Lf() + End()},
      {"text before the first RA line is rendered", "TR=x\nRA=1\nEN=a\nRA=2\nEN=b\n",
       Indent(2) + "x" + Lf() + KwIn() + "a" + KwOut() + Lf() + End()},
      {"alternates drop the rest of the line", "EN=abc|xyz\n", KwIn() + "abc" + KwOut() + Lf() + End()},
      {"alternates survive the line feed once", "EN=abc\nTR=x|y\nTR=p|q\n",
       KwIn() + "abc" + KwOut() + Lf() + Indent(2) + "x" + Lf() + Indent(2) + "p|q" + Lf() + End()},
      {"DR= sets alternates too", "DR=a|b\n", Indent(2) + "a" + Lf() + End()},
      {"RN and dropped lines", "RN=12\nKEY=k\nRES1=r\nCMT=c\nSM=s\nJ2E=END\nLOC=l\nX=a\n",
       "a" + Lf() + End()},
      {"indent keys", "TR=a\nTLSUB=b\nMN=c\nET=d\nEX=e\nNB=f\nTL=g\nJ2E=h\nOT=i\n",
       Indent(2) + "a" + Lf() + Indent(2) + "b" + Lf() + Indent(2) + "c" + Lf() + Indent(2) + "d" +
           Lf() + Indent(3) + "e" + Lf() + Indent(4) + "f" + Lf() + Indent(2) + "g" + Lf() +
           Indent(2) + "h" + Lf() + Indent(4) + "i" + Lf() + End()},
      {"TRSUB goes on to the parenthesis", "TRSUB1=xx(y)\n", Indent(2) + "(y)" + Lf() + End()},
      {"silent keys", "PR=a\nSRC=b\nID=c\nIDSUB=d\nD=e\nIF=f\nTQ=g\n",
       "a" + Lf() + "b" + Lf() + "c" + Lf() + "d" + Lf() + "e" + Lf() + "f" + Lf() + "g" + Lf() + End()},
      {"PS writes a black square", "PS=x\n", "\x81\xA1x" + Lf() + End()},
      {"other lines are text from their first byte", "Hello\n", "Hello" + Lf() + End()},
      {"tags", "X=<I>i</I><B>b</B><RUBY>r</RUBY><SPO><SC><SUP>p</SUP><SUB>s</SUB><DSR><SO><OBJ></OBJ>\n",
       Esc(ESC_ITALIC_IN) + "i" + Esc(ESC_ITALIC_OUT) + Esc(ESC_BOLD_IN) + "b" + Esc(ESC_BOLD_OUT) +
           "(r)" + Esc(ESC_SUP_IN) + "p" + Esc(ESC_SUP_OUT) + Esc(ESC_SUB_IN) + "s" +
           Esc(ESC_SUB_OUT) + Lf() + End()},
      {"font face tags are bold", "X=<FONT FACE=\"MS \x83\x53\x83\x56\x83\x62\x83\x4E\">a</FONT>"
                                  "<FONT FACE=\"\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E\">b</FONT>\n",
       Esc(ESC_BOLD_IN) + "a" + Esc(ESC_BOLD_OUT) + Esc(ESC_BOLD_IN) + "b" + Esc(ESC_BOLD_OUT) + Lf() + End()},
      {"unknown tags and a stray </HL> are text", "X=<Q>a</HL>\n", "<Q>a</HL>" + Lf() + End()},
      {"G5 is a smaller font", "X=<G5>#41x</G5>\n",
       Esc(ESC_HTML, "\x10<font size=\"-1\">") + U16(0x41) + Esc(ESC_HTML, "\x07</font>") + Lf() +
           End()},
      {"font set 2", "X=<G1>#41x</G1>\n", U16(0x0251) + Lf() + End()},
      {"outside any run: dotted square", "X=#41x\n", U16(0x2B1A) + Lf() + End()},
      {"a mark after its letter", "X=<G1>#43x\n", U16(0x028C) + U16(0x0301) + Lf() + End()},
      {"surrogate pair", "X=<G2>#8Dx\n", U16(0xD834) + U16(0xDD2A) + Lf() + End()},
      {"G99 0x5C", "X=<G99>#5Cx\n", U16(0x2212) + U16(0x0301) + Lf() + End()},
      {"runs do not nest", "X=<G1><G0>#41x</G2>#41x\n", U16(0x41) + U16(0x2B1A) + Lf() + End()},
      {"digits read as base 16", "X=<G0># 9x#zzx\n", U16(0x09) + U16(0x2B1A) + Lf() + End()},
      {"link with a record number", "RN=4711\nX=<HL>see:0:23</HL>.\n",
       Esc(ESC_LINK_IN) + "see" + EscData(ESC_LINK_OUT, 1, "4711:23") + "." + Lf() + End()},
      {"link as given, quotes become ?", "X=<HL>see:12:null:\"abc\":null</HL>\n",
       Esc(ESC_LINK_IN) + "see" + EscData(ESC_LINK_OUT, 1, "12:null:?abc?:null") + Lf() + End()},
      {"shift-jis pair with trail | is one character", "EN=\x83\x7C|x\n",
       KwIn() + "\x83\x7C" + KwOut() + Lf() + End()},
      {"sound", "SND=" + sndName + "\n",
       Esc(ESC_SOUND_IN) + EscData(ESC_SOUND_OUT, 0x1D, sndName) + Lf() + End()},
      {"sound of zeros (separator aside) is none", "SND=00000000x0000\nSND=00000000:0000\n",
       Lf() + Lf() + End()},
      {"picture", "IMG=" + picName + "\n",
       Esc(ESC_MEDIA_IN) + "\x90\x7D" + EscData(ESC_MEDIA_OUT, 0x29, picName) + Lf() + End()},
      {"a zero byte of the data is dropped", "X=a\0\x30z\n"s, "a0z" + Lf() + End()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(c.input).text, c.expected) << c.name;
  }
}

// Only a line feed writes ESC_KEYWORD_OUT, so "EN" with no "=" leaves the keyword open before
// ESC_END. The lone "R" matches as far as it goes with "RA", which sets the flag, and is then
// copied as text.
TEST(SrdMarkupTest, CutInputsEndSafely) {
  // Constructs cut short by the end of the input: never read past it, the
  // text still ends with ESC_END, and the converter says it met the end.
  const Case cases[] = {
      {"lone <", "X=a<B", "a" + End()},
      {"# with one digit", "X=a#4", "a" + End()},
      {"sound name cut", "SND=00012", End()},
      {"picture name cut", "X=\nIMG=0001A2B3:0000", Lf() + End()},
      {"key cut", "R", "R" + End()},
      {"link target without </HL>", "X=<HL>a:12:x</H", Esc(ESC_LINK_IN) + "a" + EscData(ESC_LINK_OUT, 1, "12:x</H") + End()},
      {"lead byte last", "X=\x83", "\x83" + End()},
      {"EN without =", "EN", KwIn() + End()},
  };
  for (const Case& c : cases) {
    const Converted r = Convert(c.input);
    EXPECT_EQ(r.text, c.expected) << c.name;
    // The flag tells a caller that more bytes could change the result, so it matters as much here
    // as the text does.
    EXPECT_TRUE(r.reachedEnd) << c.name;
  }
  // Ending at the next record or a full output is final.
  EXPECT_FALSE(Convert("RA=1\nEN=a\nRA=2\n").reachedEnd);
  // The run stops after 100 - 20 = 80 letters, well before the end of the input, and nothing
  // searches ahead for the line feed.
  EXPECT_FALSE(Convert("X=" + std::string(500, 'a') + "\n", 100).reachedEnd);
}

TEST(SrdMarkupTest, TextStopsWhereTheReserveBegins) {
  // A step starts while more than 20 bytes are left: with 40, text up to
  // the 20th byte, in a run of text and in text among tags.
  EXPECT_EQ(Convert("X=" + std::string(50, 'a') + "\n", 40).text, std::string(20, 'a') + End());
  // The bold escape takes 2 of the 20 bytes ahead of the reserve, which leaves 18 for letters.
  EXPECT_EQ(Convert("X=<B>" + std::string(50, 'a') + "\n", 40).text,
            Esc(ESC_BOLD_IN) + std::string(18, 'a') + End());
  // After 19 letters 19 + 20 is still below 40, so the tag may start. Its 2 bytes bring the output
  // to 21, one into the reserve, and no further step begins.
  EXPECT_EQ(Convert("X=" + std::string(19, 'a') + "<B>bbbb\n", 40).text,
            std::string(19, 'a') + Esc(ESC_BOLD_IN) + End());
}

TEST(SrdMarkupTest, FirstLineOnly) {
  // Convert() has no parameter for the extent, so this repeats its buffer handling with
  // kFirstLine.
  const auto first = [](const std::string& in) {
    std::string out(4096, '\x7F');
    const SrdMarkupResult r =
        ConvertSrdMarkup(ByteView(in), out.data(), out.size(), 2, {}, SrdMarkupExtent::kFirstLine);
    out.resize(r.written);
    return Converted{out, r.reachedInputEnd};
  };
  // The RA, RN and KEY lines write nothing and so do not count as the first line; the EN line
  // does. No Indent(0) follows its newline, because the converter stops before writing it.
  const Converted entry = first("RA=1\nRN=1\nKEY=k\nEN=abc|x\nTR=y\n");
  EXPECT_EQ(entry.text, KwIn() + "abc" + KwOut() + Newline() + End());
  EXPECT_FALSE(entry.reachedEnd);
  EXPECT_EQ(first("TR=a <B>b</B>\nTR=c\n").text,
            Indent(2) + "a " + Esc(ESC_BOLD_IN) + "b" + Esc(ESC_BOLD_OUT) + Newline() + End());
  // Without a line feed the first line is never complete, so the keyword stays open and more input
  // could still extend it.
  const Converted unended = first("RA=1\nEN=abc");
  EXPECT_EQ(unended.text, KwIn() + "abc" + End());
  EXPECT_TRUE(unended.reachedEnd);
  // The second "RA" line ends the record before any text is written, so the headword of the next
  // record must not appear.
  EXPECT_EQ(first("RA=1\nRA=2\nEN=abc\n").text, End());
}

TEST(SrdMarkupTest, OutputNeverOverrunsAndAlwaysEnds) {
  // One picture writes 25 bytes in a single step (2 + 2 for the label, 2 + 1 + 1 + 17 for the
  // reference), more than the 20-byte reserve, so the reserve alone cannot keep it inside the
  // buffer.
  const std::string picture = "IMG=0001A2B3:00004C00\n";
  // An unknown tag is written as text in one piece, here 302 bytes, so it is too long for most of
  // the sizes tried and fits in the largest.
  const std::string longTag = "X=<" + std::string(300, 'Q') + ">\n";
  const std::string longLink = "X=<HL>a:" + std::string(400, '9') + "</HL>\n";
  for (const std::string& in : {picture + picture + picture, longTag, longLink,
                                std::string("X=") + std::string(3000, 'b') + "\n"}) {
    // Sizes 0 and 1 cannot hold ESC_END, so for them only the bounds are checked.
    for (size_t size = 0; size < 400; ++size) {
      // The converter is told of `size` bytes only; the 8 behind them are guards that must keep
      // their filler.
      std::string out(size + 8, '\x7F');
      const SrdMarkupResult r = ConvertSrdMarkup(ByteView(in), out.data(), size, 2, {});
      ASSERT_LE(r.written, size);
      for (size_t i = size; i < out.size(); ++i) ASSERT_EQ(out[i], '\x7F') << size;
      if (size >= 2) {
        ASSERT_EQ(out.substr(r.written - 2, 2), End()) << size;
        // The 20-byte reserve: the text stops before the last 20 bytes
        // unless one step that was allowed to start used them.
        EscapeTextCursor cursor(ByteView(out.data(), r.written));
        EscapeItem item;
        // Walks every item to the end, so the check below covers the structure of the whole output
        // and not just its last two bytes.
        while (cursor.Next(item, true)) {
        }
        ASSERT_TRUE(cursor.ended()) << size;
      }
    }
  }
  // A link target beyond 255 bytes is cut to 255.
  const Converted r = Convert(longLink);
  EXPECT_EQ(r.text, Esc(ESC_LINK_IN) + "a" + EscData(ESC_LINK_OUT, 1, std::string(255, '9')) + Lf() + End());
}

TEST(SrdMarkupTest, AnchorsAtKeptOffsets) {
  // Offsets: "RA=1\n" 0-4, "EN=abc\n" 5-11, "TR=xyz\n" 12-18.
  const std::string in = "RA=1\nEN=abc\nTR=xyz\n";
  // Offset 0 is used up at the first text step without writing an anchor. Offset 13 lies inside
  // the key "TR=", where no text step happens, so its anchor comes out at the first text byte, 15,
  // after the indent.
  EXPECT_EQ(Convert(in, 4096, 2, {0, 13}).text,
            KwIn() + "abc" + KwOut() + Lf() + Indent(2) + Esc(ESC_ANCHOR) + "xyz" +
                Esc(ESC_ANCHOR_END) + Lf() + End());
  // One element per step: two offsets already passed give two anchors on
  // consecutive steps.
  EXPECT_EQ(Convert(in, 4096, 2, {6, 7}).text,
            KwIn() + Esc(ESC_ANCHOR) + "a" + Esc(ESC_ANCHOR) + "bc" + KwOut() +
                Esc(ESC_ANCHOR_END) + Lf() + Indent(2) + "xyz" + Lf() + End());
  // An offset inside a word: the anchor stands before the byte there.
  EXPECT_EQ(Convert("RA=1\nEN=abcdef\n", 4096, 2, {10}).text,
            KwIn() + "ab" + Esc(ESC_ANCHOR) + "cdef" + KwOut() + Esc(ESC_ANCHOR_END) + Lf() + End());
}

// The same code in the same font set must give a different character for each edition; the tests
// that use Convert()'s defaults run with edition 2.
TEST(SrdMarkupTest, EditionChoosesTheG6Table) {
  EXPECT_EQ(Convert("X=<G6>#6Bx\n", 4096, 1).text, U16(0x729B) + Lf() + End());
  EXPECT_EQ(Convert("X=<G6>#6Bx\n", 4096, 2).text, U16(0x9134) + Lf() + End());
}

}  // namespace
