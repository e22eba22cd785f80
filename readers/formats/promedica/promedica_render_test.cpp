// The body and term renderers: token by token, span by span, link and
// picture escapes, malformed bodies, and records cut or lying about their
// lengths.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/sjis_text.h"
#include "tests/support/promedica_test_support.h"

namespace {

using fixtures::ToSjis;
using promedica_test::End;
using promedica_test::Esc;
using promedica_test::EscData;
using promedica_test::Newline;
using promedica_test::RenderBodyRecord;
using promedica_test::RenderDocument;
using promedica_test::RenderTermRecord;
using promedica_test::ScopedSyntheticTransform;

// Shared by the two table tests that render a whole document. They differ in what they expect of
// the result code, so it is no part of the case.
struct BodyCase {
  const char* name;
  std::string body;  // after "<body>"
  std::string expected;
};

// Link closings depend on remembered state. The last href read supplies the closing escape, so a
// second closing tag writes it again, and one that comes before any href writes nothing.
TEST(PromedicaBody, TokensSpansLinksAndPictures) {
  ScopedSyntheticTransform transform;
  // A link value fills nine bytes. K00000012 does so exactly and needs no padding.
  const std::string linkOut = EscData(ESC_LINK_OUT, 0x15, "K00000012");
  // Two cases need tracing. For the href S12, nine bytes are taken from the tag as it stands: S12,
  // the quote and the bracket make five, and four spaces fill the rest. After an external
  // character's tag, the next token becomes [?] whatever it is. When that token is a closing span,
  // the following closing span ends the external character, so the headword's own closing escape
  // is never written. With no next token, nothing is written.
  const BodyCase cases[] = {
      {"line break", "a<br>b", "a" + Newline() + "b"},
      {"other spellings of a break are text", "<BR><br />", "<BR><br />"},
      {"headword span", ToSjis("<span class=\"midashi\">心臓</span>"),
       Esc(ESC_KEYWORD_IN) + ToSjis("心臓") + Esc(ESC_KEYWORD_OUT)},
      {"en span", "<span class=\"en\">heart</span>",
       Esc(ESC_NOBREAK_IN) + "heart" + Esc(ESC_NOBREAK_OUT)},
      {"styles", "<sup>1</sup><sub>2</sub><i>3</i>",
       Esc(ESC_SUP_IN) + "1" + Esc(ESC_SUP_OUT) + Esc(ESC_SUB_IN) + "2" + Esc(ESC_SUB_OUT) +
           Esc(ESC_ITALIC_IN) + "3" + Esc(ESC_ITALIC_OUT)},
      {"entities once", "&lt;b&gt; &amp;lt; &quot;&x", "<b> &lt; \"&x"},
      {"unknown tags are text", "<b>x</b><p>", "<b>x</b><p>"},
      {"other span class", "<span class=\"note\">x</span>", "<span class=\"note\">x</span>"},
      {"en span with an attribute", "<span class=\"en\" id=1>x</span>",
       "<span class=\"en\" id=1>x</span>"},
      {"external character", "a<span class=\"gaiji\">XX</span>b", "a[?]b"},
      {"external character replaces a closing tag, its marker stays",
       "<span class=\"midashi\">h<span class=\"gaiji\"></span></span>x",
       Esc(ESC_KEYWORD_IN) + "h[?]x"},
      {"external character as the last token", "a<span class=\"gaiji z\">", "a"},
      {"closing span with none open ends the body", "a</span>b", "a"},
      {"headword never closed", "<span class=\"midashi\">h", Esc(ESC_KEYWORD_IN) + "h"},
      {"entry link", "<a href=\"K00000012\">x</a>", Esc(ESC_LINK_IN) + "x" + linkOut},
      {"sound link", "<a href=\"A00000012\">x</a>",
       Esc(ESC_SOUND_IN) + "x" + EscData(ESC_SOUND_OUT, 0x16, "A00000012")},
      {"picture link", "<a href=\"J00000012\">x</a>",
       Esc(ESC_MEDIA_IN) + "x" + EscData(ESC_MEDIA_OUT, 0x17, "J00000012")},
      {"second closing repeats the last link", "<a href=\"K00000012\">x</a></a>",
       Esc(ESC_LINK_IN) + "x" + linkOut + linkOut},
      {"closing before any link writes nothing", "a</a>b", "ab"},
      {"short link value padded to nine", "<a href=\"S12\">x</a>",
       Esc(ESC_LINK_IN) + "x" + EscData(ESC_LINK_OUT, 0x15, "S12\">    ")},
      {"picture", "<div align=center><img src=\"IMAGE/P1.jpg\"></div>",
       Esc(ESC_MEDIA_IN) + "\x90\x7D" + EscData(ESC_MEDIA_OUT, 0x17, "P1.jpg")},
      {"picture name to the tag's end", "<img src=IMAGE/P2.jpg>",
       Esc(ESC_MEDIA_IN) + "\x90\x7D" + EscData(ESC_MEDIA_OUT, 0x17, "P2.jpg>")},
      {"picture name held to 255 bytes", "<img src=\"IMAGE/" + std::string(300, 'n') + "\">",
       Esc(ESC_MEDIA_IN) + "\x90\x7D" + EscData(ESC_MEDIA_OUT, 0x17, std::string(255, 'n'))},
      {"nothing after the body's end", "a</body>b<br>", "a"},
      {"zero bytes dropped from text and tags", std::string("a\0b<b\0>", 7), "ab<b>"},
  };
  for (const BodyCase& c : cases) {
    const promedica_test::Rendered r = RenderDocument("<html><body>" + c.body);
    // Ending early is not an error here: an unclosed headword, or a closing span with none open,
    // still returns 0 with the text so far.
    EXPECT_EQ(r.result, 0) << c.name;
    EXPECT_EQ(r.text, c.expected) << c.name;
  }
}

TEST(PromedicaBody, SkipClassesVanish) {
  ScopedSyntheticTransform transform;
  for (const char* cls :
       {"midashikana", "gaikoku", "enzen", "dogigo", "star", "honlink", "sansyo", "kanren", "sc"}) {
    // These documents have no html tag, so the body tag alone must be enough to start the
    // rendering.
    const promedica_test::Rendered r =
        RenderDocument(std::string("<body><span class=\"") + cls + "\">x</span>y");
    // Only the span's tags vanish. The text inside stays and runs straight on into what follows.
    EXPECT_EQ(r.text, "xy") << cls;
  }
}

TEST(PromedicaBody, MalformedBodiesKeepWhatCameBefore) {
  ScopedSyntheticTransform transform;
  // A bad link must be refused before its opening escape goes out: the expected text ends at x,
  // with no ESC_LINK_IN after it. Output already written, such as the complete first link of the
  // last case, stays.
  const BodyCase cases[] = {
      {"unknown link letter", "x<a href=\"Q00000001\">y</a>", "x"},
      {"empty href", "x<a href=\"\">y", "x"},
      {"href with nothing after it", "x<a href=", "x"},
      {"picture outside IMAGE/", "x<br><img src=\"pic.jpg\">y", "x" + Newline()},
      {"after a good link", "<a href=\"K00000001\">a</a><a href=\"Z\">",
       Esc(ESC_LINK_IN) + "a" + EscData(ESC_LINK_OUT, 0x15, "K00000001")},
  };
  for (const BodyCase& c : cases) {
    const promedica_test::Rendered r = RenderDocument("<body>" + c.body);
    EXPECT_EQ(r.result, kPromedicaMalformedBody) << c.name;
    EXPECT_EQ(r.text, c.expected) << c.name;
  }
}

TEST(PromedicaBody, NoDocumentGivesNothingAndFieldsAreDescrambledInPlace) {
  ScopedSyntheticTransform transform;
  EXPECT_EQ(RenderDocument("<html>no body</html>").text, "");
  EXPECT_EQ(RenderDocument("<html><body>").text, "");
  // This record is shorter than the four bytes of a single field length.
  EXPECT_EQ(RenderBodyRecord("\x01\x00\x00").text, "");

  // Fewer than 19 fields: nothing is rendered, the fields walked are
  // de-scrambled all the same, and the bytes after them are left alone.
  std::vector<std::string> fields = {"alpha", "beta"};
  // Each field is a four-byte length and its bytes, so alpha lies at 4 to 8, beta's length at 9 to
  // 12, beta at 13 to 16 and the tail from 17. Read as a little-endian length, the tail would be
  // 0x6C696174, far past the record's end.
  std::string record = fixtures::PromedicaBodyRecord(fields) + "tail";
  std::vector<char> buffer(64);
  EscapeTextWriter out(buffer.data(), buffer.size());
  // RenderBody is called directly because the test must look at its own record afterwards: the
  // renderer changes the bytes it is given.
  EXPECT_EQ(CPromedica3::RenderBody(
                std::span<uint8_t>(reinterpret_cast<uint8_t*>(record.data()), record.size()), out),
            0);
  // Too few fields is no error: the result is 0, and not even an ending is put in the writer.
  EXPECT_EQ(out.size(), 0u);
  EXPECT_EQ(record.substr(4, 5), "alpha");
  EXPECT_EQ(record.substr(13, 4), "beta");
  EXPECT_EQ(record.substr(17), "tail");
}

TEST(PromedicaBody, RecordsCutAtEveryByteAndOversizedLengths) {
  ScopedSyntheticTransform transform;
  fixtures::PromedicaMainPlan m;
  m.document = "<body><span class=\"midashi\">word</span><br>text<a href=\"K1\">x</a>";
  const std::string record = fixtures::PromedicaBodyRecord(m);
  const std::string full = RenderBodyRecord(record).text;
  // The document is the record's last field, so its first byte lies its own size before the end.
  const size_t documentAt = record.size() - m.document.size();
  for (size_t cut = 0; cut <= record.size(); ++cut) {
    const promedica_test::Rendered r = RenderBodyRecord(record.substr(0, cut));
    // Short of this point the document's length or a field before it is incomplete, so there is
    // nothing to render. Cuts inside the document are run without comparing their text, since a
    // cut can fall in the middle of a tag.
    if (cut < documentAt) {
      EXPECT_EQ(r.text, "") << cut;
    } else if (cut == record.size()) {
      EXPECT_EQ(r.text, full);
    }
  }
  // A length of 0xFFFFFFFF (or any past the record) in each field: only the
  // bytes at hand are read; field 18 renders what it holds.
  size_t at = 0;
  for (int field = 0; field < 19; ++field) {
    std::string damaged = record;
    // The length comes from the intact record, so the walk to the next field stays right although
    // the copy is damaged.
    const uint32_t length = LoadU32LE(reinterpret_cast<const uint8_t*>(record.data() + at));
    for (int i = 0; i < 4; ++i) damaged[at + i] = '\xFF';
    const promedica_test::Rendered r = RenderBodyRecord(damaged);
    // An oversized length is held to the bytes left. In the last field those are exactly the
    // document, so the text is complete. In an earlier field they swallow all later fields,
    // leaving fewer than 19.
    EXPECT_EQ(r.text, field == 18 ? full : "") << field;
    at += 4 + length;
  }
}

TEST(PromedicaBody, StopsWhenTheOutputIsFull) {
  ScopedSyntheticTransform transform;
  std::string body;
  for (int i = 0; i < 100; ++i) body += "<br>";
  fixtures::PromedicaMainPlan m;
  m.document = "<body>" + body + "tail";
  // 100 line breaks need 1000 bytes; 95 fit in 952 (two kept for ESC_END).
  const promedica_test::Rendered r = RenderBodyRecord(fixtures::PromedicaBodyRecord(m), 952);
  // Each break takes ten bytes, and 952 less two leaves 950, which 95 breaks fill exactly. A break
  // is written whole or not at all.
  EXPECT_EQ(r.text.size(), 950u);
  EXPECT_EQ(r.text.find("tail"), std::string::npos);
}

struct TermCase {
  const char* name;
  fixtures::PromedicaTermPlan term;
  std::string expected;  // without the ending
};

TEST(PromedicaTerm, Layouts) {
  ScopedSyntheticTransform transform;
  const std::string kw = Esc(ESC_KEYWORD_IN);
  const std::string kwEnd = Esc(ESC_KEYWORD_OUT);
  const std::string nl = Newline();
  // Fields left out of the braces become empty strings, so a case lists them only up to the last
  // one it needs.
  auto term = [](std::array<std::string, 8> fields, uint32_t link) {
    fixtures::PromedicaTermPlan t;
    t.fields = std::move(fields);
    t.link = link;
    return t;
  };
  // Fields 1, 3, 5 and 7 are shown, each followed by a line break even when empty, and field 1
  // stands between the keyword escapes. A link of 0 adds nothing. Any other adds an empty line and
  // a link whose value is the number's four bytes, lowest first: 0x01020304 gives 04 03 02 01.
  const TermCase cases[] = {
      {"all empty, no link", term({}, 0), kw + kwEnd + nl + nl + nl + nl},
      {"link line", term({"", "h"}, 0x01020304),
       kw + "h" + kwEnd + nl + nl + nl + nl + nl + "\x81\xA8" + Esc(ESC_LINK_IN) +
           "\x96\x7B\x95\xB6" + EscData(ESC_LINK_OUT, 0x15, "\x04\x03\x02\x01")},
      {"hidden fields never shown",
       term({"zero", "one", "two", "three", "four", "five", "six", "seven"}, 0),
       kw + "one" + kwEnd + nl + "three" + nl + "five" + nl + "seven" + nl},
      {"styles", term({"", "a<sup>2</sup>", "", "<sub>b</sub><i>c</i>"}, 0),
       kw + "a" + Esc(ESC_SUP_IN) + "2" + Esc(ESC_SUP_OUT) + kwEnd + nl + Esc(ESC_SUB_IN) + "b" +
           Esc(ESC_SUB_OUT) + Esc(ESC_ITALIC_IN) + "c" + Esc(ESC_ITALIC_OUT) + nl + nl + nl},
      {"entities decoded once", term({"", "&lt;b&gt; &amp;lt;"}, 0),
       kw + "<b> &lt;" + kwEnd + nl + nl + nl + nl},
      {"tags outside the vocabulary are text",
       term({"", "<b><SUP><span class=\"x\">", "", "<span class=\"sc\">ecg</span>"}, 0),
       kw + "<b><SUP><span class=\"x\">" + kwEnd + nl + "ecg" + nl + nl + nl},
      {"stray brackets", term({"", "a>b", "", "a<b c"}, 0),
       kw + "a>b" + kwEnd + nl + "a<b c" + nl + nl + nl},
      {"zero bytes dropped", term({"", std::string("a\0b", 3)}, 0),
       kw + "ab" + kwEnd + nl + nl + nl + nl},
  };
  for (const TermCase& c : cases) {
    EXPECT_EQ(RenderTermRecord(fixtures::PromedicaTermRecord(c.term)), c.expected) << c.name;
  }
}

TEST(PromedicaTerm, RecordsCutAtEveryByteAndOversizedLengths) {
  ScopedSyntheticTransform transform;
  fixtures::PromedicaTermPlan t;
  t.fields = {"zero", "head", "two", "three", "four", "five", "six", "seven"};
  // The link must not be 0, or the full record would show no link line to tell it from a cut one.
  t.link = 9;
  const std::string record = fixtures::PromedicaTermRecord(t);
  const std::string kw = Esc(ESC_KEYWORD_IN), kwEnd = Esc(ESC_KEYWORD_OUT), nl = Newline();
  // Where each field ends in the record: a cut before it shows the fields
  // before it only, with the keyword closed.
  std::vector<size_t> ends;
  // Four bytes come before the first field's length.
  size_t at = 4;
  // The running end is stored after each addition: zero ends at 12, head at 20, two at 27 and
  // three at 36.
  for (const std::string& f : t.fields) ends.push_back(at += 4 + f.size());
  for (size_t cut = 0; cut <= record.size(); ++cut) {
    const std::string text = RenderTermRecord(record.substr(0, cut));
    // The keyword escapes are written even for an empty record, but the line break after them
    // needs the whole of field 1.
    std::string expected = kw;
    if (cut >= ends[1]) expected += "head";
    expected += kwEnd;
    if (cut >= ends[1]) expected += nl;
    if (cut >= ends[3]) expected += "three" + nl;
    if (cut >= ends[5]) expected += "five" + nl;
    if (cut >= ends[7]) expected += "seven" + nl;
    // The link line appears only when no byte is missing.
    if (cut == record.size()) {
      expected += nl + "\x81\xA8" + Esc(ESC_LINK_IN) + "\x96\x7B\x95\xB6" +
                  EscData(ESC_LINK_OUT, 0x15, std::string("\x09\0\0\0", 4));
    }
    EXPECT_EQ(text, expected) << cut;
  }
  // A huge length in field 3 ends the record there.
  std::string damaged = record;
  // Field 3's length starts where field 2 ends, at bytes 27 to 30.
  for (int i = 0; i < 4; ++i) damaged[ends[2] + i] = '\xFF';
  // Unlike the last field of a body record, a term field with too large a length is dropped whole,
  // not shown up to the bytes at hand. The later fields and the link line go with it.
  EXPECT_EQ(RenderTermRecord(damaged), kw + "head" + kwEnd + nl);
}

}  // namespace
