// What the fuzz targets share: cutting one input into the parts a target
// needs, a scratch folder for targets whose parser reads files, the seeds a
// target makes from the fixture generators, and the walk every reader's
// target makes over the dictionary it opened (list, render, search).
//
// A target is tests/fuzz/<name>_fuzz.cpp defining LLVMFuzzerTestOneInput and,
// optionally, VR_FUZZ_SEEDS; its corpus is tests/fuzz/corpus/<name>/.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/byte_view.h"
#include "dictionary/vr_dictionary.h"
#include "index/index_batch.h"
#include "index/index_sink.h"
#include "readers/base/index_words.h"
#include "readers/idm/idm_dictionary.h"

class CEBXA;

namespace vr_fuzz {

// Reads an input front to back. Every take is bounded by what is left, so
// any input gives some parts (short or empty ones at the end).
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  // One byte; 0 once the input is used up.
  uint8_t Byte() {
    if (bytes_.empty()) return 0;
    const uint8_t b = static_cast<uint8_t>(bytes_[0]);
    bytes_.remove_prefix(1);
    return b;
  }
  // A part written by JoinParts: a u32 little-endian length, then that many
  // bytes (fewer when the input ends first).
  std::string_view Part() {
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(Byte()) << (8 * i);
    const std::string_view part = bytes_.substr(0, length);
    bytes_.remove_prefix(part.size());
    return part;
  }
  // Everything not taken yet.
  std::string_view Rest() {
    const std::string_view rest = bytes_;
    bytes_ = {};
    return rest;
  }

 private:
  std::string_view bytes_;
};

// The inverse of FuzzInput for seeds: each part but the last as Part() reads
// it, the last one as it is (what Rest() gives).
inline std::string JoinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    ByteWriter w(out);
    if (i + 1 < parts.size()) w.U32LE(static_cast<uint32_t>(parts[i].size()));
    w.Bytes(ByteView(parts[i]));
  }
  return out;
}

// The seeds of a target: name and bytes of each, made with the fixture
// generators. The replay driver writes them into the target's corpus folder
// when asked (`make fuzz-seeds`), as files named seed-<name>.
using SeedSink = std::function<void(const std::string& name, const std::string& bytes)>;

// A folder of this process's own, made on first use and removed at exit.
// /dev/shm when there is one: file targets write files for every input.
const std::string& ScratchFolder();
// Writes bytes to ScratchFolder()/name (folders created) and returns the path.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);
// Empties the scratch folder.
void ClearScratchFolder();
// Removes a folder and all it holds, or a file, with plain calls (a link
// is removed, not followed).
void RemoveTree(const std::string& path);
// The file at path made anew with bytes, with plain calls (its folder not
// made); false, with errno, when it cannot be opened or written whole.
bool WriteWhole(const std::string& path, std::string_view bytes);

// The one place a reader's contract allows a throw: the browse order of a
// dictionary that offers none (GetItemCount, GetItemAt, GetPrevItem,
// GetNextItem throw kNavigationNotOffered; the viewer then shows no list).
// Guarded runs such a navigation operation and swallows that code alone.
// Everything else (rendering, plain text, headwords, MakeIndex,
// MakeLinkedFile, searches) runs unguarded: an exception escaping one of
// them aborts the target and is a finding.
enum class MayThrow { kNavigationNotOffered };

template <typename F>
void Guarded(MayThrow where, F&& f) {
  try {
    f();
  } catch (int code) {
    if (where != MayThrow::kNavigationNotOffered || code != kNavigationNotOffered) throw;
  }
}

// The other: an IDM title's own entry operations (XMLToHTML,
// GetIndexWords), called directly, throw the title's failure codes, which
// CVRIDM catches and shows as a failed entry. GuardedTitle swallows those
// codes alone; any other exception aborts the target.
template <typename F>
void GuardedTitle(std::span<const int> failureCodes, F&& f) {
  try {
    f();
  } catch (int code) {
    if (std::find(failureCodes.begin(), failureCodes.end(), code) == failureCodes.end()) throw;
  }
}

template <typename F>
void GuardedTitle(int failureCode, F&& f) {
  GuardedTitle(std::span<const int>(&failureCode, 1), std::forward<F>(f));
}

// The files of one input below the case folder ScratchFolder()/case, each
// a path below it with its bytes (empty bytes: no file). Afterwards the
// case folder holds those files, the folders on their way, and nothing
// else, as if it had been emptied and they written; what an earlier input
// left that this one has too is rewritten in place rather than removed and
// made again (the tree of a set costs more to remake than to read). A path
// ending in "/" is a folder to have (empty unless files lie in it).
// Returns the case folder.
std::string PlaceCaseFiles(const std::vector<std::pair<std::string, std::string_view>>& files);

// PlaceCaseFiles for a target below whose case folder nothing but these
// placings writes between two inputs (its readers open the case files only
// to read them, and what the target itself makes there goes before the
// next input): it remembers what it left, so it lists no folder and writes
// only the files whose bytes changed. Its first placing, and the first
// after a PlaceCaseFiles, is PlaceCaseFiles'.
std::string PlaceOwnCaseFiles(const std::vector<std::pair<std::string, std::string_view>>& files);

