#include "platform/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

std::atomic<int64_t> g_folder_time_step_ns{0};

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  // One allocation: paths of files and media are joined for every open.
  std::string out;
  out.reserve(a.size() + 1 + b.size());
  out.append(a);
  if (!IsPathSeparator(out.back())) out += '/';
  out += b;
  return out;
}

namespace {
size_t LastSeparator(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}
}  // namespace

void SplitPath(std::string_view path, std::string& folder, std::string& name) {
  size_t sep = LastSeparator(path);
  if (sep == std::string_view::npos) {
    folder.clear();
    name.assign(path);
    return;
  }
  // A file directly in the root keeps the root as its folder.
  folder.assign(path.substr(0, sep == 0 ? 1 : sep));
  name.assign(path.substr(sep + 1));
}

// SplitPath's halves, each made alone: a page's media files ask for them.
std::string FileNameOf(std::string_view path) {
  const size_t sep = LastSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string FolderOf(std::string_view path) {
  const size_t sep = LastSeparator(path);
  if (sep == std::string_view::npos) return std::string();
  return std::string(path.substr(0, sep == 0 ? 1 : sep));
}

std::string ExtensionOf(std::string_view path) {
  std::string name = FileNameOf(path);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  return name.substr(dot);
}

std::string ToSlashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

namespace {

bool StatPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// A name as a CD-ROM copy may carry it, reduced for comparison: the version
// suffix ";<digits>" and a dot left in front of it ("NAME.;1") go, and ASCII
// letters are folded to upper case.
std::string_view WithoutVersion(std::string_view name) {
  size_t semi = name.rfind(';');
  if (semi != std::string_view::npos && semi + 1 < name.size() &&
      std::all_of(name.begin() + semi + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    name = name.substr(0, semi);
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  }
  return name;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string ComparableName(std::string_view name) {
  std::string out(WithoutVersion(name));
  for (char& c : out) c = UpperAscii(c);
  return out;
}

// Whether an entry's name reduces to `wanted` (a ComparableName), without
// making the entry's reduced name: a folder is compared entry by entry.
bool NameMatches(std::string_view entry, std::string_view wanted) {
  entry = WithoutVersion(entry);
  if (entry.size() != wanted.size()) return false;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (UpperAscii(entry[i]) != wanted[i]) return false;
  }
  return true;
}

}  // namespace

FolderListing::FolderListing(const std::string& folder)
    : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), opened_(fd_ >= 0) {}

FolderListing::~FolderListing() {
  if (fd_ >= 0) ::close(fd_);
}

bool FolderListing::Next(std::string_view& name) {
  static_assert(alignof(dirent64) <= 8);
  while (fd_ >= 0) {
    if (at_ >= filled_) {
      filled_ = ::getdents64(fd_, buffer_, sizeof buffer_);
      at_ = 0;
      if (filled_ <= 0) {
        ::close(fd_);
        fd_ = -1;
        return false;
      }
    }
    const auto* entry = reinterpret_cast<const dirent64*>(buffer_ + at_);
    at_ += entry->d_reclen;
    name = entry->d_name;
    type_ = entry->d_type;
    if (name != "." && name != "..") return true;
  }
  return false;
}

namespace {

// The names of a folder's entries ("." and ".." left out), sorted; none
// when it cannot be listed.
std::vector<std::string> SortedEntries(const std::string& folder) {
  std::vector<std::string> names;
  FolderListing listing(folder);
  for (std::string_view name; listing.Next(name);) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Two names in upper case, compared as unsigned bytes.
int CompareUpper(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// An entry's name against `wanted` (a ComparableName), in the order of the
// names as ComparableName reduces them, without making the reduced name
// (0: the entry matches).
int CompareReduced(std::string_view entry, std::string_view wanted) {
  return CompareUpper(WithoutVersion(entry), wanted);
}

int64_t TimeNs(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// A folder time as the file system stamped it (see g_folder_time_step_ns).
int64_t StampedNs(const struct timespec& t) {
  const int64_t ns = TimeNs(t);
  const int64_t step = g_folder_time_step_ns.load(std::memory_order_relaxed);
  return step > 1 ? ns - ((ns % step) + step) % step : ns;
}

// The widest step of a file system's timestamps that a stamp's
// nanoseconds allow: a step divides them, and whole seconds may stand for
// two (FAT).
int64_t WidestStepNs(int64_t stampNs) {
  const int64_t ns = ((stampNs % 1000000000) + 1000000000) % 1000000000;
  if (ns == 0) return 2000000000;
  int64_t step = 1;
  while (step < 100000000 && ns % (step * 10) == 0) step *= 10;
  return 2 * step;
}

// What a folder's stat tells of its names: while its device, inode, change
// and modification times stay, no name came or went since (as far as a
// change would give it other times, see ListingTellsLaterChanges).
struct FolderStamp {
  uint64_t device = 0, inode = 0;
  int64_t ctimeNs = 0, mtimeNs = 0;
  static FolderStamp Of(const struct stat& st) {
    return FolderStamp{st.st_dev, st.st_ino, StampedNs(st.st_ctim), StampedNs(st.st_mtim)};
  }
  bool operator==(const FolderStamp&) const = default;
};

// The slot of a table of at most `most` entries that a new entry takes: a
// new one while there is room, else the oldest taken (next goes round).
template <typename T>
T& SlotFor(std::vector<T>& table, size_t& next, size_t most) {
  if (table.size() < most) return table.emplace_back();
  T& slot = table[next];
  next = (next + 1) % most;
  return slot;
}

// The listings of the folders that case-insensitive lookups looked into,
// kept while the folder is unchanged: a reader that asks again and again
// for a name that is not there (or is there in other letter case) lists
// its folder once, not at every open. Beside them, the paths those
// listings told missing.
//
// A folder whose names change gets new times, so a listing serves while
// the folder's device, inode, change and modification times are those seen
// when it was read, and only when a change after it would show in them
// (ListingTellsLaterChanges): a folder changed a moment ago is listed again
// at each look, until its times are old enough.
class ListingCache {
 public:
  // The name that `wanted` (a ComparableName) matches in `folder` (whose
  // stat is st), as FindEntry gives it. lasting: whether the answer came
  // from a listing that may be kept, so that it holds while the folder
  // keeps the times of st.
  std::optional<std::string> Find(std::string_view folder, const struct stat& st, std::string_view wanted,
                                  bool& lasting) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const Listing& l : listings_) {
        if (l.folder == folder && l.Describes(st)) {
          lasting = true;
          return l.Find(wanted);
        }
      }
    }
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const FolderStamp stamp = FolderStamp::Of(st);
    lasting = ListingTellsLaterChanges(stamp.ctimeNs, stamp.mtimeNs, TimeNs(now));
    // A folder changed a moment ago is read for this look alone: the name
    // is sought as the names go by, without the sorted copy a kept listing
    // needs (a reader that asks for a file its set lacks, in a folder just
    // written, looks again and again).
    if (!lasting) return FindUnkept(folder, wanted);
    Listing fresh;
    fresh.Read(folder, st);
    std::optional<std::string> found = fresh.Find(wanted);
    if (fresh.names.size() <= kMostNames) Keep(std::move(fresh));
    return found;
  }

  // Paths that a resolution found missing because a folder on their way,
  // as written, holds no entry of the next name in any letter case (from
  // a lasting answer of Find): while that folder keeps its stamp, the path
  // is still missing, and an open of it is answered by one stat of the
  // folder instead of the open's failed walk and the resolution's. A
  // reader that asks again and again for a file its installation lacks (a
  // second volume, an optional table) pays that.
  void NoteMissing(const std::string& path, std::string_view folder, const struct stat& st) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t hash = std::hash<std::string_view>()(path);
    MissingPath* slot = nullptr;
    for (MissingPath& m : missing_) {
      if (m.hash == hash && m.path == path) slot = &m;
    }
    for (MissingPath& m : missing_) {
      if (!slot && m.path.empty()) slot = &m;  // one forgotten
    }
    if (!slot) slot = &SlotFor(missing_, nextMissing_, kMostMissing);
    slot->hash = hash;
    slot->path = path;
    slot->folder.assign(folder.empty() ? std::string_view(".") : folder);
    slot->stamp = FolderStamp::Of(st);
  }

  bool KnownMissing(const std::string& path) {
    // The folder in a buffer of its own: the stat goes without the lock,
    // and an open that is answered here allocates nothing.
    char folder[PATH_MAX];
    FolderStamp stamp;
    const size_t hash = std::hash<std::string_view>()(path);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const MissingPath* found = nullptr;
      for (const MissingPath& m : missing_) {
        if (m.hash == hash && m.path == path) found = &m;
      }
      if (!found || found->folder.size() >= sizeof folder) return false;
      std::memcpy(folder, found->folder.c_str(), found->folder.size() + 1);
      stamp = found->stamp;
    }
    struct stat st;
    if (::stat(folder, &st) == 0 && FolderStamp::Of(st) == stamp) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    for (MissingPath& m : missing_) {
      if (m.path == path) m.hash = 0, m.path.clear();
    }
    return false;
  }

 private:
  // What Listing::Find would give of a listing of `folder` read now: of the
  // names that match, the first in name order.
  static std::optional<std::string> FindUnkept(std::string_view folder, std::string_view wanted) {
    std::optional<std::string> best;
    FolderListing listing(folder.empty() ? std::string(".") : std::string(folder));
    for (std::string_view name; listing.Next(name);) {
      if (CompareReduced(name, wanted) == 0 && (!best || name < *best)) best.emplace(name);
    }
    return best;
  }

  struct Listing {
    std::string folder;
    FolderStamp stamp;
    // Sorted by reduced name, then by name: the first of those that reduce
    // alike is the one FindEntry takes.
    std::vector<std::string> names;

    bool Describes(const struct stat& st) const { return stamp == FolderStamp::Of(st); }
    void Read(std::string_view path, const struct stat& st) {
      folder.assign(path);
      stamp = FolderStamp::Of(st);
      names = SortedEntries(folder.empty() ? "." : folder);
      // Stable: names that reduce alike stay in name order.
      std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return CompareUpper(WithoutVersion(a), WithoutVersion(b)) < 0;
      });
    }
    std::optional<std::string> Find(std::string_view wanted) const {
      const auto it = std::lower_bound(names.begin(), names.end(), wanted, [](const std::string& name, std::string_view w) {
        return CompareReduced(name, w) < 0;
      });
      if (it == names.end() || CompareReduced(*it, wanted) != 0) return std::nullopt;
      return *it;
    }
  };

  void Keep(Listing&& listing) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Listing& l : listings_) {
      if (l.folder == listing.folder) {
        l = std::move(listing);
        return;
      }
    }
    SlotFor(listings_, next_, kMostFolders) = std::move(listing);
  }

  struct MissingPath {
    size_t hash = 0;
    std::string path;    // "" once forgotten
    std::string folder;  // as it is looked at
    FolderStamp stamp;
  };

  static constexpr size_t kMostFolders = 64;
  static constexpr size_t kMostNames = 65536;  // a larger folder is listed at each look
  static constexpr size_t kMostMissing = 64;
  std::mutex mutex_;
  std::vector<Listing> listings_;
  size_t next_ = 0;
  std::vector<MissingPath> missing_;
  size_t nextMissing_ = 0;
};

