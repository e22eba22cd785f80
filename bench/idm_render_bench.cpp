// The IDM renderer frame against the least any renderer must do: a title of
// 300 exact and 10 prefix rules renders 100 MB of entry XML (entries of about
// 2 KB, one renderer call each), against TokenizeMarkup over each entry plus
// a plain copy of its tokens into the page. Both run three times, rounds
// interleaved; the median and range of each, and the ratio frame / baseline
// of each round, are printed.
//   idm_render_bench [megabytes]   (default 100)
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/markup.h"
#include "readers/idm/render/idm_rules.h"

namespace {

constexpr int kElements = 150;  // opening and closing rows: 300 exact rules
constexpr int kPrefixes = 10;

// Row texts live as long as the table (a deque never moves them).
std::deque<std::string> g_texts;

IdmRuleTable MakeTable() {
  std::vector<IdmRule> rules;
  for (int i = 0; i < kElements; ++i) {
    g_texts.push_back("t" + std::to_string(i));
    const std::string_view name = g_texts.back();
    g_texts.push_back("/t" + std::to_string(i));
    const std::string_view close = g_texts.back();
    g_texts.push_back("<span class=\"c" + std::to_string(i) + "\">");
    const std::string_view open = g_texts.back();
    IdmAction a{.text = open};
    if (i % 10 == 0) a.markAfter = IdmMarker::kKeyOpen;
    rules.push_back(IdmRule{.key = name, .action = a});
    IdmAction c{.text = "</span>"};
    if (i % 10 == 0) c.markBefore = IdmMarker::kKeyClose;
    rules.push_back(IdmRule{.key = close, .action = c});
  }
  rules.push_back(IdmRule{.key = "entry"});
  rules.push_back(IdmRule{.key = "/entry"});
  for (int i = 0; i < kPrefixes; ++i) {
    g_texts.push_back("p" + std::to_string(i) + "-");
    rules.push_back(IdmRule{.match = IdmMatch::kNamePrefix, .key = g_texts.back(),
                            .action = {.text = "<i>"}});
  }
  return IdmRuleTable(std::move(rules), IdmFallback::kRedEscaped);
}

// Entries of known elements and text runs, with tags that only prefix rows
// take and, rarely, tags no rule takes.
std::vector<std::string> MakeEntries(size_t megabytes) {
  std::mt19937 rng(29);
  std::vector<std::string> entries;
  size_t total = 0;
  const size_t target = megabytes << 20;
  const char* words[] = {"the ", "fruit ", "of ", "an ", "apple tree ", "&amp; ", "(informal) ",
                         "colour ", "sb/sth ", "to ", "make ", "something "};
  while (total < target) {
    std::string e = "<entry>";
    while (e.size() < 2000) {
      const int el = static_cast<int>(rng() % kElements);
      e += "<t" + std::to_string(el) + (rng() % 3 == 0 ? " type=\"x\">" : ">");
      for (int w = static_cast<int>(rng() % 6); w >= 0; --w) e += words[rng() % std::size(words)];
      if (rng() % 8 == 0) e += "<p" + std::to_string(rng() % kPrefixes) + "-x/>";
      if (rng() % 100 == 0) e += "<unknown a=\"b\">";
      e += "</t" + std::to_string(el) + ">";
    }
    e += "</entry>";
    total += e.size();
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  const IdmRuleTable table = MakeTable();
  const std::vector<std::string> entries = MakeEntries(megabytes);
  size_t bytes = 0;
  for (const std::string& e : entries) bytes += e.size();
  std::printf("%zu entries, %.1f MB of XML, %zu rules\n", entries.size(), bytes / 1048576.0,
              table.size());

  std::vector<double> frame, baseline, ratios;
  size_t out1 = 0, out2 = 0;
  for (int round = 0; round < 3; ++round) {
    std::string page;
    auto start = bench::Clock::now();
    for (const std::string& e : entries) {
      page.clear();
      IdmRenderCall call(table, page, IdmMode::kNormal, "0123456789ABCDEF0123456789ABCDEF");
      call.Run(e);
      out1 += page.size();
    }
    frame.push_back(bench::Seconds(start));

    std::vector<std::string> tokens;
    if (std::getenv("IDM_BENCH_FRAME_ONLY")) continue;  // for profiling the frame
    start = bench::Clock::now();
    for (const std::string& e : entries) {
      page.clear();
      tokens.clear();
      TokenizeMarkup(e, tokens, false);
      for (const std::string& t : tokens) page += t;
      out2 += page.size();
    }
    baseline.push_back(bench::Seconds(start));
    ratios.push_back(frame.back() / baseline.back());
  }
  auto report = [](const char* what, const std::vector<double>& v) {
    std::printf("%-28s median %.3f s  range %.3f - %.3f s\n", what, bench::Median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  report("frame (rules)", frame);
  report("TokenizeMarkup + copy", baseline);
  std::printf("ratio frame / baseline: median %.2f  range %.2f - %.2f  (output %zu / %zu bytes)\n",
              bench::Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()), out1 / 3, out2 / 3);
  return 0;
}
