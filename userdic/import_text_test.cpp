#include "userdic/import_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/sjis_text.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::ToSjis;

// Every line of the bytes as ReadTextLine gives them (with the line size
// given), up to the failed state.
std::vector<std::string> Lines(const std::string& bytes, size_t size = kImportLineBufferSize) {
  fixtures::ScopedTempDir dir("vr_lines");
  ImportTextReader reader;
  EXPECT_TRUE(reader.Open(dir.Write("in.txt", bytes)));
  std::vector<std::string> lines;
  std::string line;
  while (!reader.failed()) {
    const size_t n = reader.ReadTextLine(line, size);
    EXPECT_EQ(n, line.size());
    if (!reader.failed() || n > 0) lines.push_back(line);
  }
  return lines;
}

using Strings = std::vector<std::string>;

TEST(ImportTextReader, LineEndsAndTheLineSizeBound) {
  // Each of CR LF, LF and CR ends one line; a final line needs no line end.
  EXPECT_EQ(Lines("a\r\nb\nc\rd"), (Strings{"a", "b", "c", "d"}));
  EXPECT_EQ(Lines("a\r\r\nb"), (Strings{"a", "", "b"}));
  EXPECT_EQ(Lines("a\n\rb\n"), (Strings{"a", "", "b"}));  // LF CR: two line ends
  EXPECT_EQ(Lines(""), Strings{});
  EXPECT_EQ(Lines(std::string("x\0y\n", 4), 100), (Strings{std::string("x\0y", 3)}));  // NUL bytes are kept

  // A line of size - 1 bytes comes whole, its line end then as an empty
  // line; one byte more comes in two pieces.
  const std::string full(kImportLineBufferSize - 1, 'x');
  EXPECT_EQ(Lines(full + "\r\nz"), (Strings{full, "", "z"}));
  EXPECT_EQ(Lines(full + "yy\n"), (Strings{full, "yy"}));
  EXPECT_EQ(Lines("abcdefg", 4), (Strings{"abc", "def", "g"}));

  // Lines that cross the reader's chunks, a CR LF split by a chunk end among them.
  std::string big;
  Strings expected;
  for (int i = 0; big.size() < 700000; ++i) {
    std::string line(static_cast<size_t>(1000 + (i * 7919) % 90000), static_cast<char>('a' + i % 26));
    big += line + ((i % 3 == 0) ? "\r\n" : (i % 3 == 1) ? "\n" : "\r");
    expected.push_back(line);
  }
  EXPECT_TRUE(Lines(big) == expected);
  const std::string split(256 * 1024 - 1, 'q');
  EXPECT_TRUE(Lines(split + "\r\nr", 1 << 20) == (Strings{split, "r"}));
}

TEST(ImportTextReader, EndStatesAndALineHandedBack) {
  fixtures::ScopedTempDir dir("vr_lines");
  ImportTextReader reader;
  ASSERT_FALSE(reader.Open(dir.Path("missing.txt")));
  ASSERT_TRUE(reader.Open(dir.Write("in.txt", "one\r\ntwo")));
  std::string line;
  EXPECT_EQ(reader.ReadTextLine(line), 3u);
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.ReadTextLine(line), 3u);  // the last line, without a line end
  EXPECT_TRUE(reader.failed());
  reader.UnreadLine(line);
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.ReadTextLine(line), 3u);
  EXPECT_EQ(line, "two");
  EXPECT_TRUE(reader.failed());  // the states it left come back with it
  reader.Seek(0);
  EXPECT_EQ(reader.ReadTextLine(line), 3u);
  EXPECT_EQ(line, "one");

  // A CR at the very end: the look for an LF meets the end of the data.
  ASSERT_TRUE(reader.Open(dir.Write("cr.txt", "end\r")));
  EXPECT_EQ(reader.ReadTextLine(line), 3u);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.ReadTextLine(line), 0u);
  EXPECT_TRUE(reader.failed());
}

TEST(ImportTextReader, ByteOrderMarksAndTheDetectedEncoding) {
  fixtures::ScopedTempDir dir("vr_bom");
  ImportTextReader reader;
  std::string line;
  struct Case {
    std::string name, bytes;
    ImportTextReader::ByteOrderMark mark;
    TextEncoding detected;
  };
  // "é\t😀" in UTF-16 both ways: the surrogate pair must survive.
  const std::string le = std::string("\xFF\xFE\xE9\0\t\0\x3D\xD8\x00\xDE\r\0\n\0z\0", 16);
  const std::string be = std::string("\xFE\xFF\0\xE9\0\t\xD8\x3D\xDE\x00\0\r\0\n\0z", 16);
  const std::vector<Case> cases = {
      {"utf8bom", "\xEF\xBB\xBF" "\xC3\xA9\t\xF0\x9F\x98\x80\r\nz", ImportTextReader::ByteOrderMark::kUtf8, Utf8},
      {"le", le, ImportTextReader::ByteOrderMark::kUtf16LE, Utf8},
      {"be", be, ImportTextReader::ByteOrderMark::kUtf16BE, Utf8},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(reader.Open(dir.Write(c.name, c.bytes)));
    EXPECT_EQ(DetectSourceEncoding(reader), c.detected) << c.name;
    reader.ReadTextLine(line);
    EXPECT_EQ(line, "\xC3\xA9\t\xF0\x9F\x98\x80") << c.name;
    reader.ReadTextLine(line);
    EXPECT_EQ(line, "z") << c.name;
  }
  // Without a mark: UTF-8 by its bytes, else Shift-JIS (plain ASCII too).
  ASSERT_TRUE(reader.Open(dir.Write("u8", "\xE2\x96\xA0word : \xE8\xA8\xB3\r\n")));
  EXPECT_EQ(DetectSourceEncoding(reader), Utf8);
  ASSERT_TRUE(reader.Open(dir.Write("sj", ToSjis("■word : 訳\r\n"))));
  EXPECT_EQ(DetectSourceEncoding(reader), Cp932);
  ASSERT_TRUE(reader.Open(dir.Write("ascii", "word : x\r\n")));
  EXPECT_EQ(DetectSourceEncoding(reader), Cp932);
  reader.ReadTextLine(line);
  EXPECT_EQ(line, "word : x");

  // A UTF-16 pair split by the reader's chunk end, and an odd last byte.
  std::string many = "\xFF\xFE";
  for (int i = 0; i < 131071; ++i) many += std::string("a\0", 2);
  many += std::string("\x3D\xD8\x00\xDE", 4) + "!";
  ASSERT_TRUE(reader.Open(dir.Write("split", many)));
  reader.SkipByteOrderMark();
  reader.ReadTextLine(line, 1 << 20);
  EXPECT_EQ(line, std::string(131071, 'a') + "\xF0\x9F\x98\x80" + "\xEF\xBF\xBD");
}

