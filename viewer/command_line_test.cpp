/*
 * Runs command lines through the parser, argument lists through the joiner, and search texts
 * through the message encoding and back. The first two work from tables of input and expected
 * result; one further check feeds a joined line to the parser.
 */
#include "viewer/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "viewer/copy_data.h"

namespace {

struct Case {
  const char* line;
  std::u16string text;
  bool firstWindowOnly;
  bool bringToFront;
};

// In "-u+123456789+43" the nine-digit piece is dropped and 43 still gives "C". In "-u+61 -f" the
// space ends the list, so -f is read as an option of its own.
TEST(CommandLineTest, ParsesTheOptions) {
  const Case cases[] = {
      {"", u"", true, false},
      {"word", u"", true, false},  // no option: an empty text, still sent
      {"-u+3042+3044", u"\u3042\u3044", true, false},
      {"-u+1F600", u"\uF600", true, false},  // only the low 16 bits
      {"-u+41+42 -s\"", u"", true, false},   // -s" wins, even empty
      {"-s\"two words\"", u"two words", true, false},
      {"-s\"\"", u"", true, false},
      {"-s\"\u8F9E\u66F8", u"\u8F9E\u66F8", true, false},  // no closing quote: the rest
      {"-u+41 -s\"b\"", u"b", true, false},
      {"-f -g -s\"x\"", u"x", false, true},
      {"-s\"x\" -g", u"x", true, true},
      // -f and -g inside the searched text are part of the word.
      {"-s\"self-folding\"", u"self-folding", true, false},
      {"-s\"big-game -f\" -g", u"big-game -f", true, true},
      // Pieces that are no hexadecimal number are passed over.
      {"-u+41++42", u"AB", true, false},
      {"-u+41+xyz+42", u"AB", true, false},
      {"-u+", u"", true, false},
      {"-u+123456789+43", u"C", true, false},  // more than 8 digits
      {"-u+61 -f", u"a", false, false},
  };
  for (const Case& c : cases) {
    // All cases share the same assertions, so a failure needs the line to tell which case it was.
    SCOPED_TRACE(c.line);
    VRCommandLine cl(c.line);
    EXPECT_EQ(cl.text, c.text);
    EXPECT_EQ(cl.firstWindowOnly, c.firstWindowOnly);
    EXPECT_EQ(cl.bringToFront, c.bringToFront);
  }
}

// The argument at index 0 is not joined, so the first case gives an empty line.
TEST(CommandLineTest, JoinsArgumentsAndGivesBackTheQuotesOfTheText) {
  const struct {
    std::vector<const char*> args;
    const char* line;
  } cases[] = {
      {{"vocabrine"}, ""},
      {{"vocabrine", "-stwo words"}, "-s\"two words\""},
      {{"vocabrine", "-f", "-s\xE8\xBE\x9E\xE6\x9B\xB8", "-g"}, "-f -s\"\xE8\xBE\x9E\xE6\x9B\xB8\" -g"},
      {{"vocabrine", "-s\"kept\""}, "-s\"kept\""},
      {{"vocabrine", "-s"}, "-s\"\""},
      {{"vocabrine", "-u+3042"}, "-u+3042"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinCommandLine(int(c.args.size()), c.args.data()), c.line);
  }
  // The joined line is -s"self-folding" -g. The -f within the word lies between the restored
  // quotes and does not count, while -g behind them does.
  const char* args[] = {"vocabrine", "-sself-folding", "-g"};
  VRCommandLine cl(JoinCommandLine(3, args).c_str());
  EXPECT_EQ(cl.text, u"self-folding");
  EXPECT_TRUE(cl.firstWindowOnly);
  EXPECT_TRUE(cl.bringToFront);
}

TEST(CopyDataTest, SearchTextRoundTripsAndStopsAtTheZeroOrTheEnd) {
  const std::u16string text = u"\u8F9E\u66F8 a\U0001F600";
  const std::string data = SearchTextMessageData(text);
  // The text has six units, as U+1F600 takes a surrogate pair; with the zero unit that makes 14
  // bytes.
  EXPECT_EQ(data.size(), 2 * (text.size() + 1));
  EXPECT_EQ(SearchTextFromMessageData(data), text);
  EXPECT_EQ(SearchTextMessageData(u""), std::string(2, '\0'));
  EXPECT_EQ(SearchTextFromMessageData(""), u"");
  // The explicit length keeps the embedded zero bytes. The third unit is zero, so "c" behind it is
  // not read.
  EXPECT_EQ(SearchTextFromMessageData(std::string("a\0b\0\0\0c\0", 8)), u"ab");
  EXPECT_EQ(SearchTextFromMessageData(std::string("a\0b", 3)), u"a");  // an odd byte is no unit
}

}  // namespace