ListingCache& TheListingCache() {
  static ListingCache cache;
  return cache;
}

// Finds the entry of `folder` ("" the current folder) whose name matches
// `component` without regard to case or version suffix. Of several matches
// the one that sorts first is taken, so the result does not depend on the
// directory order. folderStat: the folder's stat when the caller has it.
// absentWhile, when given, is set to the folder's stat when no entry
// matches and that stays so while the folder keeps those times.
std::optional<std::string> FindEntry(std::string_view folder, std::string_view component,
                                     const struct stat* folderStat, std::optional<struct stat>* absentWhile = nullptr) {
  struct stat own;
  if (!folderStat) {
    if (::stat(folder.empty() ? "." : std::string(folder).c_str(), &own) != 0) return std::nullopt;
    folderStat = &own;
  }
  if (!S_ISDIR(folderStat->st_mode)) return std::nullopt;
  // The reduced name in a buffer of its own: no entry's name is longer.
  char buffer[NAME_MAX + 1];
  const std::string_view reduced = WithoutVersion(component);
  if (reduced.size() > sizeof buffer) return std::nullopt;
  for (size_t i = 0; i < reduced.size(); ++i) buffer[i] = UpperAscii(reduced[i]);
  bool lasting = false;
  std::optional<std::string> found =
      TheListingCache().Find(folder, *folderStat, std::string_view(buffer, reduced.size()), lasting);
  if (!found && lasting && absentWhile) *absentWhile = *folderStat;
  return found;
}


