#include "readers/idm/render/render_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include "common/markup.h"

namespace {

constexpr std::pair<IdmElement, const char*> kPairs[] = {
    {IdmElement::kDl, "dl"}, {IdmElement::kDt, "dt"}, {IdmElement::kDd, "dd"}, {IdmElement::kUl, "ul"}};

std::optional<size_t> Last(std::string_view text, const std::string& tag) {
  const size_t at = text.rfind(tag);
  return at == std::string_view::npos ? std::nullopt : std::optional<size_t>(at);
}

void ExpectBalanceAsChecked(IdmRenderOutput& out, const std::string& context) {
  const std::string_view text = out.CurrentText();
  for (const auto& [element, name] : kPairs) {
    const std::string open = std::string("<") + name + ">";
    const std::string close = std::string("</") + name + ">";
    ASSERT_EQ(out.Balance(element), CheckElementBalance(text, open, close))
        << name << " in \"" << text << "\" after " << context;
    ASSERT_EQ(out.LastTag(element, false), Last(text, open)) << name << " in \"" << text << "\" after " << context;
    ASSERT_EQ(out.LastTag(element, true), Last(text, close)) << name << " in \"" << text << "\" after " << context;
  }
}

TEST(IdmRenderOutput, EditsStayWithinTheCall) {
  std::string page = "earlier entry<dl>";
  IdmRenderOutput out(page);
  EXPECT_EQ(out.Mark(), 0u);
  EXPECT_FALSE(out.EndsWith("<dl>"));  // before the call
  EXPECT_FALSE(out.RemoveSuffix("<dl>"));
  EXPECT_FALSE(out.InsertBeforeLast("x"));
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementBalanced);
  out.Append("ab");
  EXPECT_TRUE(out.InsertBeforeLast("<i>"));
  EXPECT_EQ(page, "earlier entry<dl>a<i>b");
  EXPECT_TRUE(out.RemoveSuffix("<i>b"));
  out.CutBack(0);
  EXPECT_EQ(page, "earlier entry<dl>");
  out.CutBack(5);  // beyond the output: nothing
  EXPECT_EQ(page, "earlier entry<dl>");

  // Buffers: current output switched, identity tested, appended in order.
  const auto panel = out.Buffer("panel");
  const auto other = out.Buffer("other");
  EXPECT_EQ(out.Buffer("panel"), panel);
  out.SwitchTo(panel);
  EXPECT_TRUE(out.IsCurrent(panel));
  out.Append("<dl><dt>P");
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementOneCloseMissing);
  out.SwitchTo(other);
  out.Append("O");
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementBalanced);
  out.SwitchToMain();
  out.Append("body");
  out.AppendBuffersToMain({other, panel});
  EXPECT_EQ(page, "earlier entry<dl>bodyO<dl><dt>P");
  EXPECT_EQ(out.Text(panel), "");
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementOneCloseMissing);
}

TEST(IdmRenderOutput, LastTagFollowsTheEdits) {
  std::string page = "earlier</dt><dl>";
  IdmRenderOutput out(page);
  EXPECT_EQ(out.LastTag(IdmElement::kDt, true), std::nullopt);  // before the call
  EXPECT_EQ(out.LastTag(IdmElement::kDl, false), std::nullopt);
  out.Append("<dl><dt>a</dt>, <dt>b</dt><dl class=\"x\"></dl>");
  EXPECT_EQ(out.LastTag(IdmElement::kDl, false), 0u);  // "<dl " is no "<dl>"
  EXPECT_EQ(out.LastTag(IdmElement::kDt, true), 21u);
  EXPECT_EQ(out.LastTag(IdmElement::kDt, false), 16u);
  EXPECT_EQ(out.LastTag(IdmElement::kDl, true), 40u);
  EXPECT_TRUE(out.Replace(9, 5, ""));  // the first "</dt>"
  EXPECT_EQ(page, "earlier</dt><dl><dl><dt>a, <dt>b</dt><dl class=\"x\"></dl>");
  EXPECT_EQ(out.LastTag(IdmElement::kDt, true), 16u);
  EXPECT_EQ(out.Balance(IdmElement::kDt), kElementOneCloseMissing);
  EXPECT_TRUE(out.Replace(16, 5, "<b>"));
  EXPECT_EQ(out.LastTag(IdmElement::kDt, true), std::nullopt);
  EXPECT_TRUE(out.Replace(0, 0, "</dt>"));  // before every counted tag: they move
  EXPECT_EQ(out.LastTag(IdmElement::kDt, true), 0u);
  EXPECT_EQ(out.LastTag(IdmElement::kDl, false), 5u);
}