TEST(ImportedText, KeysTakeTheirComparisonForm) {
  struct Case {
    std::string in;
    TextEncoding encoding;
    std::string out;
  };
  std::string spaced, spacedUpper;
  for (int i = 0; i < 256; ++i) {
    spaced += "b ";
    spacedUpper += i < 255 ? "B " : "B";  // the walk stops at the 256th letter
  }
  const std::vector<Case> cases = {
      {ToSjis("ａｂｃ　ＤＥ１"), Cp932, "ABC DE1"},
      {"abc def", Cp1252, "ABC DEF"},
      {"\xE9t\xE9", Cp1252, "\xC3\xA9T\xC3\xA9"},  // é stays, as UTF-8
      {ToSjis("りんご apple"), Cp932, "りんご APPLE"},
      {"caf\xC3\xA9", Utf8, "CAF\xC3\xA9"},
      {std::string(300, 'a'), Cp932, std::string(256, 'A')},
      {spaced, Cp932, spacedUpper},
      {"", Cp932, ""},
      // The bound counts bytes in UTF-8; a character it cuts goes whole.
      {std::string(255, 'x') + "\xE3\x81\x82", Utf8, std::string(255, 'X')},
  };
  for (const Case& c : cases) {
    std::string key = c.in;
    NormalizeKeyText(key, c.encoding);
    EXPECT_EQ(key, c.out) << c.in;
  }
}

TEST(ImportedText, AddressesBecomeLinksAndLineEndsBreaks) {
  const struct {
    std::string in, out;
  } links[] = {
      {"see https://a.example/x?y=1&amp;z and http://b.example.", "see <a href=\"https://a.example/x?y=1&amp;z\">"
                                                                  "https://a.example/x?y=1&amp;z</a> and "
                                                                  "<a href=\"http://b.example.\">http://b.example.</a>"},
      {"http://a\r\nnext", "<a href=\"http://a\">http://a</a>\r\nnext"},
      {"end http://", "end <a href=\"http://\">http://</a>"},
      {"\"http://q&quot;", "\"<a href=\"http://q&quot;\">http://q&quot;</a>"},
      {"no address: httpx://a htt", "no address: httpx://a htt"},
  };
  for (const auto& c : links) {
    std::string text = c.in;
    LinkUrls(text);
    EXPECT_EQ(text, c.out);
  }
  std::string text = "x\r\ny\r\n\r\nz\rw\n";
  LineBreaksToBr(text);
  EXPECT_EQ(text, "x<br />\r\ny<br />\r\n<br />\r\nz\rw\n");
}

TEST(ImportedText, ItemsBecomeUtf8ParagraphsWithNormalisedKeys) {
  std::vector<VRTextItem> items(3);
  items[0].headword = ToSjis("りんご");
  items[0].body = ToSjis("果物 <赤> & 甘い\r\nhttp://a.example/\r\n");
  items[0].forwardKeys = {"apple", "apple"};
  items[0].keywordKeys = {"b", "a", ToSjis("ｂ")};
  items[1].headword = "empty";
  unsigned ticks = 0;
  BodyTextToHtml(items, Cp932, [&](unsigned period) {
    EXPECT_EQ(period, 1000u);
    ++ticks;
  });
  EXPECT_EQ(ticks, 3u);
  EXPECT_EQ(items[0].headword, "りんご");
  EXPECT_EQ(items[0].body,
            "<p>\r\n果物 &lt;赤&gt; &amp; 甘い<br />\r\n<a href=\"http://a.example/\">http://a.example/</a>"
            "<br />\r\n</p>\r\n");
  EXPECT_EQ(items[0].forwardKeys, (Strings{"APPLE", "APPLE"}));
  EXPECT_EQ(items[0].keywordKeys, (Strings{"A", "B"}));
  EXPECT_EQ(items[1].body, "<p>\r\n</p>\r\n");
  EXPECT_TRUE(items[2].headword.empty());

  std::vector<VRTextItem> none;
  BodyTextToHtml(none, Cp932, [&](unsigned) { ++ticks; });
  EXPECT_EQ(ticks, 3u);  // an empty vector ticks nothing
}

}  // namespace
