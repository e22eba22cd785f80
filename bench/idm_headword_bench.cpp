// Headwords of a result list from a compressed IDM archive without the
// content cache: 1,000 GetUTF8HeadWord calls (every 200th of 200,000
// records, in order) on a generated title whose headword field is stored in
// 64 KB zlib blocks, against zlib inflating the blocks those headwords lie in
// (each once, read from the same file through the same block table). Each
// runs three times with a fresh dictionary object, rounds interleaved; the
// median and range of each and the ratio of each round are printed.
//   idm_headword_bench [folder]   (default: a folder under /tmp, made once)
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/file.h"
#include "readers/idm/idm_dictionary.h"
#include "tests/fixtures/idm_archive.h"

namespace {

constexpr size_t kRecords = 200000;
constexpr size_t kLookups = 1000;
constexpr size_t kStride = kRecords / kLookups;
constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

std::string HeadwordOf(size_t n) { return "headword-" + std::to_string(n * 7919 % 1000003); }

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp/idm_headword_bench";
  const fixtures::IdmTitleTree tree = fixtures::IdmTitleTreeOf(folder, 10);
  fixtures::IdmField headwords{.name = "TEXTTITLE", .compressed = true, .blockSize = 65536};
  for (size_t n = 0; n < kRecords; ++n) headwords.values.push_back(HeadwordOf(n) + std::string(1, '\0'));
  if (!std::filesystem::exists(tree.entryArchive + "/TEXTTITLE.tda.tdz")) {
    fixtures::IdmField title{.name = "TITLE", .values = {std::string(1, '\0')}};
    title.offsets = std::vector<uint64_t>(kRecords, 0);
    fixtures::WriteIdmArchive(tree.entryArchive, fixtures::IdmArchivePlan{.fields = {title, headwords}});
  }
  const std::vector<uint64_t> offsets = fixtures::IdmValueOffsets(headwords);
  std::vector<uint32_t> items;
  for (size_t n = 0; n < kRecords; n += kStride) items.push_back(static_cast<uint32_t>(n));

  std::vector<double> reader, zlib, ratios;
  uint64_t inflations = 0;
  for (int round = 0; round < 3; ++round) {
    CVRIDM dic(10, "bench", tree.source, kCode, 1, "");
    if (dic.GetItemCount() != kRecords) {
      std::fprintf(stderr, "the archive holds %u records\n", dic.GetItemCount());
      return 1;
    }
    std::string headword;
    size_t checked = 0;
    auto start = bench::Clock::now();
    for (uint32_t n : items) {
      dic.GetUTF8HeadWord(n, headword);
      checked += headword == HeadwordOf(n);
    }
    reader.push_back(bench::Seconds(start));
    inflations = dic.archives().inflations();
    if (checked != items.size()) {
      std::fprintf(stderr, "%zu headwords wrong\n", items.size() - checked);
      return 1;
    }

    // The blocks those headwords lie in, each inflated once.
    start = bench::Clock::now();
    std::string table;
    platform::ReadFile(tree.entryArchive + "/TEXTTITLE.tda.tdz", table);
    platform::File tda(tree.entryArchive + "/TEXTTITLE.tda");
    std::vector<IdmBlock> blocks;
    ParseBlockTable(table, static_cast<uint64_t>(tda.Size()), blocks, nullptr);
    std::set<size_t> needed;
    size_t b = 0;
    for (uint32_t n : items) {
      while (b + 1 < blocks.size() && blocks[b + 1].inflatedStart <= offsets[n]) ++b;
      needed.insert(b);
    }
    std::string stored, inflated;
    size_t total = 0;
    for (size_t i : needed) {
      stored.resize(blocks[i].storedSize);
      tda.ReadExactAt(blocks[i].storedStart, stored.data(), stored.size());
      inflated.resize(blocks[i].inflatedSize);
      uLongf length = blocks[i].inflatedSize;
      uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                 reinterpret_cast<const Bytef*>(stored.data()), stored.size());
      total += length;
    }
    zlib.push_back(bench::Seconds(start));
    ratios.push_back(reader.back() / zlib.back());
    if (round == 0) {
      std::printf("%zu records, %zu lookups over %zu of %zu blocks (%zu bytes inflated)\n", kRecords,
                  items.size(), needed.size(), blocks.size(), total);
    }
  }
  auto report = [](const char* what, const std::vector<double>& v) {
    std::printf("%-28s median %.2f ms  range %.2f - %.2f ms\n", what, 1000 * bench::Median(v),
                1000 * *std::min_element(v.begin(), v.end()), 1000 * *std::max_element(v.begin(), v.end()));
  };
  report("GetUTF8HeadWord x1000", reader);
  report("zlib over those blocks", zlib);
  std::printf("ratio reader / zlib: median %.2f  range %.2f - %.2f  (reader inflated %llu blocks)\n",
              bench::Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()),
              static_cast<unsigned long long>(inflations));
  return 0;
}
