// Checks the layer rule over the source tree: every #include of a file of
// the tree points to its own layer or one below it (layers.txt) and to
// nothing its `never` row keeps from it, a window includes only the windows it opens, Qt is included only by the window
// layers, and files are opened only through platform/. With the modules'
// links (layer_links.txt, which the build writes from CMakeLists.txt), also
// that each library links only folders its files include, and a test
// program besides its library only what its tests include. Prints each
// breach and exits 1 when there is one.
//
//   check_layers <source root> <layers.txt> [<layer_links.txt>]
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rules {
  std::map<std::string, std::vector<std::string>> uses;  // folder -> listed layers
  std::vector<std::string> formatFolders;                // readers/formats/<name>
  // Folders of windows, and for each window (folder/<name>_form) the
  // windows whose headers it may include.
  std::set<std::string> windowFolders;
  std::map<std::string, std::set<std::string>> opens;
  // For a folder, what its files (tests aside) never include although the
  // layers it lists reach it: folders, "readers/formats/*", or files.
  std::map<std::string, std::vector<std::string>> never;
  // For a folder, what its tests (*_test.cpp) include besides its layers.
  std::map<std::string, std::vector<std::string>> testUses;
};

// What the modules link, by folder (layer_links.txt): a library's links,
// and what its test program links besides it.
struct Links {
  std::map<std::string, std::vector<std::string>> library, tests;
};

std::string FolderOf(const std::string& file) { return fs::path(file).parent_path().generic_string(); }

bool InTestSupport(const std::string& folder) { return folder.rfind("tests/support", 0) == 0; }

// The files of the tree each file includes.
using IncludeMap = std::map<std::string, std::vector<std::string>>;

// The folders other than `own` that `file` includes, and that the headers
// it includes include in turn where `follow` says to go through them.
template <typename Follow>
void FoldersIncluded(const IncludeMap& includes, const std::string& file, const std::string& own, Follow follow,
                     std::set<std::string>& seen, std::set<std::string>& out) {
  if (!seen.insert(file).second) return;
  auto it = includes.find(file);
  if (it == includes.end()) return;
  for (const std::string& target : it->second) {
    const std::string folder = FolderOf(target);
    if (folder != own) out.insert(folder);
    if (follow(folder)) FoldersIncluded(includes, target, own, follow, seen, out);
  }
}

bool StartsWithFolder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// The layer a file belongs to: the longest folder of the table that holds it,
// a format folder standing for itself.
std::string LayerOf(const Rules& rules, const std::string& file) {
  std::string best;
  for (const auto& [folder, _] : rules.uses) {
    if (folder == "readers/formats/*") continue;
    if (StartsWithFolder(file, folder) && folder.size() > best.size()) best = folder;
  }
  for (const std::string& f : rules.formatFolders) {
    if (StartsWithFolder(file, f) && f.size() > best.size()) best = f;
  }
  return best;
}

// The layers whose rows apply to a folder (a format folder has the wildcard
// row and its own).
std::vector<std::string> RowsOf(const std::string& layer) {
  std::vector<std::string> rows{layer};
  if (layer.rfind("readers/formats/", 0) == 0) rows.push_back("readers/formats/*");
  return rows;
}

void Allowed(const Rules& rules, const std::string& layer, std::set<std::string>& out) {
  if (!out.insert(layer).second) return;
  for (const std::string& row : RowsOf(layer)) {
    auto it = rules.uses.find(row);
    if (it == rules.uses.end()) continue;
    for (const std::string& used : it->second) {
      if (used == "readers/formats/*") {
        for (const std::string& f : rules.formatFolders) Allowed(rules, f, out);
      } else {
        Allowed(rules, used, out);
      }
    }
  }
}

