// What the IDM title benchmarks share: the title's MakeIndex in a process
// of its own (its time and peak memory), and the rendering rounds: every generated entry
// through XMLToHTML, shown and in index-marker mode, and every record
// through GetHTML (read from the content cache, headword, footer), against
// TokenizeMarkup plus a plain copy of the tokens into the page over the
// same entries. Three rounds, interleaved; median and range of each, and of
// the ratios per round.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/markup.h"
#include "index/index_sink.h"
#include "readers/idm/idm_dictionary.h"

namespace idm_bench {

// The child's side of the index run: `program --make-index source work
// index` builds the title's index and prints its peak resident memory (of
// this process image: a spawned child's own figure also counts what it
// shared with its parent before exec). The exit code, or -1 when the
// arguments ask for no index.
template <class Title>
int MakeIndexChild(int argc, char** argv, uint32_t type, const char* name, const char* code) {
  if (argc != 5 || std::string(argv[1]) != "--make-index") return -1;
  Title dic(type, name, argv[2], code, 1, argv[3]);
  const bool built = MakeIndexNow(dic, argv[4]);
  std::printf("%ld\n", bench::StatusKiB("VmHWM:"));
  return built ? 0 : 1;
}

// The parent's side: this program as that child on the title at source
// (working folder root/work, index root/index); prints its time and peak
// memory and says whether it built the index.
inline bool RunMakeIndex(const std::string& source, const std::string& root) {
  const bench::ChildRun run =
      bench::RunSelf("--make-index '" + source + "' '" + root + "/work' '" + root + "/index'");
  std::printf("MakeIndex (own process): %s in %.2f s; peak resident %.1f MB\n",
              run.ok ? "built" : "FAILED", run.seconds, static_cast<double>(run.printed) / 1024.0);
  return run.ok;
}

// contents[n] is the entry XML of record n of the title; keepBlanks as the
// title tokenizes its entries.
inline void RenderRounds(CVRIDM& dic, const std::vector<std::string>& contents, bool keepBlanks = false) {
  bench::Series shown{"XMLToHTML, shown", {}, {}}, marked{"XMLToHTML, index-marker mode", {}, {}},
      pages{"GetHTML (page read, headword, footer)", {}, {}},
      baseline{"TokenizeMarkup + copy (baseline)", {}, {}};
  size_t outShown = 0, outBase = 0;
  std::string html, title;
  std::vector<std::string> tokens;
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(shown.wall, shown.cpu, [&] {
      for (const std::string& c : contents) {
        html.clear();
        dic.XMLToHTML(c, html);
        outShown += html.size();
      }
    });
    dic.indexMarkerMode = true;
    bench::TimeWallAndCpu(marked.wall, marked.cpu, [&] {
      for (const std::string& c : contents) {
        html.clear();
        dic.XMLToHTML(c, html);
      }
    });
    dic.indexMarkerMode = false;
    bench::TimeWallAndCpu(pages.wall, pages.cpu, [&] {
      for (uint32_t n = 0; n < contents.size(); ++n) {
        html.clear();
        dic.GetHTML(n, {}, false, 16, title, html);
      }
    });
    bench::TimeWallAndCpu(baseline.wall, baseline.cpu, [&] {
      for (const std::string& c : contents) {
        html.clear();
        tokens.clear();
        TokenizeMarkup(c, tokens, keepBlanks);
        for (const std::string& t : tokens) html += t;
        outBase += html.size();
      }
    });
  }
  std::printf("Rendering, 3 rounds:\n");
  bench::ReportAgainst({&shown, &marked, &pages}, baseline);
  std::printf("(output per round: %zu bytes shown, %zu bytes baseline)\n", outShown / 3, outBase / 3);
}

}  // namespace idm_bench
