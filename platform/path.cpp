#include "platform/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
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

std::string FileNameOf(std::string_view path) {
  std::string folder, name;
  SplitPath(path, folder, name);
  return name;
}

std::string FolderOf(std::string_view path) {
  std::string folder, name;
  SplitPath(path, folder, name);
  return folder;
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

// Finds the entry of `folder` whose name matches `component` without regard
// to case or version suffix. Of several matches the one that sorts first is
// taken, so the result does not depend on the directory order.
std::optional<std::string> FindEntry(const std::string& folder, std::string_view component) {
  const std::string wanted = ComparableName(component);
  std::optional<std::string> best;
  FolderListing listing(folder);
  for (std::string_view name; listing.Next(name);) {
    if (NameMatches(name, wanted) && (!best || name < *best)) best = std::string(name);
  }
  return best;
}

// The names of a folder's entries ("." and ".." left out), sorted; none
// when it cannot be listed.
std::vector<std::string> SortedEntries(const std::string& folder) {
  std::vector<std::string> names;
  FolderListing listing(folder);
  for (std::string_view name; listing.Next(name);) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

namespace {

// ResolvePath, with `st` the stat of the path returned. knownMissing: the
// caller just found the exact path missing (its open failed), so it is not
// looked at again. No path is looked at twice: the walk's first step is the
// path (or leading part) the search from the end just found missing, and the
// last step's stat is the one of the path returned.
std::optional<std::string> Resolve(const std::string& path, bool knownMissing, struct stat& st) {
  if (path.empty()) return std::nullopt;
  if (!knownMissing && StatPath(path, st)) return path;

  // The components (empty ones left out; the walk ends at a trailing "/").
  std::vector<std::string_view> components;
  for (size_t pos = path[0] == '/' ? 1 : 0; pos <= path.size();) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    const std::string_view component(path.data() + pos, next - pos);
    pos = next + 1;
    if (!component.empty()) {
      components.push_back(component);
    } else if (next == path.size()) {
      break;
    }
  }
  // Walk the components; keep each one that exists as it is, look the others
  // up in their folder. Every leading part of a path that exists exists
  // too, and would be kept as it is: the walk starts behind the longest
  // leading part that exists, sought from the end (mostly only the last
  // names are missing), instead of testing each part from the root.
  auto joined = [](const std::string& resolved, std::string_view component) {
    return resolved.empty() ? std::string(component) : JoinPath(resolved, component);
  };
  std::vector<std::string> leading = {path[0] == '/' ? "/" : ""};  // [i]: the first i components
  for (size_t i = 0; i + 1 < components.size(); ++i) leading.push_back(joined(leading.back(), components[i]));
  size_t from = leading.size() - 1;
  std::string missing = path;  // the last name found missing
  while (from > 0 && !StatPath(leading[from], st)) missing = leading[from--];
  std::string resolved = std::move(leading[from]);
  bool statted = false;  // whether st is the stat of `resolved`
  for (size_t i = from; i < components.size(); ++i) {
    const std::string_view component = components[i];
    std::string candidate = joined(resolved, component);
    statted = false;
    if (component == "." || component == "..") {
      resolved = std::move(candidate);
      continue;
    }
    if (candidate != missing && StatPath(candidate, st)) {
      resolved = std::move(candidate);
      statted = true;
      continue;
    }
    std::optional<std::string> found = FindEntry(resolved, component);
    if (!found) return std::nullopt;
    resolved = joined(resolved, *found);
  }
  if (resolved.empty() || (!statted && !StatPath(resolved, st))) return std::nullopt;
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