// The text with comments and string literals blanked, so that words in them
// are not taken for code. Include lines are read from the raw text.
std::string CodeOnly(const std::string& text) {
  std::string out = text;
  enum { kCode, kLine, kBlock, kString, kChar } state = kCode;
  for (size_t i = 0; i < out.size(); ++i) {
    char c = out[i];
    char next = i + 1 < out.size() ? out[i + 1] : '\0';
    switch (state) {
      case kCode:
        if (c == '/' && next == '/') state = kLine;
        else if (c == '/' && next == '*') state = kBlock;
        else if (c == '"') state = kString;
        else if (c == '\'') state = kChar;
        else continue;
        if (state == kLine || state == kBlock) out[i] = ' ';
        break;
      case kLine:
        if (c == '\n') state = kCode;
        else out[i] = ' ';
        break;
      case kBlock:
        if (c == '*' && next == '/') {
          out[i] = out[i + 1] = ' ';
          ++i;
          state = kCode;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
      case kString:
      case kChar:
        if (c == '\\') {
          out[i] = ' ';
          if (i + 1 < out.size()) out[++i] = ' ';
        } else if ((state == kString && c == '"') || (state == kChar && c == '\'')) {
          state = kCode;
        } else if (c != '\n') {
          out[i] = ' ';
        }
        break;
    }
  }
  return out;
}

bool HasWord(const std::string& code, const std::string& word) {
  for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1)) {
    const bool startOk = word[0] == ':' || at == 0 ||
                         !(std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_');
    const size_t end = at + word.size();
    const bool endOk = end >= code.size() ||
                       !(std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_');
    if (startOk && endOk) return true;
  }
  return false;
}

// The window a file belongs to ("viewer/forms/main_form" for its .h and
// .cpp), or "" when it is none: <name>_form.{h,cpp} in a folder of windows.
std::string WindowOf(const Rules& rules, const std::string& file) {
  const fs::path path(file);
  const std::string stem = (path.parent_path() / path.stem()).generic_string();
  if (!stem.ends_with("_form") || !rules.windowFolders.count(path.parent_path().generic_string())) return "";
  return stem;
}

// Whether an entry of a `never` row covers the included file.
bool Covers(const std::string& entry, const std::string& target) {
  if (entry == "readers/formats/*") return StartsWithFolder(target, "readers/formats");
  return target == entry || StartsWithFolder(target, entry);
}

// Whether `to` can be reached from `from` through the windows' rows.
bool Opens(const Rules& rules, const std::string& from, const std::string& to, std::set<std::string>& seen) {
  auto it = rules.opens.find(from);
  if (it == rules.opens.end() || !seen.insert(from).second) return false;
  for (const std::string& next : it->second) {
    if (next == to || Opens(rules, next, to, seen)) return true;
  }
  return false;
}

// Calls row(words) with the words of each line of a table, its comment
// (from '#') cut off; false, said on stderr, when the table cannot be read.
template <typename Row>
bool ReadTable(const char* path, Row row) {
  std::ifstream table(path);
  if (!table) {
    std::cerr << "cannot read " << path << "\n";
    return false;
  }
  std::string line;
  while (std::getline(table, line)) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    row(words);
  }
  return true;
}