// Targets whose input is a tree of files: one part of the input for each
// of `files` below the case folder (an empty part is no file), placed by
// PlaceCaseFiles (PlaceOwnCaseFiles); returns the case folder.
std::string WritePartsAsFiles(FuzzInput& input, std::span<const char* const> files);
std::string WritePartsAsOwnFiles(FuzzInput& input, std::span<const char* const> files);
// The inverse, for seeds: the files below root, one part each, then `rest`.
std::string PackFilesAsParts(const std::string& root, std::span<const char* const> files,
                             std::string_view rest);
// Damaged seeds: a file read, changed and written back; four bytes at `at`
// (as far as the bytes go) set to v, little-endian.
void RewriteFile(const std::string& path, const std::function<void(std::string&)>& change);
void PatchU32(std::string& bytes, size_t at, uint32_t v);

// Points the settings and the preference folder (and so the temp folder of
// media files) into the scratch folder, once per process.
void UseScratchSettings();

// Runs a renderer of the dictionary's in its three modes (shown, plain
// text, index marks), each time on a page that already holds text, and
// aborts when the renderer changed what stood there before.
void RenderInEveryMode(CVRDictionary& dic, const std::function<void(std::string& page)>& render);

// Renders the first pages of a dictionary as the viewer shows them and has
// it make the temp media files each page links (at most mostLinks a page),
// then empties the temp folder.
void FollowLinkedMedia(CVRDictionary& dic, size_t mostPages, size_t mostLinks);


// Targets of installed dictionaries: what the built-in factory makes of
// `format` at `source` (its working folder root + "/work"), exercised with
// the media of its first pages made (ExerciseWithLinkedMedia); its working
// folder (root + "/work") is removed at the end, the rest of `root` left as
// it is.
void ExerciseInstalled(const std::string& format, const std::string& source,
                       const std::string& root, const std::string& code, uint32_t id,
                       size_t mostPages, size_t mostLinks);

// IDM titles: an entry rendered in the three modes (it only appends to the
// page), and the title operations on one title text (at most mostWords
// index words). Only GetIndexWords may throw, and only one of the title's
// failureCodes (that record's failure); the rest runs unguarded.
void RenderIdmEntryInModes(CVRIDM& title, std::string_view xml);
void ExerciseIdmTitleText(CVRIDM& title, std::span<const int> failureCodes, std::string_view text,
                          size_t mostWords);

// One input of an IDM title's target: a title text (a part), the files of
// its installation (a part each, written below the case folder), and, as
// the rest, one entry. The title text goes through ExerciseIdmTitleText on
// `title` (a title object with no files; failureCodes: what its
// GetIndexWords throws), the entry through its renderer in the three modes
// (unguarded), and the installation at `install` (below the case folder,
// made with title's code and id) through ExerciseInstalled.
void FuzzIdmTitleInput(CVRIDM& title, std::span<const int> failureCodes, const uint8_t* data,
                       size_t size, std::span<const char* const> files, const std::string& install,
                       size_t mostWords);
// The input FuzzIdmTitleInput reads: a title text, the files below root (as
// a fixture generator wrote them) and an entry.
std::string PackIdmTitleInput(const std::string& titleText, const std::string& root,
                              std::span<const char* const> files, const std::string& entry);

// An index folder that only WordKeepingSink writes, and what each kind's
// files there hold. Nothing else may write it between two sinks (a
// ClearScratchFolder is noticed: the folder is then made anew).
class KeptIndexFolder {
 public:
  explicit KeptIndexFolder(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }

 private:
  friend class WordKeepingSink;
  struct Kind {
    char kind;
    bool handed;        // handed over by the current sink
    bool known;         // the files hold the calls below of `dicId`, written into an empty folder
    bool mayHaveFiles;  // files of the kind may stand in the folder
    uint32_t dicId;
    // The calls (as IndexWordListBuilder::ForEachCall gives them) and how
    // they came: as they are, or shared with the backward words made of
    // those shorter than `reversedBelow` units.
    std::u16string text;
    std::vector<uint32_t> ids;
    std::vector<std::pair<uint32_t, uint32_t>> calls;  // (units, items) of each
    bool shared;
    std::optional<size_t> reversedBelow;
  };
  std::string folder_;
  std::vector<Kind> kinds_;
  uint64_t clearing_ = ~uint64_t(0);  // ClearScratchFolder's count when the folder was made
};

// The index run's batch over a kept folder, for one index run: a kind
// handed over once whose calls (and dictionary id) are those its files hold
// is left as it stands, as its files are what writing the same calls into
// an empty folder gives (most mutants change no word, or those of one
// kind); any other kind has its files removed and goes to the batch, which
// Finish() flushes. One handed over as postings, or a second time, is
// forgotten. Finish() removes the files of kinds this run did not hand
// over, so that the folder holds what the run writes into an empty one. It
// keeps the first forward word as the query of the searches.
class WordKeepingSink : public IndexMergeBatch {
 public:
  explicit WordKeepingSink(KeptIndexFolder& kept);
  bool AddWordCalls(uint32_t dicId, char kind, IndexWordListBuilder&& calls) override;
  bool AddSharedWordCalls(uint32_t dicId, char kind, std::shared_ptr<const IndexWordListBuilder> calls,
                          std::optional<size_t> reversedBelow) override;
  bool AddPostings(uint32_t dicId, char kind, std::unique_ptr<IndexPostingSource> source,
                   size_t memoryBytes) override;
  void Finish();

