// Plain text of every entry of a large SRD dictionary, as the full-text
// index build asks for it: GetPlainText over each of 200,000 records of a
// generated dictionary whose main.txt is about 120 MB, three ways in the
// same run:
//   reader    CSRD as built: reads up to the end of the record it renders;
//   full read the same converter after reading what the record's position
//             allows, the smaller of the buffer (100,000 bytes) and the rest
//             of main.txt, as a reader that does not look at the record
//             table must;
//   bytes     only opening main.txt and reading and restoring each record's
//             bytes, no conversion or rendering: the floor.
// Each is run three times (rounds interleaved); the median and range of
// the times are given, and the ratios full read / reader and reader /
// bytes of each round.
//   srd_plain_text_bench [folder]   (default: a folder under /tmp, made once)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "platform/file.h"
#include "readers/base/escape_text.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "tests/fixtures/srd_fixture.h"

namespace {

constexpr size_t kEntries = 200000;
constexpr size_t kRecordSize = 600;

// The converter over everything the start position may reach.
class FullReadSRD : public CSRD {
 public:
  using CSRD::CSRD;
  int TranslateText(const int32_t start[2], const int32_t*, void*, char* buffer,
                    int capacity) override {
    const auto offset = static_cast<uint32_t>(start[1]);
    platform::File file(mainPath);
    const int64_t size = file.Size();
    const size_t n = static_cast<size_t>(
        std::min<int64_t>(capacity, std::max<int64_t>(0, size - static_cast<int64_t>(offset))));
    scratch_.resize(n);
    const size_t got = file.ReadAt(offset, scratch_.data(), n);
    for (size_t i = 0; i < got; ++i) scratch_[i] = static_cast<char>(~scratch_[i]);
    ConvertMarkup(ByteView(scratch_.data(), got), buffer, static_cast<size_t>(capacity) - 20);
    return 0;
  }

 private:
  std::string scratch_;
};

template <typename F>
double Time(F&& f) {
  const auto start = bench::Clock::now();
  f();
  return bench::Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "/tmp/vr_srd_bench";
  if (!std::filesystem::exists(folder + "/rnoff.dat")) {
    std::printf("generating %zu entries in %s ...\n", kEntries, folder.c_str());
    std::filesystem::create_directories(folder);
    fixtures::WriteSrdFolder(folder, fixtures::MakeGeneratedSrd(kEntries, kRecordSize));
  }
  CSRD reader("bench", "0123456789ABCDEF0123456789ABCDEF", 1, "");
  FullReadSRD fullRead("bench", "0123456789ABCDEF0123456789ABCDEF", 1, "");
  if (!CSRD::Open(reader, folder) || !CSRD::Open(fullRead, folder)) {
    std::fprintf(stderr, "cannot open %s\n", folder.c_str());
    return 1;
  }
  std::printf("main.txt %.1f MB, %zu records\n",
              static_cast<double>(std::filesystem::file_size(reader.mainPath)) / 1e6,
              reader.records.size());
  std::vector<uint32_t> items;
  for (const SRDRNInfo& r : reader.records) items.push_back(SrdItemId(r.offset, kSrdKindMain));

  // Same results first: the faster read must not change a single text.
  std::u16string a, b;
  size_t units = 0;
  for (size_t i = 0; i < items.size(); i += 97) {
    reader.GetPlainText(items[i], a);
    fullRead.GetPlainText(items[i], b);
    if (a != b) {
      std::fprintf(stderr, "texts differ at record %zu\n", i);
      return 1;
    }
    units += a.size();
  }
  std::printf("texts identical on %zu sampled records (%zu units)\n", items.size() / 97 + 1, units);

  std::vector<double> tReader, tFull, tBytes;
  size_t sink = 0;
  for (int round = 0; round < 3; ++round) {
    tReader.push_back(Time([&] {
      std::u16string out;
      for (uint32_t id : items) {
        reader.GetPlainText(id, out);
        sink += out.size();
      }
    }));
    tFull.push_back(Time([&] {
      std::u16string out;
      for (uint32_t id : items) {
        fullRead.GetPlainText(id, out);
        sink += out.size();
      }
    }));
    tBytes.push_back(Time([&] {
      std::string bytes;
      for (const SRDRNInfo& r : reader.records) {
        platform::File file(reader.mainPath);
        bytes.resize(r.length);
        const size_t got = file.ReadAt(r.offset, bytes.data(), bytes.size());
        for (size_t i = 0; i < got; ++i) bytes[i] = static_cast<char>(~bytes[i]);
        sink += got;
      }
    }));
    std::printf("round %d: reader %.3f s, full read %.3f s, bytes %.3f s\n", round + 1,
                tReader.back(), tFull.back(), tBytes.back());
  }
  auto range = [](const std::vector<double>& v) {
    return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  std::vector<double> fullOverReader, readerOverBytes;
  for (size_t i = 0; i < tReader.size(); ++i) {
    fullOverReader.push_back(tFull[i] / tReader[i]);
    readerOverBytes.push_back(tReader[i] / tBytes[i]);
  }
  const auto [r0, r1] = range(tReader);
  const auto [f0, f1] = range(tFull);
  const auto [b0, b1] = range(tBytes);
  const auto [x0, x1] = range(fullOverReader);
  const auto [y0, y1] = range(readerOverBytes);
  std::printf("reader    median %.3f s (%.3f-%.3f)\n", bench::Median(tReader), r0, r1);
  std::printf("full read median %.3f s (%.3f-%.3f)\n", bench::Median(tFull), f0, f1);
  std::printf("bytes     median %.3f s (%.3f-%.3f)\n", bench::Median(tBytes), b0, b1);
  std::printf("full read / reader: median %.2fx (%.2f-%.2f)\n", bench::Median(fullOverReader), x0, x1);
  std::printf("reader / bytes:     median %.2fx (%.2f-%.2f)\n", bench::Median(readerOverBytes), y0, y1);
  return sink == 42 ? 2 : 0;
}
