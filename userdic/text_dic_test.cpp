/*
 * Opens a CVRTextDic on a file written from a list of items and checks what it answers for good
 * ids, for ids at or past the end, and after an edit. The items pass through the file, so the
 * expected values also depend on its being read back correctly. Once an item has been added, the
 * ids of the loaded state no longer give entries but a request to search again.
 */
#include "userdic/text_dic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"

namespace {

const std::string kCode = "00112233445566778899AABBCCDDEEFF";
const std::string kFooterOf = "<!-- Vocabrine: END OF BODY -->";

VRTextItem Item(std::string key, std::string head, std::string body) {
  return VRTextItem{{std::move(key)}, {}, std::move(head), std::move(body)};
}

class TextDicTest : public ::testing::Test {
 protected:
  std::unique_ptr<CVRTextDic> Open(const std::vector<VRTextItem>& items,
                                   const std::string& name = "My <b>dic</b>") {
    path_ = tree_.WriteFile("dics/user.html", fixtures::TextDicFileBytes("t", kCode, items));
    return std::make_unique<CVRTextDic>(name, path_, kCode, 7, tree_.Path("work"));
  }
  // Lives in the fixture, so it outlasts the dictionaries, which are locals of the test bodies.
  fixtures::ProbeTree tree_;
  std::string path_;
};

TEST_F(TextDicTest, ShowsItsItemsInFileOrder) {
  auto dic = Open({Item("b", "A&B <c>", "<p>x<img src=\"pic.png\" /></p>"), Item("a", "two", "")});
  EXPECT_EQ(dic->GetItemCount(), 2u);
  EXPECT_EQ(dic->navigationMode, kNavigateByNumber);
  EXPECT_EQ(dic->displayName, "My <b>dic</b>");
  EXPECT_EQ(dic->code, kCode);
  EXPECT_EQ(dic->id, 7u);

  std::string head;
  dic->GetUTF8HeadWord(1, head);
  EXPECT_EQ(head, "two");

  // html starts with text of its own, so a GetHTML that replaced it instead of appending would
  // fail below.
  std::string title, html = "before|";
  dic->GetHTML(0, {}, false, 0, title, html);
  const std::string folder =
      std::filesystem::absolute(tree_.Path("dics")).string() + "/";
  // The page and its title carry the headword and the display name as text;
  // the stored body is unchanged.
  EXPECT_EQ(title, "A&amp;B &lt;c&gt;");
  // Compares up to the footer mark; were the mark absent, find would give npos and the whole page
  // would be compared, which fails.
  EXPECT_EQ(html.substr(0, html.find(kFooterOf)),
            "before|<p><strong>A&amp;B &lt;c&gt;</strong></p><p>x<img src=\"file://" + folder +
                "pic.png\" /></p>");
  EXPECT_TRUE(html.ends_with(">My &lt;b&gt;dic&lt;/b&gt;</span></p></div>")) << html;
  EXPECT_EQ(dic->item(0).body, "<p>x<img src=\"pic.png\" /></p>");

  std::u16string plain;
  dic->GetPlainText(1, plain);
  EXPECT_EQ(plain, u"two\n");  // the headword paragraph ends a line

  uint32_t next = 0;
  EXPECT_TRUE(dic->GetNextItem(0, &next));
  EXPECT_EQ(next, 1u);
  EXPECT_FALSE(dic->GetNextItem(1, &next));
}

TEST_F(TextDicTest, IdsAtOrPastTheEndChangeNothing) {
  for (size_t count : {0, 1}) {
    auto dic = Open(std::vector<VRTextItem>(count, Item("k", "w", "b")));
    std::string head = "keep", title = "keep", html = "keep";
    // The largest id catches a bound check that adds one, since 0xFFFFFFFF + 1 wraps to 0.
    for (uint32_t id : {static_cast<uint32_t>(count), 0xFFFFFFFFu}) {
      dic->GetUTF8HeadWord(id, head);
      dic->GetHTML(id, {}, false, 0, title, html);
    }
    EXPECT_EQ(head + title + html, "keepkeepkeep") << count;
  }
}

TEST_F(TextDicTest, AfterAnEditEveryIdAsksForANewSearch) {
  auto dic = Open({Item("k", "w", "b")});
  EXPECT_TRUE(dic->RemoveItem(5));  // past the end: no edit
  EXPECT_FALSE(dic->modified());
  ASSERT_TRUE(dic->AddItem(Item("j", "v", "c")));
  ASSERT_TRUE(dic->modified());

  // With two items now held, 0 and 1 are in range and 99 is not, yet the answer is the same.
  for (uint32_t id : {0u, 1u, 99u}) {
    std::string head, title = "keep", html;
    dic->GetUTF8HeadWord(id, head);
    EXPECT_EQ(head, "VRText: File is modified");
    dic->GetHTML(id, {}, false, 0, title, html);
    EXPECT_EQ(title, "keep");
    EXPECT_TRUE(html.starts_with(std::string(kTextDicModifiedMessage) + kFooterOf));
  }
  std::u16string plain;
  dic->GetPlainText(0, plain);
  EXPECT_EQ(plain, u"ファイルが変更されたので再検索して下さい\n");
}

}  // namespace
