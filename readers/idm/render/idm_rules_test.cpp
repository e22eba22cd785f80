#include "readers/idm/render/idm_rules.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <string>

#include "common/markup.h"

#include "tests/support/idm_render_support.h"

namespace {

using idm_test::GoldenRow;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

std::string Render(const IdmRuleTable& table, std::string_view xml, IdmMode mode,
                   std::string page = "") {
  IdmRenderCall call(table, page, mode, kCode);
  call.Run(xml);
  return page;
}

TEST(IdmTagName, NamesAsGetTagName) {
  std::mt19937 rng(8);
  const std::string alphabet = "<>/ ax";
  for (int round = 0; round < 20000; ++round) {
    std::string token;
    const int n = static_cast<int>(rng() % 9);
    for (int i = 0; i < n; ++i) token.push_back(alphabet[rng() % alphabet.size()]);
    if (rng() % 2) token.insert(0, "<");
    std::string slow, buffer = "old";
    std::string_view fast = "old";
    const bool expected = GetTagName(token, slow, false);
    ASSERT_EQ(IdmTagName(token, fast, buffer), expected) << token;
    if (expected) {
      ASSERT_EQ(fast, slow) << token;
    } else {
      ASSERT_EQ(fast, "") << token;
    }
  }
}

TEST(IdmRuleTable, FirstMatchInTableOrderWins) {
  const IdmRuleTable table(
      {
          {.match = IdmMatch::kToken, .key = "<x-a>", .forbidFlags = 4, .action = {.text = "[exact]"}},
          {.match = IdmMatch::kTokenPrefix, .key = "<x-first", .action = {.text = "[token]"}},
          {.key = "x-a", .contains = "kind=\"b\"", .action = {.text = "[named b]"}},
          {.match = IdmMatch::kNamePrefix, .key = "x-", .action = {.text = "[prefix]"}},
          {.key = "x-a", .action = {.text = "[named]"}},
          {.key = "m", .requireFlags = 2, .action = {.text = "[m with flag]"}},
          {.key = "m", .forbidFlags = 2, .action = {.text = "[m]", .setFlags = 2}},
          {.key = "/m", .action = {.text = "[/m]", .clearFlags = 2}},
      },
      IdmFallback::kDrop);
  const struct {
    const char* tag;
    const char* expected;
  } cases[] = {
      {"<x-first>", "[token]"},       // a token prefix row before every other
      {"<x-a kind=\"b\">", "[named b]"},
      {"<x-a>", "[exact]"},           // a whole-token row before every other
      {"<x-a >", "[prefix]"},         // not the exact token: the prefix row stands before the named row
      {"<x-other>", "[prefix]"},
      {"<m><m></m><m>", "[m][m with flag][/m][m]"},
      {"<y>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Render(table, c.tag, IdmMode::kNormal), c.expected) << c.tag;
}

// Many rows of one first letter are looked up by the next byte too: the
// answer stays the first row in table order whose test holds, for keys
// that fix that byte and keys that do not (a one-letter prefix, a name
// whose "/" may be the one added for "<x a/>").
TEST(IdmRuleTable, RowsOfOneFirstLetterInTableOrder) {
  const std::vector<IdmRule> rules = {
      {.match = IdmMatch::kTokenPrefix, .key = "<xb "},
      {.match = IdmMatch::kToken, .key = "<xa>"},
      {.match = IdmMatch::kNamePrefix, .key = "x/"},
      {.key = "xa"},
      {.match = IdmMatch::kTokenPrefix, .key = "<xa"},
      {.match = IdmMatch::kNamePrefix, .key = "xb"},
      {.key = "xb/"},
      {.match = IdmMatch::kTokenPrefix, .key = "<x/"},
      {.match = IdmMatch::kTokenPrefix, .key = "<x "},
      {.key = "x"},
      {.match = IdmMatch::kTokenPrefix, .key = "<xab"},
      {.match = IdmMatch::kNamePrefix, .key = "x"},
      {.match = IdmMatch::kTokenPrefix, .key = "<"},
  };
  const IdmRuleTable table(rules, IdmFallback::kDrop);
  std::mt19937 rng(12);
  const std::string alphabet = "xab /";
  for (int round = 0; round < 20000; ++round) {
    std::string token = "<";
    for (int n = static_cast<int>(rng() % 6); n > 0; --n) token.push_back(alphabet[rng() % alphabet.size()]);
    token += rng() % 3 ? ">" : "/>";
    std::string name;
    if (!GetTagName(token, name, false)) continue;
    const IdmRule* expected = nullptr;
    for (const IdmRule& r : rules) {
      const bool holds = r.match == IdmMatch::kName         ? name == r.key
                         : r.match == IdmMatch::kNamePrefix ? name.starts_with(r.key)
                         : r.match == IdmMatch::kToken      ? token == r.key
                                                            : token.starts_with(r.key);
      if (holds) {
        expected = &r;
        break;
      }
    }
    // A row is told by its kind and key (no two rows share both).
    auto row = [](const IdmRule* r) {
      return r == nullptr ? std::string("none") : std::to_string(static_cast<int>(r->match)) + std::string(r->key);
    };
    ASSERT_EQ(row(table.Find(name, token, 0)), row(expected)) << token;
  }
}

// Rows of one name that search the token for texts and test flags: the
// answer is the first row in table order whose text the token holds and
// whose flags hold, with or without the cache of a rendering, for tokens
// short and long, repeated with other flags, and many enough to collide.
TEST(IdmRuleTable, TextRowsAndCachedAnswers) {
  const std::vector<IdmRule> rules = {
      {.key = "c", .contains = "_Text_Bold_Green"},
      {.key = "c", .contains = "_Text_Bold", .requireFlags = 1},
      {.key = "c", .contains = "ab", .forbidFlags = 2},
      {.key = "c", .contains = "b\"", .requireFlags = 2},
      {.key = "c", .contains = "_T"},
      {.key = "c", .contains = "a"},
      {.key = "c", .requireFlags = 4},
      {.key = "d", .contains = "_Green>"},  // at the token's very end
      {.key = "d", .contains = "x"},
  };
  const IdmRuleTable table(rules, IdmFallback::kDrop);
  auto expected = [&](std::string_view name, std::string_view token, uint32_t flags) -> const IdmRule* {
    for (size_t i = 0; i < rules.size(); ++i) {
      const IdmRule& r = rules[i];
      if (r.key != name || (flags & r.requireFlags) != r.requireFlags || (flags & r.forbidFlags) != 0) continue;
      if (r.contains.empty() || token.find(r.contains) != std::string_view::npos) return &r;
    }
    return nullptr;
  };
  const std::vector<std::string> pieces = {"_Text_Bold", "_Green", "_T", "a", "b\"", "x", "_", "ext", "=\"", " "};
  std::mt19937 rng(52);
  std::vector<std::string> tokens;
  for (int n = 0; n < 400; ++n) {
    std::string t = rng() % 4 ? "<c" : "<d";
    for (int k = static_cast<int>(rng() % 6); k > 0; --k) t += pieces[rng() % pieces.size()];
    tokens.push_back(t + ">");
  }
  IdmFindCache cache;
  for (int round = 0; round < 5000; ++round) {
    const std::string& t = tokens[rng() % tokens.size()];
    const std::string_view name = std::string_view(t).substr(1, 1);
    const uint32_t flags = rng() % 8;
    const IdmRule* fresh = table.Find(name, t, flags);
    const IdmRule* want = expected(name, t, flags);
    // The table keeps copies of the rows: the same row has the same fields.
    auto fields = [](const IdmRule* r) {
      return r ? std::make_tuple(std::string(r->key), std::string(r->contains), r->requireFlags, r->forbidFlags)
               : std::make_tuple(std::string("none"), std::string(), 0u, 0u);
    };
    ASSERT_EQ(fields(fresh), fields(want)) << t << " " << flags;
    ASSERT_EQ(table.Find(name, t, flags, &cache), fresh) << t << " " << flags;
  }
}

TEST(IdmRenderCall, ActionsInTheThreeModes) {
  const IdmRuleTable table(
      {
          {.key = "hw", .action = {.text = "<b>", .markAfter = IdmMarker::kKeyOpen}},
          {.key = "/hw", .action = {.text = "</b>", .markBefore = IdmMarker::kKeyClose}},
          {.key = "d", .action = {.text = "<i>", .plainText = "(", .markerText = "{"}},
          {.key = "skip", .action = {.text = "[", .skipToClose = true}},
          {.key = "to", .action = {.skipToClose = true, .closeText = "<end/>"}},
          {.key = "sup", .action = {.text = "<sup>", .pushPending = 1, .pendingText = "</sup>"}},
          {.key = "/sup", .action = {.popPending = 1}},
          {.key = "q", .action = {.text = "<q>", .pushPending = 2, .pendingText = "</q>"}},
          {.key = "u", .action = {.text = "<u>", .pushPending = 2, .pendingText = "</u>"}},
          {.key = "/all", .action = {.text = "|", .flushPending = 2}},
          {.key = "par", .contains = "c=\"x\"", .action = {.text = "<p>", .pendingText = "</p>", .setPending = 3}},
          {.key = "par", .action = {.setPending = 3}},
          {.key = "/par", .action = {.writePending = 3}},
          {.key = "panel", .action = {.text = "<p>", .switchTo = "panel"}},
          {.key = "/panel", .action = {.text = "</p>", .returnToMain = true}},
          {.key = "a", .action = {.copyTag = true}},
          {.key = "/a", .action = {.copyTag = true}},
          {.key = "snd/",
           .action = {.media = {.kind = IdmMediaKind::kSound, .marker = "_A", .attribute = "f"}}},
          {.key = "pic/",
           .action = {.media = {.kind = IdmMediaKind::kImage, .marker = "_I", .attribute = "src",
                                .suffix = ".png"}}},
      },
      IdmFallback::kRedEscaped);
  const std::string sound = std::string("<span style=\"font-variant:normal; font-style:normal; "
                                        "font-weight:normal;\"><!-- VR_SUPPORTED_SOUND --><a href=\"../temp/vrd_") +
                            kCode + "_Ax.mp3\">[音声]</a></span>";
  const std::string picture = std::string("<img src=\"../temp/vrd_") + kCode +
                              "_Ip.png\" style=\"max-width:100%; \" />";
  const std::vector<GoldenRow> rows = {
      {"", ""},
      {"text &amp; more", "text &amp; more"},  // text as the entry has it
      {"<hw>go</hw>", "<b>go</b>", std::nullopt,
       std::string("<b>") + idm_test::kKeyOpen + "go" + idm_test::kKeyClose + "</b>"},
      {"<d>x", "<i>x", "(x", "{x"},
      {"a<skip>b<c>d</c></skip>e", "a[e"},
      {"a<skip>b", "a["},  // no close: the rest is skipped
      {"<to>x<end/>y", "y"},
      {"<sup>2</sup>.</sup>", "<sup>2</sup>."},
      // A flush writes the slot oldest first, before the action's text, and
      // empties it; what is left at the end is dropped.
      {"<q>a<u>b</all>c</all><u>d", "<q>a<u>b</q></u>|c|<u>d"},
      // One text per slot: set by each opening, written (and kept) by each close.
      {"</par><par c=\"x\">a</par>b</par>", "<p>a</p>b</p>"},
      {"<par c=\"x\">a<par>b</par>c</par>", "<p>abc"},
      {"<par c=\"x\"><par c=\"x\">a</par></par>", "<p><p>a</p></p>"},
      {"<panel>side</panel>body", "body"},  // the panel waits in its buffer
      // A link of the entry is no link of the reader's: only its end stays.
      {"<a href=\"x\" onclick=\"f()\">l</a>", "l</a>"},
      {"<snd f=\"dir/x.mp3\"/>", sound, ""},
      {"<pic src=\"p\"/>", picture, ""},
      {"<snd g=\"x\"/>", ""},  // no attribute, no link
      {"<unknown a=\"&\">", "<span style=\"color:#FF0000;\" >&lt;unknown a=&quot;&amp;&quot;&gt;</span>"},
      {"x<cut a=\"b", "x&lt;cut a=&quot;b"},  // a tag cut off by the end is shown
  };
  idm_test::ExpectGolden([&](std::string_view xml, IdmMode mode) { return Render(table, xml, mode); },
                         rows);

  // The panel: written to its buffer, which the title appends at the end.
  std::string page = "before|";
  IdmRenderCall call(table, page, IdmMode::kNormal, kCode);
  call.Run("<panel>side</panel>body");
  EXPECT_EQ(page, "before|body");
  call.out.AppendBuffersToMain({call.out.Buffer("panel")});
  EXPECT_EQ(page, "before|body<p>side</p>");
}

TEST(IdmRenderCall, Fallbacks) {
  const std::pair<IdmFallback, const char*> cases[] = {
      {IdmFallback::kRedEscaped, "<span style=\"color:#FF0000;\" >&lt;q&gt;</span>t"},
      {IdmFallback::kRedBoldFont, "<b><font color=\"#FF0000\">&lt;q&gt;</font></b>t"},
      {IdmFallback::kEscaped, "&lt;q&gt;t"},
      {IdmFallback::kDrop, "t"},
  };
  for (const auto& [fallback, expected] : cases) {
    const IdmRuleTable table({}, fallback);
    EXPECT_EQ(Render(table, "<q>t", IdmMode::kNormal), expected);
  }
  // A title's own red span.
  const IdmRuleTable own({}, IdmFallback::kRedEscaped, "<span style=\"color:#FF0000; \">");
  EXPECT_EQ(Render(own, "<q a=\"1\">t", IdmMode::kNormal),
            "<span style=\"color:#FF0000; \">&lt;q a=&quot;1&quot;&gt;</span>t");
}

// A skip that ends at a token's beginning, a title's own text rule, and a
// walk that starts where the title put the cursor.
TEST(IdmRenderCall, PrefixSkipsTextRuleAndPlacedStart) {
  struct Text {
    static void Rule(IdmRenderCall& call, std::string_view text) {
      call.out.Append(text == "&#xA0;" ? std::string_view(" ") : text);
    }
  };
  const IdmRuleTable table(
      {
          {.key = "panel", .action = {.text = "[", .skipToClose = true, .closeText = "</panel",
                                      .closeIsPrefix = true}},
          {.key = "s", .action = {.pushPending = 0, .pendingText = "</s>"}},
          {.key = "/x", .action = {.flushPending = 0}},
      },
      IdmFallback::kDrop);
  const std::pair<const char*, const char*> cases[] = {
      {"a<panel>b<i>c</i></panel x=\"1\">d", "a[d"},  // the close by its beginning
      {"a<panel>b</panelled>d", "a[d"},               // a longer name that begins so
      {"a<panel>b</pane>d", "a["},                     // none: the rest is skipped
      {"<s><s></x>|</x>", "</s></s>|"},
  };
  for (const auto& [xml, expected] : cases) EXPECT_EQ(Render(table, xml, IdmMode::kNormal), expected) << xml;

  std::string page = "page|";
  IdmRenderCall call(table, page, IdmMode::kNormal, kCode);
  call.textAction = Text::Rule;
  call.Tokenize("skipped<body>&#xA0;<s>a&#xA0;b</x>&#xA0;<s>x<cut");
  EXPECT_EQ(call.cursor.current(), "skipped");
  ASSERT_TRUE(call.cursor.SkipTo("<body>"));
  call.cursor.Next();
  call.RunTokens();
  // Only a whole text token is the title's; a cut-off tag is still shown.
  EXPECT_EQ(page, "page| a&#xA0;b</s> x&lt;cut");
  EXPECT_TRUE(call.cursor.AtEnd());
}

// The text hook sees each copied text token where it landed, a cut-off tag
// (shown escaped) included, and never a tag.
TEST(IdmRenderCall, TextHookSeesEachTextToken) {
  const IdmRuleTable table({{.key = "b", .action = {.text = "<b>"}}}, IdmFallback::kEscaped);
  std::string page = "before|";
  IdmRenderCall call(table, page, IdmMode::kNormal, kCode);
  std::vector<std::string> seen;
  call.state = &seen;
  call.afterText = [](IdmRenderCall& c, size_t from) {
    auto& texts = *static_cast<std::vector<std::string>*>(c.state);
    texts.push_back(std::to_string(from) + ":" + std::string(c.out.CurrentText().substr(from)));
  };
  call.Run("ab<b>c<q>d<cut");
  EXPECT_EQ(page, "before|ab<b>c&lt;q&gt;d&lt;cut");
  EXPECT_EQ(seen, (std::vector<std::string>{"0:ab", "5:c", "15:d", "16:&lt;cut"}));
}

// Pending slots a title replaces (one closing at a time) or flushes (every
// closing owed, oldest first); the other slots are left alone.
TEST(IdmRenderCall, SetAndFlushPendingSlots) {
  const IdmRuleTable table(
      {
          {.key = "s", .action = {.text = "<p>", .pendingText = "</p>", .setPending = 2}},
          {.key = "n", .action = {.text = "<ol>", .pendingText = "</ol>", .setPending = 2}},
          {.key = "/s", .action = {.flushPending = 2}},
          {.key = "b", .action = {.text = "<b>", .pushPending = 0, .pendingText = "</b>"}},
          {.key = "i", .action = {.text = "<i>", .pushPending = 0, .pendingText = "</i>"}},
          {.key = "/x", .action = {.flushPending = 0}},
          {.key = "/i", .action = {.popPending = 0}},
          {.key = "bad", .action = {.text = "[bad]", .flushPending = 9, .pushPending = -2}},
      },
      IdmFallback::kDrop);
  const std::vector<GoldenRow> rows = {
      {"<s>a</s>b</s>", "<p>a</p>b"},
      {"<s><n>1</s>", "<p><ol>1</ol>"},            // set replaces what the slot held
      {"<b>x<i>y</x>z</x>", "<b>x<i>y</b></i>z"},  // flush: oldest first, then empty
      {"<b><i>y</i></x>", "<b><i>y</i></b>"},      // pop takes the newest
      {"<b><s>a</s></x>", "<b><p>a</p></b>"},      // slots are apart
      {"<bad/><bad></s>", "[bad]"},
  };
  idm_test::ExpectGolden([&](std::string_view xml, IdmMode mode) { return Render(table, xml, mode); },
                         rows);
}

// A title's own loop copies tags through the allow-list (an element it does
// not know goes) and text as the main loop does.
TEST(IdmRenderCall, CopyTokenFiltersTagsAndKeepsText) {
  const IdmRuleTable table({}, IdmFallback::kDrop);
  std::string page;
  IdmRenderCall copy(table, page, IdmMode::kNormal, kCode);
  for (std::string_view t : {"a &amp; b", "<i class=\"c\" onclick=\"f()\">", "</i>", "<x href=\"javascript:f()\"/>",
                             "<cut \"off"}) {
    copy.CopyToken(t);
  }
  EXPECT_EQ(page, "a &amp; b<i class=\"c\"></i>&lt;cut &quot;off");
}

TEST(IdmRenderCall, SkipsToATokenBeginningAndPendingStacks) {
  const IdmRuleTable table(
      {
          {.key = "c", .action = {.text = "[", .skipToClose = true, .closeText = "</c",
                                  .closeIsPrefix = true}},
          {.key = "s", .action = {.pushPending = 0, .pendingText = "</s>"}},
          {.key = "/x", .action = {.popPending = 0}},
      },
      IdmFallback::kDrop);
  const std::pair<const char*, const char*> cases[] = {
      {"a<c>b<d>e</c >f", "a[f"},        // the close found by its beginning, attributes or not
      {"a<c>b</cx>f", "a[f"},            // and a longer name that begins so
      {"a<c>b</d>f", "a["},              // none: the rest is skipped
      {"<s><s></x>|</x>|</x>", "</s>|</s>|"},
  };
  for (const auto& [xml, expected] : cases) EXPECT_EQ(Render(table, xml, IdmMode::kNormal), expected) << xml;
}

// A title may move the cursor before the loop, and give a later token a
// text of its own that the loop then takes.
TEST(IdmRenderCall, StartsWhereTheCursorStandsAndTakesReplacedTokens) {
  struct Rewrite {
    static void Wrap(IdmRenderCall& call) {
      call.ReplaceToken(1, "(" + std::string(call.cursor.peek(1)) + ")");
    }
    static void Tag(IdmRenderCall& call) { call.ReplaceToken(1, "<b>"); }
    static void Far(IdmRenderCall& call) { call.ReplaceToken(9, "never"); }
  };
  const IdmRuleTable table({{.key = "up", .action = {.custom = Rewrite::Wrap}},
                            {.key = "tag", .action = {.custom = Rewrite::Tag}},
                            {.key = "far", .action = {.custom = Rewrite::Far}},
                            {.key = "b", .action = {.text = "[b]"}}},
                           IdmFallback::kRedEscaped);
  std::string page;
  IdmRenderCall call(table, page, IdmMode::kNormal, kCode);
  call.Tokenize("skipped<start>x<up>y<up><b>z<tag>w<far><up>");
  ASSERT_TRUE(call.cursor.SkipTo("<start>"));
  call.cursor.Next();
  call.RunTokens();
  // A replaced text is written as it now stands, a tag's replacement is
  // text when it is no tag, a text replaced by a tag takes that tag's row;
  // a replacement past the last token does nothing.
  EXPECT_EQ(page, "x(y)(<b>)z[b]");
  EXPECT_EQ(call.tokens.size(), 12u);
}

// Names of every length up to past eight bytes are found exactly: a name
// that shares the first bytes of a key, or is one byte longer or shorter,
// is not; the empty name is a key like any other.
TEST(IdmRuleTable, ExactNamesOfEveryLength) {
  const std::string alphabet = "abcdefghijklmnopqrst";
  std::vector<std::string> keys;
  for (size_t n = 1; n <= alphabet.size(); ++n) keys.push_back(alphabet.substr(0, n));
  std::vector<IdmRule> rules;
  for (const std::string& k : keys) rules.push_back({.key = k, .action = {.text = k}});
  const IdmRuleTable table(rules, IdmFallback::kDrop);
  for (const std::string& k : keys) {
    const IdmRule* r = table.Find(k, "<" + k + ">", 0);
    ASSERT_NE(r, nullptr) << k;
    EXPECT_EQ(r->action.text, k);
    std::string other = k;
    other.back() = 'Z';
    EXPECT_EQ(table.Find(other, "<" + other + ">", 0), nullptr) << other;
    EXPECT_EQ(table.Find(k + "Z", "<" + k + "Z>", 0), nullptr) << k;
  }
  EXPECT_EQ(table.Find("", "<>", 0), nullptr);
  EXPECT_EQ(table.Find(std::string("a\0", 2), "<a>", 0), nullptr);
  const IdmRuleTable withEmpty({{.key = "", .action = {.text = "empty"}}}, IdmFallback::kDrop);
  ASSERT_NE(withEmpty.Find("", "<>", 0), nullptr);
  EXPECT_EQ(withEmpty.Find(std::string(3, '\0'), "<>", 0), nullptr);
}

}  // namespace
