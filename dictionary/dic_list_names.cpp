#include "dictionary/dic_list_names.h"

#include <algorithm>
#include <map>

namespace {

// The offsets where the names of a path start.
std::vector<size_t> NameStarts(std::string_view path) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '/') starts.push_back(i + 1);
  }
  return starts;
}

// The name of `path` that starts at `start`, up to the next '/'.
std::string_view NameAt(std::string_view path, size_t start) {
  const size_t end = path.find('/', start);
  return path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The folder and file names of a path, empty ones ("//", a trailing '/')
// left out; views into the path.
std::vector<std::string_view> Names(std::string_view path) {
  std::vector<std::string_view> names;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start) names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

size_t DistinguishingPathStart(std::string_view path, const std::vector<std::string>& others) {
  const std::vector<size_t> starts = NameStarts(path);
  // The most names, counted from the first, that one of the others shares.
  size_t shared = 0;
  bool any = false;
  for (const std::string& other : others) {
    if (other == path) continue;
    any = true;
    size_t n = 0;
    while (n < starts.size()) {
      const std::string_view name = NameAt(path, starts[n]);
      const size_t at = starts[n];
      if (other.size() < at + name.size() || other.compare(at, name.size(), name) != 0) break;
      // The name must end where the other's does.
      if (other.size() != at + name.size() && other[at + name.size()] != '/') break;
      ++n;
    }
    shared = std::max(shared, n);
  }
  if (!any || shared >= starts.size()) return starts.back();
  return starts[shared];
}

std::string DistinguishingPart(std::string_view path, const std::vector<std::string>& others, bool widened) {
  const std::vector<std::string_view> names = Names(path);
  if (names.empty()) return std::string(path);
  // Positions counted from the last name (0): where the path parts from the
  // one most like it (far), and from the one least like it (near).
  size_t far = 0, near = names.size() - 1;
  bool any = false;
  for (const std::string& other : others) {
    if (other == path) continue;
    any = true;
    const std::vector<std::string_view> theirs = Names(other);
    size_t shared = 0;
    while (shared < names.size() && shared < theirs.size() &&
           names[names.size() - 1 - shared] == theirs[theirs.size() - 1 - shared]) {
      ++shared;
    }
    // All of it is the end of the other path: its first name is what it lacks.
    const size_t parts = std::min(shared, names.size() - 1);
    far = std::max(far, parts);
    near = std::min(near, parts);
  }
  if (!any) return std::string(names.back());
  const std::string_view first = names[names.size() - 1 - far];
  const std::string_view last = widened ? names[names.size() - 1 - near] : first;
  const size_t from = static_cast<size_t>(first.data() - path.data());
  const size_t to = static_cast<size_t>(last.data() - path.data()) + last.size();
  return std::string(path.substr(from, to - from));
}

std::vector<std::string> DistinguishingParts(const std::vector<VRDicListDBItem>& list) {
  std::map<std::string_view, std::vector<size_t>> rowsByName;
  for (size_t row = 0; row < list.size(); ++row) rowsByName[list[row].displayName].push_back(row);
  std::vector<std::string> parts(list.size());
  for (const auto& [name, rows] : rowsByName) {
    if (rows.size() < 2) continue;
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (size_t row : rows) paths.push_back(list[row].sourcePath);
    for (size_t i = 0; i < rows.size(); ++i) parts[rows[i]] = DistinguishingPart(paths[i], paths);
    // Two parts alike still tell nothing: those two show more of their paths.
    std::map<std::string_view, size_t> uses;
    for (size_t row : rows) ++uses[parts[row]];
    std::vector<size_t> alike;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (uses[parts[rows[i]]] > 1) alike.push_back(i);
    }
    for (size_t i : alike) parts[rows[i]] = DistinguishingPart(paths[i], paths, true);
  }
  return parts;
}

std::string ShownTitle(std::string_view title, std::string_view sourcePath) {
  // Blanks: the ASCII ones and the ideographic space (E3 80 80).
  std::string_view rest = title;
  while (!rest.empty()) {
    if (rest[0] == ' ' || rest[0] == '\t') {
      rest.remove_prefix(1);
    } else if (rest.starts_with("\xE3\x80\x80")) {
      rest.remove_prefix(3);
    } else {
      return std::string(title);
    }
  }
  const std::vector<std::string_view> names = Names(sourcePath);
  return names.empty() ? std::string(title) : std::string(names.back());
}

std::string NameWithPart(std::string_view title, std::string_view part) {
  std::string name(title);
  if (!part.empty()) name.append("（").append(part).append("）");
  return name;
}

std::vector<std::string> DistinguishingNames(const std::vector<VRDicListDBItem>& list) {
  const std::vector<std::string> parts = DistinguishingParts(list);
  std::vector<std::string> names;
  names.reserve(list.size());
  for (size_t row = 0; row < list.size(); ++row) names.push_back(NameWithPart(list[row].displayName, parts[row]));
  return names;
}
