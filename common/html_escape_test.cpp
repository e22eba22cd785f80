#include "common/html_escape.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/encoding.h"
#include "common/html_named_references.h"

namespace {

using namespace std::string_literals;

struct TextCase {
  std::string in;
  std::string out;
};

TEST(HtmlEscape, EscapesTheFourReservedCharactersOnly) {
  const TextCase cases[] = {
      {"a<b&c", "a&lt;b&amp;c"},
      {"\"'>", "&quot;'&gt;"},
      {"", ""},
      {"x\0<y"s, "x"},                     // nothing after a NUL is looked at
      {"\xC3\xA9<\xE3\x81\x82", "\xC3\xA9&lt;\xE3\x81\x82"},  // UTF-8 bytes pass
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    EscapeHtml(c.in, out);
    EXPECT_EQ(out, c.out) << c.in;
  }
  EXPECT_STREQ(HtmlEntityOf('&'), "&amp;");
  EXPECT_EQ(HtmlEntityOf('\''), nullptr);
  EXPECT_EQ(HtmlEntityOf('\xA0'), nullptr);

  std::string page = "<p>";
  AppendEscapedHtml("1<2", page);
  EXPECT_EQ(page, "<p>1&lt;2");
  std::string same = "a&b";
  EscapeHtml(same, same);
  EXPECT_EQ(same, "a&amp;b");
}

TEST(HtmlEscape, UnescapeUndoesOnePassOfTheFourEntities) {
  const TextCase cases[] = {
      {"&amp;lt;", "&lt;"},   {"&AMP;", "&AMP;"},   {"&quot", "&quot"},
      {"&lt;&gt;", "<>"},     {"a & b", "a & b"},   {"&quot;&&amp;", "\"&&"},
      {"&lt\0;"s, "&lt"},     {"&", "&"},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    UnescapeHtml(c.in, out);
    EXPECT_EQ(out, c.out) << c.in;
  }
  std::string same = "&lt;p&gt;";
  UnescapeHtml(same, same);
  EXPECT_EQ(same, "<p>");
  // The appending form reads every byte, a NUL included.
  std::string appended = "kept:";
  AppendUnescapedHtml("&lt\0;&amp;lt;"s, appended);
  EXPECT_EQ(appended, "kept:&lt\0;&lt;"s);
}

TEST(HtmlEscape, DecodeNumericReferences) {
  const TextCase cases[] = {
      {"&#65;", "A"},
      {"&#x41;", "A"},
      {"&#X41;", ""},                   // capital X: decimal, no digit
      {"x&#65", "xA"},                  // no ';' at the end of the text
      {"&#;x;", ""},                    // body is ";x"
      {"&#x20AC;", "\xE2\x82\xAC"},
      // Above U+FFFF: the whole code point, four bytes.
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#65536;", "\xF0\x90\x80\x80"},
      {"&#x20BB7;", "\xF0\xA0\xAE\xB7"},   // a kanji of Extension B
      {"&#1114111;", "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last one
      {"&#xFFFF;", "\xEF\xBF\xBF"},
      {"&#x110000;", "\xEF\xBF\xBD"},       // past U+10FFFF: U+FFFD
      {"&#x10000000;", "\xEF\xBF\xBD"},
      {"&amp;&#38;", "&amp;&"},
      {"&#65 b;c", "Ac"},               // digits up to the first non-digit
      {"&#x0x41;&# +66;", "AB"},
      {"&#-1;", "\xEF\xBF\xBD"},        // negated modulo 2^32: past U+10FFFF
      {"&#99999999999;", "\xEF\xBF\xBD"},  // overflow saturates
      {"&#xD800;", "\xEF\xBF\xBD"},     // lone surrogate
      {"&#", ""},
      {"a&", "a&"},
      {"&#66;\0&#65;"s, "B"},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    DecodeNumericReferences(c.in, out);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(HtmlEscape, DecodeOneCharacterReference) {
  const struct {
    const char* text;
    size_t length;
    std::string out;
  } cases[] = {
      {"&amp;x", 5, "&"},
      {"&eacute;", 8, "\xC3\xA9"},
      {"&Eacute;", 8, "\xC3\x89"},
      {"&EACUTE;", 0, ""},
      {"&#x41;", 6, "A"},
      {"&#65 and more;", 14, "A"},
      {"&amp", 0, ""},
      {"&#0;", 0, ""},
      {"&#x10041;", 9, "\xF0\x90\x81\x81"},
      {"&#x20BB7;", 9, "\xF0\xA0\xAE\xB7"},
      {"&#x110041;", 10, "\xEF\xBF\xBD"},
      {"&#;", 0, ""},
      {"&#x;", 0, ""},
      {"&#xyz;", 0, ""},
      {"&#X41;", 0, ""},
      {"&apos;", 0, ""},
      {"&;", 0, ""},
      {"x&amp;", 0, ""},
      {"&thetasym;", 10, "\xCF\x91"},
      {"&euro;", 6, "\xE2\x82\xAC"},
      {"&#xDFFF;", 8, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(DecodeCharacterReference(c.text, out), c.length) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
  std::string out = "x";
  EXPECT_EQ(DecodeCharacterReference(nullptr, out), 0u);
  EXPECT_EQ(out, "");
}

TEST(HtmlEscape, EntityTableHoldsTheHtml4NamesInSetOrder) {
  std::set<std::string> names;
  size_t n = 0;
  for (; HtmlEntityTable[n].codePoint != 0; ++n) {
    const HtmlEntityRecord& e = HtmlEntityTable[n];
    names.insert(e.text);
    // Every record decodes to its own code point.
    std::string out;
    ASSERT_EQ(DecodeCharacterReference(e.text, out), std::string(e.text).size()) << e.text;
    EXPECT_EQ(out, WideToUtf8(std::u16string(1, static_cast<char16_t>(e.codePoint)))) << e.text;
  }
  EXPECT_EQ(n, kHtmlEntityCount);
  EXPECT_EQ(names.size(), kHtmlEntityCount);
  const struct {
    size_t index;
    const char* text;
    unsigned short codePoint;
  } landmarks[] = {
      {0, "&nbsp;", 0xA0},      {95, "&yuml;", 0xFF},     {96, "&fnof;", 0x192},
      {97, "&Alpha;", 0x391},   {121, "&alpha;", 0x3B1},  {219, "&diams;", 0x2666},
      {220, "&quot;", 0x22},    {221, "&amp;", 0x26},     {251, "&euro;", 0x20AC},
  };
  for (const auto& l : landmarks) {
    EXPECT_STREQ(HtmlEntityTable[l.index].text, l.text);
    EXPECT_EQ(HtmlEntityTable[l.index].codePoint, l.codePoint) << l.text;
  }
}

TEST(HtmlEscape, DecodeCharacterReferencesDecodesOnce) {
  const TextCase cases[] = {
      {"AT&T;x", "AT&T;x"},
      {"&lt;b&gt;", "<b>"},
      {"&amp;amp;", "&amp;"},
      {"&#38;lt;", "&lt;"},
      {"a & b; &copy;", "a & b; \xC2\xA9"},
      {"&&amp;&", "&&&"},
      {"&#0;&#x41;", "&#0;A"},
      {"&lt;\0&gt;"s, "<"},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    DecodeCharacterReferences(c.in, out);
    EXPECT_EQ(out, c.out) << c.in;
  }
  std::string same = "&eacute;t&eacute;";
  DecodeCharacterReferences(same, same);
  EXPECT_EQ(same, "\xC3\xA9t\xC3\xA9");
}

TEST(HtmlEscape, HostileTextsAreWalkedInLinearTime) {
  // Every '&' starts a reference that reaches far ahead; a walk that looked
  // for the ';' again at each '&' would take minutes here.
  for (const std::string& text : {std::string(1 << 20, '&') + ";",
                                  std::string(1 << 20, '&'),
                                  "&#" + std::string(1 << 20, '#') + ";"}) {
    std::string out;
    DecodeCharacterReferences(text, out);
    EXPECT_EQ(out, text);
    DecodeNumericReferences(text, out);
    EXPECT_LE(out.size(), text.size());
  }
}

// Attribute values as the browser's tokenizer reads them: what a check of
// page data must see, and what the HTML 4 decoder above leaves alone.
TEST(HtmlEscape, AttributeValuesAsTheBrowserReadsThem) {
  const TextCase cases[] = {
      // Names of HTML 4 and of today's list; the longest that matches.
      {"url&lpar;x&rpar;", "url(x)"},
      {"u&bsol;72l(", "u\\72l("},
      {"a&colon;b&Tab;c&NewLine;d", "a:b\tc\nd"},
      {"&notin;&not;&amp;&lt;", "\xE2\x88\x89\xC2\xAC&<"},
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
      {"&nGt;", "\xE2\x89\xAB\xE2\x83\x92"},  // two characters
      // Old names without ";": decoded, unless a letter, digit or "=" follows.
      {"&amp x&copy", "& x\xC2\xA9"},
      {"&ampx &amp= &notit; &amp;x", "&ampx &amp= &notit; &x"},
      // Unknown names and "&" alone stay.
      {"&bogus; & &; &#; &#x; &#xg", "&bogus; & &; &#; &#x; &#xg"},
      // Numeric references, with or without ";", hex with either x.
      {"u&#114l( u&#x72l( u&#X72;l(", "url( url( url("},
      {"&#65 and more;", "A and more;"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      // What no character is becomes U+FFFD; 0x80 to 0x9F as code page 1252.
      {"&#0;&#xD800;&#x110000;&#99999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"&#128;&#x9F;&#x81;", "\xE2\x82\xAC\xC5\xB8\xC2\x81"},
      // A NUL is U+FFFD and the text goes on behind it; CR LF and CR are LF.
      {"a\0url("s, "a\xEF\xBF\xBDurl("},
      {"a\r\nb\rc", "a\nb\nc"},
  };
  for (const auto& c : cases) {
    std::string out = "kept:";
    DecodeAttributeAsBrowser(c.in, out);
    EXPECT_EQ(out, "kept:" + c.out) << c.in;
  }
  // Long runs stay linear: each "&" looks at most one name's length ahead.
  const std::string amps(1 << 20, '&');
  std::string out;
  DecodeAttributeAsBrowser(amps, out);
  EXPECT_EQ(out, amps);
}

// The generated table of names: the whole list of the HTML standard, sorted
// for the lookup, each name once.
TEST(HtmlEscape, NamedReferenceTableIsTheWholeListSorted) {
  size_t bare = 0;
  for (size_t i = 0; i < kHtmlNamedReferenceCount; ++i) {
    const std::string_view name = kHtmlNamedReferences[i].name;
    ASSERT_FALSE(name.empty());
    EXPECT_LE(name.size(), kLongestHtmlReferenceName) << name;
    if (i > 0) {
      EXPECT_LT(std::string_view(kHtmlNamedReferences[i - 1].name), name);
    }
    if (!name.ends_with(';')) ++bare;
  }
  EXPECT_EQ(kHtmlNamedReferenceCount, 2231u);
  EXPECT_EQ(bare, 106u);
  EXPECT_STREQ(kHtmlNamedReferences[0].name, "AElig");
  EXPECT_STREQ(kHtmlNamedReferences[kHtmlNamedReferenceCount - 1].name, "zwnj;");
}

}  // namespace
