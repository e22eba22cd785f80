// The Petit Royal reader on a generated database of 100,000 items (ids
// with gaps, bodies of about 1 KB with translation, phrase and note spans,
// items keyed by id), made in a temporary folder at start and removed at
// the end:
//  - headings: GetUTF8HeadWord of 10,000 items in id order against one
//    plain SELECT of the same rows (every column, as the reader asks for
//    them), stepped and the heading copied, in the same round;
//  - GetHTML of an item with n nested spans against one with 4n (the
//    close texts are paired with their spans once: the ratio should be
//    about 4, not 16);
//  - MakeIndex of every item with a sink that keeps nothing, against one
//    pass that reads every row of the three tables it reads and tokenizes
//    every body once; and MakeIndex with its merges into an index folder.
// Each figure: the median of 3 rounds and their range.
//
//   petitroyal_bench [items] [nested spans n] [folder]
//   (defaults 100000, 2000, /tmp)
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/markup.h"
#include "index/index_sink.h"
#include "readers/formats/petitroyal/petitroyal.h"
#include "tests/fixtures/petitroyal_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace pr = fixtures::petitroyal;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

// Item i's id: ids have gaps (every third number is used).
uint32_t ItemId(uint32_t i) { return 3 * i + 1; }

// A body of about 1 KB: a headword span, translations (one with a slash
// after it), a usage note, an example table with a phrase every third
// item, an entry link and some close-text codes.
std::string Body(uint32_t i, bench::RandomWords& words) {
  static const char* const kJapanese[] = {"見捨てる", "（口語）放棄，断念", "「歩く・走る」ことをする", "大きい；広い",
                                          "［略］短い言葉", "コーヒー（飲み物）", "行く", "白・黒"};
  std::string body = pr::Span("mid", "mot" + std::to_string(i), " rank='1" + std::to_string(i % 4) + "'");
  body += pr::Span("hns", "男") + pr::Span("hat", "mo", " pf='/' sf='/'");
  for (int k = 0; body.size() < 800; ++k) {
    body += pr::Span("kbn", std::to_string(k + 1));
    body += pr::Span("hak", kJapanese[(i + k) % 8], " sf='/'") + pr::Span("ykg", kJapanese[(i + k + 3) % 8]);
    body += pr::Span("tyk", words.Words(6)) + pr::Span("gok", words.Word());
  }
  body += "<table class='examples'><tr><td>";
  if (i % 3 == 0) body += pr::Span("sku", "<img src='m.gif' />" + words.Words(5) + " " + words.Word());
  body += words.Words(10) + pr::Span("eng", words.Word()) + "</td></tr></table>";
  body += pr::EntryLink(std::to_string(ItemId((i * 7919u) % 100000)), words.Word());
  return body;
}

void Generate(const std::string& root, uint32_t items, uint32_t nested) {
  bench::RandomWords words(45);
  pr::Database db;
  db.keyedIds = true;
  db.conjuItems = {{"12", "aller", "<table><tr><td>je vais</td></tr></table>"}};
  for (uint32_t i = 0; i < items; ++i) {
    const std::string id = std::to_string(ItemId(i)), head = words.Word() + std::to_string(i);
    std::string heading = "<b>" + head + "</b>";
    if (i % 10 == 0) heading += pr::ConjugationButton("12");
    db.items.push_back({id, heading, Body(i, words)});
    db.indices.push_back({id, head, i % 2 ? pr::Value(head + "e") : std::nullopt});
    if (i % 3 == 0) db.conjuIndices.push_back({id, head + "s", head + "ons"});
  }
  // Two items past the others: n and 4n nested spans, codes with and
  // without close texts in turn.
  for (const uint32_t n : {nested, 4 * nested}) {
    static const char* const kCodes[] = {"tyk", "yry", "gok", "hak", "eng", "sky", "bny", "kgu"};
    std::string body;
    for (uint32_t k = 0; k < n; ++k) body += "<span class='" + std::string(kCodes[k % 8]) + "'>w" + std::to_string(k);
    for (uint32_t k = 0; k < n; ++k) body += "</span>";
    db.items.push_back({std::to_string(ItemId(items + (n == nested ? 0 : 1))), "nested", body});
  }
  pr::WriteInstallation(root, db);
}

// One plain SELECT of the rows from..to (ids), every column, each heading copied.
size_t SelectHeadings(sqlite3* db, uint32_t from, uint32_t to) {
  sqlite3_stmt* st = bench::Prepare(db, "SELECT * FROM \"items\" WHERE \"id\" BETWEEN ?1 AND ?2;");
  sqlite3_bind_int64(st, 1, from);
  sqlite3_bind_int64(st, 2, to);
  size_t bytes = 0;
  std::string heading;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 1);
    heading.assign(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    bytes += heading.size();
  }
  sqlite3_finalize(st);
  return bytes;
}

