// Fuzz target of the E-DIC reader. The input is the six files of an
// installation (see fixtures::PackEdicFiles: each a 32-bit little-endian
// length and its bytes; a missing or empty one is not written), placed
// below the case folder. The target opens the installation, builds its
// index words and browse order, searches them, and renders every entry and
// list record it can name in every form.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "index/index_sink.h"
#include "readers/formats/edic/edic_descramble.h"
#include "readers/formats/edic/edic_reader.h"
#include "search/search_engine.h"
#include "tests/fixtures/edic_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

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
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  g_edic_word_descrambler = fixtures::EdicSyntheticDescramble;
  vr_fuzz::FuzzInput input(data, size);
  std::vector<std::pair<std::string, std::string_view>> files;
  for (const char* name : kEdicFileTable) files.emplace_back(std::string("dic/") + name, input.Part());
  // Both folders, whatever the input holds.
  files.emplace_back("dic/LST/", "");
  files.emplace_back("dic/HON/", "");
  const std::string dicFolder = vr_fuzz::PlaceOwnCaseFiles(files) + "/dic";
  const std::string work = vr_fuzz::ScratchFolder() + "/work";
  const std::string index = vr_fuzz::ScratchFolder() + "/index";
  vr_fuzz::RemoveTree(work);
  vr_fuzz::RemoveTree(index);
  ::mkdir(work.c_str(), 0755);
  ::mkdir(index.c_str(), 0755);

  const uint32_t dicId = 7;
  auto dic = std::make_unique<CE_DIC>("fuzz", dicFolder, "CODE", dicId, work);
  CE_DIC& reader = *dic;
  MakeIndexNow(reader, index);

  DictionaryRegistry registry;
  registry.Set(dicId, std::move(dic));
  CVRSearchEngine engine(registry);
  if (engine.Init(index)) {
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
