// Promedica 3 plain text for full-text work: GetPlainText over every entry
// of a generated installation, reading each record only to its end (the
// next greater offset of the offset table), against the same reader reading
// min(rest of the file, capacity / 2) bytes per entry with the offset table
// opened for each entry, in the same run. Both render through the same
// renderers and the base's plain-text walk; only the reads differ.
//
//   promedica_plain_text_bench [entries] [runs] [lines]   (defaults 50000,
//   3 and 12; one entry in ten is a term; `lines` lines of text per body,
//   twelve making about 1.4 KB)

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/file.h"
#include "readers/formats/promedica/promedica_descramble.h"
#include "readers/formats/promedica/promedica_reader.h"
#include "tests/fixtures/promedica_fixture.h"

namespace {

// The baseline's reads: per entry, the offset from its table, opened for
// the entry, then every byte from the offset to the end of the record file,
// at most half the capacity, into a work buffer kept between calls.
class HalfCapacityReads : public CPromedica3 {
 public:
  using CPromedica3::CPromedica3;

  int TranslateText(const int32_t start[2], const int32_t*, void*, char* buffer,
                    int capacity) override {
    const auto size = static_cast<size_t>(capacity);
    EscapeTextWriter text(buffer, size - kNewlineEscapeSize);
    const PromedicaRecordRef ref = PromedicaRecordOf(static_cast<uint32_t>(start[1]));
    platform::File table(rootFolder() + (ref.term ? kPromedicaTermIndex : kPromedicaMainIndex));
    platform::File data(rootFolder() + (ref.term ? kPromedicaTermData : kPromedicaMainData));
    uint8_t word[4];
    if (table.ReadExactAt(uint64_t{ref.number} * 4, word, sizeof word)) {
      const uint64_t offset = LoadU32LE(word);
      const uint64_t fileSize = static_cast<uint64_t>(std::max<int64_t>(data.Size(), 0));
      const uint64_t rest = offset < fileSize ? fileSize - offset : 0;
      work_.resize(size / 2);
      const size_t n = data.ReadAt(offset, work_.data(), std::min<uint64_t>(rest, size / 2));
      auto* bytes = reinterpret_cast<uint8_t*>(work_.data());
      if (ref.term) {
        RenderTermBody(ByteView(bytes, n), text);
      } else {
        RenderBody(std::span<uint8_t>(bytes, n), text);
      }
    }
    const size_t used = text.size();
    EscapeTextWriter ending(buffer + used, size - used);
    ending.Newline();
    ending.Finish();
    return 0;
  }

 private:
  std::string work_;
};

struct Totals {
  uint64_t units = 0;
  uint64_t hash = 1469598103934665603ull;
  bool operator==(const Totals&) const = default;
};

Totals Pass(CPromedica3& dic, uint32_t mains, uint32_t terms) {
  Totals t;
  std::u16string out;
  auto one = [&](uint32_t id) {
    dic.plainTextMode = true;  // raised around each call, as full-text work does
    dic.GetPlainText(id, out);
    dic.plainTextMode = false;
    t.units += out.size();
    for (char16_t c : out) t.hash = (t.hash ^ c) * 1099511628211ull;
  };
  for (uint32_t i = 0; i < mains; ++i) one(i);
  for (uint32_t i = 0; i < terms; ++i) one(kPromedicaTermIdBase + i);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t entries =
      argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 50000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const uint32_t lines = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 12;
  const uint32_t terms = entries / 10, mains = entries - terms;
  g_promedica_byte_descrambler = fixtures::PromedicaSyntheticDescramble;

  std::string root = (std::filesystem::temp_directory_path() / "promedica_bench_XXXXXX").string();
  if (!::mkdtemp(root.data())) return 1;
  const std::string folder = root + "/pm3", work = root + "/work";
  std::filesystem::create_directories(work);
  fixtures::WritePromedicaInstallation(folder,
                                       fixtures::LargePromedicaInstallation(mains, terms, lines));
  const auto dataSize = std::filesystem::file_size(folder + "/DATA/PMDATA.DAT");
  std::printf("%u main entries (%u lines of text, %ju bytes a record on average) and %u terms\n",
              mains, lines, static_cast<uintmax_t>(mains ? dataSize / mains : 0), terms);

  CPromedica3 reader("bench", folder, "CODE", 1, work);
  HalfCapacityReads baseline("bench", folder, "CODE", 1, work);
  // Both readers warm up (offset tables, page cache) before the timing.
  Pass(baseline, mains, terms);
  Pass(reader, mains, terms);
  std::vector<double> base, ours, ratio;
  for (int r = 0; r < runs; ++r) {
    auto w0 = bench::Clock::now();
    double c0 = bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const Totals a = Pass(baseline, mains, terms);
    base.push_back(bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0);
    const double baseWall = bench::Seconds(w0);
    w0 = bench::Clock::now();
    c0 = bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const Totals b = Pass(reader, mains, terms);
    ours.push_back(bench::CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0);
    const double oursWall = bench::Seconds(w0);
    if (!(a == b)) {
      std::fprintf(stderr, "the passes disagree: %ju vs %ju units\n",
                   static_cast<uintmax_t>(a.units), static_cast<uintmax_t>(b.units));
      return 1;
    }
    ratio.push_back(base.back() / ours.back());
    std::printf(
        "run %d: half-capacity reads %.3f s CPU (%.3f s wall), reads to the record's end "
        "%.3f s CPU (%.3f s wall), %.2fx (%ju units)\n",
        r + 1, base.back(), baseWall, ours.back(), oursWall, ratio.back(),
        static_cast<uintmax_t>(b.units));
  }
  auto [rmin, rmax] = std::minmax_element(ratio.begin(), ratio.end());
  std::printf(
      "median CPU: half-capacity reads %.3f s, to the record's end %.3f s; ratio median %.2fx "
      "(range %.2f-%.2fx)\n",
      bench::Median(base), bench::Median(ours), bench::Median(ratio), *rmin, *rmax);
  std::filesystem::remove_all(root);
  return 0;
}