// ResolvePath, with `st` the stat of the path returned. knownMissing: the
// caller just found the exact path missing (its open failed), so it is not
// looked at again. No path is looked at twice: the walk's first step is the
// path (or leading part) the search from the end just found missing, and the
// last step's stat is the one of the path returned. A path whose name is
// not there at all costs a look at its folder and nothing from the heap.
std::optional<std::string> Resolve(const std::string& path, bool knownMissing, struct stat& st) {
  if (path.empty()) return std::nullopt;
  if (!knownMissing && StatPath(path, st)) return path;
  const bool absolute = path[0] == '/';

  // Components are the names between separators (empty ones left out; the
  // walk ends at a trailing "/"), found by position: where the one ending
  // at `end` begins, and where the one before a beginning ends (0: none).
  auto beginOf = [&](size_t end) {
    while (end > 0 && path[end - 1] != '/') --end;
    return end;
  };
  auto endBefore = [&](size_t begin) {
    while (begin > 0 && path[begin - 1] == '/') --begin;
    return begin;
  };
  const size_t last = endBefore(path.size());  // the end of the last component
  if (last == 0) return absolute && StatPath("/", st) ? std::optional<std::string>("/") : std::nullopt;

  // Leading parts of the path are looked at in a copy of it cut short at
  // their end.
  char small[1024];
  std::string large;
  char* cut = small;
  if (path.size() < sizeof small) {
    std::memcpy(small, path.c_str(), path.size() + 1);
  } else {
    large = path;
    cut = large.data();
  }
  auto thereUpTo = [&](size_t end, struct stat& out) {
    const char kept = cut[end];
    cut[end] = '\0';
    const bool there = ::stat(cut, &out) == 0;
    cut[end] = kept;
    return there;
  };
  // Every leading part of a path that exists exists too, and would be kept
  // as it is: the walk starts behind the longest leading part that exists,
  // sought from the end (mostly only the last names are missing), instead
  // of testing each part from the root.
  struct stat folderStat;  // of the walk's folder, while haveFolderStat
  size_t keptEnd = endBefore(beginOf(last));  // every component but the last
  bool haveFolderStat = false;
  bool steppedBack = false;  // the part behind keptEnd was found missing
  while (keptEnd > 0 && !(haveFolderStat = thereUpTo(keptEnd, folderStat))) {
    keptEnd = endBefore(beginOf(keptEnd));
    steppedBack = true;
  }

  // The walk's folder is the path's first rawEnd bytes while every name on
  // the way is kept as given, else `resolved`: the names as found, joined
  // by single separators.
  size_t rawEnd = keptEnd;
  bool found = false;  // whether a name was matched: `resolved` holds the folder
  std::string resolved;
  auto joinedUpTo = [&](size_t end) {
    std::string joined;
    joined.reserve(end + 64);
    for (size_t i = 0; i < end; ++i) {
      if (path[i] != '/' || joined.empty() || joined.back() != '/') joined += path[i];
    }
    if (absolute && joined.empty()) joined = "/";
    return joined;
  };
  bool statted = false;  // whether st is the stat of the path walked so far
  // The first step's path is the one found missing: the leading part the
  // search stepped back from, or the whole path when the caller gave it as
  // the walk joins it.
  bool knownGone = steppedBack || (last == path.size() && path.find("//") == std::string::npos);
  for (size_t at = keptEnd; at < last; knownGone = false) {
    while (path[at] == '/') ++at;
    size_t end = path.find('/', at);
    if (end == std::string::npos || end > last) end = last;
    const std::string_view component(path.data() + at, end - at);
    at = end;
    statted = false;
    const bool dots = component == "." || component == "..";
    if (!found) {
      if (dots || (!knownGone && thereUpTo(end, st))) {
        rawEnd = end;
        statted = !dots;
        if (!dots) folderStat = st;
        haveFolderStat = !dots;
        continue;
      }
      const std::string_view folder =
          rawEnd == 0 ? std::string_view(absolute ? "/" : "") : std::string_view(path.data(), rawEnd);
      std::optional<struct stat> absentWhile;
      std::optional<std::string> name =
          FindEntry(folder, component, haveFolderStat ? &folderStat : nullptr, &absentWhile);
      if (!name) {
        if (absentWhile) TheListingCache().NoteMissing(path, folder, *absentWhile);
        return std::nullopt;
      }
      resolved = joinedUpTo(rawEnd);
      if (!resolved.empty() && resolved.back() != '/') resolved += '/';
      resolved += *name;
      found = true;
      haveFolderStat = false;
      continue;
    }
    const size_t folderEnd = resolved.size();
    resolved += '/';
    resolved += component;
    if (dots) {
      haveFolderStat = false;
      continue;
    }
    if (StatPath(resolved, st)) {
      statted = true;
      folderStat = st;
      haveFolderStat = true;
      continue;
    }
    resolved.resize(folderEnd);
    std::optional<std::string> name = FindEntry(resolved, component, haveFolderStat ? &folderStat : nullptr);
    if (!name) return std::nullopt;
    resolved += '/';
    resolved += *name;
    haveFolderStat = false;
  }
  if (!found) {  // every name as given (rawEnd is past the first step)
    if (!statted && !thereUpTo(rawEnd, st)) return std::nullopt;
    return joinedUpTo(rawEnd);
  }
  if (!statted && !StatPath(resolved, st)) return std::nullopt;
  return resolved;
}

}  // namespace