// Every row of the tables the index run reads, every column's text; each
// body tokenized once.
size_t ReadTablesAndTokenize(sqlite3* db) {
  size_t tokens = 0;
  std::vector<std::string> list;
  std::string text;
  for (const char* table : {"indices", "conju_indices", "items"}) {
    sqlite3_stmt* st = bench::Prepare(db, (std::string("SELECT * FROM \"") + table + "\";").c_str());
    const bool items = std::string(table) == "items";
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        text.assign(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(st, c)));
      }
      if (items) {
        list.clear();
        TokenizeMarkup(text, list, false);
        tokens += list.size();
      }
    }
    sqlite3_finalize(st);
  }
  return tokens;
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t items = argc > 1 ? uint32_t(std::atoi(argv[1])) : 100000;
  const uint32_t nested = argc > 2 ? uint32_t(std::atoi(argv[2])) : 2000;
  const std::string folder = (argc > 3 ? std::string(argv[3]) : fs::temp_directory_path().string()) + "/petitroyal_bench";
  constexpr uint32_t kHeadings = 10000;
  if (items < kHeadings) {
    std::fprintf(stderr, "at least %u items\n", kHeadings);
    return 1;
  }
  fs::remove_all(folder);
  const std::string root = folder + "/install", work = folder + "/work";
  fs::create_directories(work);
  const auto made = bench::Clock::now();
  Generate(root, items, nested);
  std::printf("Petit Royal, %u items (generated in %.1f s), load %s\n", items, bench::Seconds(made),
              bench::LoadAverage().c_str());

  sqlite3* db = nullptr;
  bench::Check(sqlite3_open_v2((root + "/DB/petit_royal.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db,
               "open");
  sqlite3_exec(db, "PRAGMA cache_size=-16384;", nullptr, nullptr, nullptr);
  CVRPetitRoyal dic("Petit Royal", root, kCode, 1, work);

  // Headings of 10,000 items from the middle of the id range.
  const uint32_t first = (items - kHeadings) / 2;
  const uint32_t fromId = ItemId(first), toId = ItemId(first + kHeadings - 1);
  constexpr int kPasses = 5;  // each figure: five passes over the 10,000
  bench::Series headings{"10,000 GetUTF8HeadWord (x5)", {}, {}}, select{"one SELECT of the 10,000 rows (x5)", {}, {}};
  bench::Series small{"GetHTML, n nested spans", {}, {}}, large{"GetHTML, 4n nested spans", {}, {}};
  bench::Series run{"MakeIndex without merges", {}, {}}, pass{"read the tables + tokenize bodies once", {}, {}};
  std::vector<double> merged;
  size_t headingBytes = 0, selectBytes = 0, smallBytes = 0, largeBytes = 0, tokens = 0, words = 0;
  SelectHeadings(db, fromId, toId);  // warm cache
  ReadTablesAndTokenize(db);
  for (int round = 0; round < 3; ++round) {
    bench::TimeWallAndCpu(select.wall, select.cpu, [&] {
      for (int p = 0; p < kPasses; ++p) selectBytes = SelectHeadings(db, fromId, toId);
    });
    bench::TimeWallAndCpu(headings.wall, headings.cpu, [&] {
      for (int p = 0; p < kPasses; ++p) {
        headingBytes = 0;
        std::string h;
        for (uint32_t i = first; i < first + kHeadings; ++i) {
          dic.GetUTF8HeadWord(ItemId(i), h);
          headingBytes += h.size();
        }
      }
    });

    for (auto [series, index, bytes] : {std::tuple{&small, items, &smallBytes}, std::tuple{&large, items + 1, &largeBytes}}) {
      bench::TimeWallAndCpu(series->wall, series->cpu, [&, index = index, bytes = bytes] {
        for (int k = 0; k < 5; ++k) {
          std::string title, html;
          dic.GetHTML(ItemId(index), {}, true, 16, title, html);
          *bytes = html.size();
        }
      });
    }

    bench::TimeWallAndCpu(pass.wall, pass.cpu, [&] { tokens = ReadTablesAndTokenize(db); });
    bench::TimeWallAndCpu(run.wall, run.cpu, [&] {
      CVRPetitRoyal fresh("Petit Royal", root, kCode, 1, work);
      bench::DiscardingSink sink;
      if (!fresh.MakeIndex(sink, {})) std::printf("  MakeIndex failed\n");
      words = sink.count;
    });
    fs::remove_all(folder + "/index");
    fs::create_directories(folder + "/index");
    const auto start = bench::Clock::now();
    CVRPetitRoyal fresh("Petit Royal", root, kCode, 1, work);
    if (!MakeIndexNow(fresh, folder + "/index")) std::printf("  the run with merges failed\n");
    merged.push_back(bench::Seconds(start));
  }
  sqlite3_close(db);

  if (headingBytes != selectBytes) std::printf("  headings differ: %zu bytes against %zu\n", headingBytes, selectBytes);
  std::printf("\nHeadings (%zu bytes a pass):\n", headingBytes);
  bench::ReportAgainst({&headings}, select);
  std::printf("\nGetHTML, n = %u and 4n nested spans (%zu and %zu bytes of page), 5 calls each:\n", nested,
              smallBytes, largeBytes);
  bench::ReportAgainst({&large}, small);
  std::printf("\nMakeIndex of %u items (%zu words handed on; %zu tokens in the baseline):\n", items + 2, words, tokens);
  bench::ReportAgainst({&run}, pass);
  bench::ReportMedianRange("MakeIndex with its merges", merged);
  bench::ReportMedianRange("  ratio: with merges / baseline", bench::Ratios(merged, pass.wall), "x");
  fs::remove_all(folder);
  return 0;
}
