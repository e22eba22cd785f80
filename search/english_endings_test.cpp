/*
 * Table-driven checks of the two in-place ending strippers. Each row goes through a fresh string,
 * and both the returned flag and the remaining text are compared, since a true result may leave
 * anything from a whole word to an empty string. The expected values are literal candidates for
 * lookup, so non-words such as GOE and WALKE are correct here.
 */
#include "search/english_endings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EnglishEndings, StripOneEnding) {
  struct Case {
    const char* in;
    const char* out;
    bool changed;
  };
  // The rows pin which cut applies: BIGGEST loses EST and its second G, LARGEST only ST, and
  // CARRIES swaps IES for Y. Lower-case letters match no ending, so running stays whole.
  const Case cases[] = {
      {"HAPPIEST", "HAPPY", true},
      {"CARRIES", "CARRY", true},
      {"CARRIED", "CARRY", true},
      {"HAPPIER", "HAPPY", true},
      {"RUNNING", "RUN", true},
      {"MAKING", "MAKE", true},
      {"GOING", "GOE", true},
      {"BIGGEST", "BIG", true},
      {"LARGEST", "LARGE", true},
      {"FASTEST", "FASTE", true},
      {"BIGGER", "BIG", true},
      {"LARGER", "LARGE", true},
      {"STOPPED", "STOP", true},
      {"LIKED", "LIKE", true},
      {"WALKED", "WALKE", true},
      {"BOXES", "BOXE", true},
      {"CATS", "CAT", true},
      {"WALK", "WALK", false},
      // Words that are an ending themselves.
      {"ING", "E", true},
      {"S", "", true},
      {"ES", "E", true},
      {"IES", "Y", true},
      {"IEST", "Y", true},
      {"ED", "E", true},
      {"ER", "E", true},
      {"EST", "E", true},
      // Doubled letters outside the table take the plain cut.
      {"SING", "SE", true},
      {"BED", "BE", true},
      {"ADDED", "ADDE", true},
      {"CALLING", "CALLE", true},
      {"running", "running", false},
      {"Running", "Running", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    // The function edits its argument, so every row needs its own copy.
    std::string word = c.in;
    EXPECT_EQ(StripEnglishEnding(word), c.changed) << c.in;
    EXPECT_EQ(word, c.out) << c.in;
  }
}

TEST(EnglishEndings, DoubledConsonantKeepsTheFirstLetter) {
  struct Case {
    const char* in;
    const char* ending;
    const char* out;
    bool cut;
  };
  // NNING is the shortest fit for ING, leaving N; NING has a single consonant before the ending
  // and stays whole.
  const Case cases[] = {
      {"RUNNING", "ING", "RUN", true}, {"GRABBED", "ED", "GRAB", true},
      {"ADDED", "ED", "ADDED", false}, {"NNING", "ING", "N", true},
      {"NING", "ING", "NING", false},  {"", "ING", "", false},
  };
  for (const Case& c : cases) {
    std::string word = c.in;
    EXPECT_EQ(StripDoubledConsonantEnding(word, c.ending), c.cut) << c.in;
    EXPECT_EQ(word, c.out) << c.in;
  }
}

}  // namespace
