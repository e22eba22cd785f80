// Fuzz target of the SRD reader: one input is a whole SRD folder (see
// srd_fuzz_input.h). It is opened through the factory, indexed (words,
// browse order, index files) and searched, every listed and indexed entry
// is rendered (headword, page, plain text), and the links and media files
// of the pages are followed.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "dictionary/dictionary_registry.h"
#include "dictionary/media_links.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "readers/formats/srd/srd_index.h"
#include "search/search_engine.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/srd_fuzz_input.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x1234;
constexpr size_t kMostItems = 64;
constexpr size_t kMostLinks = 16;

// One home for the whole run, so that the preference folder's temp folder
// lies in it; removed when the run ends.
const std::string& Home() {
  static const std::string home = [] {
    // Memory-backed when the system has it: the index files and media are
    // synced to disk on every write, which would slow a fuzzing run down.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string tmpl = (base / "srd_fuzz_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    ::setenv("HOME", tmpl.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (tmpl + "/config").c_str(), 1);
    return tmpl;
  }();
  static const bool removedAtExit = [] {
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Home(), ec);
    });
    return true;
  }();
  (void)removedAtExit;
  return home;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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

void Run(const std::map<std::string, std::string>& files, const fs::path& root) {
  const fs::path src = root / "src", work = root / "work", index = root / "index";
  fs::create_directories(src);
  fs::create_directories(work);
  fs::create_directories(index);
  for (size_t i = 0; i < 7; ++i) WriteFile(src / srd_fuzz::kSrdFuzzFiles[i], "");
  for (const auto& [name, bytes] : files) WriteFile(src / name, bytes);

  std::unique_ptr<CVRDictionary> made =
      CreateDictionary("Fuzz", "SRD", src.string(), work.string(), kCode, kId);
  auto* dic = dynamic_cast<CSRD*>(made.get());
  if (!dic) return;

  // Index: words, browse order, the shared files, then a search.
  std::map<char, IndexWordMap> collected = vr_fuzz::CollectWords([&](IndexWordCollector& words) {
    CollectSRDHeadwords(*dic, words);
    CollectSRDKeywords(*dic, words);
  });
  const IndexWordMap &forward = collected['f'], &backward = collected['b'], &keywords = collected['k'];
  MakeIndexNow(*dic, index.string());

  std::set<uint32_t> items;
  vr_fuzz::Guarded(vr_fuzz::MayThrow::kNavigationNotOffered, [&] {
    const uint32_t count = dic->GetItemCount();
    for (uint32_t i = 0; i < count && items.size() < kMostItems; ++i) {
      uint32_t item = 0;
      if (dic->GetItemAt(i, &item)) items.insert(item);
    }
  });
  for (const IndexWordMap* words : {&forward, &backward, &keywords}) {
    for (const auto& [word, ids] : *words) {
      for (uint32_t id : ids) {
        if (items.size() < 2 * kMostItems) items.insert(id);
      }
    }
  }

  DictionaryRegistry registry;
  registry.Set(kId, std::move(made));
  CVRSearchEngine engine(registry);
  if (engine.Init(index.string())) {
    size_t n = 0;
    for (const IndexWordMap* words : {&forward, &backward, &keywords}) {
      for (auto it = words->begin(); it != words->end() && n < 3; ++it, ++n) {
        std::vector<VRSearchResultItem> hits;
        engine.Search(it->first, words == &forward ? 'f' : words == &backward ? 'b' : 'k', false,
                      {kId}, hits);
      }
    }
  }

  const std::string tempFolder = GetPreferencePathUtf8(kPrefTemp);
  fs::create_directories(tempFolder);
  for (uint32_t item : items) {
    char heading[kHeadingBufferSize];
    dic->GetRawHeadWord(item, heading, sizeof heading);
    uint32_t key = 0, sub = 0;
    dic->GetEntryKey(item, &key, &sub);
    std::string title, html;
    dic->GetHTML(key, {sub}, true, 16, title, html);
    std::u16string plain;
    dic->GetPlainText(item, plain);
    FollowPage(*dic, html, tempFolder);
  }
  std::error_code ec;
  fs::remove_all(tempFolder, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path root = fs::path(Home()) / "case";
  std::error_code ec;
  fs::remove_all(root, ec);
  Run(srd_fuzz::Unpack(std::string_view(reinterpret_cast<const char*>(data), size)), root);
  fs::remove_all(root, ec);
  return 0;
}
