// Fuzz target of the SRD reader: one input is a whole SRD folder (see
// srd_fuzz_input.h). It is opened through the factory, indexed (words,
// browse order, index files) and searched, every listed and indexed entry
// is rendered (its headword, and the page and plain text of each place the
// entries name), and the links and media files of the pages are followed.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/media_links.h"
#include "index/index_files.h"
#include "index/index_sink.h"
#include "platform/path.h"
#include "readers/factory.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "search/search_engine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/srd_fuzz_input.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x1234;
constexpr size_t kMostItems = 64;
constexpr size_t kMostLinks = 16;
// Pages rendered for one input: more than any seed names (the generated one
// names 8), where a mutant naming more runs the same code again.
constexpr size_t kMostPlaces = 16;
// The kinds of index words, in the order their items are taken.
constexpr char kKinds[] = {'f', 'b', 'k'};

// The folder of the input's files, made once: each input has the files it
// has (the first seven names always, empty when the input has none), and
// not those it has not. Only what differs from what the last input left is
// written or removed (nothing but these placings writes there, and most
// mutants change one file).
std::string PlaceFiles(const std::map<std::string, std::string>& files) {
  static const std::string src = [] {
    std::string path = vr_fuzz::ScratchFolder() + "/src";
    ::mkdir(path.c_str(), 0755);
    return path;
  }();
  struct Left {
    bool there = false;  // a file may stand there
    bool known = false;  // and holds bytes, written whole
    std::string bytes;
  };
  static Left left[srd_fuzz::kSrdFuzzFileCount];
  std::string path;
  for (size_t i = 0; i < srd_fuzz::kSrdFuzzFileCount; ++i) {
    path.assign(src).append("/").append(srd_fuzz::kSrdFuzzFiles[i]);
    const auto it = files.find(srd_fuzz::kSrdFuzzFiles[i]);
    Left& was = left[i];
    if (it != files.end() || i < 7) {
      const std::string_view bytes = it != files.end() ? std::string_view(it->second) : std::string_view();
      if (was.known && was.bytes == bytes) continue;
      was.there = true;
      was.known = vr_fuzz::WriteWhole(path, bytes);
      was.bytes.assign(bytes);
    } else if (was.there) {
      ::unlink(path.c_str());
      was.there = was.known = false;
    }
  }
  return src;
}

void FollowPage(CSRD& dic, const std::string& html, const std::string& tempFolder) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "VRL_%08X_", kId);
  size_t n = 0;
  for (size_t at = html.find(prefix); at != std::string::npos && n < kMostLinks;
       at = html.find(prefix, at + 1), ++n) {
    const size_t begin = at + std::strlen(prefix);
    const std::string locator = html.substr(begin, html.find('"', begin) - begin);
    uint32_t item = 0;
    if (dic.ResolveLink(locator.c_str(), &item)) {
      uint32_t key = 0, sub = 0;
      dic.GetEntryKey(item, &key, &sub);
    }
  }
  const std::string media = kTempMediaPrefix;
  n = 0;
  for (size_t at = html.find(media); at != std::string::npos && n < kMostLinks;
       at = html.find(media, at + 1), ++n) {
    const size_t begin = at + std::string_view("../temp/").size();
    dic.MakeLinkedFile(tempFolder + "/" + html.substr(begin, html.find('"', begin) - begin));
  }
}

// The word lists MakeIndex hands over, kept for the walk and the searches
// (one collection of the words serves both), and merged into the index
// folder after it, kind by kind: a kind whose words differ from those the
// folder holds has its files removed and its words merged anew; one whose
// words are the same is left, as its files are then what merging them into
// an empty folder writes (most mutants change no word, or the words of one
// kind). Nothing but these merges writes the folder.
class WordKeepingSink : public MergeNowSink {
 public:
  using MergeNowSink::MergeNowSink;

  bool AddWordList(uint32_t dicId, char kind, IndexKeyList&& words) override {
    handed_.push_back({dicId, kind, std::move(words)});
    return true;
  }

  void Merge() {
    // What each kind's files hold (none: no files); unknown after a merge
    // that failed, which may leave its temporary files.
    static std::optional<Handed> merged[std::size(kKinds)];
    static bool known = false;
    if (!known) {
      vr_fuzz::RemoveTree(indexFolder());
      ::mkdir(indexFolder().c_str(), 0755);
      for (auto& m : merged) m.reset();
      known = true;
    }
    for (size_t k = 0; k < std::size(kKinds); ++k) {
      const auto now = std::find_if(handed_.begin(), handed_.end(),
                                    [&](const Handed& h) { return h.kind == kKinds[k]; });
      const bool given = now != handed_.end();
      if (merged[k] ? given && *now == *merged[k] : !given) continue;
      if (merged[k]) {
        for (const char* suffix : kKindFileSuffixes) ::unlink(IndexFilePath(indexFolder(), kKinds[k], suffix).c_str());
        merged[k].reset();
      }
      if (!given) continue;
      if (!MergeNowSink::AddWordList(now->dicId, now->kind, IndexKeyList(now->words))) {
        known = false;
        continue;
      }
      merged[k] = *now;
    }
  }

