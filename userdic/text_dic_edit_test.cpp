#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/atomic_file.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "userdic/text_dic.h"
#include "userdic/user_dic_info.h"

namespace {

const std::string kCode = "00112233445566778899AABBCCDDEEFF";

VRTextItem Item(std::vector<std::string> f, std::string head, std::string body = "") {
  return VRTextItem{std::move(f), {}, std::move(head), std::move(body)};
}

class TextDicEditTest : public ::testing::Test {
 protected:
  std::unique_ptr<CVRTextDic> Open(const std::vector<VRTextItem>& items) {
    path_ = tree_.WriteFile("user.html", fixtures::TextDicFileBytes("old title", kCode, items));
    return std::make_unique<CVRTextDic>("辞書", path_, kCode, 1, "");
  }
  std::string File() {
    std::string content;
    platform::ReadWholeFile(path_, content);
    return content;
  }
  static std::vector<std::string> Heads(const CVRTextDic& dic) {
    std::vector<std::string> heads;
    for (const VRTextItem& item : dic.items()) heads.push_back(item.headword);
    return heads;
  }
  fixtures::ProbeTree tree_;
  std::string path_;
};

TEST_F(TextDicEditTest, AddSortsByFirstKeyThenHeadwordAndSaves) {
  auto dic = Open({});
  EXPECT_EQ(dic->AddItem(Item({"林檎"}, "ringo")), 0u);
  EXPECT_EQ(File(), fixtures::TextDicFileBytes("辞書", kCode, dic->items()));
  EXPECT_EQ(dic->AddItem(Item({"apple"}, "small")), 0u);
  EXPECT_EQ(dic->AddItem(Item({"Apple"}, "capital")), 0u);
  EXPECT_EQ(dic->AddItem(Item({"apple"}, "b-second")), 1u);
  EXPECT_EQ(dic->AddItem(Item({}, "no keys")), 0u);  // sorts as the empty key
  EXPECT_EQ(Heads(*dic),
            (std::vector<std::string>{"no keys", "capital", "b-second", "small", "ringo"}));
  // Same key and headword: after the existing one; fully equal: its position.
  EXPECT_EQ(dic->AddItem(Item({"apple"}, "small", "other body")), 4u);
  EXPECT_EQ(dic->AddItem(Item({"apple"}, "small")), 3u);
  EXPECT_EQ(dic->GetItemCount(), 7u);
  // The file carries the display name as its title and the code as its ID.
  EXPECT_EQ(File(), fixtures::TextDicFileBytes("辞書", kCode, dic->items()));
  EXPECT_TRUE(dic->lastSaveSucceeded());
}

TEST_F(TextDicEditTest, ReplaceMovesTheItemAndLeavesSavingToTheCaller) {
  auto dic = Open({Item({"c"}, "c"), Item({"a"}, "a"), Item({"b"}, "b")});
  const std::string before = File();
  EXPECT_EQ(dic->ReplaceItem(1, Item({"d"}, "d")), 2u);
  EXPECT_EQ(Heads(*dic), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_TRUE(dic->modified());
  EXPECT_EQ(File(), before);
  EXPECT_TRUE(dic->Save());
  EXPECT_EQ(File(), fixtures::TextDicFileBytes("辞書", kCode, dic->items()));

  // The item may be one of the dictionary's own (a duplicated row).
  EXPECT_EQ(dic->ReplaceItem(0, dic->item(2)), 1u);
  EXPECT_EQ(dic->AddItem(dic->item(1)), 1u);
  EXPECT_EQ(Heads(*dic), (std::vector<std::string>{"c", "d", "d", "d"}));

  // An index past the end changes nothing.
  auto fresh = Open({Item({"a"}, "a")});
  EXPECT_EQ(fresh->ReplaceItem(1, Item({"z"}, "z")), 1u);
  EXPECT_FALSE(fresh->modified());
  EXPECT_EQ(Heads(*fresh), std::vector<std::string>{"a"});
}

TEST_F(TextDicEditTest, RemoveKeepsTheLoadedOrder) {
  auto dic = Open({Item({"c"}, "c"), Item({"a"}, "a"), Item({"b"}, "b")});
  const std::string before = File();
  EXPECT_TRUE(dic->RemoveItem(3));
  EXPECT_FALSE(dic->modified());
  EXPECT_EQ(File(), before);
  EXPECT_TRUE(dic->RemoveItem(1));
  EXPECT_TRUE(dic->modified());
  EXPECT_EQ(Heads(*dic), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(File(), fixtures::TextDicFileBytes("辞書", kCode, dic->items()));
}

TEST_F(TextDicEditTest, AnEditKeepsTheTitleEscapedAndWhole) {
  // The title the viewer has is the list's: a hostile one goes in escaped.
  path_ = tree_.WriteFile("user.html", fixtures::TextDicFileBytes("old", kCode, {Item({"a"}, "a"), Item({"b"}, "b")}));
  const std::string hostile = "Nice </title><script>alert(1)</script>";
  CVRTextDic dic(hostile, path_, kCode, 1, "");
  ASSERT_TRUE(dic.RemoveItem(0));
  ASSERT_TRUE(dic.lastSaveSucceeded());
  std::string title, author;
  ReadUserDicInfo(path_.c_str(), title, author);
  EXPECT_EQ(title, hostile);
  EXPECT_EQ(File().find("<script>"), std::string::npos);

  // A title longer than the list holds: the list has its start, the file keeps it whole.
  std::string whole, listed;
  for (int i = 0; i < 90; ++i) whole += "題";
  for (int i = 0; i < 85; ++i) listed += "題";
  path_ = tree_.WriteFile("long.html", fixtures::TextDicFileBytes(whole, kCode, {Item({"a"}, "a"), Item({"b"}, "b")}));
  CVRTextDic cut(listed, path_, kCode, 1, "");
  ASSERT_TRUE(cut.RemoveItem(0));
  ReadUserDicInfo(path_.c_str(), title, author);
  EXPECT_EQ(title, whole);
  // Another display name (retitled in the list) is what the file takes.
  CVRTextDic renamed("新しい題", path_, kCode, 1, "");
  ASSERT_TRUE(renamed.RemoveItem(0));
  ReadUserDicInfo(path_.c_str(), title, author);
  EXPECT_EQ(title, "新しい題");
}

// The manager retitles an open dictionary to a title longer than the list
// holds, and the viewer takes the list's start of it: the next save keeps
// the whole title in the file.
TEST_F(TextDicEditTest, ASaveAfterALongRetitleKeepsTheWholeTitle) {
  auto dic = Open({Item({"a"}, "a"), Item({"b"}, "b")});
  std::string whole, listed;
  for (int i = 0; i < 90; ++i) whole += "題";   // 270 bytes
  for (int i = 0; i < 85; ++i) listed += "題";  // 255 bytes, as the list holds it
  ASSERT_TRUE(WriteUserDicInfo(path_.c_str(), whole.c_str(), ""));
  dic->displayName = listed;
  ASSERT_TRUE(dic->RemoveItem(0));
  std::string title, author;
  ReadUserDicInfo(path_.c_str(), title, author);
  EXPECT_EQ(title, whole);
  ASSERT_EQ(dic->GetItemCount(), 1u);
}

TEST_F(TextDicEditTest, AFailedSaveKeepsTheFileAndIsReported) {
  auto dic = Open({Item({"a"}, "a")});
  const std::string before = File();
  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  EXPECT_EQ(dic->AddItem(Item({"b"}, "b")), std::nullopt);
  platform::g_atomic_write_fault = nullptr;
  EXPECT_FALSE(dic->lastSaveSucceeded());
  EXPECT_EQ(File(), before);
  EXPECT_EQ(dic->GetItemCount(), 1u);  // the change went with the file's refusal
  EXPECT_TRUE(dic->Save());
  EXPECT_TRUE(dic->lastSaveSucceeded());
}

// An edit the file does not take (a file marked read-only, which a rename
// would replace all the same; a write that fails) leaves the dictionary as
// the file has it: its items in their loaded order, no request to search
// again. Made writable, the same edit goes through.
TEST_F(TextDicEditTest, AnEditTheFileDoesNotTakeLeavesTheDictionaryAsTheFileHasIt) {
  namespace fs = std::filesystem;
  enum class Edit { kAdd, kReplace, kRemove };
  enum class Refusal { kReadOnly, kWriteFault };
  for (const Edit edit : {Edit::kAdd, Edit::kReplace, Edit::kRemove}) {
    for (const Refusal refusal : {Refusal::kReadOnly, Refusal::kWriteFault}) {
      SCOPED_TRACE(testing::Message() << "edit " << int(edit) << ", refusal " << int(refusal));
      auto dic = Open({Item({"c"}, "c"), Item({"a"}, "a"), Item({"b"}, "b")});  // not in item order
      const std::string before = File();
      auto attempt = [&]() -> bool {
        switch (edit) {
          case Edit::kAdd: return dic->AddItem(Item({"d"}, "d")).has_value();
          case Edit::kReplace: return dic->ReplaceItemAndSave(2, Item({"0"}, "zero")).has_value();
          case Edit::kRemove: return dic->RemoveItem(1);
        }
        return false;
      };
      if (refusal == Refusal::kReadOnly) {
        fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      } else {
        platform::g_atomic_write_fault = [](uint64_t) { return true; };
      }
      EXPECT_FALSE(attempt());
      EXPECT_EQ(Heads(*dic), (std::vector<std::string>{"c", "a", "b"}));
      EXPECT_FALSE(dic->modified());
      EXPECT_FALSE(dic->lastSaveSucceeded());
      EXPECT_EQ(File(), before);
      std::vector<VRSearchResultItem> hits;
      EXPECT_EQ(dic->SearchIndexKeys(u"A", 'f', true, hits), 1u);  // its search index as before
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_EQ(hits[0].itemId, 1u);

      platform::g_atomic_write_fault = nullptr;
      fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add);
      EXPECT_TRUE(attempt());
      EXPECT_EQ(File(), fixtures::TextDicFileBytes("辞書", kCode, dic->items()));
    }
  }
}

}  // namespace
