// E-DIC plain text for full-text work: GetPlainText over every entry of a
// generated installation with the full-text flag raised, which holds the
// volume-1 data and information files in memory, against the same work with
// the information item read from its file for each entry (the data file
// still held in memory), in the same run.
//
//   edic_plain_text_bench [entries] [runs]   (defaults 100000 and 3)

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/encoding.h"
#include "platform/file.h"
#include "readers/formats/edic/edic_descramble.h"
#include "readers/formats/edic/edic_reader.h"
#include "tests/fixtures/edic_fixture.h"

namespace {

// Per-entry work of the baseline: the item from the information file,
// opened for the entry; the bytes from the data file's image; then the
// same de-scrambling, walk and conversion as the reader.
uint64_t BaselinePass(const std::string& folder, uint32_t entries) {
  std::string data;
  platform::ReadFile(folder + "/HON/ALL1.DAT", data);
  const std::string info = folder + "/HON/ALL1.INF";
  uint64_t units = 0;
  std::string bytes, sjis;
  std::u16string out;
  for (uint32_t n = 1; n <= entries; ++n) {
    E_DIC_INF_ITEM item;
    if (!CE_DIC::ReadLinkTable(item, info, n - 1, nullptr)) continue;
    const auto range = ByteView(data).Sub(item.dataOffset, item.dataLength);
    if (!range) continue;
    bytes.assign(range->AsString());
    CE_DIC::Descramble(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
    sjis.clear();
    EdicRecordToPlain(ByteView(bytes), item.links, sjis);
    CodePageToWide(sjis, out, Cp932);
    units += out.size();
  }
  return units;
}

uint64_t ReaderPass(const std::string& folder, const std::string& work, uint32_t entries) {
  CE_DIC dic("bench", folder, "CODE", 1, work);
  uint64_t units = 0;
  std::u16string out;
  for (uint32_t n = 1; n <= entries; ++n) {
    dic.plainTextMode = true;  // raised around each call, as full-text work does
    dic.GetPlainText(EdicItemId(kEdicData1, n), out);
    dic.plainTextMode = false;
    units += out.size();
  }
  return units;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t entries = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  g_edic_word_descrambler = fixtures::EdicSyntheticDescramble;

  std::string root = (std::filesystem::temp_directory_path() / "edic_bench_XXXXXX").string();
  if (!::mkdtemp(root.data())) return 1;
  const std::string folder = root + "/dic", work = root + "/work";
  std::filesystem::create_directories(work);
  fixtures::WriteEdicInstallation(folder, fixtures::LargeEdicInstallation(entries, false));
  std::printf("%u entries in volume 1, data file %ju bytes\n", entries,
              static_cast<uintmax_t>(std::filesystem::file_size(folder + "/HON/ALL1.DAT")));

  std::vector<double> base, reader, ratio;
  for (int r = 0; r < runs; ++r) {
    auto t0 = bench::Clock::now();
    const uint64_t a = BaselinePass(folder, entries);
    base.push_back(bench::Seconds(t0));
    t0 = bench::Clock::now();
    const uint64_t b = ReaderPass(folder, work, entries);
    reader.push_back(bench::Seconds(t0));
    if (a != b) {
      std::fprintf(stderr, "the passes disagree: %ju vs %ju units\n", static_cast<uintmax_t>(a),
                   static_cast<uintmax_t>(b));
      return 1;
    }
    ratio.push_back(base.back() / reader.back());
    std::printf("run %d: per-entry information reads %.3f s, images %.3f s, %.2fx\n", r + 1,
                base.back(), reader.back(), ratio.back());
  }
  auto [rmin, rmax] = std::minmax_element(ratio.begin(), ratio.end());
  std::printf("median: per-entry reads %.3f s, images %.3f s; ratio median %.2fx (range %.2f-%.2fx)\n",
              bench::Median(base), bench::Median(reader), bench::Median(ratio), *rmin, *rmax);
  std::filesystem::remove_all(root);
  return 0;
}
