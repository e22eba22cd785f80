// Walking a dictionary's whole browse order, as the full-text index build
// does: GetItemAt(0), then GetNextItem until it says no more. Measured against
// one pass over the same ids in a plain vector in the same run (the floor
// any walk has to pay), with the same per-item work in both.
//
//   browse_order_bench [items] [rounds]   (defaults 200000 and 20)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/browse_order.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/vr_dictionary.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Per-item work shared by both loops, so neither can be optimised away or
// turned into a vector sum.
inline uint64_t Mix(uint64_t h, uint32_t id) { return h * 1099511628211ull ^ id; }

}  // namespace

int main(int argc, char** argv) {
  const uint32_t items = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 200000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;

  char pattern[] = "/tmp/browse_order_bench_XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = pattern;

  // Ids as the readers store them: increasing, with gaps, then the end value.
  std::vector<uint32_t> ids(items);
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  uint32_t id = 0;
  for (uint32_t i = 0; i < items; ++i) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    id += 1 + static_cast<uint32_t>(seed % 7);
    ids[i] = id;
  }
  std::vector<uint32_t> values = ids;
  values.push_back(0xFFFFFFFFu);
  if (!WriteDivMap(dir, values)) {
    std::fprintf(stderr, "cannot write %s\n", DivMapPath(dir).c_str());
    return 1;
  }

  auto owned = std::make_unique<CVRDictionary>("bench", "0123456789ABCDEF0123456789ABCDEF", 1, dir);
  owned->navigationMode = kNavigateByDivMap;
  DictionaryRegistry registry;
  registry.Set(1, std::move(owned));
  CVRDictionary* dic = registry.Find(1);  // used through the base, as callers do

  auto t0 = Clock::now();
  uint32_t first = 0;
  if (!dic->GetItemAt(0, &first)) {
    std::fprintf(stderr, "map not loaded\n");
    return 1;
  }
  const double load = Seconds(t0, Clock::now());

  double best_walk = 1e9, best_floor = 1e9, best_back = 1e9;
  uint64_t walk_hash = 0, floor_hash = 0, back_hash = 0;
  uint32_t walked = 0;
  for (int r = 0; r < rounds; ++r) {
    auto a = Clock::now();
    uint64_t h = 0;
    uint32_t n = 0, cur = 0;
    for (bool ok = dic->GetItemAt(0, &cur); ok; ok = dic->GetNextItem(cur, &cur)) {
      h = Mix(h, cur);
      ++n;
    }
    auto b = Clock::now();
    best_walk = std::min(best_walk, Seconds(a, b));
    walk_hash = h;
    walked = n;

    a = Clock::now();
    h = 0;
    for (uint32_t v : ids) h = Mix(h, v);
    b = Clock::now();
    best_floor = std::min(best_floor, Seconds(a, b));
    floor_hash = h;

    a = Clock::now();
    h = 0;
    for (bool ok = dic->GetItemAt(items - 1, &cur); ok; ok = dic->GetPrevItem(cur, &cur)) h = Mix(h, cur);
    b = Clock::now();
    best_back = std::min(best_back, Seconds(a, b));
    back_hash = h;
  }

  // Jumps: neighbours of ids taken out of order (a link, then "next entry").
  const uint32_t jumps = std::min<uint32_t>(items, 100000);
  auto a = Clock::now();
  uint64_t jh = 0;
  for (uint32_t i = 0; i < jumps; ++i) {
    uint32_t next = 0;
    if (dic->GetNextItem(ids[(uint64_t{i} * 7919) % items], &next)) jh = Mix(jh, next);
  }
  const double jump = Seconds(a, Clock::now());

  std::filesystem::remove_all(dir);

  if (walked != items || walk_hash != floor_hash) {
    std::fprintf(stderr, "walk mismatch: %u of %u items\n", walked, items);
    return 1;
  }
  std::printf("items                    %u\n", items);
  std::printf("load divmap.dat          %.3f ms\n", load * 1e3);
  std::printf("walk GetNextItem         %.3f ms  (%.2f ns/item)\n", best_walk * 1e3, best_walk * 1e9 / items);
  std::printf("walk GetPrevItem         %.3f ms  (%.2f ns/item)\n", best_back * 1e3, best_back * 1e9 / items);
  std::printf("plain vector pass        %.3f ms  (%.2f ns/item)\n", best_floor * 1e3, best_floor * 1e9 / items);
  std::printf("ratio walk / vector      %.2fx\n", best_walk / best_floor);
  std::printf("random GetNextItem       %.2f ns/call (%u calls)\n", jump * 1e9 / jumps, jumps);
  std::printf("(checksums %llx %llx %llx)\n", static_cast<unsigned long long>(walk_hash),
              static_cast<unsigned long long>(back_hash), static_cast<unsigned long long>(jh));
  return 0;
}
