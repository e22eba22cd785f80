#include "readers/idm/render/idm_row_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// The rows a builder makes, as a table renders them; the closing names it
// made stay valid while the builder lives, however many it made.
TEST(IdmRowBuilder, RowsAsTheyRead) {
  IdmRowBuilder b;
  b.Elements({"b", "strong"}, "<b>", "</b>");
  b.Silent({"s"});
  b.Dropped({"br/"});
  b.Marked("kw", "<i>", "</i>", IdmMarker::kKeyOpen, IdmMarker::kKeyClose);
  b.TokenPrefix("<span class=\"x\"", {.text = "[x]"});
  for (int i = 0; i < 200; ++i) b.Closing("filler" + std::to_string(i));
  const IdmRuleTable table(b.rows, IdmFallback::kEscaped);
  const auto render = [&](std::string_view xml, IdmMode mode) {
    std::string page;
    IdmRenderCall call(table, page, mode, "");
    call.Run(xml);
    return page;
  };
  EXPECT_EQ(render("<b>1</b><strong>2</strong><s>3</s><br/><span class=\"x\" a=\"1\">", IdmMode::kNormal),
            "<b>1</b><b>2</b>3[x]");
  EXPECT_EQ(render("<kw>w</kw>", IdmMode::kNormal), "<i>w</i>");
  EXPECT_EQ(render("<kw>w</kw>", IdmMode::kIndexMarker),
            "<i>" + std::string(kIdmKeyOpen) + "w" + std::string(kIdmKeyClose) + "</i>");
  EXPECT_EQ(render("<S>", IdmMode::kNormal), "&lt;S&gt;");
  EXPECT_EQ(b.rows.size(), 10u);
}

}  // namespace
