/*
 * Tests the editor's rules first as plain functions, from fields to keys, refusals and the row
 * selected next, then against a dictionary file that is parsed again after the edits. The file
 * test runs in steps that build on one another: add two entries, replace one, remove one, then
 * save the neighbour that becomes selected. The last test hands the same functions a dictionary of
 * another kind, which must come through untouched.
 */
#include "userdic/user_dic_editor.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/encoding.h"
#include "common/latin.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/support/memory_dictionary.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"

namespace {

const std::string kCode = "00112233445566778899AABBCCDDEEFF";

// Serves as the upper-casing function in each BuildUserDicEntry call here.
std::u16string Upper(std::u16string_view s) {
  std::u16string u(s);
  return ToUpperLatin1Wide(u);
}

// The rest keeps its defaults: text mode, the headword as first key, no row selected and both key
// fields empty.
UserDicEditorFields Fields(std::u16string head, std::u16string body) {
  UserDicEditorFields f;
  f.headword = std::move(head);
  f.body = std::move(body);
  return f;
}

TEST(UserDicEditorRules, FieldLines) {
  EXPECT_TRUE(FieldLines(u"").empty());
  EXPECT_EQ(FieldLines(u"a\nb"), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(FieldLines(u"a\r\n"), (std::vector<std::u16string>{u"a"}));
  // Each line feed ends a line, so two of them give two empty lines and no third.
  EXPECT_EQ(FieldLines(u"\n\n"), (std::vector<std::u16string>{u"", u""}));
}

TEST(UserDicEditorRules, ForwardAndKeywordKeys) {
  // A new entry in normal mode: the upper-cased headword alone.
  UserDicEditorResult r = BuildUserDicEntry(Fields(u"apple", u"fruit"), Upper);
  ASSERT_EQ(r.refusal, UserDicEditorRefusal::kNone);
  EXPECT_EQ(r.item.forwardKeys, (std::vector<std::string>{"APPLE"}));
  EXPECT_TRUE(r.item.keywordKeys.empty());
  EXPECT_EQ(r.item.headword, "apple");
  // The text has no line end, so the paragraph holds no <br />.
  EXPECT_EQ(r.item.body, "<p>\r\nfruit</p>\r\n");

  // Renaming a loaded entry: its old first key goes, the same text further down stays.
  UserDicEditorFields f = Fields(u"Apfel", u"<p>x</p>");
  f.htmlMode = true;
  f.selectedRowText = u"apple";
  f.forwardIndex = u"APPLE\nRINGO\n\napfel\napple\nringo";
  // Blank lines go, repeats stay, and the keys come out sorted.
  f.keywordIndex = u"b\na\n\nb";
  r = BuildUserDicEntry(f, Upper);
  ASSERT_EQ(r.refusal, UserDicEditorRefusal::kNone);
  EXPECT_EQ(r.item.forwardKeys, (std::vector<std::string>{"APFEL", "RINGO", "APPLE", "RINGO"}));
  EXPECT_EQ(r.item.keywordKeys, (std::vector<std::string>{"A", "B", "B"}));
  EXPECT_EQ(r.item.body, "<p>x</p>");

  // Option off: the lines alone, upper-cased.
  f.useHeadWordAsFirstIndex = false;
  f.forwardIndex = u"apple\nx";
  r = BuildUserDicEntry(f, Upper);
  // Without the option the old headword is no rule: line 0 stays.
  EXPECT_EQ(r.item.forwardKeys, (std::vector<std::string>{"APPLE", "X"}));
}

TEST(UserDicEditorRules, Refusals) {
  struct Case {
    UserDicEditorFields fields;
    UserDicEditorRefusal refusal;
  };
  UserDicEditorFields noLines = Fields(u"h", u"b");
  noLines.useHeadWordAsFirstIndex = false;
  // Copied from noLines, so the headword option is off here too. Its two blank lines pass the
  // first check and are refused once they have been dropped as keys.
  UserDicEditorFields emptyLines = noLines;
  emptyLines.forwardIndex = u"\n\n";
  UserDicEditorFields openDiv = Fields(u"h", u"<div><p>x</p>");
  openDiv.htmlMode = true;
  // Closes a division before one is open and has two end tags to one start tag.
  UserDicEditorFields closeDiv = Fields(u"h", u"x</div></div><div>");
  closeDiv.htmlMode = true;
  UserDicEditorFields pairedDiv = Fields(u"h", u"<div class=\"a\"><div>x</div></div>");
  pairedDiv.htmlMode = true;
  UserDicEditorFields textDiv = Fields(u"h", u"<div>");  // text mode escapes it
  // Only an empty headword or body is refused: a single space in both passes.
  const Case cases[] = {
      {Fields(u"", u"b"), UserDicEditorRefusal::kEmptyHeadwordOrBody},
      {Fields(u"h", u""), UserDicEditorRefusal::kEmptyHeadwordOrBody},
      {Fields(u" ", u" "), UserDicEditorRefusal::kNone},
      {noLines, UserDicEditorRefusal::kNoForwardIndex},
      {emptyLines, UserDicEditorRefusal::kNoForwardIndex},
      {openDiv, UserDicEditorRefusal::kUnbalancedDivisions},
      {closeDiv, UserDicEditorRefusal::kUnbalancedDivisions},
      {pairedDiv, UserDicEditorRefusal::kNone},
      {textDiv, UserDicEditorRefusal::kNone},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(BuildUserDicEntry(cases[i].fields, Upper).refusal, cases[i].refusal) << i;
}

TEST(UserDicEditorRules, RowAfterRemoval) {
  EXPECT_EQ(RowAfterRemoval(3, 5), 2u);
  EXPECT_EQ(RowAfterRemoval(0, 5), 0u);
  EXPECT_EQ(RowAfterRemoval(0, 0), std::nullopt);
  // The last of five rows was removed, so the selection moves up to row 3, the last one left.
  EXPECT_EQ(RowAfterRemoval(4, 4), 3u);
}

TEST(UserDicEditorRules, AddReplaceRemoveAndSaveReadBackFromTheFile) {
  fixtures::ProbeTree tree;
  const std::string path = tree.WriteFile("user.html", fixtures::TextDicFileBytes("t", kCode, {}));
  CVRTextDic dic("辞書", path, kCode, 1, "");
  // Parses the file afresh at each call, so the checks see what was saved and not what the
  // dictionary holds in memory.
  auto readBack = [&] {
    std::vector<VRTextItem> items;
    ParseTextDicFile(path.c_str(), items);
    return items;
  };

  const VRTextItem b = BuildUserDicEntry(Fields(u"b", u"bee"), Upper).item;
  const VRTextItem a = BuildUserDicEntry(Fields(u"a", u"ay"), Upper).item;
  EXPECT_EQ(StoreUserDicEntry(dic, std::nullopt, b), 0u);
  // The second entry goes in before the first, so the returned row is a position and not a running
  // count.
  EXPECT_EQ(StoreUserDicEntry(dic, std::nullopt, a), 0u);
  ASSERT_EQ(readBack().size(), 2u);
  EXPECT_EQ(readBack()[1].headword, "b");
  EXPECT_EQ(readBack()[1].forwardKeys, std::vector<std::string>{"B"});

  // Replacing row 0 (a) with c moves it to the end, and the file follows.
  const VRTextItem c = BuildUserDicEntry(Fields(u"c", u"sea"), Upper).item;
  EXPECT_EQ(StoreUserDicEntry(dic, 0u, c), 1u);
  EXPECT_EQ(readBack(), dic.items());
  EXPECT_EQ(dic.item(1).headword, "c");

  // Remove row 1, then save the entry the editor shows for the row selected
  // after the removal: the neighbour is replaced by its own fields, never
  // by the removed entry.
  EXPECT_FALSE(RemoveUserDicEntry(dic, 2));
  EXPECT_TRUE(RemoveUserDicEntry(dic, 1));
  // The count is read after the removal: row 1 went and one entry is left, so row 0 is selected.
  const std::optional<uint32_t> row = RowAfterRemoval(1, dic.GetItemCount());
  ASSERT_EQ(row, 0u);
  // A copy, since the store below replaces this very entry and the last check needs its former
  // value.
  const VRTextItem neighbour = dic.item(*row);
  UserDicEditorFields shown = Fields(Utf8ToWide(neighbour.headword), Utf8ToWide(neighbour.body));
  // The stored body is HTML already; in text mode its tags would be escaped and the entry would
  // change.
  shown.htmlMode = true;
  shown.selectedRowText = u"b";
  // The field repeats the headword's key, as for a loaded entry. It is dropped as a duplicate, so
  // the entry keeps its single key B.
  shown.forwardIndex = u"B";
  EXPECT_EQ(StoreUserDicEntry(dic, row, BuildUserDicEntry(shown, Upper).item), 0u);
  ASSERT_EQ(readBack().size(), 1u);
  // Saving a loaded entry without changes must give back the same entry, keys and body included.
  EXPECT_EQ(readBack()[0], neighbour);
}

// The editor is handed every open dictionary; one the user does not write
// shows no entries and takes no edits.
TEST(UserDicEditorRules, ADictionaryTheUserDoesNotEditGivesNoEntriesAndTakesNoEdits) {
  test_support::MemoryDictionary other(2);
  other.texts[1] = "text";
  EXPECT_TRUE(UserDicEntries(other).empty());
  const VRTextItem a = BuildUserDicEntry(Fields(u"a", u"ay"), Upper).item;
  EXPECT_EQ(StoreUserDicEntry(other, std::nullopt, a), std::nullopt);
  // Refused because of the kind of dictionary, before the row is looked at.
  EXPECT_FALSE(RemoveUserDicEntry(other, 0));
  EXPECT_EQ(other.texts.size(), 1u);
}

}  // namespace