TEST(IdmRenderOutput, ReplaceARangeOfThisCallsPart) {
  std::string page = "before<dl>";
  IdmRenderOutput out(page);
  out.Append("a <!--M--> b<dt>c");
  EXPECT_TRUE(out.Replace(2, 8, "<dl><dd>L</dd>"));  // the marker by a link
  EXPECT_EQ(page, "before<dl>a <dl><dd>L</dd> b<dt>c");
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementOneCloseMissing);
  EXPECT_TRUE(out.Replace(out.CurrentText().find("<dt>") + 4, 0, "</dt>"));  // an insertion
  EXPECT_EQ(out.Balance(IdmElement::kDt), kElementBalanced);
  EXPECT_TRUE(out.Replace(0, 1, ""));  // a deletion
  EXPECT_TRUE(out.Replace(out.Mark(), 0, "!"));  // at the very end
  EXPECT_EQ(page, "before<dl> <dl><dd>L</dd> b<dt></dt>c!");
  // Ranges outside the part change nothing: nothing before the call is reachable.
  EXPECT_FALSE(out.Replace(out.Mark() + 1, 0, "x"));
  EXPECT_FALSE(out.Replace(out.Mark() - 1, 2, "x"));
  EXPECT_EQ(page, "before<dl> <dl><dd>L</dd> b<dt></dt>c!");
  // A cut that splits a tag, then an edit that joins one again.
  EXPECT_TRUE(out.Replace(1, 2, ""));  // "<dl>" loses "<d"
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementBalanced);
  EXPECT_TRUE(out.Replace(1, 0, "<d"));
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementOneCloseMissing);
  // An open tag with attributes counts until an edit closes it itself.
  out.CutBack(0);
  out.Append("<dl class=x>a");
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementOneCloseMissing);
  EXPECT_TRUE(out.Replace(11, 1, "/>"));
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementBalanced);
  EXPECT_TRUE(out.Replace(10, 1, "<b>"));  // a tag before its "/>" again
  EXPECT_EQ(out.Balance(IdmElement::kDl), kElementOneCloseMissing);
}

TEST(IdmRenderOutput, BalanceEqualsCheckElementBalanceUnderRandomEdits) {
  // Pieces that make, split and break the tags counted, and the "/>" and
  // "<" that decide whether an open tag with attributes closes itself.
  const std::string pieces[] = {"<dl>", "</dl>", "<dl ", "<dt>", "</dt>", "<dt class=\"x\">",
                                "<dd>", "</dd>", "<dd />", "<ul>", "</ul>", "<ul id=u/>", "<",
                                "/", ">", "/>", "d", "l", "t", " ", "text", "<b>", "</", "u"};
  std::mt19937 rng(2029);
  for (int round = 0; round < 1200; ++round) {
    std::string page = rng() % 2 ? "<dl><dd" : "";
    IdmRenderOutput out(page);
    const auto panel = out.Buffer("panel");
    for (int step = 0; step < 60; ++step) {
      const unsigned op = rng() % 10;
      std::string what;
      if (op < 5) {
        const std::string& p = pieces[rng() % std::size(pieces)];
        out.Append(p);
        what = "append " + p;
      } else if (op == 5) {
        out.CutBack(out.Mark() ? rng() % (out.Mark() + 1) : 0);
        what = "cut back";
      } else if (op == 6) {
        const std::string& p = pieces[rng() % std::size(pieces)];
        out.InsertBeforeLast(p);
        what = "insert " + p;
      } else if (op == 7) {
        const std::string& p = pieces[rng() % std::size(pieces)];
        out.RemoveSuffix(p);
        what = "remove " + p;
      } else if (op == 8 && rng() % 2) {
        // A range anywhere in the output (an empty one: an insertion).
        const std::string& p = pieces[rng() % std::size(pieces)];
        const size_t at = rng() % (out.Mark() + 1);
        const size_t length = rng() % (std::min<size_t>(out.Mark() - at, 8) + 1);
        EXPECT_TRUE(out.Replace(at, length, p));
        what = "replace " + std::to_string(at) + "+" + std::to_string(length) + " by " + p;
      } else if (op == 8) {
        out.SwitchTo(out.IsCurrent(panel) ? IdmRenderOutput::kMain : panel);
        what = "switch";
      } else {
        const size_t keep = out.Mark() > 3 ? out.Mark() - 3 : 0;
        out.CutBack(keep);
        what = "cut 3";
      }
      // Asked after some edits only: the counts catch up over several
      // edits, cuts of bytes not counted yet among them.
      if (rng() % 3 == 0) ExpectBalanceAsChecked(out, what);
      if (HasFatalFailure()) return;
    }
    out.SwitchToMain();
    out.AppendBuffersToMain({panel});
    ExpectBalanceAsChecked(out, "buffers appended");
    if (HasFatalFailure()) return;
  }
}

}  // namespace
