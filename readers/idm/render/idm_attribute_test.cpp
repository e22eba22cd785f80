/*
 * Runs GetAttribute over a table of tags, checking both the result and the output string for path
 * reduction, empty values, spellings that must not match and repeated matches.
 */
#include "readers/idm/render/idm_attribute.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GetAttribute, ValuesReducedToTheLastPathComponent) {
  const struct {
    const char* tag;
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"<snd src=\"a/b/c.mp3\">", "src", true, "c.mp3"},
      {"<snd src=\"a/b/\">", "src", true, ""},
      {"<snd src=\"\">", "src", true, ""},
      {"<snd src = \"x\">", "src", false, "kept"},
      {"<snd src='x'>", "src", false, "kept"},
      {"<snd src=\"x>", "src", false, "kept"},
      {"<snd xsrc=\"first\" src=\"second\">", "src", true, "first"},
      {"<snd SRC=\"x\">", "src", false, "kept"},
      {"<snd src=\"a&amp;b\" src=\"z\">", "src", true, "a&amp;b"},
  };
  for (const auto& c : cases) {
    // The seed tells a miss, which must leave it, from a found empty value, which must replace it.
    std::string value = "kept";
    EXPECT_EQ(GetAttribute(c.tag, c.name, value), c.found) << c.tag;
    EXPECT_EQ(value, c.value) << c.tag;
  }
}

}  // namespace
