/*
 * Renders hand-built escape text with a scripted dictionary and compares the resulting HTML byte
 * for byte. The first tests pass the bytes to RenderEscapeTextToHtml by way of Render; the later
 * ones go through CDictionary::GetHTML, which also appends the footer and, for some books, puts
 * the heading in front. The scripted reader answers for the book: its character set, folders,
 * markup and entry text must be set before the render, and afterwards its counters and copies show
 * what reached it. Tables that need a reader make a new one for each row, so no setting carries
 * over to the next.
 */
#include "readers/base/escape_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/html_escape.h"
#include "dictionary/page_text.h"
#include "readers/base/dictionary_base.h"
#include "tests/fixtures/escape_text_fixture.h"

using escape_fixture::End;
using escape_fixture::Esc;
using escape_fixture::EscData;
using escape_fixture::Newline;
using escape_fixture::ScriptedReader;

namespace {

// Held as a std::string so that a literal operand can be joined to it with + in the rows below;
// two literals could not be added.
const std::string kSmallCapsOut = Esc(ESC_SMALLCAPS_OUT);

// Renders exactly these bytes (an exact-size heap copy, so that a read past
// the end trips the sanitizer).
std::string Render(ScriptedReader& reader, std::string_view text, bool markAnchor = false,
                   int lineHeight = 20, std::string html = {}) {
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  // html came in by value with what the page already holds. The renderer only appends to it, so a
  // result is that page text followed by the entry, and a test can see how earlier tags affect
  // later ones. The count of bytes walked is not looked at here.
  RenderEscapeTextToHtml(reader, ByteView(bytes.data(), bytes.size()), markAnchor, lineHeight,
                         html);
  return html;
}

// One row of the big tables. The three flags are filled by position, so a row that sets a later
// one must spell out those before it: the anchor row writes true, false, true to reach markAnchor.
struct HtmlCase {
  const char* name;
  std::string text;
  std::string html;
  // When false, a byte from 0x80 up is read by itself in code page 1252 and never pairs with the
  // next one.
  bool shiftJis = true;
  bool bareSmallCaps = false;  // NEC HDH escape text
  bool markAnchor = false;
};

// Operands that hold a zero byte are built as std::string with an explicit length; from a bare
// literal the string would end at the first zero and the row would test a shorter escape than it
// shows.
TEST(EscapeTextToHtml, EveryEscapeCode) {
  // ESC_UTF16 and ESC_UCS4 operands are little-endian. In the surrogate row the bytes 3D D8 and 00
  // DE give 0xD83D and 0xDE00, which join to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, or F0 9F 98
  // 80 in UTF-8; a high half with no low half after it becomes U+FFFD. In the html piece rows the
  // first operand byte is the length of the piece, so it must be changed together with the text.
  const HtmlCase cases[] = {
      {"end only", End(), ""},
      {"nothing after end is read", "a" + End() + "b", "a"},
      {"text end", "a" + Esc(ESC_TEXT_END) + "b", "ab"},
      {"keyword", Esc(ESC_KEYWORD_IN) + "word" + Esc(ESC_KEYWORD_OUT) + Newline() + "more",
       "<b>word</b><br />more"},
      {"second keyword opens nothing",
       Esc(ESC_KEYWORD_IN) + "a" + Esc(ESC_KEYWORD_OUT) + Esc(ESC_KEYWORD_IN) + "b" +
           Esc(ESC_KEYWORD_OUT),
       "<b>a</b>b"},
      {"newline operands are not read as escapes",
       Esc(ESC_NEWLINE, std::string("\x00\x01\x00\x01\x00\x01\x00\x01", 8)) + "x", "<br />x"},
      {"indent", Esc(ESC_INDENT, std::string("\x00\x03", 2)) + "x", "x"},
      {"nobreak", Esc(ESC_NOBREAK_IN) + "x" + Esc(ESC_NOBREAK_OUT), "x"},
      {"styles",
       Esc(ESC_BOLD_IN) + "b" + Esc(ESC_BOLD_OUT) + Esc(ESC_ITALIC_IN) + "i" + Esc(ESC_ITALIC_OUT) +
           Esc(ESC_UNDERLINE_IN) + "u" + Esc(ESC_UNDERLINE_OUT) + Esc(ESC_SUP_IN) + "p" +
           Esc(ESC_SUP_OUT) + Esc(ESC_SUB_IN) + "s" + Esc(ESC_SUB_OUT),
       "<b>b</b><i>i</i><u>u</u><sup>p</sup><sub>s</sub>"},
      {"reserved codes", Esc(0x19) + Esc(0x1A) + Esc(0x1D) + Esc(0x1E) + "x", "x"},
      {"codes without meaning take two bytes", Esc(0x00) + Esc(0x80) + Esc(0xFF) + Esc(0x09) + "x",
       "x"},
      {"external character without table or folder", Esc(ESC_GAIJI_NARROW, "\xA1\x21") + "x", "*x"},
      {"link", Esc(ESC_LINK_IN) + "go" + EscData(ESC_LINK_OUT, 0, "123456") + "!", "[Link]go</a>!"},
      {"empty link data", Esc(ESC_LINK_IN) + EscData(ESC_LINK_OUT, 0, "") + "!", "[Link]</a>!"},
      {"media", Esc(ESC_MEDIA_IN) + "p" + EscData(ESC_MEDIA_OUT, 0x29, "pic"),
       "p[Multimedia Data]"},
      {"sound that names no label keeps its text",
       Esc(ESC_SOUND_IN) + "T" + EscData(ESC_SOUND_OUT, 0x1E, "\x01\x02\x03\x04"), "T"},
      {"font", EscData(ESC_FONT_IN, 'e', "Times") + "x" + Esc(ESC_FONT_OUT),
       "<font face=\"Times\">x</font>"},
      {"font face is escaped", EscData(ESC_FONT_IN, 'e', "a\"><b") + "x",
       "<font face=\"a&quot;&gt;&lt;b\">x"},
      {"html piece", Esc(ESC_HTML, "\x06<br />") + "x", "<br />x"},
      {"html piece up to a zero byte", Esc(ESC_HTML, std::string("\x05<b\x00>z", 6)) + "x", "<bx"},
      {"empty html piece", Esc(ESC_HTML, std::string("\x00", 1)) + "x", "x"},
      {"utf16", Esc(ESC_UTF16, "\x42\x30"), "\xE3\x81\x82"},
      {"utf16 surrogate pair in two escapes",
       Esc(ESC_UTF16, "\x3D\xD8") + Esc(ESC_UTF16, std::string("\x00\xDE", 2)), "\xF0\x9F\x98\x80"},
      {"utf16 lone surrogate", Esc(ESC_UTF16, "\x3D\xD8") + "x", "\xEF\xBF\xBDx"},
      {"ucs4 above the BMP", Esc(ESC_UCS4, std::string("\x00\xF6\x01\x00", 4)), "\xF0\x9F\x98\x80"},
      {"ucs4 beyond unicode", Esc(ESC_UCS4, std::string("\x00\x00\x11\x00", 4)), "\xEF\xBF\xBD"},
      {"characters given by number are text",
       Esc(ESC_UTF16, std::string("<\x00", 2)) + Esc(ESC_UCS4, std::string("\"\x00\x00\x00", 4)) +
           Esc(ESC_UTF16, std::string("&\x00", 2)),
       "&lt;&quot;&"},
      {"three anchors give one", Esc(ESC_ANCHOR) + "a" + Esc(ESC_ANCHOR) + Esc(ESC_ANCHOR),
       "<a name=\"VR_REF\"></a>a", true, false, true},
      {"no anchor unless asked", Esc(ESC_ANCHOR) + "a" + Esc(ESC_ANCHOR_END), "a"},
      {"small caps start and end markers",
       Esc(ESC_SMALLCAPS_IN, "W\\#C!'#E" + kSmallCapsOut) + "Abc" +
           Esc(ESC_SMALLCAPS_IN, "W\\#C!'#S" + kSmallCapsOut),
       "<span style=\"font-variant: small-caps;\">Abc</span>"},
      {"small caps span renders as one space",
       "a" + Esc(ESC_SMALLCAPS_IN, "\xA3\xC1\xA3\xC2" + kSmallCapsOut) + "b", "a b", true,
       false},
      {"small caps of NEC HDH books render their text",
       "a" + Esc(ESC_SMALLCAPS_IN) + "SC" + kSmallCapsOut + "b", "aSCb", true, true},
      {"small caps Vd d drops 12", Esc(ESC_SMALLCAPS_IN, "Vd.....d..") + "x", "x"},
      {"small caps Vd r drops 14", Esc(ESC_SMALLCAPS_IN, "Vd.....r....") + "x", "x"},
      {"small caps Vd other drops 2", Esc(ESC_SMALLCAPS_IN, "Vd.....q") + "x", "Vd.....qx"},
      {"small caps Vd c drops to the next escape",
       Esc(ESC_SMALLCAPS_IN, "Vd.....c..zz") + Esc(ESC_BOLD_IN) + "x", "<b>x"},
      {"reserved characters", "a<b>\"c&lt;&", "a&lt;b&gt;&quot;c&lt;&"},
      {"shift-jis pair", "\x82\xA0", "\xE3\x81\x82"},
      {"lead byte before an escape stands alone", "\x82" + Newline(), "\xE3\x83\xBB<br />"},
      {"half-width katakana", "\xB1", "\xEF\xBD\xB1"},
      {"control bytes pass", "a\tb\r\nc", "a\tb\r\nc"},
      {"code page 1252 when not shift-jis", "\x93x\x94", "\xE2\x80\x9Cx\xE2\x80\x9D", false},
      {"big5 under font code b", EscData(ESC_FONT_IN, 'b', "MingLiU") + "\xA4\x40",
       "<font face=\"MingLiU\">\xE4\xB8\x80"},
      {"same bytes under font code e", EscData(ESC_FONT_IN, 'e', "") + "\xA4\x40",
       "<font face=\"\">\xEF\xBD\xA4@"},
      {"font code g outlives font out",
       EscData(ESC_FONT_IN, 'g', "SimSun") + "\xC4\xE3" + Esc(ESC_FONT_OUT) + "\xC4\xE3",
       "<font face=\"SimSun\">\xE4\xBD\xA0</font>\xE4\xBD\xA0"},
      {"gbk pair of ascii letters", EscData(ESC_FONT_IN, 'g', "") + "AB", "<font face=\"\">AB"},
      {"gbk pair yielding markup is escaped", EscData(ESC_FONT_IN, 'g', "") + "<A",
       "<font face=\"\">&lt;A"},
      {"gbk pair never takes the end escape", EscData(ESC_FONT_IN, 'g', "") + "\xC4" + End() + "z",
       "<font face=\"\">\xEF\xBE\x84"},
      // Truncated input: the walk ends at the cut escape, the text so far stays.
      {"lone zero at the end", "a" + std::string(1, '\0'), "a"},
      {"newline cut short", "a" + Esc(ESC_NEWLINE, std::string(5, '\0')), "a"},
      {"link data cut short",
       "a" + Esc(ESC_LINK_OUT, std::string("\x00\x0A"
                                           "abc",
                                           5)),
       "a"},
      {"font without length", "a" + Esc(ESC_FONT_IN, "g"), "a"},
      {"html piece cut short", "a" + Esc(ESC_HTML, "\x09<b>"), "a"},
      {"ucs4 cut short", "a" + Esc(ESC_UCS4, "\x41"), "a"},
      {"external character cut short", "a" + Esc(ESC_GAIJI_WIDE, "\x24"), "a"},
      {"small caps span without its end", "a" + Esc(ESC_SMALLCAPS_IN, "xyz"), "a"},
      {"small caps Vd cut short", "a" + Esc(ESC_SMALLCAPS_IN, "Vd.."), "a"},
      {"text without end escape", "abc", "abc"},
  };
  for (const HtmlCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader reader;
    reader.shiftJis = c.shiftJis;
    reader.textRules.bareSmallCaps = c.bareSmallCaps;
    EXPECT_EQ(Render(reader, c.text, c.markAnchor), c.html);
  }
}

// Text between escapes goes over as the characters the cursor reads one by
// one: a pair never reaches over an escape or the end, a lead byte pairs
// with an ASCII trail, and a long run crosses every buffer the renderer
// fills on the way.
TEST(EscapeTextToHtml, TextRunsKeepTheirCharacterBoundaries) {
  // 300 characters of three UTF-8 bytes each overrun the 256-unit buffer in AppendTextRun. It is
  // flushed once it holds more than 250 units, that is after 84 characters (252 bytes), so the run
  // takes three flushes inside the loop and leaves 48 characters for the append after it.
  std::string longRun, longRunHtml;
  for (int i = 0; i < 300; ++i) {
    longRun += "\x8E\xAB";      // 辞
    longRunHtml += "\xE8\xBE\x9E";
  }
  // Pairs are taken from the left: in 81 81 40 the first two bytes form a character and 40 is left
  // as "@", although 81 40 is a pair too. A lead followed by "<" or 7F has no trail, so it gives
  // the code page's default character and the next byte is read afresh, which is why "<" still
  // becomes a reference. The long ASCII rows put reserved characters at different places in the
  // eight-byte steps of FindReservedByte, such as index 8 (first of a step) and index 14 (inside
  // one).
  const HtmlCase cases[] = {
      {"ascii, pairs and reserved characters", "a<\x8E\xAB\x8F\x91\"b" + End(),
       "a&lt;\xE8\xBE\x9E\xE6\x9B\xB8&quot;b"},
      {"lead with an ascii trail", "\x81\x40x" + End(), "\xE3\x80\x80x"},
      {"lead whose next byte is a lead and a trail", "\x81\x81\x40" + End(), "\xEF\xBC\x9D@"},
      {"lead before a byte that is no trail", "\x81<\x81\x7F" + End(),
       "\xE3\x83\xBB&lt;\xE3\x83\xBB\x7F"},
      {"lead before an escape", "\x8E" + Esc(ESC_BOLD_IN) + "\xAB" + Esc(ESC_BOLD_OUT) + End(),
       "\xE3\x83\xBB<b>\xEF\xBD\xAB</b>"},
      {"lead cut by the end of the bytes", "x\x8E", "x\xE3\x83\xBB"},
      {"lead before an escape cut short", std::string("\x8E\x00", 2), "\xE3\x83\xBB"},
      {"half-width katakana are single bytes", "\xB1\xB2" + End(), "\xEF\xBD\xB1\xEF\xBD\xB2"},
      {"code page 1252 reads every byte by itself", "\x8E\xAB<\xE9" + End(),
       "\xC5\xBD\xC2\xAB&lt;\xC3\xA9", false},
      {"a long run", longRun + "<" + longRun + End(), longRunHtml + "&lt;" + longRunHtml},
      {"reserved characters anywhere in long ascii",
       "abcdefgh<bcdefghijklmno>pqrstuvwxyz012\"3456789abcdefghijklmn<" + End(),
       "abcdefgh&lt;bcdefghijklmno&gt;pqrstuvwxyz012&quot;3456789abcdefghijklmn&lt;"},
      {"a quote first in long ascii", "abcdefghijklmn\"pqrstuvwxyz" + End(), "abcdefghijklmn&quot;pqrstuvwxyz"},
      {"single and paired bytes inside long ascii",
       "abcdefghij\xB1klmnopqrstuvwxyz\x8E\xAB" "0123456789" + End(),
       "abcdefghij\xEF\xBD\xB1klmnopqrstuvwxyz\xE8\xBE\x9E" "0123456789"},
      {"a long run after an odd start", "x\xB1" + longRun + "\x8E" + End(),
       "x\xEF\xBD\xB1" + longRunHtml + "\xE3\x83\xBB"},
  };
  for (const HtmlCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader reader;
    reader.shiftJis = c.shiftJis;
    EXPECT_EQ(Render(reader, c.text), c.html);
  }
}

// ESC_KEYWORD_OUT writes "</b>" only when the b elements opened on the page exceed the closed ones
// by exactly one. The tally starts at the first byte of html, so markup from before the entry
// takes part.
TEST(EscapeTextToHtml, KeywordOutClosesOnlyWhenOneBoldIsOpen) {
  ScriptedReader reader;
  const std::string entry = Esc(ESC_KEYWORD_IN) + "w" + Esc(ESC_KEYWORD_OUT);
  EXPECT_EQ(Render(reader, entry, false, 20, "<p>"), "<p><b>w</b>");
  // An unclosed <b> earlier on the page makes the balance two: no </b>.
  EXPECT_EQ(Render(reader, entry, false, 20, "<b>x"), "<b>x<b>w");

  // Every b element of the page counts, in every form, whoever wrote it.
  struct Case {
    const char* name;
    std::string page;   // before the entry
    std::string entry;  // its text
    std::string html;   // what the entry adds
  };
  // A self-closing tag cut after "<b": the blank that makes the tag pending and the "/>" that
  // cancels it arrive with the second piece, so the tag must add nothing to the balance.
  const std::string html = Esc(ESC_HTML, "\x02<b") + Esc(ESC_HTML, "\x03 />");
  // The rows with a keyword end inside a tag make the tally stop there and go on later. For the
  // split closing tag the first count ends at 8 bytes, "<b><b></", with a balance of two. The next
  // starts at byte 8 but looks for a "<" from byte 5, finds it at 6 and so recognizes "</b>" at
  // byte 9; the balance falls to one and "</b>" is written. Without the step back of three bytes
  // the closing tag would be missed.
  const Case cases[] = {
      {"with attributes", "<b class=\"k\">x", entry, "<b>w"},
      {"closing itself", "<b />x", entry, "<b>w</b>"},
      {"the /> of the next tag", "<b x><br/>", entry, "<b>w"},
      {"more closed than opened", "</b></b>", entry, "<b>w"},
      {"a self-closing tag split over two escapes", "",
       Esc(ESC_KEYWORD_IN) + "w" + html + Esc(ESC_KEYWORD_OUT), "<b>w<b /></b>"},
      {"a tag whose end is not written yet", "",
       Esc(ESC_KEYWORD_IN) + Esc(ESC_HTML, "\x03<b ") + Esc(ESC_KEYWORD_OUT), "<b><b "},
      {"inside a sound label", "",
       Esc(ESC_KEYWORD_IN) + Esc(ESC_SOUND_IN) + "w" + Esc(ESC_KEYWORD_OUT) +
           EscData(ESC_SOUND_OUT, 1, "s"),
       "<b><a>w</b></a>"},
      {"a closing tag split over a keyword end", "<b><b>",
       Esc(ESC_HTML, "\x02</") + Esc(ESC_KEYWORD_OUT) + Esc(ESC_HTML, "\x02" "b>") + Esc(ESC_KEYWORD_OUT),
       "</b></b>"},
      {"the blank of a tag with attributes after a keyword end", "<b><b>",
       Esc(ESC_HTML, "\x02<b") + Esc(ESC_KEYWORD_OUT) + Esc(ESC_HTML, "\x05 x=1>") +
           Esc(ESC_HTML, "\x04</b>") + Esc(ESC_KEYWORD_OUT) + Esc(ESC_HTML, "\x04</b>") +
           Esc(ESC_KEYWORD_OUT),
       "<b x=1></b></b></b>"},
      {"tags far apart in long text", "<b>big dogs > go gladly >> g </b> and ag<i>g</i> a big gig <b>",
       "w" + Esc(ESC_KEYWORD_OUT), "w</b>"},
      {"each keyword end asks again", "",
       Esc(ESC_KEYWORD_IN) + "a" + Esc(ESC_KEYWORD_OUT) + Esc(ESC_BOLD_IN) + "b" +
           Esc(ESC_KEYWORD_OUT),
       "<b>a</b><b>b</b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader r;
    // The label inside must be exactly kSoundLabel in UTF-8: SoundOut splits the markup there, and
    // without the label it would drop the link. Only the row with a sound end uses it.
    r.mediaHtml = "<a>[\xE9\x9F\xB3\xE5\xA3\xB0]</a>";
    EXPECT_EQ(Render(r, c.entry, false, 20, c.page), c.page + c.html);
  }
}

TEST(EscapeTextToHtml, ExternalCharacters) {
  struct Case {
    const char* name;
    std::string text;
    int lineHeight;
    std::string html;
  };
  // Bytes 24 21 are the code 0x2421, high byte first, and name the file "2421.bmp". The height is
  // the line height less 5, so 20 gives 15, while 4 would go below zero and is held at 1.
  const Case cases[] = {
      {"wide replacement", Esc(ESC_GAIJI_WIDE, "\x24\x21"), 20, "<i>x</i>"},
      {"narrow escape ignores the wide table", Esc(ESC_GAIJI_NARROW, "\x24\x21"), 20,
       "<img src=\"N&amp;/2421.bmp\" height=\"15\" align=\"top\" alt=\"*\" />"},
      {"wide picture", Esc(ESC_GAIJI_WIDE, "\xA1\x21"), 20,
       "<img src=\"../dic/X/z_gaiji/A121.bmp\" height=\"15\" align=\"top\" alt=\"*\" />"},
      {"small line height never wraps", Esc(ESC_GAIJI_WIDE, "\xA1\x22"), 4,
       "<img src=\"../dic/X/z_gaiji/A122.bmp\" height=\"1\" align=\"top\" alt=\"*\" />"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader reader;
    reader.wideTable[0x2421] = "<i>x</i>";  // replacement texts are markup
    // The ampersand shows that the folder is escaped as part of the src attribute, unlike a
    // replacement text, which goes out as markup.
    reader.narrowFolder = "N&";
    reader.wideFolder = "../dic/X/z_gaiji";
    EXPECT_EQ(Render(reader, c.text, false, c.lineHeight), c.html);
  }

  // A path the reader puts in place of the book's own is escaped as well; the quote in it would
  // otherwise end the src attribute.
  ScriptedReader withPicture;
  withPicture.wideFolder = "F";
  withPicture.pictureOverride = "book/pic\"1.png";
  EXPECT_EQ(Render(withPicture, Esc(ESC_GAIJI_WIDE, "\x24\x21")),
            "<img src=\"book/pic&quot;1.png\" height=\"15\" align=\"top\" alt=\"*\" />");
  // An empty folder name counts as no folder, so the character shows as "*" and not as a picture
  // at "/2421.bmp".
  ScriptedReader emptyFolder;
  emptyFolder.wideFolder = "";
  EXPECT_EQ(Render(emptyFolder, Esc(ESC_GAIJI_WIDE, "\x24\x21")), "*");
}

TEST(EscapeTextToHtml, LinkAndMediaWritersGetBoundedBytes) {
  ScriptedReader reader;
  reader.linkHtml = "<a href=\"VRL_x\">";
  const std::string text = Esc(ESC_LINK_IN) + "go" + EscData(ESC_LINK_OUT, 0, "123456") +
                           EscData(ESC_MEDIA_OUT, 0x29, "pic") + End();
  EXPECT_EQ(Render(reader, text), "<a href=\"VRL_x\">go</a>[Multimedia Data]");
  // Only ESC_LINK_IN asks the dictionary for markup; ESC_LINK_OUT is the fixed tag "</a>", so its
  // six data bytes reach no writer by themselves.
  EXPECT_EQ(reader.linkCalls, 1);
  // The two bytes dropped are the ESC_LINK_IN escape itself. The writer gets everything after it
  // because the link's data stands only at the later ESC_LINK_OUT.
  EXPECT_EQ(reader.lastLinkBytes, text.substr(2));  // up to the end of the text
  EXPECT_EQ(reader.mediaCalls, 1);
  // The media writer gets the operands alone, without the two escape bytes: the byte 0x29, the
  // length 3 and the data.
  EXPECT_EQ(reader.lastMediaOperands, std::string("\x29\x03pic"));
}

TEST(EscapeTextToHtml, SoundLinkTakesThePlaceholdersPlace) {
  // SoundOut cuts this at the bracketed label: the part before it replaces the placeholder, the
  // part after it is appended, and the text rendered in between becomes the link's label.
  const std::string link = "<span><a href=\"s.wav\">[\xE9\x9F\xB3\xE5\xA3\xB0]</a></span>";
  const std::string out = EscData(ESC_SOUND_OUT, 0x1D, "sound");
  struct Case {
    const char* name;
    std::string media;
    std::string text;
    std::string html;
  };
  // In the nested row the placeholders, 13 bytes each, lie at 0 and 14. The inner sound end
  // records its replacement first and the outer one second, so Finish must sort them by position
  // before it copies the page. Positions are noted when a sound opens and the text is never
  // searched, which is why "[EP_SOUND_IN]" written as entry text survives. With nothing or a
  // picture after the placeholder, the placeholder goes and the whole link, label included, is
  // appended at the end.
  const Case cases[] = {
      {"label text becomes the link label", link, Esc(ESC_SOUND_IN) + "T" + out + "z",
       "<span><a href=\"s.wav\">T</a></span>z"},
      {"nothing after the placeholder", link, Esc(ESC_SOUND_IN) + out, link},
      {"picture after the placeholder", link,
       Esc(ESC_SOUND_IN) + Esc(ESC_HTML, "\x0B<img src=a>") + out, "<img src=a>" + link},
      {"unnamed sound", "[?]", Esc(ESC_SOUND_IN) + "T" + out, "T"},
      {"empty sound", "", Esc(ESC_SOUND_IN) + "T" + out, "T"},
      {"sound without label", "<a>snd</a>", Esc(ESC_SOUND_IN) + "T" + out, "T"},
      {"no placeholder", link, "T" + out, "T"},
      {"the last placeholder is taken", link,
       Esc(ESC_SOUND_IN) + "A" + Esc(ESC_SOUND_IN) + "B" + out,
       "[EP_SOUND_IN]A<span><a href=\"s.wav\">B</a></span>"},
      {"nested links close inside out", link,
       Esc(ESC_SOUND_IN) + "A" + Esc(ESC_SOUND_IN) + "B" + out + "C" + out,
       "<span><a href=\"s.wav\">A<span><a href=\"s.wav\">B</a></span>C</a></span>"},
      {"a picture in an inner link", link,
       Esc(ESC_SOUND_IN) + "A" + Esc(ESC_SOUND_IN) + Esc(ESC_HTML, "\x0B<img src=a>") + out + out,
       "A<img src=a>" + link + link},
      {"an inner link that leaves nothing", "",
       Esc(ESC_SOUND_IN) + Esc(ESC_SOUND_IN) + out + out, ""},
      {"the placeholder as text is text", link,
       Esc(ESC_SOUND_IN) + "A[EP_SOUND_IN]B" + out,
       "<span><a href=\"s.wav\">A[EP_SOUND_IN]B</a></span>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader reader;
    reader.mediaHtml = c.media;
    EXPECT_EQ(Render(reader, c.text), c.html);
  }
  // A sound end finds only the links of its own entry: a placeholder left
  // earlier on the page stays as it is.
  ScriptedReader reader;
  reader.mediaHtml = link;
  // With no sound open in this entry, SoundOut returns before writing, so the link markup is
  // dropped and "T" stays plain text.
  EXPECT_EQ(Render(reader, "T" + out, false, 20, "[EP_SOUND_IN]x"), "[EP_SOUND_IN]xT");
}

TEST(EscapeTextToHtml, LineBreakRunsCollapse) {
  // In the second row the last "<br />" first removes the one before it; what is left, "b<br />
  // <br />", matches again, so the removal has to repeat at the same spot until it gives "b <br
  // />". Breaks that touch, or have two spaces between them, are not a run.
  const std::pair<std::string, std::string> cases[] = {
      {"<br /> <br /> <br />", "  <br />"},
      {"a<br /> <br />b<br /><br /> <br />", "a <br />b <br />"},
      {"<br /><br />", "<br /><br />"},
      {"<br />  <br />", "<br />  <br />"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    std::string html = in;
    CollapseLineBreakRuns(html);
    EXPECT_EQ(html, out) << in;
  }
}

// ---- the whole of GetHTML ----

// The footer of a dictionary whose name the page shows as shownName.
std::string Footer(const std::string& shownName) {
  // The name goes in as given, so a test passes it already escaped.
  return "<!-- Vocabrine: END OF BODY --><div align=\"right\"><p><span style=\"font-size: x-small;\">" +
         shownName + "</span></p></div>";
}

TEST(DictionaryGetHtml, RendersEntryThenFooterAndSetsHeading) {
  ScriptedReader reader("Dic <A&B>");
  reader.entryText =
      Esc(ESC_KEYWORD_IN) + "word" + Esc(ESC_KEYWORD_OUT) + Newline() + "further" + End();
  std::string heading = "old";
  std::string html = std::string("<body>") + std::string(kBodyStartMarker);
  const std::string page = html;
  reader.GetHTML(11, {0, 4, 9}, true, 20, heading, html);
  EXPECT_EQ(html, page + "<b>word</b><br />further" + Footer("Dic &lt;A&amp;B&gt;"));
  // The old heading is replaced, not added to, and what follows the keyword's line break is no
  // part of it.
  EXPECT_EQ(heading, "word");
  // The reader finds the call's item ids in KeptItemIds while it reads, and the member is empty
  // again afterwards, so the ids of one entry cannot affect the next.
  EXPECT_EQ(reader.keptDuringRead, (std::vector<uint32_t>{0, 4, 9}));
  EXPECT_TRUE(reader.KeptItemIds.empty());
  EXPECT_EQ(reader.lastCapacity, kEscapeTextWorkSize);
}

TEST(DictionaryGetHtml, ReaderThatWritesNothingGivesOnlyTheFooter) {
  CDictionary plain("Plain", "0123456789ABCDEF0123456789ABCDEF", 1, "/nonexistent");
  std::string heading, html;
  plain.GetHTML(3, {}, false, 20, heading, html);
  // The footer comes even for an entry without text, so a caller cannot take an empty html as the
  // sign that nothing was found.
  EXPECT_EQ(html, Footer("Plain"));
}

TEST(DictionaryGetHtml, TextRunningToTheEndOfTheWorkBuffer) {
  ScriptedReader reader;
  // The letters and the two bytes of ESC_LINK_OUT fill the work buffer exactly, leaving no room
  // for the escape's length and data. The walk must stop at the cut escape, without a "</a>" and
  // without reading past the buffer.
  reader.entryText = std::string(kEscapeTextWorkSize - 2, 'a') + Esc(ESC_LINK_OUT);
  std::string heading, html;
  reader.GetHTML(1, {}, false, 20, heading, html);
  EXPECT_EQ(html, std::string(kEscapeTextWorkSize - 2, 'a') + Footer("Test Dictionary"));
}

TEST(DictionaryGetHtml, GeniusBooksGetTheHeadingInFront) {
  const std::string genius =
      "\xE3\x82\xB8\xE3\x83\xBC\xE3\x83\x8B\xE3\x82\xA2\xE3\x82\xB9"
      "\xE8\x8B\xB1\xE5\x92\x8C";  // ジーニアス英和
  struct Case {
    const char* name;
    std::string title;
    bool needsHeading;
    std::string headword;
    std::string body;  // html before the footer
  };
  // The operands are full of zero bytes, and a zero byte starts an escape. Copying a heading must
  // step over all eight as one unit, or it would stop or go astray inside them and lose the "B"
  // that follows.
  const std::string newlineWithEnd =
      Esc(ESC_NEWLINE, std::string("\x00\x01\x00\x01\x00\x00\x00\x00", 8));
  // The heading of 3000 letters has no end escape and is cut at kHeadingBufferSize. In the last
  // row the letters and a three-byte ESC_HTML fill that buffer exactly; the escape promises five
  // bytes that are not there, so it is dropped and the letters before it stay.
  const Case cases[] = {
      {"heading in front", genius, true, "HW" + End(), "<b>HW</b><br />text"},
      {"entry inside an item", genius, false, "HW" + End(), "text"},
      {"other titles", "Other", true, "HW" + End(), "text"},
      {"heading escapes are copied whole", genius, true, "A" + newlineWithEnd + "B" + End(),
       "<b>A<br />B</b><br />text"},
      {"heading without end is bounded", genius, true, std::string(3000, 'h'),
       "<b>" + std::string(kHeadingBufferSize, 'h') + "</b><br />text"},
      {"cut escape at the heading's end is dropped", genius, true,
       std::string(kHeadingBufferSize - 3, 'h') + Esc(ESC_HTML, "\x05"),
       "<b>" + std::string(kHeadingBufferSize - 3, 'h') + "</b><br />text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedReader reader(c.title);
    // The EB books take the rule from their quirks table, by title.
    reader.textRules.headingBeforeItemStart = c.title == genius;
    reader.needsHeading = c.needsHeading;
    reader.headword = c.headword;
    reader.entryText = "text" + End();
    std::string heading, html;
    reader.GetHTML(5, {}, false, 20, heading, html);
    EXPECT_EQ(html, c.body + Footer(c.title));
    // A body that begins with "<b>" marks the rows where a heading was put in front. Only there is
    // the heading read, into its own limit, and the entry then offered less than the full work
    // buffer.
    if (c.body.starts_with("<b>")) {
      EXPECT_EQ(reader.lastHeadwordCapacity, kHeadingBufferSize);
      EXPECT_LT(reader.lastCapacity, kEscapeTextWorkSize);
    }
  }
}

TEST(DictionaryGetHtml, ReaderMayRenderAnotherEntryWhileWritingOne) {
  // A reader that takes another entry's plain text (as EB books do for an
  // unnamed heading) while it writes this entry's text into its buffer.
  struct NestingReader : ScriptedReader {
    std::u16string inner;
    bool nested = false;
    int TranslateText(const int32_t* start, const int32_t* end, void* scratch, char* buffer,
                      int capacity) override {
      // The outer text is written before the inner entry is asked for, so if both used the same
      // work buffer, "inner" would overwrite "outer" and show up on the page.
      const int written = ScriptedReader::TranslateText(start, end, scratch, buffer, capacity);
      if (!nested) {
        // Set before the call to GetPlainText, which comes back into this method for the inner
        // entry; set after it, the nesting would not end.
        nested = true;
        const std::string outer = entryText;
        entryText = "inner" + End();
        GetPlainText(2, inner);
        // Puts the outer entry's text back, so that the reader is as it was before the inner one.
        entryText = outer;
      }
      return written;
    }
  };
  NestingReader reader;
  reader.entryText = "outer" + End();
  std::string heading, html;
  reader.GetHTML(1, {}, false, 20, heading, html);
  EXPECT_EQ(html, "outer" + Footer("Test Dictionary"));
  EXPECT_EQ(reader.inner, u"inner");
}

TEST(DictionaryGetHtml, TextWithoutEndEscapeShowsNothingOfEarlierEntries) {
  // What an earlier entry left in the reused work buffer: its text, and
  // bytes its reader wrote after its ESC_END.
  const std::string earlier[] = {
      "an earlier, longer entry" + End(),
      "x" + End() + "written after the end" + End(),
  };
  for (const std::string& before : earlier) {
    SCOPED_TRACE(before);
    // One reader renders both entries, so the second is written over what the first left behind.
    // "ab" covers only two bytes: read on from there, the first case would show "ab earlier,
    // longer entry", and in the second "ab" wipes out the "x" and the zero that begins its end
    // escape.
    ScriptedReader reader;
    std::string heading, html;
    std::u16string plain;
    reader.entryText = before;
    reader.GetHTML(1, {}, false, 20, heading, html);
    reader.GetPlainText(1, plain);
    reader.entryText = "ab";  // the reader forgets ESC_END
    // GetHTML appends, so the page is emptied between the entries; plain is left alone, and the
    // check below shows that GetPlainText replaces its old content.
    html.clear();
    reader.GetHTML(2, {}, false, 20, heading, html);
    reader.GetPlainText(2, plain);
    EXPECT_EQ(html, "ab" + Footer("Test Dictionary"));
    EXPECT_EQ(plain, u"ab");
  }
}

TEST(DictionaryGetHtml, DisplayOptionOneCollapsesLineBreaksOfThePage) {
  // Only 1 turns the rule on; 0 and 2 must leave the breaks as they are.
  for (int variant : {0, 1, 2}) {
    ScriptedReader reader;
    reader.textRules.collapseBreakRuns = variant == 1;
    reader.entryText = Newline() + " " + Newline() + " " + Newline() + End();
    std::string heading;
    // Breaks already on the page join the entry's own. Together they are five, with two touching
    // where the entry begins; collapsing leaves the three single spaces and one break, which shows
    // that the whole page is collapsed and not just the entry.
    std::string html = "<br /> <br />";
    reader.GetHTML(1, {}, false, 20, heading, html);
    const std::string body = variant == 1 ? "   <br />" : "<br /> <br /><br /> <br /> <br />";
    EXPECT_EQ(html, body + Footer("Test Dictionary")) << variant;
  }
}

}  // namespace
