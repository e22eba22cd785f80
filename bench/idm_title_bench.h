// What the IDM title benchmarks share: the title's MakeIndex in a process
// of its own (its time and peak memory), and the rendering rounds over
// generated entries (XMLToHTML shown and in index-marker mode, GetHTML of
// each record) against TokenizeMarkup plus a plain copy of the tokens into
// the page, three rounds interleaved, with medians, ranges and the ratios
// per round.
#pragma once

#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/markup.h"
#include "readers/idm/idm_dictionary.h"

namespace idm_bench {

inline constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
inline constexpr char kMakeIndexSwitch[] = "--make-index";

// Random words of an entry's text (the same sequence for a seed).
class RandomWords {
 public:
  explicit RandomWords(uint32_t seed) : rng_(seed) {}

  std::string Word() {
    static const char* const kWords[] = {
        "the", "fruit", "of", "an", "apple", "tree", "colour", "somebody", "something", "to",
        "make", "run", "quickly", "across", "&amp;", "(informal)", "used", "when", "you", "are",
        "talking", "about", "a", "person", "who", "is", "very", "happy", "with", "their", "work"};
    return kWords[rng_() % std::size(kWords)];
  }
  // One to `most` words, blank-separated.
  std::string Words(int most) {
    std::string s;
    for (int n = 1 + static_cast<int>(rng_() % static_cast<uint32_t>(most)); n > 0; --n) {
      if (!s.empty()) s += ' ';
      s += Word();
    }
    return s;
  }
  bool OneIn(uint32_t n) { return rng_() % n == 0; }
  uint32_t Next() { return static_cast<uint32_t>(rng_()); }

 private:
  std::mt19937 rng_;
};

// Runs fn, adding its wall and CPU seconds to the two lists.
template <typename F>
void Time(std::vector<double>& wall, std::vector<double>& cpu, F&& fn) {
  const auto start = bench::Clock::now();
  const double cpuStart = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  fn();
  cpu.push_back(bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
  wall.push_back(bench::Seconds(start));
}

inline void Report(const char* what, const std::vector<double>& v, const char* unit = "s") {
  std::printf("  %-44s median %8.3f %s  range %8.3f - %8.3f\n", what, bench::Median(v), unit,
              *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

// The child's side: `program --make-index source work index` builds the
// title's index and prints its peak resident memory (of this process image:
// a spawned child's own figure also counts what it shared with its parent
// before exec). Returns the exit code, or -1 when argv asks for no index.
template <class Title>
int MakeIndexChild(int argc, char** argv, uint32_t type, const char* name) {
  if (argc != 5 || std::string(argv[1]) != kMakeIndexSwitch) return -1;
  Title dic(type, name, argv[2], kCode, 1, argv[3]);
  const bool built = dic.MakeIndex(argv[4]);
  std::printf("%ld\n", bench::StatusKiB("VmHWM:"));
  return built ? 0 : 1;
}

// The parent's side: this program as the child on the title below root
// (its working folder root/work, its index root/index), waited for; prints
// and returns whether it built the index.
inline bool RunMakeIndex(const std::string& source, const std::string& root) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' " + kMakeIndexSwitch + " '" + source + "' '" + root +
                              "/work' '" + root + "/index'";
  long peakKiB = -1;
  bool built = false;
  const auto start = bench::Clock::now();
  if (FILE* child = ::popen(command.c_str(), "r")) {
    if (std::fscanf(child, "%ld", &peakKiB) != 1) peakKiB = -1;
    const int status = ::pclose(child);
    built = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  std::printf("MakeIndex (own process): %s in %.2f s; peak resident %.1f MB\n",
              built ? "built" : "FAILED", bench::Seconds(start), static_cast<double>(peakKiB) / 1024.0);
  return built;
}

// The three rendering rounds over the title's records, whose entry XML is
// contents[n] for record n.
inline void RenderRounds(CVRIDM& dic, const std::vector<std::string>& contents) {
  struct Series {
    const char* name;
    std::vector<double> wall, cpu;
  };
  Series shown{"XMLToHTML, shown", {}, {}}, marked{"XMLToHTML, index-marker mode", {}, {}},
      pages{"GetHTML (page read, headword, footer)", {}, {}},
      baseline{"TokenizeMarkup + copy (baseline)", {}, {}};
  size_t outShown = 0, outBase = 0;
  std::string html, title;
  std::vector<std::string> tokens;
  for (int round = 0; round < 3; ++round) {
    Time(shown.wall, shown.cpu, [&] {
      for (const std::string& c : contents) {
        html.clear();
        dic.XMLToHTML(c, html);
        outShown += html.size();
      }
    });
    dic.indexMarkerMode = true;
    Time(marked.wall, marked.cpu, [&] {
      for (const std::string& c : contents) {
        html.clear();
        dic.XMLToHTML(c, html);
      }
    });
    dic.indexMarkerMode = false;
    Time(pages.wall, pages.cpu, [&] {
      for (uint32_t n = 0; n < contents.size(); ++n) {
        html.clear();
        dic.GetHTML(n, {}, false, 16, title, html);
      }
    });
    Time(baseline.wall, baseline.cpu, [&] {
      for (const std::string& c : contents) {
        html.clear();
        tokens.clear();
        TokenizeMarkup(c, tokens, false);
        for (const std::string& t : tokens) html += t;
        outBase += html.size();
      }
    });
  }
  for (const bool cpu : {false, true}) {
    std::printf("Rendering, 3 rounds, %s:\n", cpu ? "thread CPU time" : "wall time");
    for (const Series* s : {&shown, &marked, &pages, &baseline}) Report(s->name, cpu ? s->cpu : s->wall);
    for (const Series* s : {&shown, &marked, &pages}) {
      const std::vector<double>& v = cpu ? s->cpu : s->wall;
      const std::vector<double>& b = cpu ? baseline.cpu : baseline.wall;
      std::vector<double> ratios;
      for (size_t i = 0; i < v.size(); ++i) ratios.push_back(v[i] / b[i]);
      Report((std::string("  ratio: ") + s->name).c_str(), ratios, "x");
    }
  }
  std::printf("(output per round: %zu bytes shown, %zu bytes baseline)\n", outShown / 3, outBase / 3);
}

}  // namespace idm_bench
