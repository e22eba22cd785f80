#include "readers/idm/render/idm_row_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/idm_render_support.h"

namespace {

// The rows come in the order they were given, each element's closing row
// right after its opening one, and they stay valid after the builder moves.
TEST(IdmRowBuilder, RowsInTheOrderGiven) {
  IdmRowBuilder b;
  b.Elements({"sup", "x"}, "<sup>", "</sup>");
  b.Silent({"box"});
  b.Dropped({"br/", "/only"});
  b.Text("star/", "*");
  b.Add({.match = IdmMatch::kTokenPrefix, .key = "<s a=", .action = {.text = "s"}});
  b.Begins({"<u ", "<v>"}, {.text = "uv"});
  const IdmRowBuilder moved = std::move(b);
  const std::pair<std::string, std::string> expected[] = {
      {"sup", "<sup>"}, {"/sup", "</sup>"}, {"x", "<sup>"}, {"/x", "</sup>"}, {"box", ""},
      {"/box", ""},     {"br/", ""},        {"/only", ""},  {"star/", "*"},   {"<s a=", "s"},
      {"<u ", "uv"},    {"<v>", "uv"},
  };
  ASSERT_EQ(moved.rows.size(), std::size(expected));
  for (size_t i = 0; i < moved.rows.size(); ++i) {
    EXPECT_EQ(moved.rows[i].key, expected[i].first) << i;
    EXPECT_EQ(moved.rows[i].action.text, expected[i].second) << i;
  }
  for (size_t i = std::size(expected) - 3; i < moved.rows.size(); ++i) {
    EXPECT_EQ(moved.rows[i].match, IdmMatch::kTokenPrefix) << i;
  }
}

// A marked element and a token-prefix row, as a table renders them in the
// modes that tell them apart.
TEST(IdmRowBuilder, MarkedElementsAndTokenPrefixRows) {
  IdmRowBuilder b;
  b.Marked("kw", "<i>", "</i>", IdmMarker::kKeyOpen, IdmMarker::kKeyClose);
  b.TokenPrefix("<span class=\"x\"", {.text = "[x]"});
  const IdmRuleTable table(b.rows, IdmFallback::kEscaped);
  const auto render = [&](std::string_view xml, IdmMode mode) {
    std::string page;
    IdmRenderCall call(table, page, mode, "");
    call.Run(xml);
    return page;
  };
  EXPECT_EQ(render("<kw>w</kw><span class=\"x\" a=\"1\">", IdmMode::kNormal), "<i>w</i>[x]");
  EXPECT_EQ(render("<kw>w</kw>", IdmMode::kIndexMarker),
            "<i>" + idm_test::kKeyOpen + "w" + idm_test::kKeyClose + "</i>");
  EXPECT_EQ(render("<span class=\"y\">", IdmMode::kNormal), "&lt;span class=&quot;y&quot;&gt;");
}

}  // namespace