  // f(word, ids, count) for every word of the kind, in order.
  template <typename F>
  void ForEachWord(char kind, F&& f) const {
    for (const Handed& h : handed_) {
      if (h.kind != kind) continue;
      for (size_t i = 0; i < h.words.size(); ++i) f(h.words.key(i), h.words.idsOf(i), h.words.idCount(i));
    }
  }

 private:
  static constexpr const char* kKindFileSuffixes[] = {
      kWordListSuffix,    kEntryListSuffix,    kFirstWordTableSuffix, kTempEntryListSuffix,
      kTempWordListSuffix, kTempTableSuffix,   kCommitMarkerSuffix,   kPositionsSuffix,
      kTempPositionsSuffix, kWordGramsSuffix,  kTempWordGramsSuffix};
  struct Handed {
    uint32_t dicId;
    char kind;
    IndexKeyList words;
    bool operator==(const Handed& o) const {
      const auto sameKey = [](const IndexKeyList::Key& a, const IndexKeyList::Key& b) {
        return a.textPos == b.textPos && a.length == b.length && a.idCount == b.idCount && a.idPos == b.idPos;
      };
      return dicId == o.dicId && kind == o.kind && words.text == o.words.text && words.ids == o.words.ids &&
             std::equal(words.keys.begin(), words.keys.end(), o.words.keys.begin(), o.words.keys.end(), sameKey);
    }
  };
  std::vector<Handed> handed_;
};

void Run(const std::map<std::string, std::string>& files) {
  const std::string src = PlaceFiles(files);
  const std::string work = vr_fuzz::ScratchFolder() + "/work", index = vr_fuzz::ScratchFolder() + "/first-index";
  vr_fuzz::RemoveTree(work);
  ::mkdir(work.c_str(), 0755);

  std::unique_ptr<CVRDictionary> made =
      CreateDictionary("Fuzz", "SRD", src, work, kCode, kId);
  auto* dic = dynamic_cast<CSRD*>(made.get());
  if (!dic) return;

  // Index: words, browse order, the shared files, then a search.
  WordKeepingSink sink(index);
  dic->MakeIndex(sink, {});
  sink.Merge();

  std::set<uint32_t> items;
  vr_fuzz::Guarded(vr_fuzz::MayThrow::kNavigationNotOffered, [&] {
    const uint32_t count = dic->GetItemCount();
    for (uint32_t i = 0; i < count && items.size() < kMostItems; ++i) {
      uint32_t item = 0;
      if (dic->GetItemAt(i, &item)) items.insert(item);
    }
  });
  for (const char kind : kKinds) {
    sink.ForEachWord(kind, [&](std::u16string_view, const uint32_t* ids, size_t count) {
      for (size_t i = 0; i < count && items.size() < 2 * kMostItems; ++i) items.insert(ids[i]);
    });
  }

  DictionaryRegistry registry;
  registry.Set(kId, std::move(made));
  CVRSearchEngine engine(registry);
  if (engine.Init(index)) {
    size_t n = 0;
    for (const char kind : kKinds) {
      sink.ForEachWord(kind, [&](std::u16string_view word, const uint32_t*, size_t) {
        if (n >= 3) return;
        ++n;
        std::vector<VRSearchResultItem> hits;
        engine.Search(std::u16string(word), kind, false, {kId}, hits);
      });
    }
  }

  static const std::string tempFolder = [] {
    std::string path = GetPreferencePathUtf8(kPrefTemp);
    platform::CreateDirectories(path);
    return path;
  }();
  // Items of the three kinds mostly name the same places (an entry record
  // and a keyword point at the record the browse order lists): a page is
  // rendered, and its plain text made, once per place, whose text a second
  // time would be the same; at most kMostPlaces of them. The plain text of
  // an item of each kind is made all the same, as it reaches the place its
  // own way.
  std::set<std::pair<uint32_t, uint32_t>> places;
  uint32_t kindsRead = 0;
  for (uint32_t item : items) {
    char heading[kHeadingBufferSize];
    dic->GetRawHeadWord(item, heading, sizeof heading);
    uint32_t key = 0, sub = 0;
    dic->GetEntryKey(item, &key, &sub);
    const bool newPlace = places.size() < kMostPlaces && places.insert({key, sub}).second;
    if (newPlace) {
      std::string title, html;
      dic->GetHTML(key, {sub}, true, 16, title, html);
      FollowPage(*dic, html, tempFolder);
    }
    const uint32_t kind = 1u << (item & 0xF);
    if (newPlace || !(kindsRead & kind)) {
      kindsRead |= kind;
      std::u16string plain;
      dic->GetPlainText(item, plain);
    }
  }
  // Emptied, not removed: the next input finds it as made.
  vr_fuzz::RemoveTree(tempFolder);
  ::mkdir(tempFolder.c_str(), 0755);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::UseScratchSettings();  // the temp folder of media files lies in the scratch folder
  Run(srd_fuzz::Unpack(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
