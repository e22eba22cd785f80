#include "readers/idm/ldoce5/ldoce5_side_archive.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "tests/fixtures/idm_archive.h"
#include "tests/fixtures/temp_dir.h"

namespace {

// The block lookup as a forward search of the whole text: the first
// occurrence of opening + id + quote, then the first closing tag from where
// that begins; the block runs through the closing tag.
std::optional<std::string_view> ForwardSearch(std::string_view text, std::string_view opening,
                                              std::string_view id, std::string_view closing) {
  const std::string search = std::string(opening) + std::string(id) + "\"";
  const size_t start = text.find(search);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t close = text.find(closing, start);
  if (close == std::string_view::npos) return std::nullopt;
  return text.substr(start, close - start + closing.size());
}

TEST(IdBlockIndex, FindsWhatAForwardSearchFinds) {
  const std::string text =
      "junk <wf id=\"a\">first a</wf>"
      "<wf id=\"ab\">prefix id</wf>"
      "<wf id=\"a\">second a</wf>"
      "<wf id=\"\">empty id</wf>"
      "<wf id=\"run\">runs on<wf id=\"next\">the next</wf>"
      "<wf id=\"x</wf>y\">the id holds a close</wf>"
      "<wf  id=\"spaced\">two blanks</wf><wf class=\"c\" id=\"late\">id later</wf>"
      "<wf id=\"<wf id=\"inner\">nested opening</wf>"
      "<wf id=\"an-id-longer-than-twenty-bytes\">long</wf>"
      "<wf id=\"an-id-longer-than-twenty-bytes-2\">longer</wf>"
      "<wf id=\"open\">no close <wf id=\"last\">";
  IdBlockIndex index;
  index.Build(text, "<wf id=\"", "</wf>");
  const struct {
    const char* id;
    const char* block;  // null: none
  } cases[] = {
      {"a", "<wf id=\"a\">first a</wf>"},  // the first of two
      {"ab", "<wf id=\"ab\">prefix id</wf>"},
      {"", "<wf id=\"\">empty id</wf>"},
      {"run", "<wf id=\"run\">runs on<wf id=\"next\">the next</wf>"},  // runs on to the next close
      {"next", "<wf id=\"next\">the next</wf>"},
      {"x</wf>y", "<wf id=\"x</wf>"},
      {"<wf id=", "<wf id=\"<wf id=\"inner\">nested opening</wf>"},
      {"inner", "<wf id=\"inner\">nested opening</wf>"},
      {"an-id-longer-than-twenty-bytes", "<wf id=\"an-id-longer-than-twenty-bytes\">long</wf>"},
      {"an-id-longer-than-twenty-bytes-2", "<wf id=\"an-id-longer-than-twenty-bytes-2\">longer</wf>"},
      {"an-id-longer-than-twenty-byte", nullptr},
      {"an-id-longer-than-twenty-bytes-", nullptr},
      {"open", nullptr},  // no close after it
      {"last", nullptr},
      {"b", nullptr},
      {"spaced", nullptr},
      {"late", nullptr},
      {"a\"", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> found = index.Find(c.id);
    const std::optional<std::string_view> expected = ForwardSearch(text, "<wf id=\"", c.id, "</wf>");
    EXPECT_EQ(found, expected) << c.id;
    if (c.block) {
      EXPECT_EQ(found, std::optional<std::string_view>(c.block)) << c.id;
    } else {
      EXPECT_FALSE(found) << c.id;
    }
  }
  // A block is a view of the text itself.
  const std::optional<std::string_view> a = index.Find("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->data(), text.data() + 5);
}

// Random texts of openings, closings, quotes and letters: every id the text
// could name is found as the forward search finds it.
TEST(IdBlockIndex, RandomTextsAgreeWithTheForwardSearch) {
  std::mt19937 rng(48);
  const std::string pieces[] = {"<Entry id=\"", "</Entry>", "\"", "a", "b", "<", "</Ent", ">", " ",
                                "abcdefghijklmnopqrstuvwxyz", "En", "/E"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = static_cast<int>(rng() % 24); n > 0; --n) text += pieces[rng() % std::size(pieces)];
    IdBlockIndex index;
    index.Build(text, "<Entry id=\"", "</Entry>");
    // Every text between two quotes (each id, and more), and a few that do
    // not stand in the text.
    std::vector<std::string> ids = {"", "a", "b", "ab", "ba", "c"};
    for (size_t q = text.find('"'); q != std::string::npos; q = text.find('"', q + 1)) {
      for (size_t k = q + 1; k < text.size(); ++k) {
        if (text[k] == '"') ids.push_back(text.substr(q + 1, k - q - 1));
      }
    }
    for (const std::string& id : ids) {
      ASSERT_EQ(index.Find(id), ForwardSearch(text, "<Entry id=\"", id, "</Entry>"))
          << "text: " << text << " id: " << id;
    }
  }
}

TEST(Ldoce5SideArchive, ReadOnFirstLookup) {
  fixtures::ScopedTempDir dir("ldoce5_side");
  const std::string folder = dir.Path("word_families.skn/files.skn");
  fixtures::IdmField content{.name = "CONTENT", .compressed = true, .blockSize = 16};
  content.values = {std::string("<wf id=\"one\">1</wf>\0", 20), std::string("<wf id=\"two\">2</wf>\0", 20)};
  fixtures::WriteIdmArchive(folder, fixtures::IdmArchivePlan{.fields = {content}});

  Ldoce5SideArchive archive("<wf id=\"", "</wf>");
  archive.SetFolder(folder);
  EXPECT_FALSE(archive.loaded());
  EXPECT_EQ(archive.FindIdTag("two"), std::optional<std::string_view>("<wf id=\"two\">2</wf>"));
  EXPECT_TRUE(archive.loaded());
  EXPECT_EQ(archive.content(), "<wf id=\"one\">1</wf><wf id=\"two\">2</wf>");

  // Missing or unreadable: read once, as an empty text.
  Ldoce5SideArchive missing("<wf id=\"", "</wf>");
  missing.SetFolder(dir.Path("nothing/files.skn"));
  EXPECT_FALSE(missing.FindIdTag("one"));
  EXPECT_TRUE(missing.loaded());
  EXPECT_FALSE(missing.FindIdTag(""));
  Ldoce5SideArchive unset("<wf id=\"", "</wf>");
  EXPECT_FALSE(unset.FindIdTag(""));

  // A text given whole is indexed at once and never read from a folder.
  Ldoce5SideArchive given("<Entry id=\"", "</Entry>");
  given.SetFolder(folder);
  given.Assign("<Entry id=\"e\">x</Entry>");
  EXPECT_EQ(given.FindIdTag("e"), std::optional<std::string_view>("<Entry id=\"e\">x</Entry>"));
  EXPECT_FALSE(given.FindIdTag("one"));
}

}  // namespace
