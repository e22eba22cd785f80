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

std::vector<std::string> DistinguishingNames(const std::vector<VRDicListDBItem>& list) {
  std::map<std::string_view, std::vector<std::string>> pathsByName;
  for (const VRDicListDBItem& item : list) pathsByName[item.displayName].push_back(item.sourcePath);
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const VRDicListDBItem& item : list) {
    const std::vector<std::string>& paths = pathsByName[item.displayName];
    if (paths.size() < 2) {
      names.push_back(item.displayName);
      continue;
    }
    const std::string_view part = NameAt(item.sourcePath, DistinguishingPathStart(item.sourcePath, paths));
    names.push_back(item.displayName + "（" + std::string(part.empty() ? std::string_view(item.sourcePath) : part) +
                    "）");
  }
  return names;
}
