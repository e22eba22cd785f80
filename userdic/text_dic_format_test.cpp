/*
 * Checks that the writer, the parser and the ID reader of text user dictionaries agree with each
 * other and with bytes supplied by the fixtures. Layout and damage cases stay in memory and go
 * through the Parse helper; cases about files, titles and failed writes use a ProbeTree and read
 * the result back from disk. A fixed ID with newId false makes the output predictable enough to
 * compare byte for byte, while the tests of new IDs can only check their form and that they
 * differ. The write-fault hook is global state, so it has to be cleared again before the test that
 * sets it goes on.
 */
#include "userdic/text_dic_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/encoding.h"
#include "platform/atomic_file.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "userdic/user_dic_info.h"

namespace {

// Has the form ReadTextDicId accepts, 32 upper-case hexadecimal digits, so files built with it
// also pass as dictionaries.
const std::string kId = "0123456789ABCDEF0123456789ABCDEF";

// The arguments follow the field order of VRTextItem. Both key lists have the same type, so
// swapping them here or in the struct would still compile and only show as failed comparisons.
VRTextItem Item(std::vector<std::string> f, std::vector<std::string> k, std::string head,
                std::string body) {
  return VRTextItem{std::move(f), std::move(k), std::move(head), std::move(body)};
}

// Starts from an empty list because ParseTextDicText appends; without that, items of an earlier
// parse would be counted again.
std::vector<VRTextItem> Parse(const std::string& text) {
  std::vector<VRTextItem> items;
  ParseTextDicText(text, items);
  return items;
}

TEST(TextDicFormat, WriterMatchesTheLayoutByteForByteAndReadsBack) {
  // Each item exercises one loss or one thing kept. The body that starts with CR LF is written
  // after the writer's own CR LF; the parser drops just the first of the two, so the body's own
  // line end survives. Its two nested divisions take the depth to 2 and back to 0 before the
  // closing tag that ends the body.
  const std::vector<VRTextItem> items = {
      Item({"apple", "", "Apple pie"}, {"fruit"}, "apple", "<p>red</p>\r\n"),
      Item({"a<b>&\"c\""}, {}, "A&B <c>", ""),
      Item({"tab\tkey"}, {"", ""}, "line\r\nhead",
           "\r\n<div class=\"x\"><div><p>n</p></div></div>\r\n"),
      Item({"x"}, {}, "\x01", "dropped with its empty headword"),
      Item({"apple"}, {}, "apple", "same headword kept"),
  };
  const std::string title = "タイトル & <b>";
  // The fixture is handed the title in its escaped form, and the offsets below count these bytes,
  // not those of the plain title.
  const std::string escapedTitle = "タイトル &amp; &lt;b&gt;";
  std::string id = kId;
  const std::string text = ComposeTextDicFile(title.c_str(), items, id, false);
  EXPECT_EQ(text, fixtures::TextDicFileBytes(escapedTitle, kId, items));
  EXPECT_EQ(id, kId);
  // The marker and the ID stand where the layout puts them.
  const size_t t = escapedTitle.size();
  // The fixed head text around the title takes 308 bytes up to the marker. The marker's 29 bytes,
  // its CR LF and the 27 bytes of the ID prefix then put the ID at 308 + 29 + 2 + 27 = 366, each
  // plus the title's length.
  EXPECT_EQ(text.compare(308 + t, 29, "<!-- Vocabrine VRText 1.0 -->"), 0);
  EXPECT_EQ(text.substr(366 + t, 32), kId);

  // Controls leave headwords and keys, empty keys go, an empty headword drops
  // the item; bodies (nested divisions, leading line end) come back whole.
  const std::vector<VRTextItem> expected = {
      Item({"apple", "Apple pie"}, {"fruit"}, "apple", "<p>red</p>\r\n"),
      Item({"a<b>&\"c\""}, {}, "A&B <c>", ""),
      Item({"tabkey"}, {}, "linehead", "\r\n<div class=\"x\"><div><p>n</p></div></div>\r\n"),
      Item({"apple"}, {}, "apple", "same headword kept"),
  };
  EXPECT_EQ(Parse(text), expected);

  // Through the file system as well, and the parse appends.
  fixtures::ProbeTree tree;
  const std::string path = tree.Path("dic.html");
  ASSERT_TRUE(WriteTextDicFile(title.c_str(), path.c_str(), items, id, false));
  // One item is already in the list, so the four that survive parsing make five.
  std::vector<VRTextItem> read = {Item({"k"}, {}, "kept", "")};
  EXPECT_TRUE(ParseTextDicFile(path.c_str(), read));
  ASSERT_EQ(read.size(), 5u);
  EXPECT_EQ(read[0].headword, "kept");
  EXPECT_EQ(std::vector<VRTextItem>(read.begin() + 1, read.end()), expected);
}

TEST(TextDicFormat, TitlesAreEscapedAndReadBackAsTheyWere) {
  std::string longTitle;
  for (int i = 0; i < 300; ++i) longTitle += "＆";  // 900 bytes
  const struct {
    std::string title;
    // The case "&amp; stays text" shows that escaping and decoding each happen exactly once: the
    // ampersand is escaped again in the file, and a second decoding would turn the title into "&
    // stays text".
    std::string inFile;  // between "<title>" and "</title>"
  } cases[] = {
      {"Nice </title><script>alert(1)</script>", "Nice &lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
      {"\"quoted\" 'single'", "&quot;quoted&quot; 'single'"},
      {"&amp; stays text", "&amp;amp; stays text"},
      {"日本語の題名", "日本語の題名"},
      {longTitle + "&<", longTitle + "&amp;&lt;"},
  };
  fixtures::ProbeTree tree;
  for (const auto& c : cases) {
    const std::string path = tree.Path("titled.html");
    std::string id = kId;
    ASSERT_TRUE(WriteTextDicFile(c.title.c_str(), path.c_str(), {Item({"k"}, {}, "head", "<p>b</p>")}, id, false));
    std::string file;
    ASSERT_TRUE(platform::ReadWholeFile(path, file));
    // The line ends on both sides are part of the search, so the title must fill its line alone
    // and be followed directly by the end of the head.
    EXPECT_NE(file.find("\r\n<title>" + c.inFile + "</title>\r\n</head>\r\n"), std::string::npos) << c.title;
    std::string title, author;
    ReadUserDicInfo(path.c_str(), title, author);
    EXPECT_EQ(title, c.title);
    // Still a dictionary, its item intact.
    EXPECT_TRUE(ReadTextDicId(path.c_str(), id));
    std::vector<VRTextItem> items;
    ASSERT_TRUE(ParseTextDicFile(path.c_str(), items));
    EXPECT_EQ(items, (std::vector<VRTextItem>{Item({"k"}, {}, "head", "<p>b</p>")}));
  }
  // A new empty dictionary escapes its title the same way.
  const std::string path = tree.Path("new.html");
  std::string id;
  ASSERT_TRUE(CreateEmptyUserDic("</title>", path.c_str(), id));
  std::string title, author;
  ReadUserDicInfo(path.c_str(), title, author);
  EXPECT_EQ(title, "</title>");
}

TEST(TextDicFormat, SyntheticDictionaryRoundTripsByteForByte) {
  const std::vector<VRTextItem> items = fixtures::SyntheticTextItems(300, 11);
  for (const VRTextItem& item : items) {  // valid UTF-8 throughout
    ASSERT_EQ(WideToUtf8(Utf8ToWide(item.headword)), item.headword);
  }
  std::string id = kId;
  const std::string text = ComposeTextDicFile("synthetic", items, id, false);
  EXPECT_EQ(text, fixtures::TextDicFileBytes("synthetic", kId, items));
  const std::vector<VRTextItem> read = Parse(text);
  EXPECT_EQ(read, items);
  // Writing what was read gives the same bytes again, so rewriting a dictionary of such items does
  // not slowly alter it. This holds because the items read back equal; control characters or empty
  // keys would be lost on the first pass.
  EXPECT_EQ(ComposeTextDicFile("synthetic", read, id, false), text);
}

TEST(TextDicFormat, EmptyListWritesHeadAndClosingLines) {
  std::string id = kId;
  const std::string text = ComposeTextDicFile("t", {}, id, false);
  std::string head;
  MakeTextDicHead("t", head, id, false);
  EXPECT_EQ(text, head + "</body>\r\n</html>\r\n");
  EXPECT_TRUE(head.ends_with("<body>\r\n"));
  // The title has no line end of its own, so the count is exactly that of the head lines.
  EXPECT_EQ(std::count(head.begin(), head.end(), '\n'), 10);
  EXPECT_TRUE(Parse(text).empty());
}

TEST(TextDicFormat, ParserEdgeCases) {
  // Leaves the item and its head division open: each case supplies the headword and the closing
  // tags. The last "</div>" of a block means nothing to the parser, which commits an item at the
  // next "vrtext" division or at "</body>".
  const std::string open = "<div class=\"vrtext\">\r\n<div class=\"vrhead\">\r\n";
  struct Case {
    const char* name;
    std::string blocks;  // between "<body>" and "</body>"
    // In the self-closing case the key "k" is the real check: if "<div class="c" />" raised the
    // depth, the body would run on and swallow the key division. In the appending case "\nA" keeps
    // its line feed, since only a token that is nothing but a line end is dropped, and a lone LF
    // after a tag is not split off.
    std::vector<VRTextItem> expected;
  } cases[] = {
      {"keys split only at tags",
       open + "w\r\n</div><div class=\"vrfindex\">\r\none\r\ntwo<br />three</div></div>",
       {Item({"onetwo", "three"}, {}, "w", "")}},
      {"last text run of the head wins",
       open + "first<b>bold</b>last\r\n</div></div>", {Item({}, {}, "last", "")}},
      {"nested division with attributes",
       open + "w</div><div class=\"vrbody\"><div class=\"a\">x</div>y</div></div>",
       {Item({}, {}, "w", "<div class=\"a\">x</div>y")}},
      {"bare nested division counts as nested",
       open + "w</div><div class=\"vrbody\"><div>x</div>y</div></div>",
       {Item({}, {}, "w", "<div>x</div>y")}},
      {"self-closing division does not nest",
       open + "w</div><div class=\"vrbody\">a<div class=\"c\" />b</div>"
              "<div class=\"vrfindex\">k</div></div>",
       {Item({"k"}, {}, "w", "a<div class=\"c\" />b")}},
      {"second body division appends",
       open + "w</div><div class=\"vrbody\">\nA</div><div class=\"vrbody\">B</div></div>",
       {Item({}, {}, "w", "\nAB")}},
      {"body keeps a line end of its own",
       open + "w</div><div class=\"vrbody\">\r\n\r\nA</div></div>",
       {Item({}, {}, "w", "\r\nA")}},
      {"references other than the four stay",
       open + "&#x41;&nbsp;&amp;lt;</div></div>", {Item({}, {}, "&#x41;&nbsp;&lt;", "")}},
      {"upper-case tags are not recognised",
       "<DIV class=\"vrtext\"><DIV class=\"vrhead\">w</DIV></DIV>", {}},
      {"two items with one headword",
       open + "w</div></div>" + open + "w</div></div>",
       {Item({}, {}, "w", ""), Item({}, {}, "w", "")}},
  };
  for (const Case& c : cases) {
    std::string file = fixtures::TextDicFileBytes("T", kId, {});
    file.insert(file.find("</body>"), c.blocks);
    EXPECT_EQ(Parse(file), c.expected) << c.name;
  }
}

TEST(TextDicFormat, DamagedFilesLoseOnlyWhatIsUnfinished) {
  const std::string item = "<div class=\"vrtext\"><div class=\"vrhead\">w</div></div>";
  struct Case {
    const char* name;
    std::string text;
    // An item counts once the next "vrtext" division or "</body>" commits it. Two items without a
    // closing body tag therefore give 1: the second item's opening commits the first, and the
    // second is still pending when the text ends.
    size_t expectedItems;
  } cases[] = {
      {"no body tag", item + "</body>", 0},
      {"body tag with attributes", "<body class=\"x\">" + item + "</body>", 0},
      {"no closing body tag", "<body>" + item + item, 1},
      {"ends inside a head division", "<body>" + item + "<div class=\"vrtext\"><div class=\"vrhead\">x", 1},
      {"ends inside a body division", "<body>" + item + item + "<div class=\"vrbody\"><div>", 1},
      {"stray brackets", "<body>>><<" + item + "<</body>", 1},
      {"empty", "", 0},
      {"what follows the closing body tag is not read", "<body>" + item + "</body>" + item, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text).size(), c.expectedItems) << c.name;

  std::vector<VRTextItem> items = {Item({}, {}, "x", "")};
  EXPECT_FALSE(ParseTextDicFile("/nonexistent/dir/file.html", items));
  EXPECT_EQ(items.size(), 1u);
}

TEST(TextDicFormat, ReadTextDicIdAcceptsOnlyADictionaryHead) {
  fixtures::ProbeTree tree;
  const std::string head = fixtures::TextDicFileBytes("T", kId, {});
  // Prefix and marker are spelled out instead of taken from the header, so changing the constants
  // there, which would stop existing files from being recognised, fails here.
  const std::string prefix = "<!-- Vocabrine VRText ID : ";
  const std::string marker = "<!-- Vocabrine VRText 1.0 -->";
  struct Case {
    const char* name;
    std::string bytes;
    // The short ID is followed by enough text to pass the length check, so it is the blank after
    // its 16 digits that refuses it. Marker and ID are searched for separately, which is why their
    // order does not matter.
    bool accepted;
  } cases[] = {
      {"written head", head, true},
      {"ID before the marker", prefix + kId + " -->" + marker, true},
      {"title of 5000 bytes", fixtures::TextDicFileBytes(std::string(5000, 'x'), kId, {}), true},
      {"no marker", prefix + kId + " -->", false},
      {"no ID line", marker + "<body>", false},
      {"ID shorter than 32 digits", marker + prefix + "0123456789ABCDEF -->\r\n<body>\r\n</body>",
       false},
      {"ID with lower-case digits", marker + prefix + "0123456789abcdef0123456789abcdef", false},
      {"ID that climbs folders", marker + prefix + "../../../../../../../../etc/passwd", false},
      {"zero byte before the ID", marker + std::string(1, '\0') + prefix + kId, false},
      {"marker past 64 KiB", std::string(70000, ' ') + marker + prefix + kId, false},
      {"empty file", "", false},
  };
  for (const Case& c : cases) {
    const std::string path = tree.WriteFile("id.html", c.bytes);
    // A value that is no ID shows that a refusal leaves the caller's string alone.
    std::string id = "untouched";
    EXPECT_EQ(ReadTextDicId(path.c_str(), id), c.accepted) << c.name;
    EXPECT_EQ(id, c.accepted ? kId : "untouched") << c.name;
  }
  std::string id;
  EXPECT_FALSE(ReadTextDicId(tree.Path("missing.html").c_str(), id));
}

TEST(TextDicFormat, NewIdsAreFreshDigestsCarriedIntoTheHead) {
  std::set<std::string> ids;
  for (int i = 0; i < 20; ++i) {
    std::string id, head;
    MakeTextDicHead("t", head, id, true);
    // The time half of the seed is the same for IDs made in one second, so only the 31 random bits
    // keep these apart; a repeat among 20 is possible in principle but vanishingly rare.
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(head.find("<!-- Vocabrine VRText ID : " + id + " -->\r\n"), std::string::npos);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 20u);  // made within one second, they differ all the same
}

TEST(TextDicFormat, FailedWriteKeepsTheOldFileAndSaysSo) {
  fixtures::ProbeTree tree;
  const std::string path = tree.WriteFile("dic.html", "old");
  std::string id = kId;
  const std::vector<VRTextItem> items = {Item({"k"}, {}, "w", "b")};

  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  // The result is kept and the hook cleared before anything is checked, so a failed assertion
  // cannot leave later writes in this process failing.
  const bool written = WriteTextDicFile("t", path.c_str(), items, id, false);
  platform::g_atomic_write_fault = nullptr;
  EXPECT_FALSE(written);
  std::string content;
  ASSERT_TRUE(platform::ReadWholeFile(path, content));
  EXPECT_EQ(content, "old");

  EXPECT_FALSE(WriteTextDicFile("t", tree.Path("no/such/folder/dic.html").c_str(), items, id,
                                false));
  // The same write succeeds with the hook cleared and the folder present, so the two refusals
  // above came from those conditions and not from the items or the ID.
  EXPECT_TRUE(WriteTextDicFile("t", path.c_str(), items, id, false));
}

TEST(TextDicFormat, ProgressTicksPerItemAndPerScanStep) {
  std::vector<unsigned> periods;
  const TextDicProgress tick = [&](unsigned period) { periods.push_back(period); };
  std::string id = kId;
  const std::vector<VRTextItem> items(3, Item({"k"}, {}, "w", ""));
  const std::string text = ComposeTextDicFile("t", items, id, false, tick);
  EXPECT_EQ(periods, std::vector<unsigned>(3, 1000));
  periods.clear();
  std::vector<VRTextItem> read;
  ParseTextDicText(text, read, tick);
  EXPECT_EQ(read.size(), 3u);
  // The number of ticks is left open: the parser ticks once per token of its main loop, but not
  // for tokens before "<body>" or those consumed inside a head, body or key division.
  EXPECT_FALSE(periods.empty());
  EXPECT_EQ(std::count(periods.begin(), periods.end(), 10000u),
            static_cast<long>(periods.size()));
}

TEST(TextDicFormat, ANewEmptyDictionaryIsTwelveLines) {
  fixtures::ProbeTree tree;
  // An existing file of the same name is replaced as a whole, with none of its old text left.
  const std::string path = tree.WriteFile("new.html", "an older file of this name");
  std::string id;
  ASSERT_TRUE(CreateEmptyUserDic("名称未設定", path.c_str(), id));
  ASSERT_EQ(id.size(), 32u);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, text));
  EXPECT_EQ(text,
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
            "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n"
            "<head>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\r\n"
            "<meta name=\"author\" content=\"\" />\r\n"
            "<title>名称未設定</title>\r\n"
            "</head>\r\n"
            "<!-- Vocabrine VRText 1.0 -->\r\n"
            "<!-- Vocabrine VRText ID : " + id + " -->\r\n"
            "<body>\r\n"
            "</body>\r\n"
            "</html>\r\n");
  std::string read;
  ASSERT_TRUE(ReadTextDicId(path.c_str(), read));
  EXPECT_EQ(read, id);
  EXPECT_TRUE(Parse(text).empty());
  std::string second;
  ASSERT_TRUE(CreateEmptyUserDic("x", path.c_str(), second));
  EXPECT_NE(second, id);  // a new ID for every file
  // The ID is made before the write is tried, so after a false result the string may hold an ID
  // that no file carries.
  EXPECT_FALSE(CreateEmptyUserDic("x", tree.Path("no/such/folder/new.html").c_str(), second));
}

}  // namespace
