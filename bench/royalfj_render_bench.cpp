// The Royal French-Japanese body renderer on 10,000 generated entry pages
// of about 4 KB (every class span, pronunciations, jumps, external
// characters, references), made in a temporary folder at start and removed
// at the end:
//  - GetHTML of every entry against reading each page, tokenizing it and
//    converting its text from Shift-JIS, in the same round, warm cache;
//  - 200 entries rendered into one page string: the last 20 calls against
//    the first 20 (a call works only on what it writes).
// Each figure: the median of 3 rounds and their range.
//
//   royalfj_render_bench [entries] [folder]     (default 10000 in /tmp)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/encoding.h"
#include "common/markup.h"
#include "platform/file.h"
#include "readers/formats/royalfj/royalfj.h"
#include "tests/fixtures/fixture_file.h"
#include "tests/fixtures/royalfj_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace fj = fixtures::royalfj;

std::string PageName(uint32_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "%c-%05u", 'A' + i % 26, i / 26 + 1);
  return std::string(name, 7);
}

void Generate(const std::string& contents, const std::string& work, uint32_t entries) {
  const std::string rich = fj::RichBody();
  std::string divmap;
  for (uint32_t i = 0; i < entries; ++i) {
    const std::string name = PageName(i);
    std::string body = fj::Span("midasi", "mot" + std::to_string(i));
    while (body.size() < 3800) body += rich.substr(0, rich.find("<hr>"));
    const std::string folder = contents + "/itemPages/" + name.substr(0, 1) + "/";
    fixtures::WriteFixtureFile(folder + name + ".htm", fj::BodyPage(body));
    fixtures::WriteFixtureFile(folder + name + "_head.htm", fj::HeadPage("mot") + fj::VerbButton("00123"));
    divmap += fj::DivMapRecord(i, name);
  }
  fixtures::WriteFixtureFile(work + "/divmap.dat", divmap);
}

size_t TokenizeAndConvert(const CVRRoyalFJ& dic, uint32_t entries) {
  size_t bytes = 0;
  std::string page, utf8;
  std::vector<std::string> tokens;
  for (uint32_t i = 0; i < entries; ++i) {
    if (!platform::ReadFile(dic.ItemPagePath(*dic.SafePageName(i), ""), page)) continue;
    tokens.clear();
    TokenizeMarkup(page, tokens, true);
    for (const std::string& t : tokens) {
      if (t[0] == '<') continue;
      CodePageToUtf8(t, utf8, Cp932);
      bytes += utf8.size();
    }
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t entries = argc > 1 ? uint32_t(std::atoi(argv[1])) : 10000;
  const std::string folder = (argc > 2 ? std::string(argv[2]) : fs::temp_directory_path().string()) + "/royalfj_render";
  fs::remove_all(folder);
  const std::string contents = folder + "/Royal/Contents/fr", work = folder + "/work";
  Generate(contents, work, entries);
  CVRRoyalFJ dic("Royal", contents, "0123456789ABCDEF0123456789ABCDEF", 1, work);
  std::printf("Royal FJ renderer, %u entries\n", dic.GetItemCount());

  bench::Series render{"GetHTML of every entry", {}, {}}, baseline{"read + tokenize + convert every page", {}, {}};
  std::vector<double> first, last;
  size_t out = 0;
  TokenizeAndConvert(dic, entries);  // warm cache
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(baseline.wall, baseline.cpu, [&] { out = TokenizeAndConvert(dic, entries); });
    bench::TimeWallAndCpu(render.wall, render.cpu, [&] {
      for (uint32_t i = 0; i < entries; ++i) {
        std::string html, aux;
        dic.GetHTML(i, {}, true, 16, aux, html);
      }
    });
    // One page of 200 entries; each call timed.
    std::string page, aux;
    std::vector<double> calls;
    for (uint32_t i = 0; i < 200 && i < entries; ++i) {
      const auto start = bench::Clock::now();
      dic.GetHTML(i, {}, i == 0, 16, aux, page);
      calls.push_back(bench::Seconds(start));
    }
    double a = 0, b = 0;
    for (size_t k = 0; k < 20 && k < calls.size(); ++k) {
      a += calls[k];
      b += calls[calls.size() - 1 - k];
    }
    first.push_back(a / 20 * 1e6);
    last.push_back(b / 20 * 1e6);
  }
  std::printf(" %zu bytes of converted text in the baseline\n", out);
  bench::ReportAgainst({&render}, baseline);
  bench::ReportMedianRange("one page: first 20 calls, mean", first, "us");
  bench::ReportMedianRange("one page: last 20 calls, mean", last, "us");
  bench::ReportMedianRange("  ratio: last / first", bench::Ratios(last, first), "x");
  fs::remove_all(folder);
  return 0;
}
