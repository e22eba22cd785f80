// Searches over a 200,000-entry text user dictionary: forward, backward,
// keyword, partial (substring and wildcard) and full-text, each answered with
// the dictionary's caches and by the direct scan that derives every index
// word and plain text anew, on the same dictionary in the same run. The hits
// of both must be identical.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The run function appends to or fills the vector it is given and leaves emptying it to the
// caller. It takes the dictionary as a parameter, so the cached and the direct pass go through the
// very same call.
struct Query {
  const char* label;
  std::function<uint32_t(CVRTextDic&, std::vector<VRSearchResultItem>&)> run;
};

// Compares position by position, so the same hits in another order count as different. Two empty
// lists are equal. Only headword, item and dictionary are looked at.
bool SameHits(const std::vector<VRSearchResultItem>& a, const std::vector<VRSearchResultItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].headword != b[i].headword || a[i].itemId != b[i].itemId || a[i].dicId != b[i].dicId)
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t count = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 200000;
  // The process id in the name keeps two runs at the same time from writing over each other's
  // dictionary.
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("userdic_bench_" + std::to_string(::getpid())))
          .string();
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/user.html";

  auto start = Clock::now();
  const std::vector<VRTextItem> items = fixtures::SyntheticTextItems(count, 2024);
  std::string id = "0123456789ABCDEF0123456789ABCDEF";
  if (!WriteTextDicFile("bench", path.c_str(), items, id, false)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  // The time runs from before the items are made, so it covers both making them and writing the
  // file.
  std::printf("dictionary: %u entries, %.1f MB file, made in %.0f ms\n", count,
              std::filesystem::file_size(path) / 1e6, MillisecondsSince(start));

  start = Clock::now();
  CVRTextDic dic("bench", path, id, 1, "");
  std::printf("load (parse): %.0f ms\n", MillisecondsSince(start));

  std::vector<VRSearchResultItem> hits;
  start = Clock::now();
  // Timed apart from the table below, so that the one-time building does not weigh on the first
  // query's mean there.
  dic.SearchIndexKeys(u"KA", 'f', false, hits);
  std::printf("first key search (builds key caches and word tables): %.0f ms\n",
              MillisecondsSince(start));
  hits.clear();
  start = Clock::now();
  dic.SearchFullText(u"kari", hits);
  std::printf("first full-text search (builds plain-text caches): %.0f ms\n\n",
              MillisecondsSince(start));

  const std::vector<Query> queries = {
      {"forward KARITO", [](CVRTextDic& d, auto& h) { return d.SearchIndexKeys(u"KARITO", 'f', false, h); }},
      {"forward exact KARI", [](CVRTextDic& d, auto& h) { return d.SearchIndexKeys(u"KARI", 'f', true, h); }},
      {"forward カリ", [](CVRTextDic& d, auto& h) { return d.SearchIndexKeys(u"カリ", 'f', false, h); }},
      {"backward NEMO", [](CVRTextDic& d, auto& h) { return d.SearchIndexKeys(u"NEMO", 'b', false, h); }},
      {"keyword SUMO", [](CVRTextDic& d, auto& h) { return d.SearchIndexKeys(u"SUMO", 'k', false, h); }},
      {"partial p RITONE", [](CVRTextDic& d, auto& h) { return d.SearchPartial(u"RITONE", 'p', false, h); }},
      {"partial P *ZO?A*", [](CVRTextDic& d, auto& h) { return d.SearchPartial(u"*ZO?A*", 'P', true, h); }},
      {"full text kato ne", [](CVRTextDic& d, auto& h) { return d.SearchFullText(u"kato ne", h); }},
      {"full text qumo", [](CVRTextDic& d, auto& h) { return d.SearchFullText(u"qumo", h); }},
  };

  std::printf("%-22s %8s %12s %12s %9s\n", "query", "hits", "cached ms", "direct ms", "ratio");
  bool allSame = true;
  double worstForward = 0;
  for (const Query& q : queries) {
    // A cached search can be too short to time singly, so the mean of 20 is taken: 10 ms for all
    // of them gives 0.5 ms. The direct scan runs once and is not divided; at 50 ms it would show a
    // ratio of 100x.
    constexpr int kCachedRuns = 20;
    std::vector<VRSearchResultItem> cached, direct;
    dic.SetSearchCacheEnabled(true);
    start = Clock::now();
    for (int i = 0; i < kCachedRuns; ++i) {
      // Without this the hits of all 20 runs could pile up and the comparison with the single
      // direct run would fail.
      cached.clear();
      q.run(dic, cached);
    }
    const double cachedMs = MillisecondsSince(start) / kCachedRuns;
    dic.SetSearchCacheEnabled(false);
    start = Clock::now();
    q.run(dic, direct);
    const double directMs = MillisecondsSince(start);
    const bool same = SameHits(cached, direct);
    // A difference is remembered but does not stop the loop, so the remaining queries still get
    // their rows.
    allSame = allSame && same;
    // Chosen by the label's first word, so renaming a forward query's label would drop it from
    // this figure.
    if (std::string(q.label).starts_with("forward")) worstForward = std::max(worstForward, cachedMs);
    std::printf("%-22s %8zu %12.3f %12.1f %8.0fx%s\n", q.label, cached.size(), cachedMs, directMs,
                directMs / cachedMs, same ? "" : "  HITS DIFFER");
  }
  // The loop leaves the cache off after its last direct scan; the search after the edit is meant
  // to measure the rebuilding, so it must be on again.
  dic.SetSearchCacheEnabled(true);
  std::printf("\nslowest cached forward search: %.3f ms (target under 5 ms)\n", worstForward);

  // One edit invalidates the tables; the next search rebuilds them from the
  // per-item caches, which only the changed item has to derive again.
  if (!dic.AddItem(VRTextItem{{"zzz bench"}, {}, "zzz", "<p>x</p>"})) {
    std::printf("the edit could not be saved\n");
    return 1;
  }
  // Started after the addition has returned, so saving the edit is not part of the figure.
  start = Clock::now();
  hits.clear();
  dic.SearchIndexKeys(u"ZZZ", 'f', false, hits);
  std::printf("first forward search after an edit: %.0f ms\n", MillisecondsSince(start));

  std::filesystem::remove_all(folder);
  std::printf("%s\n", allSame ? "cached and direct hits identical" : "MISMATCH");
  // Only the equality of the hits decides the exit status here; a slow forward search is printed
  // but does not fail the run.
  return allSame ? 0 : 1;
}
