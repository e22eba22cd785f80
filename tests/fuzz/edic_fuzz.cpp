// Fuzz target of the E-DIC reader. The input is the six files of an
// installation (see fixtures::PackEdicFiles: each a 32-bit little-endian
// length and its bytes; a missing or empty one is not written). The target
// opens the installation, builds its index words and browse order, searches
// them, and renders every entry and list record it can name in every form.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "dictionary/dictionary_registry.h"
#include "index/index_sink.h"
#include "readers/formats/edic/edic_descramble.h"
#include "readers/formats/edic/edic_reader.h"
#include "search/search_engine.h"
#include "tests/fixtures/edic_fixture.h"

namespace {

namespace fs = std::filesystem;

// One folder per process, removed when it ends.
struct FuzzFolder {
  fs::path root;
  FuzzFolder() {
    std::string tmpl = (fs::temp_directory_path() / "edic_fuzz_XXXXXX").string();
    if (::mkdtemp(tmpl.data())) root = tmpl;
  }
  ~FuzzFolder() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

// At most this many items of each kind are rendered, so that a huge count
// in the data does not make one input run for minutes.
constexpr uint32_t kMaxItems = 64;

void Render(CE_DIC& dic, uint32_t id) {
  char heading[kHeadingBufferSize];
  dic.GetRawHeadWord(id, heading, sizeof heading);
  char small[24];
  dic.GetRawHeadWord(id, small, sizeof small);
  std::string html, title;
  dic.GetHTML(id, {}, false, 16, title, html);
  std::u16string plain;
  dic.GetPlainText(id, plain);
  // The escape text, and the base renderers over it (links through
  // MakeLinkHtml).
  static std::vector<char> work(kEscapeTextWorkSize);
  dic.ReadEntryText(id, work.data(), static_cast<int>(work.size()));
  std::vector<char> tight(40);
  dic.ReadEntryText(id, tight.data(), static_cast<int>(tight.size()));
  html.clear();
  dic.CDictionary::GetHTML(id, {}, false, 16, title, html);
  uint32_t other = 0;
  dic.GetNextItem(id, &other);
  dic.GetPrevItem(id, &other);
  dic.NormalizeItemId(id, &other);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFolder folder;
  if (folder.root.empty()) return 0;
  g_edic_word_descrambler = fixtures::EdicSyntheticDescramble;
  const fs::path dicFolder = folder.root / "dic";
  const fs::path work = folder.root / "work";
  const fs::path index = folder.root / "index";
  std::error_code ec;
  fs::remove_all(folder.root / "dic", ec);
  fs::remove_all(work, ec);
  fs::remove_all(index, ec);
  fs::create_directories(dicFolder / "LST", ec);
  fs::create_directories(dicFolder / "HON", ec);
  fs::create_directories(work, ec);
  fs::create_directories(index, ec);

  ByteCursor cursor(ByteView(data, size));
  for (const char* name : kEdicFileTable) {
    const uint32_t length = cursor.U32LE();
    const ByteView bytes = cursor.Bytes(std::min<uint64_t>(length, cursor.left()));
    if (bytes.empty()) continue;
    std::ofstream(dicFolder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  const uint32_t dicId = 7;
  auto dic = std::make_unique<CE_DIC>("fuzz", dicFolder.string(), "CODE", dicId, work.string());
  CE_DIC& reader = *dic;
  MakeIndexNow(reader, index.string());

  DictionaryRegistry registry;
  registry.Set(dicId, std::move(dic));
  CVRSearchEngine engine(registry);
  if (engine.Init(index.string())) {
    std::vector<VRSearchResultItem> hits;
    engine.Search(u"A", 'f', false, {dicId}, hits);
    std::vector<VRSearchResultItem> more;
    engine.Search(u"E", 'b', false, {dicId}, more);
    hits.insert(hits.end(), more.begin(), more.end());
    for (size_t i = 0; i < hits.size() && i < kMaxItems; ++i) Render(reader, hits[i].itemId);
  }

  const uint32_t count = reader.GetItemCount();
  for (uint32_t i = 0; i < count && i < kMaxItems; ++i) {
    uint32_t id = 0;
    if (reader.GetItemAt(i, &id)) Render(reader, id);
  }
  for (uint32_t kind : {0u, 3u}) {
    for (uint32_t i = 0; i < kMaxItems; ++i) Render(reader, EdicItemId(kind, i));
  }
  for (uint32_t id : {0x10000001u, 0x20000000u, 0x2FFFFFFFu, 0x70000001u, 0xFFFFFFFFu}) {
    Render(reader, id);
  }
  // The same again from the full-text images.
  reader.plainTextMode = true;
  for (uint32_t n = 1; n <= kMaxItems; ++n) Render(reader, EdicItemId(kEdicData1, n));
  reader.plainTextMode = false;
  return 0;
}