std::optional<std::string> ResolvePath(const std::string& path) {
  struct stat st;
  return Resolve(path, false, st);
}

std::optional<std::string> ResolveMissingPath(const std::string& path) {
  struct stat st;
  return Resolve(path, true, st);
}

std::optional<std::string> ResolveRegularFile(const std::string& path) {
  struct stat st;
  std::optional<std::string> found = Resolve(path, false, st);
  if (!found || !S_ISREG(st.st_mode)) return std::nullopt;
  return found;
}

bool KnownMissing(const std::string& path) { return TheListingCache().KnownMissing(path); }

bool ListingTellsLaterChanges(int64_t ctimeNs, int64_t mtimeNs, int64_t clockNs) {
  // A change stamps the kernel's coarse clock cut down to the step: one
  // made after clockNs carries at least clockNs less one step.
  const int64_t step = std::max(WidestStepNs(ctimeNs), WidestStepNs(mtimeNs));
  return std::max(ctimeNs, mtimeNs) + step <= clockNs;
}

FolderEntries::FolderEntries(const std::string& folder) {
  if (std::optional<std::string> resolved = ResolvePath(folder)) {
    folder_ = std::move(*resolved);
    names_ = SortedEntries(folder_);
  }
}

std::optional<std::string> FolderEntries::Resolve(std::string_view name) const {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return std::nullopt;
  if (std::binary_search(names_.begin(), names_.end(), name)) return JoinPath(folder_, name);
  // Sorted, so the first match is the one FindEntry takes.
  const std::string wanted = ComparableName(name);
  for (const std::string& entry : names_) {
    if (NameMatches(entry, wanted)) return JoinPath(folder_, entry);
  }
  return std::nullopt;
}

