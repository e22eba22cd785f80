#include "tests/support/live_markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The checker reads a page as the browser does, apart from the project's
// decoders: it must see what they miss, and must not take a harmless
// address for a live one.
TEST(LiveMarkup, FlagsWhatTheBrowserMakesLiveAndNothingElse) {
  const struct {
    std::string page;
    std::string problem;  // the first one listed; "" for none
  } cases[] = {
      // Styles that load, however the data writes url().
      {"<span style=\"background:url(x)\">", "span style background:url(x)"},
      {"<span style=\"background:url&lpar;x&rpar;\">", "span style background:url(x)"},
      {"<span style=\"background:u&#114l(x)\">", "span style background:url(x)"},
      {"<span style=\"background:u&bsol;72l(x)\">", "span style background:u\\72l(x)"},
      {"<span style=\"background:U\\52 L(x)\">", "span style background:U\\52 L(x)"},
      {"<span style=\"color:red;\0;background:url(x)\">"s, "span style color:red;\xEF\xBF\xBD;background:url(x)"},
      {"<span style='background-image:image-set(\"x\" 1x)'>", "span style background-image:image-set(\"x\" 1x)"},
      // Styles that take a box out of its place.
      {"<a style=\"position:fixed;width:100%\">", "a style position:fixed;width:100%"},
      {"<a style=\"POSITION /**/: Absolute !important\">", "a style POSITION /**/: Absolute !important"},
      {"<a style=\"posit&#x69;on:fixed\">", "a style position:fixed"},
      {"<a style=\"transform:translate(-50%)\">", "a style transform:translate(-50%)"},
      {"<a style=\"width:EXPRESSION(1)\">", "a style width:EXPRESSION(1)"},
      {"<a style=\"-moz-binding:x\">", "a style -moz-binding:x"},
      // Script addresses behind references the HTML 4 table lacks.
      {"<a href=\"java&Tab;script:x\">", "a address href=java\tscript:x"},
      {"<a href=\"javascript&colon;x\">", "a address href=javascript:x"},
      {"<a href=\"&#106avascript:x\">", "a address href=javascript:x"},
      // Harmless: no scheme before the ":" is a relative address.
      {"<a href=\":\">[:]</a>", ""},
      {"<a href=\"1:x\">", ""},
      {"<a href=\"a b:c\">", ""},
      {"<a href=\" HTTPS://x/\">", ""},
      // Harmless: what the browser does not read as url() or a position.
      {"<span style=\"background:u/**/rl(x)\">", ""},
      {"<span style=\"background:url&amp;lpar;x)\">", ""},
      {"<span style=\"position:static;color:red\">", ""},
      {"<span style=\"margin:\xEF\xBF\xBD" "expression-1em;font-family:behavior\">", ""},  // names, no call
      {"<span style=\"font-family:'Noto';margin-left:1em\">", ""},
      {"<span style='font-family:\"url(x) \\\" position:fixed\"'>", ""},  // inside a string
  };
  for (const auto& c : cases) {
    const auto problems = live_markup::Problems(c.page);
    EXPECT_EQ(problems.empty() ? "" : problems.front(), c.problem) << c.page;
  }
}

}  // namespace
