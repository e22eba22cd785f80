/*
 * Runs CVRBinaryDic against dictionaries that the fixtures build in memory and that are then
 * written to a probe tree as bd/data.vrb and bd/entry.dat. The first test pins the byte layout of
 * the fixtures themselves, since the other tests rely on it for good and damaged files. A failed
 * ReadItem must leave its outputs as they were, while GetUTF8HeadWord must answer with the
 * not-found text.
 */
#include "userdic/binary_dic.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"

namespace {

const std::string kCode = "00112233445566778899AABBCCDDEEFF";
const std::string kNotFound = "[dictionary file not found]";

VRTextItem Item(std::vector<std::string> f, std::vector<std::string> k, std::string head,
                std::string body) {
  return VRTextItem{std::move(f), std::move(k), std::move(head), std::move(body)};
}

class BinaryDicTest : public ::testing::Test {
 protected:
  // Each call overwrites the same two files, so an object returned earlier no longer stands for
  // its old contents.
  std::unique_ptr<CVRBinaryDic> Write(const fixtures::BinaryDicBytes& files) {
    tree_.WriteFile("bd/data.vrb", files.data);
    tree_.WriteFile("bd/entry.dat", files.entries);
    return std::make_unique<CVRBinaryDic>("Bin <dic>", tree_.Path("bd/data.vrb"), kCode, 5, "");
  }
  fixtures::ProbeTree tree_;
};

TEST_F(BinaryDicTest, RecordLayoutIsTheDocumentedOne) {
  // The 29 bytes are a key count (4), one key with its length (4 + 3), an empty keyword list (4),
  // then the headword and the body with their lengths (7 + 7). The explicit length is needed
  // because the literal holds zero bytes.
  EXPECT_EQ(fixtures::BinaryDicRecord(Item({"ABC"}, {}, "abc", "xyz")),
            std::string("\x01\0\0\0\x03\0\0\0ABC\0\0\0\0\x03\0\0\0abc\x03\0\0\0xyz", 29));
  const auto files = fixtures::BinaryDicFiles("abc", {Item({"ABC"}, {}, "abc", "xyz")});
  // A three-byte title and no second text: a 30-byte header ending in a zero byte.
  EXPECT_EQ(files.data.substr(0, 30), std::string("\x14Vocabrine Binary Dic\x03" "1.0\x03" "abc\0", 30));
  EXPECT_EQ(files.entries.substr(0, 4), std::string("\x1E\0\0\0", 4));  // first offset 30
  EXPECT_EQ(files.entries.substr(8, 4), std::string("\x1D\0\0\0", 4));  // raw length 29
}

TEST_F(BinaryDicTest, ReadsEveryItemOfAWrittenDictionary) {
  const std::vector<VRTextItem> items = {
      Item({"apple", "pie"}, {"fruit"}, "A&B <c>", "<p><img src=\"pic.png\" />x</p>"),
      Item({}, {}, "", ""),
      Item({"k"}, {"l", "m"}, "日本語", std::string(5000, 'z')),
  };
  auto dic = Write(fixtures::BinaryDicFiles("title", items));
  EXPECT_EQ(dic->entryFilePath, tree_.Path("bd/entry.dat"));
  ASSERT_EQ(dic->GetItemCount(), 3u);
  for (uint32_t i = 0; i < items.size(); ++i) {
    std::string head, body;
    ASSERT_TRUE(dic->ReadItem(i, &head, &body)) << i;
    EXPECT_EQ(head, items[i].headword);
    EXPECT_EQ(body, items[i].body);
    EXPECT_TRUE(dic->ReadItem(i, nullptr, nullptr));
  }
  std::string head;
  dic->GetUTF8HeadWord(0, head);
  EXPECT_EQ(head, "A&B <c>");

  std::string title, html;
  // The headword is escaped for HTML, but the stored body is HTML already: its tags stay, and the
  // relative image source becomes a file path in the dictionary's folder.
  dic->GetHTML(0, {}, false, 0, title, html);
  // The page and its title carry the headword and the dictionary's name as text.
  EXPECT_EQ(title, "A&amp;B &lt;c&gt;");
  EXPECT_TRUE(html.starts_with("<p><strong>A&amp;B &lt;c&gt;</strong></p><p><img src=\"file://" +
                               tree_.Path("bd/") + "pic.png\" />x</p>"
                               "<!-- Vocabrine: END OF BODY -->"));
  EXPECT_TRUE(html.ends_with(">Bin &lt;dic&gt;</span></p></div>")) << html;

  html.clear();
  dic->GetHTML(1, {}, false, 0, title, html);
  EXPECT_TRUE(html.starts_with("<p><strong></strong></p><!-- Vocabrine: END OF BODY -->"));
}

TEST_F(BinaryDicTest, CountAndEndsOfTheEntryFile) {
  auto files = fixtures::BinaryDicFiles("t", {Item({"a"}, {}, "a", ""), Item({"b"}, {}, "b", "")});
  files.entries += "\x01\x02";  // a partial record is not counted
  auto dic = Write(files);
  // Two whole entries and two stray bytes make 2 * 14 + 2 = 30 bytes, and 30 / 14 rounds down to 2
  // items.
  EXPECT_EQ(dic->GetItemCount(), 2u);
  std::string head = "keep", title = "keep", html;
  EXPECT_FALSE(dic->ReadItem(2, &head, nullptr));
  EXPECT_EQ(head, "keep");
  dic->GetUTF8HeadWord(2, head);
  EXPECT_EQ(head, kNotFound);
  dic->GetHTML(2, {}, false, 0, title, html);
  EXPECT_EQ(title + html, "keep");

  tree_.Remove("bd/entry.dat");
  // The same object must now report no items, so the count may not be kept from the call made
  // before the file was removed.
  EXPECT_EQ(dic->GetItemCount(), 0u);
  dic->GetUTF8HeadWord(0, head);
  EXPECT_EQ(head, kNotFound);
}

// Each damage applied to a good one-item dictionary must give false (no
// crash, no huge allocation); the headword stays untouched.
TEST_F(BinaryDicTest, DamagedFilesGiveFalse) {
  const VRTextItem item = Item({"key"}, {"kw"}, "head", "body");
  const std::string raw = fixtures::BinaryDicRecord(item);
  const std::string stream = fixtures::ZlibStream(raw);
  // With no items the data file is only its header, so its size (28 bytes for the title "t") is
  // the offset of the first record.
  const uint32_t header = static_cast<uint32_t>(fixtures::BinaryDicFiles("t", {}).data.size());
  const auto good = fixtures::BinaryDicFiles("t", {item});
  // The stream's first four bytes are not in data.vrb: two are the fixed zlib header and two
  // travel in the entry.
  const uint32_t stored = static_cast<uint32_t>(stream.size() - 4);
  const uint32_t rawSize = static_cast<uint32_t>(raw.size());
  // Replaces only the locator; the data and the two stream bytes stay right, so a failure comes
  // from the numbers passed in.
  auto withEntry = [&](uint32_t offset, uint32_t storedLength, uint32_t rawLength) {
    auto f = good;
    f.entries = fixtures::BinaryDicEntry(offset, storedLength, rawLength, stream[2], stream[3]);
    return f;
  };
  // A record whose own bytes are wrong, packed correctly.
  auto withRecord = [&](const std::string& record) {
    const std::string s = fixtures::ZlibStream(record);
    auto f = good;
    f.data = good.data.substr(0, header) + s.substr(4);
    f.entries = fixtures::BinaryDicEntry(header, static_cast<uint32_t>(s.size() - 4),
                                         static_cast<uint32_t>(record.size()), s[2], s[3]);
    return f;
  };
  std::string hugeCount = raw;
  hugeCount.replace(0, 4, "\xFF\xFF\xFF\x7F");
  std::string hugeKey = raw;
  hugeKey.replace(4, 4, "\xFF\xFF\xFF\xFF");
  // The body starts at byte 33 of the 37-byte record, and 33 + 0xFFFFFFF0 wraps to 17 in 32 bits,
  // which would seem to fit.
  std::string hugeBody = raw.substr(0, raw.size() - 8) + std::string("\xF0\xFF\xFF\xFF", 4) + "body";

  // A stored length that is 3 too short cuts into the four-byte Adler-32 at the end: the deflate
  // data is whole, and only the unfinished stream gives the damage away.
  struct Case {
    const char* name;
    fixtures::BinaryDicBytes files;
  } cases[] = {
      {"offset past the end", withEntry(static_cast<uint32_t>(good.data.size()), stored, rawSize)},
      {"offset near 4 GiB", withEntry(0xFFFFFFF0u, stored, rawSize)},
      {"stored length past the end", withEntry(header, stored + 1, rawSize)},
      {"stored length of 4 GiB", withEntry(header, 0xFFFFFFFFu, rawSize)},
      {"stored length too short", withEntry(header, stored - 3, rawSize)},
      {"stream bytes wrong", [&] {
         auto f = good;
         f.entries[12] = static_cast<char>(f.entries[12] ^ 0x55);
         return f;
       }()},
      {"stored bytes damaged", [&] {
         auto f = good;
         f.data[header + 2] = static_cast<char>(f.data[header + 2] ^ 0xFF);
         return f;
       }()},
      {"key count past the record", withRecord(hugeCount)},
      {"key length past the record", withRecord(hugeKey)},
      {"body length past the record", withRecord(hugeBody)},
      {"record cut short", withRecord(raw.substr(0, raw.size() - 1))},
      {"empty record", withRecord("")},
      {"entry.dat shorter than one record", [&] {
         auto f = good;
         // One byte short of a 14-byte entry, so item 0 does not exist.
         f.entries.resize(13);
         return f;
       }()},
      {"data.vrb empty", [&] {
         auto f = good;
         f.data.clear();
         return f;
       }()},
  };
  for (const Case& c : cases) {
    auto dic = Write(c.files);
    std::string head = "keep", body = "keep";
    EXPECT_FALSE(dic->ReadItem(0, &head, &body)) << c.name;
    // In the body length case the headword parses well before the fault is met, so the outputs may
    // be set only after the whole record has been checked.
    EXPECT_EQ(head + body, "keepkeep") << c.name;
    dic->GetUTF8HeadWord(0, head);
    EXPECT_EQ(head, kNotFound) << c.name;
  }
  // A raw length that only misstates the size is an estimate, not a fault.
  auto dic = Write(withEntry(header, stored, 0xFFFFFFFFu));
  std::string head;
  EXPECT_TRUE(dic->ReadItem(0, &head, nullptr));
  EXPECT_EQ(head, "head");
}

}  // namespace