std::string ResolvedOrSame(const std::string& path) {
  std::optional<std::string> r = ResolvePath(path);
  return r ? *r : path;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return StatPath(path, st);
}

std::optional<std::string> RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out(real);
  std::free(real);
  return out;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return StatPath(path, st) && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool PathExistsResolved(const std::string& path) { return ResolvePath(path).has_value(); }

// Whether path, resolved, is of the kind `is` tells; the exact path is
// looked at first without making the resolved path (mostly it exists).
template <typename Is>
bool ExistsResolvedAs(const std::string& path, Is is) {
  struct stat st;
  if (path.empty()) return false;
  if (StatPath(path, st)) return is(st.st_mode);
  return Resolve(path, true, st) && is(st.st_mode);
}

bool FileExistsResolved(const std::string& path) {
  return ExistsResolvedAs(path, [](mode_t mode) { return S_ISREG(mode); });
}

bool DirectoryExistsResolved(const std::string& path) {
  return ExistsResolvedAs(path, [](mode_t mode) { return S_ISDIR(mode); });
}

void RemoveFilesIn(const std::string& folder) {
  if (folder.empty()) return;
  // Listed first, then deleted in that order.
  std::vector<std::string> files;
  FolderListing listing(folder);
  for (std::string_view name; listing.Next(name);) {
    std::string full = JoinPath(folder, name);
    struct stat st;
    const unsigned char type = listing.type();
    if (type == DT_DIR || (type == DT_UNKNOWN && (::lstat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)))) continue;
    files.push_back(std::move(full));
  }
  for (const std::string& file : files) ::unlink(file.c_str());
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string prefix = path.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return IsDirectory(path);
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (passwd* pw = ::getpwuid(::getuid())) {
    if (pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  }
  return std::string();
}

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  return HomeFolder() + "/.config";
}

