/*
 * Checks the answers CVRDictionary gives when a reader overrides nothing, and the base conversion
 * of an entry page to plain text. For the conversion, a stub reader overrides only GetHTML, so
 * GetPlainText runs its base body: it fetches the page, cuts it at the last end-of-body marker,
 * drops the markup and converts the rest to UTF-16. Each test builds its own dictionaries, so the
 * order of the tests does not matter.
 */
#include "dictionary/vr_dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/page_text.h"

namespace {

// A reader whose entry page is a fixed text, for the plain-text conversion.
class FixedPageDic : public CVRDictionary {
 public:
  explicit FixedPageDic(std::string page) : page_(std::move(page)) {}
  void GetHTML(uint32_t, const std::vector<uint32_t>&, bool, int, std::string&,
               std::string& html) override {
    // Appends, as the base does; GetPlainText passes an empty string, so the page is exactly
    // page_.
    html += page_;
  }

 private:
  std::string page_;
};

TEST(VRDictionaryTest, BaseOperationsOfferNothing) {
  CVRDictionary dic("T", "C", 1, "/nonexistent");
  char buffer[8] = "keep";
  EXPECT_FALSE(dic.GetRawHeadWord(3, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "keep");

  std::string head = "earlier";
  dic.GetUTF8HeadWord(3, head);
  EXPECT_EQ(head, "");

  std::string title = "t", html = "<p>x</p>";
  dic.GetHTML(3, {}, true, 16, title, html);
  EXPECT_EQ(html, "<p>x</p><p>CVRDictionary::GetHTML()</p>");
  EXPECT_EQ(title, "t");

  EXPECT_TRUE(dic.SupportsForwardIndex());
  EXPECT_TRUE(dic.SupportsBackwardIndex());
  EXPECT_FALSE(dic.SupportsKeywordIndex());
  EXPECT_FALSE(dic.HasMenu());
  uint32_t item = 99;
  EXPECT_FALSE(dic.ResolveLink("anything", &item));
  EXPECT_EQ(item, 99u);

  // Both start with values other than the expected ones, so a missing write shows.
  uint32_t key = 0, sub = 5;
  dic.GetEntryKey(17, &key, &sub);
  EXPECT_EQ(key, 17u);
  EXPECT_EQ(sub, 0u);
}

TEST(VRDictionaryTest, PlainTextOfPage) {
  // In "x<" + end the cut leaves "x<", whose tag never closes, so only "x" remains.
  const std::string end(kEndOfBodyMarker);
  struct Case {
    std::string page;
    std::u16string text;
  } cases[] = {
      {"<p>a &amp; b</p>", u"a  b\n"},  // entity dropped, spaces kept
      {"x<br>y<BR />z<br />w", u"xyz\nw"},
      {"<img src=\"p.png\">t", u"\nt"},
      {"</p></p>", u"\n\n"},
      {"<div>d</div><table><tr><td>c</td></tr></table>", u"d\nc\n"},
      {"<p>日本</p>", u"日本\n"},
      {"a" + end + "b" + end + "<p>(c) 2001</p>", u"ab"},  // cut at the last marker
      {end + "<p>(c) 2001</p>", u""},                       // a marker first
      {"x<" + end, u"x"},                                   // and last
      {"a" + end.substr(0, end.size() - 1) + "b>c", u"ac"},  // not quite a marker
      {"body<p>no footer marker</p>", u"bodyno footer marker\n"},
      {"ab<span class=", u"ab"},  // cut short inside a tag
      {"ab&amp", u"ab"},          // and inside a reference
      {"", u""},
  };
  for (const Case& c : cases) {
    FixedPageDic dic(c.page);
    // Old text that must be gone afterwards, even for the empty page.
    std::u16string out = u"stale";
    dic.GetPlainText(1, out);
    EXPECT_EQ(out, c.text) << c.page;
  }
}

TEST(VRDictionaryTest, PlainTextLeavesFooterOut) {
  std::string page = "<p>entry</p>";
  // The footer has to begin with the marker, or its words would end up in the plain text.
  AppendCopyrightFooter("Copyright words", page);
  FixedPageDic dic(page);
  std::u16string out;
  dic.GetPlainText(1, out);
  EXPECT_EQ(out, u"entry\n");
}

}  // namespace
