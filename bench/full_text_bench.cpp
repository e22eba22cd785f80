// The full-text index of one large dictionary: 200,000 synthetic entries
// (about 50 MB of text, English and katakana words over a few lines each)
// indexed by MakeFullTextIndex with 4-grams and a 512 MB memory bound,
// against SQLite's fts5 with the trigram tokenizer indexing the same texts
// in the same run. Both get each entry's text from the same generator
// inside their timing. fts5 is tuned for a bulk load: one transaction, a
// 256 MB page cache and a 256 MB pending-terms hash; it keeps what our
// index keeps, each gram's entries and its positions in them (detail=full,
// its default; ours writes the positions beside the entry lists, z_pos).
// The same fts5 with document-level postings only (detail=none, less than
// ours holds) is timed too, as the baseline of earlier runs. Each build
// commits durably, as ours does. Wall time, CPU time of all the process's
// threads and peak resident memory above the start of each build; three
// rounds, the order of the three rotating; medians and ranges, and each
// round's ratios. Each round also prints a digest of the bytes of our
// index files (the stamps its positions file keeps of the files it
// describes left out), to compare the output of two versions of the
// builder.
//
//   full_text_bench [entries] [folder] [ours]
// With "ours", only our build is run (for a profile of it).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/encoding.h"
#include "dictionary/vr_dictionary.h"
#include "index/full_text_index.h"
#include "tests/fixtures/word_lists.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

constexpr uint64_t kMemory = uint64_t(512) << 20;
constexpr int kRounds = 3;

// Entry i's text, the same every time: a headword line, then three or
// four lines of 5 to 11 words drawn with a skew from a vocabulary of 60,000
// synthetic words, now and then an entity.
void EntryText(uint32_t i, std::u16string& out) {
  out.clear();
  uint64_t state = 0x9E3779B97F4A7C15ull * (i + 1);
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  out += fixtures::SyntheticWord(i);
  const int lines = 3 + static_cast<int>(next() % 2);
  for (int l = 0; l < lines; ++l) {
    out += u'\n';
    const int words = 5 + static_cast<int>(next() % 7);
    for (int w = 0; w < words; ++w) {
      if (w) out += u' ';
      const uint64_t r = next();
      out += fixtures::SyntheticWord(static_cast<uint32_t>((r % 60000) * (r % 60000) / 60000));
      if (r % 97 == 0) out += u" &amp;";
    }
  }
}

// The dictionary the index is built from: entries 0..n-1 in order.
class SyntheticTexts : public CVRDictionary {
 public:
  explicit SyntheticTexts(uint32_t n) : CVRDictionary("bench", "", 1, ""), n_(n) {}
  bool GetItemAt(uint32_t index, uint32_t* itemId) override {
    if (index >= n_) return false;
    *itemId = index;
    return true;
  }
  bool GetNextItem(uint32_t itemId, uint32_t* next) override {
    if (itemId + 1 >= n_) return false;
    *next = itemId + 1;
    return true;
  }
  void GetPlainText(uint32_t itemId, std::u16string& out) override { EntryText(itemId, out); }

 private:
  uint32_t n_;
};

struct Phase {
  double seconds = 0;
  double cpu = 0;  // of all the process's threads
  double peakMiB = 0;
};

double ProcessCpu() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

Phase Ours(const std::string& folder, uint32_t entries, FullTextBuildStats& stats) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  SyntheticTexts dic(entries);
  ResetPeak();
  const long before = StatusKiB("VmRSS:");
  const double cpu = ProcessCpu();
  auto t = Clock::now();
  if (!MakeFullTextIndex(dic, 4, 1, folder, kMemory, &stats)) {
    std::fprintf(stderr, "MakeFullTextIndex failed\n");
    std::exit(1);
  }
  return Phase{Seconds(t), ProcessCpu() - cpu, (StatusKiB("VmHWM:") - before) / 1024.0};
}

// detail: "full" (positions, as ours) or "none" (entries only).
Phase Fts5(const std::string& path, uint32_t entries, const char* detail) {
  fs::remove(path);
  ResetPeak();
  const long before = StatusKiB("VmRSS:");
  const double cpu = ProcessCpu();
  auto t = Clock::now();
  sqlite3* db = OpenDatabase(path, "PRAGMA cache_size=-262144");
  const std::string create =
      std::string("CREATE VIRTUAL TABLE ft USING fts5(body, tokenize='trigram', detail=") + detail + ")";
  Check(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), db, "create");
  Check(sqlite3_exec(db, "INSERT INTO ft(ft, rank) VALUES('hashsize', 268435456)", nullptr, nullptr, nullptr), db,
        "hashsize");
  Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
  sqlite3_stmt* insert = Prepare(db, "INSERT INTO ft(rowid, body) VALUES(?, ?)");
  std::u16string text;
  for (uint32_t i = 0; i < entries; ++i) {
    EntryText(i, text);
    sqlite3_bind_int64(insert, 1, i);
    sqlite3_bind_text16(insert, 2, text.data(), static_cast<int>(text.size() * 2), SQLITE_STATIC);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
  return Phase{Seconds(t), ProcessCpu() - cpu, (StatusKiB("VmHWM:") - before) / 1024.0};
}

