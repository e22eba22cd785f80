#include "tests/fuzz/fuzz_support.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "dictionary/temp_media.h"
#include "dictionary/dictionary_registry.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_sink.h"
#include "platform/atomic_file.h"
#include "platform/later_work.h"
#include "platform/path.h"
#include "readers/eb/ebxa.h"
#include "readers/factory.h"
#include "search/search_engine.h"
#include "tests/support/index_sink_support.h"
#include "tests/support/live_markup.h"

namespace vr_fuzz {

namespace fs = std::filesystem;

namespace {

struct Scratch {
  Scratch() {
    // What a target writes is thrown away: its commits need not reach the
    // disk (they are made and checked all the same).
    platform::SetDurableCommits(false);
    // The clean-up a commit leaves for later is done before it returns:
    // memory freed on the helper thread after the input ended counted as
    // taken by that input, and libFuzzer ran each such input again to look
    // for a leak.
    platform::SetLaterWorkAtOnce(true);
    std::error_code ec;
    const std::string base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path(ec).string();
    std::string pattern = base + "/vr_fuzz_XXXXXX";
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  std::string path;
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

// A source handing on another's keys, the first one kept.
class FirstKeySource : public IndexPostingSource {
 public:
  FirstKeySource(std::unique_ptr<IndexPostingSource> source, std::u16string& first)
      : source_(std::move(source)), first_(first) {}
  bool Next(std::u16string_view& key, std::span<const PostingGroup>& groups) override {
    const bool more = source_->Next(key, groups);
    if (more && first_.empty()) first_ = std::u16string(key.substr(0, 64));
    return more;
  }
  bool failed() const override { return source_->failed(); }

 private:
  std::unique_ptr<IndexPostingSource> source_;
  std::u16string& first_;
};

// How many times ClearScratchFolder emptied the scratch folder: a kept
// index folder made before then is gone.
uint64_t g_clearings = 0;

}  // namespace

std::map<char, IndexWordMap> CollectWords(const std::function<void(IndexWordCollector&)>& collect) {
  // Keeps the maps the words stand for.
  class KeepingSink : public test_support::WordMapSink {
   public:
    bool AddWords(uint32_t, char kind, const IndexWordMap& words) override {
      kept[kind] = words;
      return true;
    }
    bool AddPostings(uint32_t, char, std::unique_ptr<IndexPostingSource>, size_t) override { return true; }
    bool HoldsPostings() const override { return false; }
    std::map<char, IndexWordMap> kept;
  } sink;
  IndexWordCollector words(sink, 1, IndexWordCollector::Backward::kGiven);
  collect(words);
  words.HandOverAll();
  return std::move(sink.kept);
}

namespace {

// Whether the entry `name` of `folder`, of directory type `type`, is a
// folder itself (not followed when a link).
bool IsFolderEntry(const std::string& folder, std::string_view name, unsigned char type) {
  if (type != DT_UNKNOWN) return type == DT_DIR;
  struct stat st;
  return ::lstat((folder + "/").append(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of a folder ("." and ".." left out), each with whether it is
// a folder; none, and `listed` false, when it cannot be listed. Every input
// lists each folder of its case: the listing reads the folder itself,
// without opendir's look at it.
std::vector<std::pair<std::string, bool>> ListEntries(const std::string& folder, bool* listed = nullptr) {
  std::vector<std::pair<std::string, bool>> entries;
  entries.reserve(16);
  platform::FolderListing listing(folder);
  if (listed) *listed = listing.ok();
  for (std::string_view name; listing.Next(name);) entries.emplace_back(name, IsFolderEntry(folder, name, listing.type()));
  return entries;
}

// What std::filesystem::remove_all does to what lies inside a folder, with
// plain calls: every input empties a folder or two, and the library's path
// objects were a good part of that under the sanitizers. False when the
// folder could not be listed (missing).
bool RemoveInside(const std::string& folder) {
  platform::FolderListing listing(folder);
  if (!listing.ok()) return false;
  // The names in one string, each ended by a 0 and then 'd' for a folder or
  // 'f', and each path made in one buffer: the index folder's dozen files
  // go for every input.
  std::string names;
  names.reserve(256);
  for (std::string_view name; listing.Next(name);) {
    names.append(name).push_back('\0');
    names.push_back(IsFolderEntry(folder, name, listing.type()) ? 'd' : 'f');
  }
  std::string path;
  path.reserve(folder.size() + 64);
  path.append(folder).push_back('/');
  const size_t base = path.size();
  for (size_t at = 0; at < names.size();) {
    const std::string_view name(names.c_str() + at);
    const bool isFolder = names[at + name.size() + 1] == 'd';
    at += name.size() + 2;
    path.resize(base);
    path.append(name);
    if (isFolder) {
      RemoveInside(path);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }
  return true;
}

}  // namespace

bool WriteWhole(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done == bytes.size();
}

void RemoveTree(const std::string& path) {
  RemoveInside(path);
  if (::rmdir(path.c_str()) != 0) ::unlink(path.c_str());
}

const std::string& ScratchFolder() { return TheScratch().path; }

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchFolder() + "/" + name;
  // The folders on the way are made only when the file cannot be: a target
  // writes its files anew for every input, mostly into folders it has.
  if (!WriteWhole(path, bytes) && errno == ENOENT) {
    for (size_t at = name.find('/'); at != std::string::npos; at = name.find('/', at + 1)) {
      ::mkdir((ScratchFolder() + "/" + name.substr(0, at)).c_str(), 0755);
    }
    WriteWhole(path, bytes);
  }
  return path;
}

void ClearScratchFolder() {
  RemoveInside(ScratchFolder());
  ++g_clearings;
}

namespace {

// Paths below the case folder, sorted without repeats, looked up by
// binary search (views of the caller's paths: one allocation for a set).
using CasePaths = std::vector<std::string_view>;

void SortUnique(CasePaths& paths) {
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

bool Has(const CasePaths& paths, std::string_view path) { return std::binary_search(paths.begin(), paths.end(), path); }

// Removes what lies below `path` (the case folder, then a folder below it,
// whose part below the case folder begins at relAt; `path` is lengthened
// and given back as it was) other than the files and folders kept; marks
// in `found` each kept folder it listed (by its place in `folders`), and
// the case folder itself in rootFound.
void PruneCase(std::string& path, size_t relAt, const CasePaths& files, const CasePaths& folders,
               std::vector<char>& found, bool& rootFound) {
  bool listed = false;
  const auto entries = ListEntries(path, &listed);
  if (listed) {
    if (path.size() < relAt) {
      rootFound = true;
    } else {
      const std::string_view rel = std::string_view(path).substr(relAt);
      found[std::lower_bound(folders.begin(), folders.end(), rel) - folders.begin()] = 1;
    }
  }
  const size_t length = path.size();
  for (const auto& [name, isFolder] : entries) {
    path.push_back('/');
    path.append(name);
    const std::string_view rel = std::string_view(path).substr(relAt);
    if (isFolder && Has(folders, rel)) {
      PruneCase(path, relAt, files, folders, found, rootFound);
    } else if (isFolder) {
      RemoveTree(path);
    } else if (!Has(files, rel)) {
      ::unlink(path.c_str());
    }
    path.resize(length);
  }
}

}  // namespace

namespace {

// The files and folders one placing leaves below the case folder (paths
// below it), each list sorted: the files with bytes, and every folder on
// their way and every folder asked for.
struct CaseLayout {
  CasePaths files, folders;
  explicit CaseLayout(const std::vector<std::pair<std::string, std::string_view>>& placed) {
    auto addFoldersOf = [&](std::string_view path, bool self) {
      for (size_t at = path.find('/'); at != std::string_view::npos; at = path.find('/', at + 1)) {
        folders.push_back(path.substr(0, at));
      }
      if (self) folders.push_back(path);
    };
    for (const auto& [path, bytes] : placed) {
      if (path.ends_with('/')) {
        addFoldersOf(std::string_view(path).substr(0, path.size() - 1), true);
      } else if (!bytes.empty()) {
        files.push_back(path);
        addFoldersOf(path, false);
      }
    }
    SortUnique(files);
    SortUnique(folders);
  }
};

// What the last placing by PlaceOwnCaseFiles left: every file with its
// bytes, every folder; `known` false until it placed (and after any other
// placing). Entries stay when their file or folder goes (marked gone), so
// that an input allocates nothing an earlier one freed: libFuzzer runs an
// input again when it allocated more than it freed.
struct OwnCase {
  struct File {
    std::string bytes;
    bool there = false;
  };
  bool known = false;
  std::map<std::string, File, std::less<>> files;
  std::map<std::string, bool, std::less<>> folders;  // path -> there
};

OwnCase& TheOwnCase() {
  static OwnCase own;
  return own;
}

// The bytes a placing leaves in a file: those of its last part.
std::string_view FinalBytes(const std::vector<std::pair<std::string, std::string_view>>& placed,
                            std::string_view path) {
  std::string_view bytes;
  for (const auto& [name, b] : placed) {
    if (name == path) bytes = b;
  }
  return bytes;
}

std::string PlaceByListing(const std::vector<std::pair<std::string, std::string_view>>& files,
                           const CaseLayout& layout) {
  const std::string root = ScratchFolder() + "/case";
  const CasePaths& kept = layout.files;
  const CasePaths& folders = layout.folders;
  std::vector<char> found(folders.size(), 0);
  bool rootFound = false;
  // One path grown and cut back for every name below the case folder.
  std::string path = root;
  path.reserve(root.size() + 256);
  const size_t relAt = root.size() + 1;
  PruneCase(path, relAt, kept, folders, found, rootFound);
  if (!rootFound) ::mkdir(root.c_str(), 0755);
  auto below = [&](std::string_view rel) -> const std::string& {
    path.resize(root.size());
    path.push_back('/');
    path.append(rel);
    return path;
  };
  for (size_t i = 0; i < folders.size(); ++i) {  // parents sort first
    if (!found[i]) ::mkdir(below(folders[i]).c_str(), 0755);
  }
  for (const auto& [name, bytes] : files) {
    if (Has(kept, name)) WriteWhole(below(name), bytes);
  }
  return root;
}

}  // namespace

std::string PlaceCaseFiles(const std::vector<std::pair<std::string, std::string_view>>& files) {
  TheOwnCase().known = false;
  return PlaceByListing(files, CaseLayout(files));
}

std::string PlaceOwnCaseFiles(const std::vector<std::pair<std::string, std::string_view>>& files) {
  const CaseLayout layout(files);
  OwnCase& own = TheOwnCase();
  if (!own.known) {
    const std::string root = PlaceByListing(files, layout);
    for (auto& [path, file] : own.files) file.there = false;
    for (auto& [path, there] : own.folders) there = false;
    for (std::string_view path : layout.files) {
      OwnCase::File& file = own.files[std::string(path)];
      file.bytes.assign(FinalBytes(files, path));
      file.there = true;
    }
    for (std::string_view folder : layout.folders) own.folders[std::string(folder)] = true;
    own.known = true;
    return root;
  }
  const std::string root = ScratchFolder() + "/case";
  std::string path;
  auto below = [&](std::string_view rel) -> const std::string& {
    path.assign(root).append("/").append(rel);
    return path;
  };
  // What the last input had and this one has not: its files, then its
  // folders, the deepest first (nothing else lies in them).
  for (auto& [name, file] : own.files) {
    if (file.there && !Has(layout.files, name)) {
      ::unlink(below(name).c_str());
      file.there = false;
    }
  }
  for (auto it = own.folders.rbegin(); it != own.folders.rend(); ++it) {
    if (it->second && !Has(layout.folders, it->first)) {
      ::rmdir(below(it->first).c_str());
      it->second = false;
    }
  }
  // The new folders, parents first; then the files whose bytes changed.
  for (std::string_view folder : layout.folders) {
    auto it = own.folders.find(folder);
    if (it == own.folders.end()) it = own.folders.emplace(folder, false).first;
    if (!it->second) ::mkdir(below(folder).c_str(), 0755);
    it->second = true;
  }
  for (std::string_view name : layout.files) {
    const std::string_view bytes = FinalBytes(files, name);
    auto it = own.files.find(name);
    if (it == own.files.end()) it = own.files.emplace(name, OwnCase::File()).first;
    OwnCase::File& file = it->second;
    if (file.there && file.bytes == bytes) continue;  // as the last input left it
    WriteWhole(below(name), bytes);
    file.bytes.assign(bytes);
    file.there = true;
  }
  return root;
}

std::string WritePartsAsFiles(FuzzInput& input, std::span<const char* const> files) {
  std::vector<std::pair<std::string, std::string_view>> placed;
  for (const char* name : files) placed.emplace_back(name, input.Part());
  return PlaceCaseFiles(placed);
}

std::string WritePartsAsOwnFiles(FuzzInput& input, std::span<const char* const> files) {
  std::vector<std::pair<std::string, std::string_view>> placed;
  for (const char* name : files) placed.emplace_back(name, input.Part());
  return PlaceOwnCaseFiles(placed);
}

std::string PackFilesAsParts(const std::string& root, std::span<const char* const> files,
                             std::string_view rest) {
  std::vector<std::string> parts;
  for (const char* name : files) {
    std::ifstream in(root + "/" + name, std::ios::binary);
    parts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  parts.emplace_back(rest);  // the last part is read as the rest
  return JoinParts(parts);
}

void RewriteFile(const std::string& path, const std::function<void(std::string&)>& change) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  change(bytes);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PatchU32(std::string& bytes, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

void UseScratchSettings() {
  static const bool done = [] {
    const std::string home = ScratchFolder() + "/home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    return true;
  }();
  (void)done;
}

void RenderInEveryMode(CVRDictionary& dic, const std::function<void(std::string& page)>& render) {
  for (int mode = 0; mode < 3; ++mode) {
    dic.plainTextMode = mode == 1;
    dic.indexMarkerMode = mode == 2;
    std::string page = "page";
    render(page);
    if (!page.starts_with("page")) abort();  // a renderer only appends
  }
  dic.plainTextMode = dic.indexMarkerMode = false;
}

namespace {

// The temp folder of media files, made when missing. Its path is looked
// up once: the settings it comes from stay as the process set them.
const std::string& TempMediaFolder() {
  static const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  if (::mkdir(temp.c_str(), 0755) != 0 && errno != EEXIST) {
    std::error_code ec;
    fs::create_directories(temp, ec);
  }
  return temp;
}

// Has the dictionary make the temp media files a page links (at most
// mostLinks) in the temp folder.
void MakePageMedia(CVRDictionary& dic, const std::string& temp, std::string_view html, size_t mostLinks) {
  size_t links = 0;
  for (size_t at = html.find(kTempMediaPrefix); at != std::string_view::npos && links < mostLinks;
       at = html.find(kTempMediaPrefix, at + 1), ++links) {
    const size_t begin = at + std::string_view("../temp/").size();
    const size_t end = html.find('"', begin);
    dic.MakeLinkedFile(temp + "/" + std::string(html.substr(begin, end - begin)));
  }
}

}  // namespace

void FollowLinkedMedia(CVRDictionary& dic, size_t mostPages, size_t mostLinks) {
  const std::string& temp = TempMediaFolder();
  const uint32_t count = dic.GetItemCount();
  std::string title, html;
  for (uint32_t n = 0; n < count && n < mostPages; ++n) {
    title.clear();
    html.clear();
    dic.GetHTML(n, {}, n == 0, 16, title, html);
    MakePageMedia(dic, temp, html, mostLinks);
  }
  // Emptied, not removed: the next input finds it as made.
  RemoveInside(temp);
}

void ExerciseWithLinkedMedia(std::unique_ptr<CVRDictionary> dic, size_t mostPages, size_t mostLinks,
                             const std::function<void(CVRDictionary&)>& afterIndex, ExerciseOptions options) {
  if (!dic) return;
  const std::string& temp = TempMediaFolder();
  CVRDictionary& shown = *dic;
  size_t pages = 0;
  options.eachPage = [&, also = std::move(options.eachPage)](std::string_view page) {
    if (pages++ < mostPages) MakePageMedia(shown, temp, page, mostLinks);
    if (also) also(page);
  };
  ExerciseDictionary(std::move(dic), afterIndex, options);
  RemoveInside(temp);
}

void ExerciseInstalled(const std::string& format, const std::string& source,
                       const std::string& root, const std::string& code, uint32_t id,
                       size_t mostPages, size_t mostLinks) {
  const std::string work = root + "/work";
  if (::mkdir(work.c_str(), 0755) != 0 && errno != EEXIST) {
    std::error_code ec;
    fs::create_directories(work, ec);
  }
  ExerciseWithLinkedMedia(CreateDictionary("Fuzz", format, source, work, code, id), mostPages, mostLinks);
  // Only what the reader wrote goes: the case files stay for the next
  // input's PlaceCaseFiles, which rewrites what that input has too and
  // removes the rest (removing the tree and making it again was a fifth of
  // an installed title's system calls).
  RemoveTree(work);
}

void RenderIdmEntryInModes(CVRIDM& title, std::string_view xml) {
  RenderInEveryMode(title, [&](std::string& page) { title.XMLToHTML(xml, page); });
}

void ExerciseIdmTitleText(CVRIDM& title, std::span<const int> failureCodes, std::string_view text,
                          size_t mostWords) {
  std::vector<std::string> words = {"left over"};
  GuardedTitle(failureCodes, [&] { title.GetIndexWords(text, words); });
  if (words.size() > mostWords) abort();
  std::string headword = kIdmHeadwordError;
  title.TitleToHeadWord(text, headword);
  std::string archive;
  if (const std::optional<MediaRef> ref =
          ParseTempMediaName(kTempMediaNamePrefix + title.code + std::string(text))) {
    title.GetMediaArchive(ref->mark, archive);
  }
  RenderIdmEntryInModes(title, text);
}

void FuzzIdmTitleInput(CVRIDM& title, std::span<const int> failureCodes, const uint8_t* data,
                       size_t size, std::span<const char* const> files, const std::string& install,
                       size_t mostWords) {
  constexpr size_t kMostPages = 16;
  constexpr size_t kMostLinks = 8;
  UseScratchSettings();
  FuzzInput input(data, size);
  const std::string_view text = input.Part();
  ExerciseIdmTitleText(title, failureCodes, text, mostWords);
  const std::string root = WritePartsAsFiles(input, files);
  RenderIdmEntryInModes(title, input.Rest());
  ExerciseInstalled("idm", root + "/" + install, root, title.code, title.id, kMostPages, kMostLinks);
}

std::string PackIdmTitleInput(const std::string& titleText, const std::string& root,
                              std::span<const char* const> files, const std::string& entry) {
  return JoinParts({titleText, PackFilesAsParts(root, files, entry)});
}

void SinkDamagedIdmArchive(const SeedSink& sink, const std::string& entryArchive, size_t recordSize,
                           const std::function<std::string(const std::string& name)>& pack,
                           const std::string& titleField) {
  auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
    RewriteFile(entryArchive + "/" + name, change);
  };
  auto seed = [&](const std::string& name) { sink(name, pack(name)); };
  rewrite("files.dat", [&](std::string& b) {
    PatchU32(b, recordSize - 4, 0xFFFFFF00);
    PatchU32(b, 2 * recordSize - 4, 3);
  });
  rewrite("CONTENT.tda.tdz", [](std::string& b) { PatchU32(b, 8, 0xFFFFFFFF); });
  seed("offsets_and_sizes");
  rewrite("CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
  if (!titleField.empty()) rewrite(titleField + ".tda", [](std::string& b) { b.resize(b.size() / 3); });
  rewrite("files.dat", [](std::string& b) { b.resize(b.size() > 5 ? b.size() - 5 : 0); });
  seed("cut_short");
  rewrite("config.cft", [](std::string& b) { b.insert(std::min<size_t>(6, b.size()), "$X,OFFSET BYTE\n"); });
  seed("malformed_config");
}

namespace {

// The browse order as the viewer's list walks it, and every entry's
// headings and page (each page handed to eachPage when given), the first
// entries' plain text too; gives the first headword.
std::string WalkBrowseOrder(CVRDictionary* dic, const std::function<void(std::string_view page)>& eachPage) {
  std::vector<uint32_t> items;
  Guarded(MayThrow::kNavigationNotOffered, [&] {
    const uint32_t count = dic->GetItemCount();
    items.reserve(std::min(count, kMaxItems));
    for (uint32_t i = 0; i < count && i < kMaxItems; ++i) {
      uint32_t item = 0;
      if (dic->GetItemAt(i, &item)) items.push_back(item);
    }
  });
  for (uint32_t item : items) {
    uint32_t other = 0;
    dic->GetPrevItem(item, &other);
    dic->GetNextItem(item, &other);
  }
  {
    std::vector<VRSearchResultItem> menu;
    if (dic->HasMenu()) dic->GetMenuItems(menu);
  }

  // Every entry: headings, page and plain text. Each call gets an empty
  // result, as a fresh one; the objects are made once for all entries.
  // The pages go on one page a few at a time, as the viewer shows several
  // entries: a renderer counts the tags of the whole page so far (its open
  // b elements, its pictures), so one page of every entry cost the square
  // of their number.
  constexpr size_t kEntriesAPage = 8;
  // Plain text for the entries of the first two pages: an entry's text is
  // read and converted for its page anyway, and the plain renderer of the
  // later entries' markup ran what the first ones' had run (the corpora
  // reach no code more with plain text for all of them).
  constexpr size_t kPlainTextEntries = 2 * kEntriesAPage;
  std::string firstHeadword;
  std::string page;
  std::string headword, title;
  std::vector<uint32_t> subs(1);
  std::u16string plain;
  std::vector<std::string> keys;
  for (size_t i = 0; i < items.size(); ++i) {
    const uint32_t item = items[i];
    headword.clear();
    dic->GetUTF8HeadWord(item, headword);
    if (firstHeadword.empty()) firstHeadword = headword;
    char raw[2058] = {0, 1};
    dic->GetRawHeadWord(item, raw, sizeof raw);
    uint32_t entry = 0, sub = 0;
    dic->GetEntryKey(item, &entry, &sub);
    title.clear();
    subs.assign(1, sub);
    if (i % kEntriesAPage == 0) page.clear();
    const size_t before = page.size();
    dic->GetHTML(entry, subs, i == 0, 20, title, page);
    if (eachPage) eachPage(std::string_view(page).substr(before));
    if (i < kPlainTextEntries) {
      plain.clear();
      dic->GetPlainText(item, plain);
    }
    keys.clear();
    dic->GetSearchKeys(item, 'p', keys);
    dic->GetSearchKeys(item, 'P', keys);
  }

  return firstHeadword;
}

}  // namespace

WordKeepingSink::WordKeepingSink(KeptIndexFolder& kept) : IndexMergeBatch(kept.folder()), kept_(kept) {
  if (kept_.clearing_ != g_clearings) {
    if (!RemoveInside(kept_.folder())) ::mkdir(kept_.folder().c_str(), 0755);
    // Kinds are few: made once, their buffers reused from run to run (an
    // input that keeps more blocks than it frees is run again by libFuzzer,
    // to look for a leak).
    kept_.kinds_.clear();
    kept_.kinds_.reserve(8);
    kept_.clearing_ = g_clearings;
  }
  for (KeptIndexFolder::Kind& kind : kept_.kinds_) kind.handed = false;
}

KeptIndexFolder::Kind* WordKeepingSink::Find(char kind) const {
  for (KeptIndexFolder::Kind& k : kept_.kinds_) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}

void WordKeepingSink::RemoveFilesOf(KeptIndexFolder::Kind& kind) {
  if (kind.mayHaveFiles) {
    static constexpr const char* kSuffixes[] = {
        kWordListSuffix,      kEntryListSuffix, kFirstWordTableSuffix, kTempEntryListSuffix,
        kTempWordListSuffix,  kTempTableSuffix, kCommitMarkerSuffix,   kPositionsSuffix,
        kTempPositionsSuffix, kWordGramsSuffix, kTempWordGramsSuffix};
    for (const char* suffix : kSuffixes) ::unlink(IndexFilePath(indexFolder(), kind.kind, suffix).c_str());
  }
  kind.known = kind.mayHaveFiles = false;
}

KeptIndexFolder::Kind& WordKeepingSink::Take(char kind, bool* first) {
  KeptIndexFolder::Kind* k = Find(kind);
  if (!k) k = &kept_.kinds_.emplace_back(KeptIndexFolder::Kind{kind, false, false, false, 0, {}, {}, {}, false, {}});
  *first = !k->handed;
  if (*first) {
    k->handed = true;
  } else {
    k->known = false;  // written with what the first hand-over gave
  }
  return *k;
}

namespace {

// The least word of the calls: the first of the word list they make.
std::u16string_view LeastWord(const IndexWordListBuilder& calls) {
  std::u16string_view least;
  bool any = false;
  calls.ForEachCall([&](std::u16string_view word, const uint32_t*, size_t) {
    if (!any || word < least) least = word;
    any = true;
  });
  return least;
}

}  // namespace

bool WordKeepingSink::Unchanged(KeptIndexFolder::Kind& k, bool first, uint32_t dicId,
                                const IndexWordListBuilder& calls, bool shared, std::optional<size_t> reversedBelow) {
  if (first && k.known && k.dicId == dicId && k.shared == shared && k.reversedBelow == reversedBelow &&
      k.calls.size() == calls.calls() && k.ids.size() == calls.items()) {
    size_t c = 0, unit = 0, id = 0;
    bool same = true;
    calls.ForEachCall([&](std::u16string_view word, const uint32_t* items, size_t count) {
      same = same && k.calls[c] == std::pair<uint32_t, uint32_t>(word.size(), count) &&
             std::u16string_view(k.text).substr(unit, word.size()) == word &&
             std::equal(items, items + count, k.ids.begin() + static_cast<std::ptrdiff_t>(id));
      ++c;
      unit += word.size();
      id += count;
    });
    if (same) return true;
  }
  if (first) RemoveFilesOf(k);
  // Copied into what the last calls took, which an input then rarely grows
  // (a kind handed over again keeps its last calls, written with the first).
  k.dicId = dicId;
  k.shared = shared;
  k.reversedBelow = reversedBelow;
  k.text.clear();
  k.ids.clear();
  k.calls.clear();
  calls.ForEachCall([&](std::u16string_view word, const uint32_t* items, size_t count) {
    k.text.append(word);
    k.ids.insert(k.ids.end(), items, items + count);
    k.calls.emplace_back(static_cast<uint32_t>(word.size()), static_cast<uint32_t>(count));
  });
  k.mayHaveFiles = true;
  k.known = first;
  return false;
}

bool WordKeepingSink::AddWordCalls(uint32_t dicId, char kind, IndexWordListBuilder&& calls) {
  if (kind == 'f' && query.empty() && !calls.empty()) query = std::u16string(LeastWord(calls).substr(0, 64));
  bool first = false;
  KeptIndexFolder::Kind& k = Take(kind, &first);
  if (Unchanged(k, first, dicId, calls, false, std::nullopt)) return true;
  return IndexMergeBatch::AddWordCalls(dicId, kind, std::move(calls));
}

bool WordKeepingSink::AddSharedWordCalls(uint32_t dicId, char kind, std::shared_ptr<const IndexWordListBuilder> calls,
                                         std::optional<size_t> reversedBelow) {
  if (!calls) return IndexMergeBatch::AddSharedWordCalls(dicId, kind, std::move(calls), reversedBelow);
  if (kind == 'f' && query.empty() && !calls->empty()) query = std::u16string(LeastWord(*calls).substr(0, 64));
  bool first = false;
  KeptIndexFolder::Kind& k = Take(kind, &first);
  if (Unchanged(k, first, dicId, *calls, true, reversedBelow)) return true;
  return IndexMergeBatch::AddSharedWordCalls(dicId, kind, std::move(calls), reversedBelow);
}

bool WordKeepingSink::AddPostings(uint32_t dicId, char kind, std::unique_ptr<IndexPostingSource> source,
                                  size_t memoryBytes) {
  if (kind == 'f' && query.empty() && source) source = std::make_unique<FirstKeySource>(std::move(source), query);
  bool first = false;
  KeptIndexFolder::Kind& k = Take(kind, &first);
  if (first) RemoveFilesOf(k);
  k.mayHaveFiles = true;
  return IndexMergeBatch::AddPostings(dicId, kind, std::move(source), memoryBytes);
}

void WordKeepingSink::Finish() {
  // A rewrite that failed may leave temporary files of any kind: the next
  // sink starts from an empty folder.
  if (!Flush()) kept_.clearing_ = ~uint64_t(0);
  for (KeptIndexFolder::Kind& kind : kept_.kinds_) {
    if (!kind.handed) RemoveFilesOf(kind);
  }
}

void ExerciseDictionary(std::unique_ptr<CVRDictionary> owned, const std::function<void(CVRDictionary&)>& afterIndex,
                        const ExerciseOptions& options) {
  if (!owned) return;
  CVRDictionary* dic = owned.get();
  const uint32_t id = dic->id;
  DictionaryRegistry registry;
  registry.Set(id, std::move(owned));
  std::string firstHeadword;
  if (!options.walkAfterIndex) firstHeadword = WalkBrowseOrder(dic, options.eachPage);

  // Searches: the dictionary's own index files and its direct searches,
  // through the engine as the viewer asks it, for a word the dictionary
  // indexed itself (so that the hit paths run), else its first headword.
  // The folder is kept from input to input (what most mutants index is what
  // the last one did), holding what merging this run into an empty one writes.
  static KeptIndexFolder kept(ScratchFolder() + "/kept-index");
  const std::string& indexFolder = kept.folder();
  WordKeepingSink sink(kept);
  dic->MakeIndex(sink, options.index);
  sink.Finish();
  if (afterIndex) afterIndex(*dic);
  if (options.walkAfterIndex) firstHeadword = WalkBrowseOrder(dic, options.eachPage);
  std::u16string query;
  NormalizeQuery(sink.query.empty() ? Utf8ToWide(firstHeadword.substr(0, 64)) : sink.query, query);
  if (query.empty()) query = u"A";
  {
    CVRSearchEngine engine(registry);
    engine.Init(indexFolder);
    const std::vector<uint32_t> ids = {id};
    for (char kind : {'f', 'b', 'k'}) {
      for (bool exact : {true, false}) {
        std::vector<VRSearchResultItem> hits;
        engine.Search(query, kind, exact, ids, hits);
        // The first search looks at the files as every search of a program
        // that begins no query does; the rest are one query, as the
        // viewer's, which looks at each kind's files once.
        if (kind == 'f' && exact) engine.BeginQuery();
      }
    }
    std::vector<VRSearchResultItem> hits;
    engine.PartialMatchSearch(query, 'p', ids, hits);
    hits.clear();
    engine.PartialMatchSearch(u"*" + query.substr(0, 2) + u"?", 'P', ids, hits);
    hits.clear();
    engine.FullTextSearch(query, ids, kMinFullTextGram, hits);
  }
}

void ExerciseEbBook(std::unique_ptr<CEBXA> owned, int bodyDividing, const std::function<void(CEBXA&)>& afterLoad,
                    const std::function<void(std::string_view page)>& eachPage) {
  if (!owned) return;
  CEBXA& book = *owned;
  ExerciseOptions options;
  options.index.bodyDividing = bodyDividing;
  options.walkAfterIndex = true;
  options.eachPage = eachPage;
  ExerciseDictionary(
      std::move(owned),
      [&](CVRDictionary&) {
        book.LoadEntryList();
        if (afterLoad) afterLoad(book);
      },
      options);
}

namespace {

void ForEachItemPageAndTitle(CVRDictionary& dic,
                             const std::function<void(const std::string& title, const std::string& html)>& page) {
  const uint32_t count = dic.GetItemCount();
  const std::vector<uint32_t> firstSub = {0};
  std::string html, title;
  for (uint32_t i = 0; i < count && i < kMaxItems; ++i) {
    uint32_t item = 0;
    if (!dic.GetItemAt(i, &item)) break;
    html.clear();
    title.clear();
    dic.GetHTML(item, firstSub, true, 16, title, html);
    page(title, html);
  }
}

}  // namespace

void ForEachItemPage(CVRDictionary& dic, const std::function<void(const std::string& html)>& page) {
  ForEachItemPageAndTitle(dic, [&](const std::string&, const std::string& html) { page(html); });
}

void CheckItemPagesInert(CVRDictionary& dic) {
  ForEachItemPageAndTitle(dic, [](const std::string& title, const std::string& html) {
    if (title.find('<') != std::string::npos) std::abort();
    for (const std::string& problem : live_markup::Problems(html)) {
      if (problem != "element img" && !problem.starts_with("img address src=file://")) std::abort();
    }
  });
}

}  // namespace vr_fuzz
