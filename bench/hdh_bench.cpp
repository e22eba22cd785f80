// HDH books: the titles of items as result lists ask for them (a block id's
// title decodes and renders only as far as the item's first title) against
// decoding the same items whole, in the same run; and the LZHUF decoder's
// speed on item text against zlib inflating the same text.
//
//   hdh_bench [items] [item KB] [runs]   (defaults 1000, 100 and 3)

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "readers/formats/hdh/hdh.h"
#include "readers/formats/hdh/hdh_lzhuf.h"
#include "tests/fixtures/hdh_book.h"

namespace {

// Item text: a title, then lines of words drawn from a small vocabulary, as
// encyclopedia items repeat their words; distinct by item.
std::string ItemText(int n, size_t bytes) {
  static const char* const kWords[] = {"<BOLD>", "</BOLD>", "\x82\xA0\x82\xA2", "\x8E\xAB\x8F\x91", "the ",
                                       "\x93\xFA\x96\x7B", "and ", "\\n", "<A REFID=\"1000\">", "</A>", "1952",
                                       "\x8C\xBE\x97\x74", "item ", "of ", "\x81\x41", "\x81\x42"};
  std::mt19937 random(static_cast<unsigned>(n) * 7919u + 1);
  std::string text = "<BODY><TITLE>Item " + std::to_string(n) + "</TITLE>";
  while (text.size() < bytes) {
    text += kWords[random() % std::size(kWords)];
    if (random() % 9 == 0) text += std::to_string(random() % 100000);
  }
  text.resize(bytes);
  return text + "</BODY>";
}

}  // namespace

int main(int argc, char** argv) {
  const int items = argc > 1 ? std::atoi(argv[1]) : 1000;
  const size_t itemBytes = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100) * 1024;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;

  const std::string folder = std::filesystem::temp_directory_path() / ("hdh_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder + "/work");
  hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  fixture.items.clear();
  fixture.titles.clear();
  fixture.titlezTitles.clear();
  for (int n = 0; n < items; ++n) fixture.items.push_back(ItemText(n, itemBytes));
  std::printf("packing %d items of %zu KB...\n", items, itemBytes / 1024);
  const std::string path = hdh_fixture::WriteBook(folder, fixture);
  CHDH book("bench", "0000000000000000000000000000BEEF", 1, folder + "/work");
  if (CHDH::SetUpFiles(book, path, 0) != 0) {
    std::fprintf(stderr, "the book did not open\n");
    return 1;
  }

  // Titles against whole decoding; every title is checked.
  std::vector<double> titleTimes, wholeTimes;
  for (int run = 0; run < runs; ++run) {
    auto start = bench::Clock::now();
    std::string heading;
    size_t checked = 0;
    for (int n = 0; n < items; ++n) {
      book.GetUTF8HeadWord(kHdhBlockIdBase + static_cast<uint32_t>(n), heading);
      checked += heading == "Item " + std::to_string(n);
    }
    titleTimes.push_back(bench::Seconds(start));
    if (checked != static_cast<size_t>(items)) std::fprintf(stderr, "wrong titles: %zu\n", checked);
    start = bench::Clock::now();
    for (int n = 0; n < items; ++n) book.store.LoadBlock(n);
    wholeTimes.push_back(bench::Seconds(start));
  }
  const double t = bench::Median(titleTimes), w = bench::Median(wholeTimes);
  std::printf("titles of %d items: %.3f s; decoding them whole: %.3f s; ratio %.1fx\n", items, t, w, w / t);

  // Decoder throughput against zlib on the same text.
  std::vector<std::string> packed, deflated;
  size_t total = 0;
  for (const std::string& text : fixture.items) {
    packed.push_back(hdh_fixture::Pack(text, fixture.tables, hdh_fixture::Ring::kItem));
    uLongf size = compressBound(text.size());
    std::string z(size, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
    z.resize(size);
    deflated.push_back(z);
    total += text.size();
  }
  HdhDecoderTables tables;
  tables.positionCode = fixture.tables.code;
  tables.positionLength = fixture.tables.length;
  std::copy(fixture.tables.itemPreset.begin(), fixture.tables.itemPreset.end(), tables.itemPreset.begin());
  std::copy(fixture.tables.picturePreset.begin(), fixture.tables.picturePreset.end(), tables.picturePreset.begin());
  std::vector<double> lzhufTimes, zlibTimes;
  std::vector<uint8_t> out(itemBytes + 64);
  for (int run = 0; run < runs; ++run) {
    auto start = bench::Clock::now();
    for (size_t i = 0; i < packed.size(); ++i) {
      DecodeHdhBlock(ByteView(packed[i]), out.data(), fixture.items[i].size(), tables, HdhRing::kItem);
    }
    lzhufTimes.push_back(bench::Seconds(start));
    start = bench::Clock::now();
    for (size_t i = 0; i < deflated.size(); ++i) {
      uLongf size = out.size();
      uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(deflated[i].data()), deflated[i].size());
    }
    zlibTimes.push_back(bench::Seconds(start));
  }
  const double mb = static_cast<double>(total) / (1 << 20);
  const double l = bench::Median(lzhufTimes), z = bench::Median(zlibTimes);
  std::printf("%.1f MB of item text: LZHUF %.1f MB/s, zlib %.1f MB/s; LZHUF takes %.1fx zlib's time\n", mb, mb / l,
              mb / z, l / z);
  std::filesystem::remove_all(folder);
  return 0;
}