uint64_t FolderBytes(const std::string& dir) {
  uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(dir)) total += e.file_size();
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t entries = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 200'000;
  const std::string root =
      argc > 2 ? argv[2] : (fs::temp_directory_path() / ("vr_fts_bench_" + std::to_string(::getpid()))).string();
  fs::create_directories(root);
  uint64_t textBytes = 0;
  std::u16string text;
  for (uint32_t i = 0; i < entries; ++i) {
    EntryText(i, text);
    textBytes += WideToUtf8(text).size();
  }
  std::printf("%u entries, %.1f MB of text (UTF-8); our memory bound %llu MiB\n", entries, textBytes / 1e6,
              static_cast<unsigned long long>(kMemory >> 20));
  std::printf("load average at start: %s (%s)\n", LoadAverage().c_str(), bench::Cores().c_str());

  if (argc > 3 && std::string(argv[3]) == "ours") {
    for (int round = 0; round < kRounds; ++round) {
      FullTextBuildStats stats;
      const Phase a = Ours(root + "/index", entries, stats);
      std::printf("round %d: ours %.2f s (cpu %.2f s, +%.0f MiB, %u runs)\n", round + 1, a.seconds, a.cpu, a.peakMiB,
                  stats.runs);
    }
    fs::remove_all(root);
    return 0;
  }

  // The three builds of a round, in an order that rotates.
  struct Side {
    const char* name = "";
    std::vector<double> wall, cpu, peak, wallRatio, cpuRatio;
  } sides[3];
  sides[0].name = "ours (4-grams and their positions)";
  sides[1].name = "fts5 trigram, detail=full";
  sides[2].name = "fts5 trigram, detail=none";
  for (int round = 0; round < kRounds; ++round) {
    FullTextBuildStats stats;
    Phase phases[3];
    double bytes[3] = {};
    for (int k = 0; k < 3; ++k) {
      const int s = (k + round) % 3;
      if (s == 0) {
        phases[s] = Ours(root + "/index", entries, stats);
        bytes[s] = FolderBytes(root + "/index") / 1e6;
      } else {
        const std::string db = root + "/fts5.sqlite3";
        phases[s] = Fts5(db, entries, s == 1 ? "full" : "none");
        bytes[s] = fs::file_size(db) / 1e6;
        fs::remove(db);
      }
    }
    for (int s = 0; s < 3; ++s) {
      sides[s].wall.push_back(phases[s].seconds);
      sides[s].cpu.push_back(phases[s].cpu);
      sides[s].peak.push_back(phases[s].peakMiB);
      sides[s].wallRatio.push_back(phases[s].seconds / phases[0].seconds);
      sides[s].cpuRatio.push_back(phases[s].cpu / phases[0].cpu);
    }
    std::printf("round %d: ours %.1f s (cpu %.1f s, +%.0f MiB, %llu grams, %u runs, index %.0f MB, digest %016llx); "
                "fts5 detail=full %.1f s (cpu %.1f s, +%.0f MiB, %.0f MB): %.2fx wall, %.2fx cpu; detail=none %.1f s "
                "(cpu %.1f s, +%.0f MiB, %.0f MB): %.2fx wall, %.2fx cpu; load %s\n",
                round + 1, phases[0].seconds, phases[0].cpu, phases[0].peakMiB,
                static_cast<unsigned long long>(stats.grams), stats.runs, bytes[0],
                static_cast<unsigned long long>(DigestOf(DigestFiles({root + "/index"}))), phases[1].seconds,
                phases[1].cpu, phases[1].peakMiB, bytes[1], sides[1].wallRatio.back(), sides[1].cpuRatio.back(),
                phases[2].seconds, phases[2].cpu, phases[2].peakMiB, bytes[2], sides[2].wallRatio.back(),
                sides[2].cpuRatio.back(), LoadAverage().c_str());
  }
  fs::remove_all(root);
  for (const Side& side : sides) {
    std::printf("%-36s %s s, cpu %s s, peak +%s MiB\n", side.name, MedianRange(side.wall, "%.1f").c_str(),
                MedianRange(side.cpu, "%.1f").c_str(), MedianRange(side.peak, "%.0f").c_str());
  }
  std::printf("ours faster than fts5 detail=full (the positions, as ours): %s x wall, %s x cpu (goal 2x)\n",
              MedianRange(sides[1].wallRatio).c_str(), MedianRange(sides[1].cpuRatio).c_str());
  std::printf("ours faster than fts5 detail=none (no positions; the earlier baseline): %s x wall, %s x cpu\n",
              MedianRange(sides[2].wallRatio).c_str(), MedianRange(sides[2].cpuRatio).c_str());
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
}
