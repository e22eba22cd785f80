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
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/preferences.h"
#include "dictionary/browse_order.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/media_links.h"
#include "index/index_files.h"
#include "index/index_batch.h"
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
// names 4), where a mutant naming more runs the same code again.
constexpr size_t kMostPlaces = 16;
// The kinds of index words, in the order their items are taken.
constexpr char kKinds[] = {'f', 'b', 'k'};

// The folder of the input's files, made once: each input has the files it
// has (the first seven names always, empty when the input has none), and
// not those it has not. Only what differs from what the last input left is
// written or removed (nothing but these placings writes there, and most
// mutants change one file).
std::string PlaceFiles(const srd_fuzz::SrdFuzzFiles& files) {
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
  static std::string path;
  for (size_t i = 0; i < srd_fuzz::kSrdFuzzFileCount; ++i) {
    path.assign(src).append("/").append(srd_fuzz::kSrdFuzzFiles[i]);
    Left& was = left[i];
    if (files[i] || i < 7) {
      const std::string_view bytes = files[i].value_or(std::string_view());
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

// What an input's pages made of their media links: whether a file stands
// in the temp folder, and the links that made none. Such a link, met again
// on a later page, would be refused again (nothing it depends on has
// changed since), so it is followed once.
struct MediaLinks {
  bool made = false;
  std::vector<std::string> refused;
  // The links that made a file. Met again, one is followed a second time
  // (it finds its file there and leaves it); the rest would do the same.
  std::vector<std::string> madeFiles;
  bool followedAgain = false;
};

// Follows a page's links and media links. The strings they are followed
// with are kept from page to page (an input makes its allocations, which
// ASan makes costly, once).
void FollowPage(CSRD& dic, std::string_view html, const std::string& tempFolder, MediaLinks& links) {
  static const std::string prefix = [] {
    char text[32];
    std::snprintf(text, sizeof text, "VRL_%08X_", kId);
    return std::string(text);
  }();
  static std::string locator, path;
  // The text from `begin` to the next quotation mark (or the end).
  const auto quoted = [&](size_t begin) { return html.substr(begin, html.find('"', begin) - begin); };
  size_t n = 0;
  for (size_t at = html.find(prefix); at != std::string::npos && n < kMostLinks;
       at = html.find(prefix, at + 1), ++n) {
    locator.assign(quoted(at + prefix.size()));
    uint32_t item = 0;
    if (dic.ResolveLink(locator.c_str(), &item)) {
      uint32_t key = 0, sub = 0;
      dic.GetEntryKey(item, &key, &sub);
    }
  }
  const std::string_view media = kTempMediaPrefix;
  n = 0;
  for (size_t at = html.find(media); at != std::string::npos && n < kMostLinks;
       at = html.find(media, at + 1), ++n) {
    path.assign(tempFolder).append("/").append(quoted(at + std::string_view("../temp/").size()));
    if (std::find(links.refused.begin(), links.refused.end(), path) != links.refused.end()) continue;
    const bool again = std::find(links.madeFiles.begin(), links.madeFiles.end(), path) != links.madeFiles.end();
    if (again && links.followedAgain) continue;
    links.followedAgain |= again;
    if (dic.MakeLinkedFile(path)) {
      links.made = true;
      if (!again) links.madeFiles.push_back(path);
    } else {
      links.refused.push_back(path);
    }
  }
}

// The words MakeIndex hands over, kept as their word lists for the walk and
// the searches (one collection of the words serves both), and written into
// the index folder after it by the index run's batch: a kind whose words
// differ from those its files hold has its files removed and its words
// written anew; one whose words are the same is left, as its files are then
// what writing them into an empty folder gives (most mutants change no
// word, or the words of one kind). Nothing but these writes touches the
// folder.
class WordKeepingSink : public IndexSink {
 public:
  explicit WordKeepingSink(std::string indexFolder) : folder_(std::move(indexFolder)) {}
  const std::string& indexFolder() const { return folder_; }

  bool AddWordCalls(uint32_t dicId, char kind, IndexWordListBuilder&& calls) override {
    const size_t k = SlotOf(kind);
    if (k < std::size(kKinds)) {
      handed_[k] = Handed{dicId, IndexKeyList()};
      calls.Take(handed_[k]->words);
    }
    return true;
  }
  bool AddPostings(uint32_t, char, std::unique_ptr<IndexPostingSource>, size_t) override { return true; }
  bool HoldsPostings() const override { return false; }

  void Merge() {
    if (!known_) {
      vr_fuzz::RemoveTree(indexFolder());
      ::mkdir(indexFolder().c_str(), 0755);
      for (Merged& kind : merged_) kind.given = kind.mayHaveFiles = false;
      known_ = true;
    }
    IndexMergeBatch batch(indexFolder());
    for (size_t k = 0; k < std::size(kKinds); ++k) {
      Merged& kind = merged_[k];
      const std::optional<Handed>& now = handed_[k];
      if (now ? kind.given && Same(kind, *now) : !kind.given) continue;
      if (kind.mayHaveFiles) {
        for (const char* suffix : kMergedFileSuffixes) ::unlink(IndexFilePath(indexFolder(), kKinds[k], suffix).c_str());
      }
      kind.given = kind.mayHaveFiles = now.has_value();
      if (!now) continue;
      // Copied into what the last words took, which an input then rarely
      // grows: an input that keeps more blocks than it frees is run again
      // by libFuzzer, to look for a leak.
      kind.dicId = now->dicId;
      kind.words.text.assign(now->words.text.begin(), now->words.text.end());
      kind.words.ids.assign(now->words.ids.begin(), now->words.ids.end());
      kind.words.keys.assign(now->words.keys.begin(), now->words.keys.end());
      // The word list as the calls it stands for, a call a word.
      IndexWordListBuilder calls;
      for (size_t i = 0; i < now->words.size(); ++i) {
        calls.Add(now->words.key(i), now->words.idsOf(i), now->words.idCount(i));
      }
      batch.AddWordCalls(now->dicId, kKinds[k], std::move(calls));
    }
    if (!batch.Flush()) known_ = false;  // a rewrite that failed may leave its temporary files: start anew
  }

  // f(word, ids, count) for every word of the kind, in order.
  template <typename F>
  void ForEachWord(char kind, F&& f) const {
    const size_t k = SlotOf(kind);
    if (k >= std::size(kKinds) || !handed_[k]) return;
    const IndexKeyList& words = handed_[k]->words;
    for (size_t i = 0; i < words.size(); ++i) f(words.key(i), words.idsOf(i), words.idCount(i));
  }

 private:
  // The files a kind's merge may leave when it succeeds: its temporary
  // files are renamed into these or removed by then (one that failed may
  // leave them, and the folder is then made anew).
  static constexpr const char* kMergedFileSuffixes[] = {kWordListSuffix,     kEntryListSuffix, kFirstWordTableSuffix,
                                                        kCommitMarkerSuffix, kPositionsSuffix, kWordGramsSuffix};
  struct Handed {
    uint32_t dicId;
    IndexKeyList words;
  };
  // The words a kind's files hold (merged from them into an empty folder).
  struct Merged {
    bool given;         // the words were handed over (else: no files)
    bool mayHaveFiles;  // files of the kind may stand in the folder
    uint32_t dicId;
    IndexKeyList words;
  };

  static size_t SlotOf(char kind) { return std::find(std::begin(kKinds), std::end(kKinds), kind) - std::begin(kKinds); }
  static bool Same(const Merged& a, const Handed& b) {
    const auto sameKey = [](const IndexKeyList::Key& x, const IndexKeyList::Key& y) {
      return x.textPos == y.textPos && x.length == y.length && x.idCount == y.idCount && x.idPos == y.idPos;
    };
    return a.dicId == b.dicId && a.words.text == b.words.text && a.words.ids == b.words.ids &&
           std::equal(a.words.keys.begin(), a.words.keys.end(), b.words.keys.begin(), b.words.keys.end(), sameKey);
  }

  std::string folder_;
  std::optional<Handed> handed_[std::size(kKinds)];
  static Merged merged_[std::size(kKinds)];
  static bool known_;
};
WordKeepingSink::Merged WordKeepingSink::merged_[std::size(kKinds)];
bool WordKeepingSink::known_ = false;

// Empties a folder an input wrote into by removing it and making it anew
// (listed only when it is not empty).
void EmptyFolder(const std::string& folder) {
  if (::rmdir(folder.c_str()) != 0) vr_fuzz::RemoveTree(folder);
  ::mkdir(folder.c_str(), 0755);
}

void Run(const srd_fuzz::SrdFuzzFiles& files) {
  const std::string src = PlaceFiles(files);
  static const std::string work = [] {
    std::string path = vr_fuzz::ScratchFolder() + "/work";
    ::mkdir(path.c_str(), 0755);
    return path;
  }();
  static const std::string index = vr_fuzz::ScratchFolder() + "/first-index";
  // The browse order is all a dictionary reads from its working folder:
  // removed, an input that writes none reads none.
  static const std::string divMap = DivMapPath(work);
  ::unlink(divMap.c_str());

  std::unique_ptr<CVRDictionary> made =
      CreateDictionary("Fuzz", "SRD", src, work, kCode, kId);
  auto* dic = dynamic_cast<CSRD*>(made.get());
  if (!dic) return;

  // Index: words, browse order, the shared files, then a search.
  WordKeepingSink sink(index);
  dic->MakeIndex(sink, {});
  sink.Merge();

  // The items to render, sorted and each once; buffers kept from input to
  // input, as those below.
  static std::vector<uint32_t> items;
  items.clear();
  const auto insert = [&](uint32_t item) {
    const auto at = std::lower_bound(items.begin(), items.end(), item);
    if (at == items.end() || *at != item) items.insert(at, item);
  };
  vr_fuzz::Guarded(vr_fuzz::MayThrow::kNavigationNotOffered, [&] {
    const uint32_t count = dic->GetItemCount();
    for (uint32_t i = 0; i < count && items.size() < kMostItems; ++i) {
      uint32_t item = 0;
      if (dic->GetItemAt(i, &item)) insert(item);
    }
  });
  for (const char kind : kKinds) {
    sink.ForEachWord(kind, [&](std::u16string_view, const uint32_t* ids, size_t count) {
      for (size_t i = 0; i < count && items.size() < 2 * kMostItems; ++i) insert(ids[i]);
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
  static std::vector<std::pair<uint32_t, uint32_t>> places;
  places.clear();
  static std::string title, html;
  static std::u16string plain;
  uint32_t kindsRead = 0;
  static MediaLinks links;
  links.made = false;
  links.refused.clear();
  links.madeFiles.clear();
  links.followedAgain = false;
  for (uint32_t item : items) {
    char heading[kHeadingBufferSize];
    dic->GetRawHeadWord(item, heading, sizeof heading);
    uint32_t key = 0, sub = 0;
    dic->GetEntryKey(item, &key, &sub);
    const std::pair<uint32_t, uint32_t> place{key, sub};
    const bool newPlace =
        places.size() < kMostPlaces && std::find(places.begin(), places.end(), place) == places.end();
    if (newPlace) {
      places.push_back(place);
      title.clear();
      html.clear();  // GetHTML appends the page
      dic->GetHTML(key, {sub}, true, 16, title, html);
      FollowPage(*dic, html, tempFolder, links);
    }
    const uint32_t kind = 1u << (item & 0xF);
    if (newPlace || !(kindsRead & kind)) {
      kindsRead |= kind;
      dic->GetPlainText(item, plain);
    }
  }
  // Emptied when a file stands there: the next input makes its media files
  // anew.
  if (links.made) EmptyFolder(tempFolder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::UseScratchSettings();  // the temp folder of media files lies in the scratch folder
  Run(srd_fuzz::Unpack(std::string_view(reinterpret_cast<const char*>(data), size)));
  return 0;
}
