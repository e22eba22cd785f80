// The Royal French-Japanese index run on a generated installation of
// 50,000 item pages of about 3 KB (with their head pages and the product's
// headword, conjugation and phrase index pages), made in a temporary folder
// at start and removed at the end:
//  - MakeIndex with a sink that keeps nothing (the run without its merges)
//    against reading and tokenizing every page it reads once, in the same
//    round, warm cache;
//  - MakeIndex with its merges into an index folder;
//  - 10,000 ResolveLink calls at 50,000 items, against a walk of the
//    page-name map in item order for the same names.
// Each figure: the median of 3 rounds and their range.
//
//   royalfj_index_bench [items] [folder]     (default 50000 in /tmp)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/markup.h"
#include "index/index_sink.h"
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
  return name;
}

// A body of about 3 KB: translations with notes, separators, readings,
// jumps and external characters among example text.
std::string Body(uint32_t i, bench::RandomWords& words) {
  static const char* const kJapanese[] = {"見捨てる", "（口語）放棄, 断念", "「歩く・走る」ことをする", "大きい；広い",
                                          "［略］短い言葉", "コーヒー", "行く", "白・黒"};
  std::string body;
  for (int k = 0; body.size() < 2600; ++k) {
    std::string line = "<div class=\"imi\">" + std::to_string(k + 1) + " ";
    line += fj::Yakugo(fj::Sjis(kJapanese[(i + k) % 8]) + fj::Rubi(fj::Sjis("よみ")));
    line += " " + fj::Yakugo(fj::Sjis("訳語") + std::to_string(i % 97)) + " ";
    if (k % 3 == 0) line += fj::Yakugo(fj::Gaiji(0x889F + k % 40) + fj::Sjis("材"));
    line += "<div class=\"yourei\">";
    for (int w = 0; w < 12; ++w) line += words.Word() + " ";
    line += fj::Jump(PageName((i + 7) % 50000), "voir") + "</div></div>\r\n";
    body += line;
  }
  return fj::BodyPage(body);
}

void Generate(const std::string& contents, uint32_t items) {
  bench::RandomWords words(43);
  std::vector<std::vector<fj::IndexRow>> midasi(26), conju(26), seiku(26);
  for (uint32_t i = 0; i < items; ++i) {
    const std::string name = PageName(i);
    const std::string folder = contents + "/itemPages/" + name.substr(0, 1) + "/";
    const std::string head = words.Word() + std::to_string(i);
    fixtures::WriteFixtureFile(folder + name + ".htm", Body(i, words));
    fixtures::WriteFixtureFile(folder + name + "_head.htm", fj::HeadPage(head));
    midasi[i % 26].push_back({name, head + "<sup>1</sup>"});
    conju[i % 26].push_back({name, head + "s"});
    if (i % 5 == 0) seiku[i % 26].push_back({name, words.Word() + " " + words.Word() + " " + fj::Sjis("句の訳")});
  }
  auto write = [&](const char* kind, std::vector<std::vector<fj::IndexRow>>& rows,
                   std::string (*page)(const std::vector<fj::IndexRow>&)) {
    for (int l = 0; l < 26; ++l) {
      const char letter = char('A' + l);
      for (size_t at = 0, n = 0; at < rows[l].size(); at += 500, ++n) {
        const std::vector<fj::IndexRow> part(rows[l].begin() + at, rows[l].begin() + std::min(at + 500, rows[l].size()));
        char name[16];
        std::snprintf(name, sizeof name, "i%c%03zu.htm", letter, n + 1);
        fixtures::WriteFixtureFile(contents + "/index/" + kind + "/" + letter + "/" + name, page(part));
      }
    }
  };
  write("Midasi", midasi, fj::MidasiPage);
  write("Conju", conju, fj::ConjuPage);
  write("Seiku", seiku, fj::SeikuPage);
}

// Every page the run reads, read and tokenized once.
size_t ReadAndTokenize(const std::string& contents) {
  size_t tokens = 0;
  std::vector<std::string> list;
  std::string bytes;
  for (const auto& e : fs::recursive_directory_iterator(contents)) {
    if (!e.is_regular_file() || e.path().string().find("_head") != std::string::npos) continue;
    if (!platform::ReadFile(e.path().string(), bytes)) continue;
    list.clear();
    TokenizeMarkup(bytes, list, true);
    tokens += list.size();
  }
  return tokens;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t items = argc > 1 ? uint32_t(std::atoi(argv[1])) : 50000;
  const std::string folder = (argc > 2 ? std::string(argv[2]) : fs::temp_directory_path().string()) + "/royalfj_bench";
  fs::remove_all(folder);
  const std::string contents = folder + "/Royal/Contents/fr";
  const auto made = bench::Clock::now();
  Generate(contents, items);
  std::printf("Royal FJ index run, %u item pages (generated in %.1f s)\n", items, bench::Seconds(made));
  const std::string work = folder + "/work";
  fs::create_directories(work);

  bench::Series run{"MakeIndex without merges", {}, {}}, baseline{"read + tokenize every page once", {}, {}};
  std::vector<double> merged, resolve, walk;
  size_t kept = 0, tokens = 0;
  ReadAndTokenize(contents);  // warm cache
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(baseline.wall, baseline.cpu, [&] { tokens = ReadAndTokenize(contents); });
    bench::TimeWallAndCpu(run.wall, run.cpu, [&] {
      CVRRoyalFJ fj("Royal", contents, "0123456789ABCDEF0123456789ABCDEF", 1, work);
      bench::DiscardingSink sink;
      fj.MakeIndex(sink, {});
      kept = sink.count;
    });
    fs::remove_all(folder + "/index");
    fs::create_directories(folder + "/index");
    const auto start = bench::Clock::now();
    CVRRoyalFJ fj("Royal", contents, "0123456789ABCDEF0123456789ABCDEF", 1, work);
    if (!MakeIndexNow(fj, folder + "/index")) std::printf("  the run with merges failed\n");
    merged.push_back(bench::Seconds(start));

    // Links: names spread over the map, a tenth of them naming nothing.
    std::vector<std::string> names;
    for (uint32_t i = 0; i < 10000; ++i) names.push_back(i % 10 == 9 ? "Z-99999" : PageName((i * 7919u) % items));
    uint32_t sum = 0, out = 0;
    auto t = bench::Clock::now();
    for (const std::string& n : names) sum += fj.ResolveLink(n.c_str(), &out) ? out : 0;
    resolve.push_back(bench::Seconds(t));
    t = bench::Clock::now();
    for (const std::string& n : names) {
      for (const auto& [number, name] : fj.pageNames) {
        if (name == n) {
          sum -= number;
          break;
        }
      }
    }
    walk.push_back(bench::Seconds(t));
    if (sum != 0) std::printf("  the two lookups differ\n");
  }
  std::printf(" %zu words handed on, %zu tokens in the baseline's pages\n", kept, tokens);
  bench::ReportAgainst({&run}, baseline);
  bench::ReportMedianRange("MakeIndex with its merges", merged);
  bench::ReportMedianRange("10,000 ResolveLink", resolve);
  bench::ReportMedianRange("10,000 walks of the page-name map", walk);
  bench::ReportMedianRange("  ratio: walk / ResolveLink", bench::Ratios(walk, resolve), "x");
  fs::remove_all(folder);
  return 0;
}
