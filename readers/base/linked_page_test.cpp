#include "readers/base/linked_page.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/page_sheet.h"

namespace {

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A made page's body is nested and sized as an entry page's (64 levels, text
// up to 48 px of the browser's medium 16 px), what it leaves open is closed,
// and the page ends with the link sheet of every page; a table as the
// products write one is shown as it stands.
TEST(LinkedPage, TheBodyIsBoundedAsAnEntrysAndThePageEndsWithTheLinkSheet) {
  const struct {
    std::string body;
    std::string shown;
  } cases[] = {
      {"<table class=\"conju\"><tr><th>présent</th></tr><tr><td>je vais<td>tu vas</tr></table>",
       "<table class=\"conju\"><tr><th>présent</th></tr><tr><td>je vais<td>tu vas</tr></table>"},
      {Repeated("<div>", 200) + "x" + Repeated("</div>", 200), Repeated("<div>", 64) + "x" + Repeated("</div>", 64)},
      {Repeated("<big>", 40) + "x" + Repeated("</big>", 40), Repeated("<big>", 6) + "x" + Repeated("</big>", 6)},
      {"<div><span>x", "<div><span>x</span></div>"},
  };
  for (const auto& c : cases) {
    std::string page;
    AppendLinkedPage("aller", "", c.body, page);
    const size_t body = page.find("</title></head><body>");
    ASSERT_NE(body, std::string::npos) << page;
    EXPECT_EQ(page.substr(body + 21), c.shown + test_support::kExpectedLinkSheet + "</body></html>\n");
  }
}

}  // namespace
