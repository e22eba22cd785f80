// The shared index files and the searches over a damaged index folder: a
// kind's word list, entry lists and first-word table as they are on disk,
// searched by the viewer's engine, then merged with a dictionary's words
// and stripped of another's by the index writer, and searched again.
//
// Input: a kind byte (f, b, k or z by its value mod 4), a flags byte (bit 0:
// an interrupted rewrite is pending, bit 1: a positions file follows, bit
// 2: a gram table file follows, bit 3: the gram table's checks are made to
// fit its bytes, bits 4-7: the full-text n-gram length), then the word
// list, the entry lists and the first-word table as parts, then (bit 1)
// the full-text positions file and (bit 2) the gram table file as parts,
// then the query (UTF-8), searched normalised and as typed. The positions file's trailer and the gram
// table's header are given the stamps of the files written, so that their
// records are read; with bit 3 the gram table is a forgery whose every
// check holds, so that the offsets behind the checks are reached.
#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "dictionary/dictionary_registry.h"
#include "index/full_text_index.h"
#include "index/full_text_positions.h"
#include "index/index_file_stamp.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_merge.h"
#include "index/word_grams.h"
#include "platform/atomic_file.h"
#include "search/search_engine.h"
#include "tests/fixtures/word_gram_file.h"
#include "tests/fixtures/word_lists.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char kKinds[4] = {'f', 'b', 'k', 'z'};

// Texts for the seed with positions: repeats, lines, an entity.
class PositionsSeedDictionary : public CVRDictionary {
 public:
  PositionsSeedDictionary() : CVRDictionary("seed", "", 1, "") {}
  bool GetItemAt(uint32_t index, uint32_t* itemId) override {
    if (index >= kTexts.size()) return false;
    *itemId = index + 1;
    return true;
  }
  bool GetNextItem(uint32_t itemId, uint32_t* nextId) override {
    if (itemId >= kTexts.size()) return false;
    *nextId = itemId + 1;
    return true;
  }
  void GetPlainText(uint32_t itemId, std::u16string& out) override {
    out = itemId >= 1 && itemId <= kTexts.size() ? kTexts[itemId - 1] : std::u16string();
  }

 private:
  const std::vector<std::u16string> kTexts = {u"abcabcabcd abcd", u"abc abcd\nabcabcd", u"x &amp; abcabcd y",
                                              u"dcba abca bcab"};
};

const std::vector<uint32_t> kIds = {1, 2, 7, 0xFFFFFFFF};

// A partial match that read through a gram table other than the index
// run's file (refused where the query read it, written for another list,
// or missing) has the hits of the table made in memory: those of a fresh
// engine with the file put aside. A file that lies within its bounds (the
// fuzzer's forgeries) can give other hits; one out of them never does.
void ExpectTheHitsOfTheTableMadeInMemory(const std::string& folder, CVRSearchEngine& engine,
                                         const std::u16string& pattern, char kind,
                                         const std::vector<VRSearchResultItem>& hits) {
  const PartialMatchSearcher& searcher = engine.partialMatcher();
  if (!searcher.usedWordGrams() || searcher.usedWordGramFile()) return;
  const std::string file = IndexFilePath(folder, kind == 'p' ? 'f' : 'k', kWordGramsSuffix);
  const std::string aside = file + ".aside";
  std::error_code error;
  std::filesystem::rename(file, aside, error);
  std::vector<VRSearchResultItem> inMemory;
  {
    DictionaryRegistry registry;
    CVRSearchEngine fresh(registry);
    fresh.Init(folder);
    fresh.PartialMatchSearch(pattern, kind, kIds, inMemory);
  }
  if (!error) std::filesystem::rename(aside, file, error);
  auto same = [](const VRSearchResultItem& a, const VRSearchResultItem& b) {
    return a.headword == b.headword && a.dicId == b.dicId && a.itemId == b.itemId;
  };
  if (!std::equal(hits.begin(), hits.end(), inMemory.begin(), inMemory.end(), same)) abort();
}

