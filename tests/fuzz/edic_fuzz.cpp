// Fuzz target of the E-DIC reader. The input is the six files of an
// installation (see fixtures::PackEdicFiles: each a 32-bit little-endian
// length and its bytes; a missing or empty one is not written), placed
// below the case folder. The target opens the installation, builds its
// index words and browse order, searches them, and renders every entry and
// list record it can name in every form.
#include <sys/stat.h>

#include <algorithm>
#include <array>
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

// The forms that read an item through its own id: its headword (a list
// record's or an entry's), its escape text cut short (the way from a list
// record to its entry) and the browse steps from it.
void RenderItem(CE_DIC& dic, uint32_t id) {
  char heading[kHeadingBufferSize];
  dic.GetRawHeadWord(id, heading, sizeof heading);
  char small[24];
  dic.GetRawHeadWord(id, small, sizeof small);
  char tight[40];
  dic.ReadEntryText(id, tight, static_cast<int>(sizeof tight));
  uint32_t other = 0;
  dic.GetNextItem(id, &other);
  dic.GetPrevItem(id, &other);
}

// The forms made of the entry's bytes alone, alike for a list record and
// the entry it names: the page, the plain text, the whole escape text and
// the base renderers over it (links through MakeLinkHtml).
void RenderEntry(CE_DIC& dic, uint32_t id) {
  std::string html, title;
  dic.GetHTML(id, {}, false, 16, title, html);
  std::u16string plain;
  dic.GetPlainText(id, plain);
  static std::vector<char> work(kEscapeTextWorkSize);
  dic.ReadEntryText(id, work.data(), static_cast<int>(work.size()));
  html.clear();
  dic.CDictionary::GetHTML(id, {}, false, 16, title, html);
}

// An entry again once the full-text images are held: only the reads that
// take their bytes from the images (the rendering after them is the one
// Render has run already on the same entries).
void RenderFromImages(CE_DIC& dic, uint32_t id) {
  char heading[kHeadingBufferSize];
  dic.GetRawHeadWord(id, heading, sizeof heading);
  std::string html, title;
  dic.GetHTML(id, {}, false, 16, title, html);
  std::u16string plain;
  dic.GetPlainText(id, plain);
  char tight[40];
  dic.ReadEntryText(id, tight, static_cast<int>(sizeof tight));
}

// Each item once, and each entry's own forms once: a second rendering in
// the same mode takes the paths of the first.
class RenderOnce {
 public:
  explicit RenderOnce(CE_DIC& dic) : dic_(dic) {}
  void operator()(uint32_t id) {
    if (Seen(items_, id)) return;
    RenderItem(dic_, id);
    // A list record that names no entry stands for itself.
    uint32_t entry = id;
    if (!dic_.NormalizeItemId(id, &entry)) entry = id;
    if (!Seen(entries_, entry)) RenderEntry(dic_, id);
  }

 private:
  // Whether id was there; it is from now on.
  static bool Seen(std::vector<uint32_t>& done, uint32_t id) {
    if (std::find(done.begin(), done.end(), id) != done.end()) return true;
    done.push_back(id);
    return false;
  }
  CE_DIC& dic_;
  std::vector<uint32_t> items_;
  std::vector<uint32_t> entries_;
};

// The last entry number of volume 1 that its information or data file can
// name (the directory from byte 8 of the one, the table from byte 4 of the
// other); every number past it is refused alike.
uint32_t LastNamedEntry(std::string_view info, std::string_view data) {
  const uint64_t inInfo = info.size() >= 8 ? (info.size() - 8) / 8 : 0;
  uint64_t inData = 0;
  if (data.size() >= 4) {
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i) count |= static_cast<uint32_t>(static_cast<uint8_t>(data[i])) << (8 * i);
    inData = std::min<uint64_t>(count, (data.size() - 4) / 8);
  }
  return static_cast<uint32_t>(std::min<uint64_t>(std::max(inInfo, inData), kMaxItems));
}

// The installation of an input below the case folder, in a folder of
// its own for each set of files an input may have (which of the six are
// there): a file is rewritten in place in the folder of its set when its
// bytes changed, so that no folder's names change after its first input,
// and the reader's looks for the files a set lacks are answered as in an
// installation that stays as it is, from the folder's times.
std::string PlaceInstallation(const std::array<std::string_view, kEdicFileTable.size()>& parts) {
  constexpr size_t kSets = size_t{1} << kEdicFileTable.size();
  // What each set's files hold; an empty string is no file.
  static std::array<std::array<std::string, kEdicFileTable.size()>, kSets> held;
  static std::array<bool, kSets> made{};
  size_t set = 0;
  for (size_t k = 0; k < parts.size(); ++k) set |= parts[k].empty() ? 0 : size_t{1} << k;
  const std::string cases = vr_fuzz::ScratchFolder() + "/case";
  const std::string folder = cases + "/set" + std::to_string(set);
  if (!made[set]) {
    // Both folders, whatever the set holds.
    for (const std::string& f : {cases, folder, folder + "/LST", folder + "/HON"}) ::mkdir(f.c_str(), 0755);
    made[set] = true;
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    if (parts[k].empty() || held[set][k] == parts[k]) continue;
    vr_fuzz::WriteWhole(folder + "/" + kEdicFileTable[k], parts[k]);
    held[set][k].assign(parts[k]);
  }
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  g_edic_word_descrambler = fixtures::EdicSyntheticDescramble;
  vr_fuzz::FuzzInput input(data, size);
  std::array<std::string_view, kEdicFileTable.size()> parts;
  for (std::string_view& part : parts) part = input.Part();
  const uint32_t lastEntry = LastNamedEntry(parts[kEdicInfo1], parts[kEdicData1]);
  const std::string dicFolder = PlaceInstallation(parts);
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
  RenderOnce render(reader);
  if (engine.Init(index)) {
    std::vector<VRSearchResultItem> hits;
    engine.Search(u"A", 'f', false, {dicId}, hits);
    std::vector<VRSearchResultItem> more;
    engine.Search(u"E", 'b', false, {dicId}, more);
    hits.insert(hits.end(), more.begin(), more.end());
    for (size_t i = 0; i < hits.size() && i < kMaxItems; ++i) render(hits[i].itemId);
  }

  const uint32_t count = reader.GetItemCount();
  for (uint32_t i = 0; i < count && i < kMaxItems; ++i) {
    uint32_t id = 0;
    if (reader.GetItemAt(i, &id)) render(id);
  }
  // Every list record that can be read, and the first that cannot.
  for (uint32_t v = 0; v < 2; ++v) {
    const uint32_t records = std::min(reader.ReadableRecords(v), kMaxItems - 1);
    for (uint32_t i = 0; i <= records; ++i) render(EdicItemId(3 * v + kEdicList1, i));
  }
  for (uint32_t id : {0x10000001u, 0x20000000u, 0x2FFFFFFFu, 0x70000001u, 0xFFFFFFFFu}) render(id);
  // The same again from the full-text images: every entry volume 1 names,
  // and the first it does not.
  reader.plainTextMode = true;
  for (uint32_t n = 1; n <= lastEntry + 1 && n <= kMaxItems; ++n) RenderFromImages(reader, EdicItemId(kEdicData1, n));
  reader.plainTextMode = false;
  return 0;
}
