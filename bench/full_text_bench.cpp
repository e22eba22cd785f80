// The full-text index of one large dictionary: 200,000 synthetic entries
// (about 50 MB of text, English and katakana words over a few lines each)
// indexed by MakeFullTextIndex with 4-grams and a 512 MB memory bound,
// against SQLite's fts5 with the trigram tokenizer indexing the same texts
// in the same run. Both get each entry's text from the same generator
// inside their timing. fts5 is tuned for a bulk load: one transaction, a
// 256 MB page cache and a 256 MB pending-terms hash; it keeps document-level
// postings only (detail=none), the information our index holds. Each build
// commits durably, as ours does. Time and peak resident memory above the
// start of each build; three rounds, order alternating; medians and ranges.
// Each round also prints a hash of our index files, to compare the output
// of two versions of the builder.
//
//   full_text_bench [entries] [folder] [ours]
// With "ours", only our build is run (for a profile of it).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/encoding.h"
#include "dictionary/vr_dictionary.h"
#include "index/full_text_index.h"
#include "index/full_text_positions.h"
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
  double peakMiB = 0;
};

Phase Ours(const std::string& folder, uint32_t entries, FullTextBuildStats& stats) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  SyntheticTexts dic(entries);
  ResetPeak();
  const long before = StatusKiB("VmRSS:");
  auto t = Clock::now();
  if (!MakeFullTextIndex(dic, 4, 1, folder, kMemory, &stats)) {
    std::fprintf(stderr, "MakeFullTextIndex failed\n");
    std::exit(1);
  }
  Phase p{Seconds(t), (StatusKiB("VmHWM:") - before) / 1024.0};
  return p;
}

Phase Fts5(const std::string& path, uint32_t entries) {
  fs::remove(path);
  ResetPeak();
  const long before = StatusKiB("VmRSS:");
  auto t = Clock::now();
  sqlite3* db = OpenDatabase(path, "PRAGMA cache_size=-262144");
  Check(sqlite3_exec(db, "CREATE VIRTUAL TABLE ft USING fts5(body, tokenize='trigram', detail=none)", nullptr,
                     nullptr, nullptr),
        db, "create");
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
  return Phase{Seconds(t), (StatusKiB("VmHWM:") - before) / 1024.0};
}

uint64_t FolderBytes(const std::string& dir) {
  uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(dir)) total += e.file_size();
  return total;
}

// FNV-1a over the index files' names and bytes, in name order: two builds
// (two versions of the builder) that print the same hash wrote the same
// files. The stamps in the positions file's trailer (the inode and time of
// the files it describes) differ from build to build and are left out.
uint64_t FolderHash(const std::string& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(p[i])) * 0x100000001b3ull;
  };
  std::vector<char> buffer(size_t(1) << 20);
  for (const fs::path& f : files) {
    const std::string name = f.filename().string();
    mix(name.data(), name.size() + 1);
    std::ifstream in(f, std::ios::binary);
    if (name == "z_pos") {
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes.size() >= kPositionsTrailerBytes) {
        std::fill_n(bytes.end() - static_cast<std::ptrdiff_t>(kPositionsTrailerBytes) + 16, 48, '\0');
      }
      mix(bytes.data(), bytes.size());
      continue;
    }
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      mix(buffer.data(), static_cast<size_t>(in.gcount()));
    }
  }
  return h;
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
  std::printf("load average at start: %s (%ld cores)\n", LoadAverage().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN));

  if (argc > 3 && std::string(argv[3]) == "ours") {
    for (int round = 0; round < kRounds; ++round) {
      FullTextBuildStats stats;
      const Phase a = Ours(root + "/index", entries, stats);
      std::printf("round %d: ours %.2f s (+%.0f MiB, %u runs)\n", round + 1, a.seconds, a.peakMiB, stats.runs);
    }
    fs::remove_all(root);
    return 0;
  }

  std::vector<double> ours, theirs, ratios, oursPeak, theirsPeak;
  for (int round = 0; round < kRounds; ++round) {
    FullTextBuildStats stats;
    Phase a, b;
    if (round % 2 == 0) {
      a = Ours(root + "/index", entries, stats);
      b = Fts5(root + "/fts5.sqlite3", entries);
    } else {
      b = Fts5(root + "/fts5.sqlite3", entries);
      a = Ours(root + "/index", entries, stats);
    }
    ours.push_back(a.seconds);
    theirs.push_back(b.seconds);
    ratios.push_back(b.seconds / a.seconds);
    oursPeak.push_back(a.peakMiB);
    theirsPeak.push_back(b.peakMiB);
    std::printf("round %d: ours %.1f s (+%.0f MiB, %llu grams, %u runs, index %.0f MB, hash %016llx), fts5 %.1f s (+%.0f MiB, "
                "database %.0f MB): %.2fx; load %s\n",
                round + 1, a.seconds, a.peakMiB, static_cast<unsigned long long>(stats.grams), stats.runs,
                FolderBytes(root + "/index") / 1e6, static_cast<unsigned long long>(FolderHash(root + "/index")), b.seconds, b.peakMiB,
                fs::file_size(root + "/fts5.sqlite3") / 1e6, b.seconds / a.seconds, LoadAverage().c_str());
  }
  fs::remove_all(root);
  std::printf("ours: %s s, peak +%s MiB\n", MedianRange(ours, "%.1f").c_str(), MedianRange(oursPeak, "%.0f").c_str());
  std::printf("fts5: %s s, peak +%s MiB\n", MedianRange(theirs, "%.1f").c_str(),
              MedianRange(theirsPeak, "%.0f").c_str());
  std::printf("ours faster by %s x\n", MedianRange(ratios).c_str());
}
