/*
 * Table tests for the two headword splitters. Rows are compared as whole vectors, so the order of
 * the words and repeated words count as well as their text.
 */
#include "readers/idm/idm_headwords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// The two rows mixing "and" with "or" show that " and " is tried first wherever it stands, and
// that a variant is split once at most.
TEST(ExpandHeadWordVariants, VariantsAndAlternatives) {
  const struct {
    const char* text;
    bool split;
    Words words;
  } cases[] = {
      {"", false, {}},
      {", ,  , ", false, {}},
      {", a, ", false, {"a"}},
      {"a, b, c", false, {"a", "b", "c"}},
      {"a,b", false, {"a,b"}},
      {"  a  , b", false, {"a", "b"}},
      {"bread and butter", true, {"bread", "butter"}},
      {"bread and butter", false, {"bread and butter"}},
      {"x and y or z", true, {"x", "y or z"}},
      {"x or y and z", true, {"x or y", "z"}},
      {"x or y", true, {"x", "y"}},
      {"a, a", true, {"a", "a"}},
      {"x and  y", true, {"x", " y"}},  // the pieces are not trimmed again
  };
  for (const auto& c : cases) {
    // The stale entry must be gone afterwards, which shows that the output is cleared even when no
    // word is added.
    Words words = {"old"};
    ExpandHeadWordVariants(c.text, words, c.split);
    EXPECT_EQ(words, c.words) << c.text;
  }
}

// In "a b/c/d" just the first slash splits: "a b" stands before it, and "a " is joined with "c/d".
TEST(ExpandSlashAlternatives, TwoWords) {
  const struct {
    const char* text;
    Words words;
  } cases[] = {
      {"sb/sth", {"sb", "sth"}},
      {"look after sb/sth", {"look after sb", "look after sth"}},
      {"put sb/sth off", {"put sb", "put sth off"}},
      {"/x", {"", "x"}},
      {"word/", {"word", ""}},
      {"a b/c/d", {"a b", "a c/d"}},
  };
  for (const auto& c : cases) {
    Words words = {"old"};
    ExpandSlashAlternatives(c.text, words);
    EXPECT_EQ(words, c.words) << c.text;
  }
}

}  // namespace