bool IsTestSupport(const std::string& file) {
  return file.ends_with("_test.cpp") || file.rfind("tests/", 0) == 0 ||
         file.rfind("bench/", 0) == 0 || file.rfind("tools/", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: check_layers <source root> <layers.txt> [<layer_links.txt>]\n";
    return 2;
  }
  const fs::path root = argv[1];
  Rules rules;
  const bool rulesRead = ReadTable(argv[2], [&rules](std::istringstream& words) {
    std::string folder, used;
    if (!(words >> folder)) return;
    if (folder == "windows") {
      while (words >> used) rules.windowFolders.insert(used);
      return;
    }
    if (folder == "never" || folder == "test" || folder == "window") {
      std::string layer;
      if (!(words >> layer)) return;
      if (folder == "window") {
        auto& opened = rules.opens[layer];
        while (words >> used) opened.insert(used);
        return;
      }
      auto& row = folder == "never" ? rules.never[layer] : rules.testUses[layer];
      while (words >> used) row.push_back(used);
      return;
    }
    auto& row = rules.uses[folder];
    while (words >> used) row.push_back(used);
  });
  if (!rulesRead) return 2;
  Links links;
  if (argc == 4 && !ReadTable(argv[3], [&links](std::istringstream& words) {
        std::string kind, folder, dep;
        if (!(words >> kind >> folder)) return;
        auto& row = kind == "testlink" ? links.tests[folder] : links.library[folder];
        while (words >> dep) row.push_back(dep);
      })) {
    return 2;
  }
  IncludeMap includes;

  if (fs::is_directory(root / "readers/formats")) {
    for (const auto& e : fs::directory_iterator(root / "readers/formats")) {
      if (e.is_directory()) rules.formatFolders.push_back("readers/formats/" + e.path().filename().string());
    }
  }

  int breaches = 0;
  auto report = [&](const std::string& file, int line, const std::string& what) {
    std::cout << file << ":" << line << ": " << what << "\n";
    ++breaches;
  };
  // A window never includes, even through others, the window that opens it.
  for (const auto& [window, _] : rules.opens) {
    std::set<std::string> seen;
    if (Opens(rules, window, window, seen)) report("layers.txt", 0, "the windows' rows go round through " + window);
  }

  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).generic_string();
    if (it->is_directory()) {
      const std::string name = it->path().filename().string();
      if (name.starts_with(".") || name.starts_with("build")) it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string layer = LayerOf(rules, rel);
    if (layer.empty()) {
      report(rel, 0, "in no layer of layers.txt");
      continue;
    }
    std::set<std::string> allowed;
    Allowed(rules, layer, allowed);
    const bool testSupport = IsTestSupport(rel);
    const bool isTest = rel.ends_with("_test.cpp");
    // Tests also use the fixture generators and the test support headers,
    // and what their folder's `test` row names.
    if (testSupport) {
      allowed.insert("tests/fixtures");
      allowed.insert("tests/support");
    }
    if (auto extra = rules.testUses.find(layer); isTest && extra != rules.testUses.end()) {
      for (const std::string& used : extra->second) Allowed(rules, used, allowed);
    }
    std::vector<std::string>& includedHere = includes[rel];
    // Qt belongs to the window layers, and to the support of window tests
    // (tests/support/qt_*).
    const bool windowLayer = layer == "platform/qt" || layer == "viewer" || layer == "manager" ||
                             rel.rfind("tests/support/qt_", 0) == 0;

    std::ifstream in(it->path());
    std::stringstream buf;
    buf << in.rdbuf();
    const std::string text = buf.str();

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      size_t p = line.find_first_not_of(" \t");
      if (p == std::string::npos || line.compare(p, 8, "#include") != 0) continue;
      size_t open = line.find_first_of("\"<", p + 8);
      if (open == std::string::npos) continue;
      const char close = line[open] == '"' ? '"' : '>';
      size_t end = line.find(close, open + 1);
      if (end == std::string::npos) continue;
      const std::string target = line.substr(open + 1, end - open - 1);
      if (close == '>') {
        if (!windowLayer && (target.rfind("Q", 0) == 0 || target.rfind("qt", 0) == 0))
          report(rel, number, "Qt included outside platform/qt, viewer, manager and window test support: <" + target + ">");
        continue;
      }
      if (!fs::exists(root / target)) continue;  // generated or system header
      includedHere.push_back(target);
      const std::string targetLayer = LayerOf(rules, target);
      if (!allowed.count(targetLayer))
        report(rel, number, "layer " + layer + " includes " + target + " of layer " +
                                (targetLayer.empty() ? "(none)" : targetLayer));
      if (auto kept = rules.never.find(layer); kept != rules.never.end() && !testSupport) {
        for (const std::string& entry : kept->second) {
          if (Covers(entry, target)) report(rel, number, "layer " + layer + " never includes " + target + " (" + entry + ")");
        }
      }
      // One window includes another's header only when its row opens it.
      const std::string window = testSupport ? "" : WindowOf(rules, rel);
      const std::string targetWindow = WindowOf(rules, target);
      if (!window.empty() && !targetWindow.empty() && targetWindow != window) {
        auto row = rules.opens.find(window);
        if (row == rules.opens.end() || !row->second.count(targetWindow))
          report(rel, number, "window " + window + " includes the window " + targetWindow + " that its row does not open");
      }
    }

    // Files are opened through platform::File (regular files only, never
    // blocking on a pipe); only platform/ and test support use the raw calls.
    if (layer != "platform" && !testSupport) {
      const std::string code = CodeOnly(text);
      for (const char* word : {"fopen", "ifstream", "fstream", "::open"}) {
        if (HasWord(code, word)) report(rel, 0, std::string("opens a file with ") + word + " instead of platform::File");
      }
    }
  }
  // A library links only folders its files include, so that nothing is
  // linked that its layer does not use (and, as its includes keep to the
  // layers, nothing layers.txt does not let it use). A test program's links
  // besides its library are what its tests include, directly or through the
  // test support headers. What a library must link the linker tells.
  std::map<std::string, std::set<std::string>> byFiles, byTests;
  for (const auto& [file, targets] : includes) {
    const std::string folder = FolderOf(file);
    if (!links.library.count(folder)) continue;
    if (file.ends_with("_test.cpp")) {
      std::set<std::string> seen;
      FoldersIncluded(includes, file, folder, [&](const std::string& f) { return f == folder || InTestSupport(f); },
                      seen, byTests[folder]);
      continue;
    }
    for (const std::string& target : targets) {
      if (FolderOf(target) != folder) byFiles[folder].insert(FolderOf(target));
    }
  }
  for (const auto& [folder, deps] : links.library) {
    for (const std::string& dep : deps) {
      if (!byFiles[folder].count(dep))
        report("CMakeLists.txt", 0, folder + " links " + dep + ", which none of its files includes");
    }
  }
  for (const auto& [folder, deps] : links.tests) {
    for (const std::string& dep : deps) {
      if (dep != "tests/fixtures" && !byTests[folder].count(dep))  // every test program has the fixtures
        report("CMakeLists.txt", 0, "the tests of " + folder + " link " + dep + ", which none of them includes");
    }
  }

  if (breaches) std::cout << breaches << " breach(es) of the layer rule\n";
  return breaches ? 1 : 0;
}
