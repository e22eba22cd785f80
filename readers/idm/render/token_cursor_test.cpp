/*
 * Checks where each cursor move ends on a fixed list of four tokens. A table drives one move per
 * row on a fresh cursor; peeking and an empty token list are then checked directly.
 */
#include "readers/idm/render/token_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(IdmTokenCursor, NeverMovesPastTheEnd) {
  std::vector<std::string_view> tokens;
  TokenizeMarkupViews("<a>x</a><b/>", tokens);  // <a> x </a> <b/>
  struct Case {
    const char* what;
    size_t start;                 // current token before the move
    int move;                     // 0 SkipTo, 1 StartAt, 2 SkipToClose, 3 Next, 4 SkipToPrefix
    const char* arg;
    bool result;
    size_t position;              // afterwards
  };
  // Position 4 is the token count, meaning the end. A successful StartAt row expects the index
  // before its match: the match at token 3 gives position 2.
  const Case cases[] = {
      {"skip to a later token", 0, 0, "</a>", true, 2},
      {"skip to a missing token ends", 0, 0, "</c>", false, 4},
      {"skip never matches the current token", 2, 0, "</a>", false, 4},
      {"start at the next token moves nothing", 0, 1, "x", true, 0},
      {"start at a later token", 0, 1, "<b/>", true, 2},
      {"start at a missing token ends", 1, 1, "<c>", false, 4},
      {"skip to the close by name", 0, 2, "a", true, 2},
      {"a close that never comes ends", 1, 2, "b", false, 4},
      {"next from the last token", 3, 3, "", true, 4},
      {"next at the end stays", 4, 3, "", true, 4},
      {"skip from the end stays", 4, 0, "<a>", false, 4},
      {"skip to a token by its beginning", 0, 4, "<b", true, 3},
      {"a prefix skip never matches the current token", 0, 4, "<a", false, 4},
      {"a prefix that no token begins with ends", 1, 4, "<c", false, 4},
  };
  for (const Case& c : cases) {
    IdmTokenCursor cursor(tokens);
    // Four steps from token 0 reach the end, which sets up the rows that start at 4.
    for (size_t i = 0; i < c.start; ++i) cursor.Next();
    // Next() returns nothing, so its rows keep this true and expect true.
    bool result = true;
    switch (c.move) {
      case 0: result = cursor.SkipTo(c.arg); break;
      case 1: result = cursor.StartAt(c.arg); break;
      case 2: result = cursor.SkipToClose(c.arg); break;
      case 4: result = cursor.SkipToPrefix(c.arg); break;
      default: cursor.Next(); break;
    }
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(cursor.position(), c.position) << c.what;
    EXPECT_EQ(cursor.AtEnd(), c.position == 4) << c.what;
  }
  IdmTokenCursor cursor(tokens);
  EXPECT_EQ(cursor.peek(0), "<a>");
  EXPECT_EQ(cursor.peek(3), "<b/>");
  EXPECT_EQ(cursor.peek(4), "");
  // The huge offset is compared with the number of tokens left, 4 here, before it is added to the
  // position, so it yields an empty view.
  EXPECT_EQ(cursor.peek(size_t(-1)), "");
  cursor.SkipTo("nothing");
  EXPECT_EQ(cursor.current(), "");
  // At the end no tokens are left, so even offset 0 is out of range.
  EXPECT_EQ(cursor.peek(0), "");
  EXPECT_EQ(cursor.peek(1), "");
  IdmTokenCursor empty({});
  EXPECT_TRUE(empty.AtEnd());
  // With no tokens the end is position 0, so a failed scan sets the position to 0 again.
  EXPECT_FALSE(empty.SkipTo("x"));
  EXPECT_FALSE(empty.StartAt("x"));
  EXPECT_EQ(empty.position(), 0u);
}

}  // namespace
