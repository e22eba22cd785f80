// Fuzz target of the COBUILD reader. The input is a volume's data file,
// installed as "en-cc3.trd" with the same bytes as its sound archive (both
// begin with the same header block). The target creates the reader through
// the factory, builds its index, lists and renders every entry (headword,
// HTML, plain text), makes every sound file a page links to, and searches
// the headwords it found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "readers/factory.h"
#include "search/search_engine.h"

namespace {

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 24;
constexpr size_t kMaxInput = 1 << 20;
constexpr uint32_t kMaxEntries = 400;

// One folder for the whole run, emptied between inputs and removed at exit.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cobuild_fuzz_XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
  }
  ~Workspace() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  void Reset() {
    std::error_code ec;
    for (const char* sub : {"book", "work", "index", "temp"}) {
      std::filesystem::remove_all(Path(sub), ec);
      std::filesystem::create_directories(Path(sub), ec);
    }
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  bool ok() const { return !root_.empty(); }

 private:
  std::string root_;
};

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
}

// The temporary files a page links to ("../temp/" + name).
std::vector<std::string> TempLinks(const std::string& html) {
  std::vector<std::string> names;
  const std::string mark = "../temp/";
  for (size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at + 1)) {
    const size_t start = at + mark.size();
    const size_t end = html.find('"', start);
    if (end != std::string::npos) names.push_back(html.substr(start, end - start));
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Workspace workspace;
  if (!workspace.ok() || size > kMaxInput) return 0;
  workspace.Reset();
  const std::string source = workspace.Path("book/en-cc3.trd");
  WriteFile(source, data, size);
  WriteFile(workspace.Path("book/en.wbx"), data, size);

  std::unique_ptr<CVRDictionary> dic = CreateDictionary(
      "COBUILD English Dictionary", "COBUILD", source, workspace.Path("work"), kCode, kId);
  if (!dic) return 0;
  dic->MakeIndex(workspace.Path("index"));

  std::vector<std::u16string> headwords;
  const uint32_t count = std::min(dic->GetItemCount(), kMaxEntries);
  for (uint32_t i = 0; i < count; ++i) {
    char raw[2722];
    raw[0] = 0;
    raw[1] = 1;
    dic->GetRawHeadWord(i, raw, sizeof raw);
    std::string html, heading;
    dic->GetHTML(i, {i}, i == 0, 16, heading, html);
    for (const std::string& name : TempLinks(html)) {
      dic->MakeLinkedFile(workspace.Path("temp/" + name));
    }
    std::u16string plain;
    dic->GetPlainText(i, plain);
    if (headwords.size() < 8 && !plain.empty()) headwords.push_back(plain.substr(0, 12));
  }

  DictionaryRegistry registry;
  registry.Set(kId, std::move(dic));
  CVRSearchEngine engine(registry);
  if (engine.Init(workspace.Path("index"))) {
    const std::vector<uint32_t> ids = {kId};
    for (const std::u16string& word : headwords) {
      for (const char kind : {'f', 'b', 'k'}) {
        std::vector<VRSearchResultItem> hits;
        engine.Search(word, kind, false, ids, hits);
      }
    }
  }
  return 0;
}
