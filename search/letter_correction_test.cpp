#include "search/letter_correction.h"

#include <gtest/gtest.h>

namespace {

TEST(LetterCorrectionTest, CorrectsQueries) {
  struct Case {
    const char* in;
    const char* joined;  // without keepSpaces
    const char* spaced;  // with keepSpaces
  } cases[] = {
      {"ヴァイオリン", "ばいおりん", "ばいおりん"},
      {"ヴ", "ぶ", "ぶ"},
      {"ヴゥ", "ぶぅ", "ぶぅ"},
      {"カタカナ", "かたかな", "かたかな"},
      {"ヷヺーヽ", "ヷヺーヽ", "ヷヺーヽ"},  // outside small a to small ke: unchanged
      {"Cafe-au-lait", "CAFEAULAIT", "CAFEAULAIT"},
      {"café au lait", "CAFEAULAIT", "CAFE AU LAIT"},
      {"Mr. O’Neil", "MRONEIL", "MR ONEIL"},
      {"ˈæp.əl", "AEPəL", "AEPəL"},
      {"ｅ－ｍａｉｌ", "EMAIL", "EMAIL"},
      {"Straße", "STRASSE", "STRASSE"},
      {"アイ・ラブ", "あいらぶ", "あいらぶ"},
      {"・", "", ""},
      {"a=b•c\u02CCd", "ABCD", "ABCD"},
      {"a  b\u3000c", "ABC", "A  B C"},  // each space kept as U+0020 or dropped
      {" x ", "X", " X "},
      {"漢字ひらがな", "漢字ひらがな", "漢字ひらがな"},
      // As an input method gives them: the hiragana vu with its small vowel,
      // and units pasted text carries unseen.
      {"えるゔぃす", "えるびす", "えるびす"},
      {"ゔぁいおりん ゔ", "ばいおりんぶ", "ばいおりん ぶ"},
      {"\xEF\xBB\xBF辞\xE2\x80\x8B書\xE2\x81\xA0", "辞書", "辞書"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string out = "junk";
    CorrectLetters(c.in, out, false);
    EXPECT_EQ(out, c.joined) << c.in;
    CorrectLetters(c.in, out, true);
    EXPECT_EQ(out, c.spaced) << c.in;
  }
}

TEST(LetterCorrectionTest, IgnorableMarks) {
  for (uint16_t c : {0x27, 0x2D, 0x2E, 0x3D, 0xB7, 0x2C8, 0x2CC, 0x2019, 0x2022})
    EXPECT_TRUE(IsIgnorableMark(c)) << c;
  for (uint16_t c : {0x20, 0x41, 0x30FB, 0x2010, 0xFF0E, 0x2018}) EXPECT_FALSE(IsIgnorableMark(c)) << c;
}

}  // namespace
