/*
 * Checks a table of titles against their expected flags, including near misses of the prefix and
 * "200" conditions and the empty title.
 */
#include "manager/registration_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultEBFlagByTitle, TitlesThatDivideByTheIndex) {
  const struct {
    const char* title;
    uint8_t flag;
  } cases[] = {
      {"大修館 ジーニアス英和大辞典", 0},
      {"類義語使い分け辞典", 0},
      {"ブリタニカ国際大百科事典2010", 0},
      {"ブリタニカ国際大百科事典2008", 1},  // contains "200"
      {"新 ブリタニカ国際大百科事典", 1},   // not at the start
      {"広辞苑", 1},
      {"", 1},
  };
  // EXPECT lets the remaining titles run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(DefaultEBFlagByTitle(c.title), c.flag) << c.title;
}

}  // namespace
