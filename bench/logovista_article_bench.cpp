// The plain text of every item of a generated 20,000-entry encyclopedia set
// (full-text indexing asks for it item by item): the article lookup reading
// the item's text a page at a time and stopping at the first key with an
// article, against reading the whole 204,800-byte scan area first, in the
// same run on the same opened set. Three runs; the ratio of each run, then
// the median and range.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "readers/eb/britannica.h"
#include "readers/eb/eb_book_creation.h"
#include "readers/eb/eb_types.h"
#include "tests/fixtures/logovista_book.h"

namespace {

constexpr int kEntries = 20000;
constexpr int kRuns = 3;
constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

double PlainTextOfEveryItem(CBritanica& set, const std::vector<uint32_t>& items, size_t& chars) {
  const auto start = bench::Clock::now();
  std::u16string text;
  for (uint32_t item : items) {
    set.GetPlainText(item, text);
    chars += text.size();
  }
  return bench::Seconds(start);
}

}  // namespace

int main() {
  const std::string root = std::filesystem::temp_directory_path().string() + "/logovista_article_bench";
  std::filesystem::remove_all(root);
  const logovista_fixture::SampleSet sample = logovista_fixture::MakeSampleSet(kEntries);
  const std::string bri = logovista_fixture::WriteSampleSet(root, sample);
  std::unique_ptr<CEPWING> book = OpenLogoVistaBook("bench", bri, root + "/work", kCode, 1);
  auto* set = dynamic_cast<CBritanica*>(book.get());
  if (!set) {
    std::fprintf(stderr, "the set did not open\n");
    return 1;
  }
  std::vector<double> ratios;
  for (int run = 0; run < kRuns; ++run) {
    size_t pageChars = 0, wholeChars = 0;
    set->articleScanStep = kEbPageSize;
    const double pages = PlainTextOfEveryItem(*set, sample.entryPositions, pageChars);
    set->articleScanStep = kMaxTranslateBytes;
    const double whole = PlainTextOfEveryItem(*set, sample.entryPositions, wholeChars);
    if (pageChars != wholeChars) {
      std::fprintf(stderr, "the two readings differ\n");
      return 1;
    }
    ratios.push_back(whole / pages);
    std::printf("run %d: %zu items, page by page %.3f s, whole area %.3f s, ratio %.2f\n", run + 1,
                sample.entryPositions.size(), pages, whole, whole / pages);
  }
  std::printf("whole area / page by page: median %.2f (range %.2f-%.2f)\n", bench::Median(ratios),
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  std::filesystem::remove_all(root);
  return 0;
}