  std::u16string query;

 private:
  KeptIndexFolder::Kind* Find(char kind) const;
  // The kind's slot, handed over now; its files removed first unless this
  // run already handed it (then written with what it handed before).
  KeptIndexFolder::Kind& Take(char kind, bool* first);
  void RemoveFilesOf(KeptIndexFolder::Kind& kind);
  // Whether the kind's files stand as these calls (its first this run)
  // write them; else its files go (on its first) and the calls are kept
  // for the next run to compare with.
  bool Unchanged(KeptIndexFolder::Kind& k, bool first, uint32_t dicId, const IndexWordListBuilder& calls,
                 bool shared, std::optional<size_t> reversedBelow);
  KeptIndexFolder& kept_;
};

// Lists, renders and searches a dictionary the way the viewer and the index
// run use it: every item of its browse order (at most kMaxItems), each
// item's headings and entry page, the plain text of the first 16, its
// menu, its direct searches, and a search engine over the index files its
// MakeIndex writes into the scratch folder. A reader's target calls this on what it opened.
inline constexpr uint32_t kMaxItems = 64;
// afterIndex, when given, runs right after that index run, on the
// dictionary as the run left it (a target's checks of what an index run
// rewrites, without a second run of its own).
struct ExerciseOptions {
  // The index run's options, as the manager's run would pass them.
  IndexMakeOptions index;
  // The browse order walked after the index run (and afterIndex) instead
  // of before it: for readers whose list only that run writes (EB books).
  bool walkAfterIndex = false;
  // Each entry page the walk renders, as GetHTML wrote it: a target's own
  // look at the pages without rendering them a second time.
  std::function<void(std::string_view page)> eachPage;
};
void ExerciseDictionary(std::unique_ptr<CVRDictionary> dic,
                        const std::function<void(CVRDictionary&)>& afterIndex = {},
                        const ExerciseOptions& options = {});

// A dictionary exercised as every reader (ExerciseDictionary, with
// afterIndex and options), the media its first mostPages pages link made as
// FollowLinkedMedia makes them (at most mostLinks a page), from the walk's
// own pages (which options.eachPage, when given, sees too): each page is
// rendered once. The temp folder is emptied at the end.
void ExerciseWithLinkedMedia(std::unique_ptr<CVRDictionary> dic, size_t mostPages, size_t mostLinks,
                             const std::function<void(CVRDictionary&)>& afterIndex = {},
                             ExerciseOptions options = {});

// EB books have their entry list only once an index run wrote it: the walk
// above with its index run made with items divided as bodyDividing says,
// the list loaded right after that run, then afterLoad (a target's own look
// at the pages), and the browse order walked last (eachPage: as in
// ExerciseOptions).
void ExerciseEbBook(std::unique_ptr<CEBXA> book, int bodyDividing, const std::function<void(CEBXA&)>& afterLoad,
                    const std::function<void(std::string_view page)>& eachPage = {});

// The words a reader's collection adds to a collector (whose reader gives
// its own backward words), handed over kind by kind ('f', 'b', 'k') as the
// maps they stand for.
std::map<char, IndexWordMap> CollectWords(const std::function<void(IndexWordCollector&)>& collect);

// The entry page of each item of the browse order (at most kMaxItems),
// handed to page as GetHTML writes it.
void ForEachItemPage(CVRDictionary& dic, const std::function<void(const std::string& html)>& page);

// The same, each page and its title checked as a page of a reader that
// passes every text through the one gate: aborts when a page holds
// anything live (an element, a handler, an address or a loading style)
// but a picture of a file, or when a title holds a "<" (a title is page
// text).
void CheckItemPagesInert(CVRDictionary& dic);


// The damaged forms of an IDM title's entry archive as seeds, each on top
// of the one before: "offsets_and_sizes" (in files.dat the last offset of
// the first record huge and of the second 3, the second CONTENT block's
// stored size huge), "cut_short" (CONTENT.tda halved, the values of
// titleField, when one is named, cut to a third, files.dat five bytes
// short) and "malformed_config" (an offset line of an undeclared field).
// recordSize: the bytes of a files.dat record; pack(name) gives the input
// of the tree as it stands for that seed.
void SinkDamagedIdmArchive(const SeedSink& sink, const std::string& entryArchive, size_t recordSize,
                           const std::function<std::string(const std::string& name)>& pack,
                           const std::string& titleField = "");

}  // namespace vr_fuzz

// Defined by a target that has seeds: VR_FUZZ_SEEDS(sink) { sink("name", bytes); }
extern "C++" void VrFuzzSeeds(const vr_fuzz::SeedSink& sink) __attribute__((weak));
#define VR_FUZZ_SEEDS(sink) void VrFuzzSeeds(const vr_fuzz::SeedSink& sink)