void SearchAll(const std::string& folder, char kind, const std::u16string& query, const std::u16string& typed,
               uint32_t gram) {
  DictionaryRegistry registry;
  CVRSearchEngine engine(registry);
  engine.Init(folder);
  std::vector<std::u16string> table;
  engine.LoadFirstWordTable(kind, table);
  const std::vector<uint32_t>& ids = kIds;
  for (bool exact : {true, false}) {
    std::vector<VRSearchResultItem> hits;
    engine.Search(query, kind, exact, ids, hits);
    // As typed: the engine brings it into shape itself (and looks a word
    // typed with the hiragana vu up by its hiragana forms too).
    hits.clear();
    engine.Search(typed, kind, exact, ids, hits);
    SearchHits compact;
    engine.Search(typed, kind, exact, ids, compact);
  }
  std::vector<VRSearchResultItem> hits;
  switch (kind) {
    case 'f':
      engine.PartialMatchSearch(query, 'p', ids, hits);
      ExpectTheHitsOfTheTableMadeInMemory(folder, engine, query, 'p', hits);
      hits.clear();
      engine.SearchWithEndingAdjustment(query, 'f', false, true, ids, hits);
      hits.clear();
      engine.SearchWithEndingAdjustment(typed, 'f', true, false, ids, hits);
      break;
    case 'k':
      engine.PartialMatchSearch(u"*" + query + u"?", 'P', ids, hits);
      ExpectTheHitsOfTheTableMadeInMemory(folder, engine, u"*" + query + u"?", 'P', hits);
      break;
    case 'z':
      engine.FullTextSearch(query, ids, gram, hits);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::FuzzInput input(data, size);
  const char kind = kKinds[input.Byte() % 4];
  const uint8_t flags = input.Byte();
  fixtures::IndexFileBytes files;
  files.wl = input.Part();
  files.el = input.Part();
  files.wlt = input.Part();
  std::string positions, grams;
  if (flags & 2) positions = std::string(input.Part());
  if (flags & 4) grams = std::string(input.Part());
  const std::u16string typed = Utf8ToWide(input.Rest());
  std::u16string query;
  NormalizeQuery(typed, query);

  vr_fuzz::ClearScratchFolder();
  const std::string folder = vr_fuzz::ScratchFolder() + "/index";
  // The clearing took the folder too: without it no file would be written.
  std::filesystem::create_directories(folder);
  fixtures::WriteIndexFiles(folder, kind, files);
  if ((flags & 2) && kind == 'z') {
    const auto el = platform::FileIdentityOf(IndexFilePath(folder, kind, kEntryListSuffix));
    const auto wl = platform::FileIdentityOf(IndexFilePath(folder, kind, kWordListSuffix));
    if (el.exists() && wl.exists() && positions.size() >= kPositionsTrailerBytes) {
      uint8_t* stamps = reinterpret_cast<uint8_t*>(positions.data() + positions.size() - kPositionsTrailerBytes + 16);
      PutIndexFileStamp(stamps, el);
      PutIndexFileStamp(stamps + kIndexFileStampBytes, wl);
    }
    vr_fuzz::WriteScratchFile("index/z_pos", positions);
  }
  if ((flags & 4) && KindHasWordGrams(kind)) {
    if (const auto wl = platform::FileIdentityOf(IndexFilePath(folder, kind, kWordListSuffix)); wl.exists()) {
      WordGramTable::Restamp(grams, wl, (flags & 8) != 0);
    }
    vr_fuzz::WriteScratchFile("index/" + std::string(1, kind) + kWordGramsSuffix, grams);
  }
  if (flags & 1) {
    // A rewrite that got as far as its commit marker: the next writer
    // finishes it from the temporary files.
    const std::string temp = "index/" + std::string(1, kind) + "_TEMP_";
    vr_fuzz::WriteScratchFile(temp + "WL_", files.wl);
    vr_fuzz::WriteScratchFile(temp + "EL_", files.el);
    vr_fuzz::WriteScratchFile(temp + "WLT_", files.wlt);
    vr_fuzz::WriteScratchFile("index/" + std::string(1, kind) + "_COMMIT_", "");
  }
  const uint32_t gram = kMinFullTextGram + (flags >> 4) % (kMaxFullTextGram - kMinFullTextGram + 1);
  SearchAll(folder, kind, query, typed, gram);

  // The writer over the same files: one dictionary's words added, another's
  // removed; what it leaves is searched again.
  IndexWordMap words;
  if (!query.empty()) words[query.substr(0, kMaxIndexWordLength)] = {5, 3};
  words[u"ZZ"] = {1};
  // Whether they succeed is not the point: whatever they leave is searched.
  (void)AddToIndex(folder, 2, words, kind);
  (void)RemoveDictionaryFromIndex(folder, 1, kind);
  SearchAll(folder, kind, query, typed, gram);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  fixtures::SyntheticWordMaps maps;
  fixtures::MakeSyntheticWordMaps(1, 400, maps);
  const IndexWordMap* kindMaps[4] = {&maps.forward, &maps.backward, &maps.keyword, &maps.forward};
  for (int k = 0; k < 4; ++k) {
    std::vector<fixtures::IndexWordEntry> entries;
    std::string query;
    for (const auto& [word, items] : *kindMaps[k]) {
      fixtures::IndexWordEntry e{word, {}};
      for (uint32_t item : items) e.pairs.push_back({1, item});
      for (uint32_t item : items) e.pairs.push_back({2, item + 1000});
      std::sort(e.pairs.begin(), e.pairs.end());
      e.pairs.erase(std::unique(e.pairs.begin(), e.pairs.end()), e.pairs.end());
      entries.push_back(std::move(e));
      if (query.empty() && entries.size() == 40) query = WideToUtf8(word);
    }
    const fixtures::IndexFileBytes files = fixtures::EncodeIndexFiles(entries);
    const std::string head = std::string(1, static_cast<char>(k)) + std::string(1, static_cast<char>(k << 4));
    sink(std::string(1, kKinds[k]) + "-index", head + vr_fuzz::JoinParts({files.wl, files.el, files.wlt, query}));
  }
  // Katakana words with ヴ under their keys as the index run files them,
  // forward and backward, and a word typed with the hiragana vu.
  for (const char kind : {'f', 'b'}) {
    const std::string folder = vr_fuzz::ScratchFolder() + "/seed-vu";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    IndexWordMap words;
    for (const char16_t* w : {u"ヴァイオリン", u"アドヴァンス", u"キャラヴァン", u"ヴ・ハウス"}) {
      std::u16string word(w);
      if (kind == 'b') std::reverse(word.begin(), word.end());
      words[word] = {static_cast<uint32_t>(words.size() + 1)};
    }
    if (AddToIndex(folder, 1, words, kind)) {
      const fixtures::IndexFileBytes f = fixtures::ReadIndexFiles(folder, kind);
      const std::string head = std::string(1, kind == 'f' ? '\0' : '\1') + std::string(1, '\0');
      sink(std::string(1, kind) + "-vu", head + vr_fuzz::JoinParts({f.wl, f.el, f.wlt, kind == 'f' ? "あどゔ" : "ゔぁん"}));
    }
    std::filesystem::remove_all(folder);
  }

  // One block; the table left out, so the engine rebuilds it.
  std::vector<fixtures::IndexWordEntry> few = {{u"APPLE", {{1, 1}, {2, 5}}}, {u"BANANA", {{1, 2}}}};
  const fixtures::IndexFileBytes files = fixtures::EncodeIndexFiles(few);
  sink("f-no-table", std::string("\x00\x01", 2) + vr_fuzz::JoinParts({files.wl, files.el, "", "APP"}));

  // A forward index made by the index run, with its gram table file;
  // damaged: cut short, a posting changed (checks kept, so that the search
  // finds the damage and makes its own table), and forged out of each bound
  // the reading keeps where the query reads (checks made to fit): in the
  // bucket of its gram ANA, found as the one that lists the word ANA (its
  // only gram), or in that word's record. The target checks that each
  // gives the hits of the table made in memory.
  {
    const std::string folder = vr_fuzz::ScratchFolder() + "/seed-f";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    IndexWordMap words;
    for (const auto& [word, items] : maps.forward) words[word] = items;
    words[u"BANANA"] = {7};
    words[u"CABANA"] = {8};
    words[u"ANA"] = {9};
    // Enough words of ANA for a long gap to fit in its bucket, and a unit
    // that reads as a length over the longest word.
    for (char16_t c = u'A'; c < u'A' + 10; ++c) words[u"ANA" + std::u16string(2, c)] = {10u + (c - u'A')};
    words[u"0\u07E0"] = {20};
    if (AddToIndex(folder, 1, words, 'f')) {
      const fixtures::IndexFileBytes f = fixtures::ReadIndexFiles(folder, 'f');
      std::string grm;
      platform::ReadWholeFile(IndexFilePath(folder, 'f', kWordGramsSuffix), grm);
      auto seed = [&](const std::string& name, const std::string& table, bool reseal) {
        const char flags = static_cast<char>(4 | (reseal ? 8 : 0));
        sink(name, std::string(1, '\0') + std::string(1, flags) + vr_fuzz::JoinParts({f.wl, f.el, f.wlt, table, "ANA"}));
      };
      seed("f-grams", grm, false);
      seed("f-grams-cut", grm.substr(0, grm.size() / 2), false);
      fixtures::GramFileLayout layout;
      std::vector<fixtures::IndexWordEntry> list;
      if (layout.Read(grm) && fixtures::DecodeIndexFiles(f, list)) {
        uint64_t ana = 0;
        while (ana < list.size() && list[ana].word != u"ANA") ++ana;
        const size_t bucket = layout.BucketListing(grm, ana);
        if (bucket < layout.buckets()) {
          std::string changed = grm;
          changed[layout.postingsAt + layout.Start(grm, bucket)] ^= 0x01;
          seed("f-grams-posting-changed", changed, false);
          for (fixtures::GramForgery forgery : fixtures::kGramForgeries) {
            std::string forged = grm;
            if (fixtures::ForgeGramFile(forged, layout, forgery, bucket, ana, f.wl)) {
              seed(std::string("f-grams-") + fixtures::GramForgeryName(forgery), forged, true);
            }
          }
        }
      }
    }
    std::filesystem::remove_all(folder);
  }

  // A full-text index made by the build, with its positions file.
  PositionsSeedDictionary dic;
  const std::string folder = vr_fuzz::ScratchFolder() + "/seed-z";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  if (MakeFullTextIndex(dic, 4, 1, folder)) {
    std::string wl, el, wlt, pos;
    platform::ReadWholeFile(IndexFilePath(folder, 'z', kWordListSuffix), wl);
    platform::ReadWholeFile(IndexFilePath(folder, 'z', kEntryListSuffix), el);
    platform::ReadWholeFile(IndexFilePath(folder, 'z', kFirstWordTableSuffix), wlt);
    platform::ReadWholeFile(IndexFilePath(folder, 'z', kPositionsSuffix), pos);
    auto seed = [&](const std::string& name, const std::string& positions) {
      sink(name, std::string("\x03\x02", 2) + vr_fuzz::JoinParts({wl, el, wlt, positions, "abcabcd"}));
    };
    seed("z-positions", pos);
    // Damaged: cut short, a huge record length, an anchor past the end.
    seed("z-positions-cut", pos.substr(0, pos.size() / 2));
    std::string huge = pos;
    if (huge.size() > kPositionsHeaderBytes + 5) huge.replace(kPositionsHeaderBytes, 5, "\xFF\xFF\xFF\xFF\x0F");
    seed("z-positions-huge", huge);
    std::string past = pos;
    if (past.size() >= kPositionsTrailerBytes + 8) {
      StoreU64LE(reinterpret_cast<uint8_t*>(past.data() + past.size() - kPositionsTrailerBytes - 8), UINT64_MAX / 2);
    }
    seed("z-positions-past-end", past);
  }
  std::filesystem::remove_all(folder);
}