namespace {

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs: a line
// XDG_DOCUMENTS_DIR="$HOME/Documents" or ="/absolute/path". Other forms are
// not valid there and are ignored.
std::optional<std::string> ReadDocumentsDirSetting(const std::string& file, const std::string& home) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::optional<std::string> result;
  std::string line;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::string_view rest(line);
    rest.remove_prefix(start);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR";
    if (rest.substr(0, kKey.size()) != kKey) continue;
    rest.remove_prefix(kKey.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '=') continue;
    rest.remove_prefix(1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.size() < 2 || rest.front() != '"') continue;
    size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = rest.substr(1, close - 1);
    std::string expanded;
    if (value.substr(0, 7) == "${HOME}") {
      expanded = home + std::string(value.substr(7));
    } else if (value.substr(0, 5) == "$HOME") {
      expanded = home + std::string(value.substr(5));
    } else if (!value.empty() && value.front() == '/') {
      expanded = std::string(value);
    } else {
      continue;
    }
    while (expanded.size() > 1 && expanded.back() == '/') expanded.pop_back();
    result = expanded;  // the last valid line wins, as the shell would read it
  }
  return result;
}

}  // namespace

std::string UserDirsFile() { return ConfigFolder() + "/user-dirs.dirs"; }

std::string DefaultDocumentsFolder() { return HomeFolder() + "/Documents"; }

std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  std::optional<std::string> configured = ReadDocumentsDirSetting(UserDirsFile(), home);
  // A setting that points at the home folder itself means "no documents
  // folder"; use the conventional one then.
  if (configured && !configured->empty() && *configured != home) return *configured;
  return DefaultDocumentsFolder();
}

}  // namespace platform
