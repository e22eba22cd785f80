// Fuzz target of the Promedica 3 reader. The input is the data files of an
// installation in the order of fixtures::kPromedicaFiles, each a part (a
// 32-bit little-endian length and its bytes; an empty part is no file). The
// target opens the installation through the factory, builds its index words
// and browse order, lists, renders and searches it, and renders the first
// entries and headwords of both kinds, in tight buffers too.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readers/factory.h"
#include "readers/formats/promedica/promedica_descramble.h"
#include "readers/formats/promedica/promedica_reader.h"
#include "readers/formats/promedica/promedica_records.h"
#include "tests/fixtures/promedica_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x2A;
// The records of each kind asked for besides the browse order, and of
// them those shown as a page and read in tight buffers too: the corpora
// reach no code more with more of these (the walk shows the rest), nor
// with the plain text and headwords of main records past these (those of
// term records, whose fields vary more, reach code all eight).
constexpr uint32_t kRecordsAsked = 8;
constexpr uint32_t kRecordsPaged = 1;
// The items of the browse order whose plain text the walk takes.
constexpr uint32_t kWalkPlainTexts = 16;

// A block of exactly `size` bytes (a vector's spare room would hide a write
// past the capacity from the address checks).
class TightBuffer {
 public:
  explicit TightBuffer(size_t size) : bytes_(std::make_unique<char[]>(size)), size_(size) {}
  char* data() { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};

// The files of an input: each path below the case folder and its part.
using CaseFiles = std::vector<std::pair<std::string, std::string_view>>;

// The input's part for a file ("/DATA/..." below the root).
std::string_view PartOf(const CaseFiles& files, std::string_view file) {
  for (const auto& [path, bytes] : files) {
    if (path.ends_with(file)) return bytes;
  }
  return {};
}

// Where the reader takes entries' texts and headwords from: the offset
// tables and the sizes of the record files, as the input's parts wrote
// them.
class RecordSources {
 public:
  explicit RecordSources(const CaseFiles& files)
      : sizes_{PartOf(files, kPromedicaMainData).size(), PartOf(files, kPromedicaTermData).size(),
               PartOf(files, kPromedicaListData).size()} {
    main_.Load(ByteView(PartOf(files, kPromedicaMainIndex)), kRecordsAsked);
    term_.Load(ByteView(PartOf(files, kPromedicaTermIndex)), kRecordsAsked);
    list_.Load(ByteView(PartOf(files, kPromedicaListIndex)), kRecordsAsked);
  }
  // The record an item's text comes from, and the one its headword comes
  // from: its kind and offset, or that the table names none or that it
  // starts past the end of its file (each its own way to an empty result).
  // Items that agree are given the same bytes.
  using Source = std::pair<bool, int64_t>;  // term, offset
  static constexpr int64_t kNotInTable = -1, kPastTheEnd = -2;
  Source Body(uint32_t id) const {
    const PromedicaRecordRef ref = PromedicaRecordOf(id);
    return {ref.term, ref.term ? Within(term_, ref.number, sizes_.termData)
                               : Within(main_, ref.number, sizes_.mainData)};
  }
  Source Headword(uint32_t id) const {
    const PromedicaRecordRef ref = PromedicaRecordOf(id);
    return {ref.term, ref.term ? Within(term_, ref.number, sizes_.termData)
                               : Within(list_, ref.number, sizes_.listData)};
  }

 private:
  static int64_t Within(const PromedicaOffsetTable& table, uint32_t record, size_t fileSize) {
    const std::optional<uint32_t> at = table.Offset(record);
    if (!at) return kNotInTable;
    return *at < fileSize ? int64_t{*at} : kPastTheEnd;
  }
  struct Sizes {
    size_t mainData, termData, listData;
  } sizes_;
  PromedicaOffsetTable main_, term_, list_;
};

// The ids worth asking for besides the browse order: the first term
// records as plain text and headwords (in tight buffers too), and the very
// first record of each kind every way: page, plain text, tight buffers,
// headword. An item whose
// text (or headword) comes from the same bytes as one asked for before
// would give the same again and is passed over: so items past the tables,
// which all give an empty entry, are asked for once a kind. The ends of the
// id space, which name no record, are only read. The walk after this shows
// the page and whole headword of every item of the browse order and the
// plain text of its first ones: those are not asked for here again.
void RenderAround(CPromedica3& dic, const RecordSources& sources) {
  std::vector<RecordSources::Source> bodies, headwords;
  auto isNew = [](std::vector<RecordSources::Source>& seen, const RecordSources::Source& source) {
    if (std::find(seen.begin(), seen.end(), source) != seen.end()) return false;
    seen.push_back(source);
    return true;
  };
  std::vector<uint32_t> walkedItems, walkedPages, walkedPlain;
  vr_fuzz::Guarded(vr_fuzz::MayThrow::kNavigationNotOffered, [&] {
    const uint32_t count = std::min(dic.GetItemCount(), vr_fuzz::kMaxItems);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t item = 0, entry = 0, sub = 0;
      if (!dic.GetItemAt(i, &item)) continue;
      dic.GetEntryKey(item, &entry, &sub);
      if (walkedItems.size() < kWalkPlainTexts) walkedPlain.push_back(item);
      walkedItems.push_back(item);
      walkedPages.push_back(entry);
    }
  });
  auto walked = [](const std::vector<uint32_t>& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  // Buffers of exactly the capacity given, made once for the process, so
  // that a write past the capacity lands outside the block.
  static TightBuffer textBuffers[] = {TightBuffer(41), TightBuffer(12), TightBuffer(11),
                                      TightBuffer(2)};
  static TightBuffer headwordBuffers[] = {TightBuffer(kHeadingBufferSize), TightBuffer(7),
                                          TightBuffer(2)};
  static TightBuffer whole(kEscapeTextWorkSize);
  std::string html, title;
  std::u16string plain;
  for (const uint32_t first : {0u, kPromedicaTermIdBase}) {
    for (uint32_t id = first; id < first + kRecordsAsked; ++id) {
      const bool paged = id - first < kRecordsPaged;
      const bool asked = paged || first == kPromedicaTermIdBase;  // plain text, headword
      if (isNew(bodies, sources.Body(id))) {
        if (paged) html.clear();
        if (paged && !walked(walkedPages, id)) dic.GetHTML(id, {}, true, 16, title, html);
        if (asked && !walked(walkedPlain, id)) dic.GetPlainText(id, plain);
        if (paged) {
          for (TightBuffer& buffer : textBuffers)
            dic.ReadEntryText(id, buffer.data(), static_cast<int>(buffer.size()));
        }
        // A page as a locator (the latest one, for a record not paged).
        uint32_t target = 0;
        dic.ResolveLink(html.c_str(), &target);
      }
      const RecordSources::Source headword = sources.Headword(id);
      if (asked && isNew(headwords, headword)) {
        // A headword that names no record is empty whatever the room.
        const bool named = headword.second >= 0;
        for (TightBuffer& buffer : headwordBuffers) {
          if (buffer.size() == kHeadingBufferSize && walked(walkedItems, id)) continue;
          dic.GetRawHeadWord(id, buffer.data(), buffer.size());
          if (!named) break;
        }
      }
    }
  }
  for (uint32_t id : {999999u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    dic.ReadEntryText(id, whole.data(), kEscapeTextWorkSize);
    dic.GetRawHeadWord(id, whole.data(), kHeadingBufferSize);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  g_promedica_byte_descrambler = fixtures::PromedicaSyntheticDescramble;
  vr_fuzz::FuzzInput input(data, size);
  CaseFiles files;
  for (const char* name : fixtures::kPromedicaFiles) files.emplace_back(std::string("pm3/") + name, input.Part());
  files.emplace_back("pm3/", "");
  const std::string root = vr_fuzz::PlaceOwnCaseFiles(files) + "/pm3";
  // The reader's own folder starts empty for every input.
  const std::string dataDir = vr_fuzz::ScratchFolder() + "/data";
  vr_fuzz::RemoveTree(dataDir);
  ::mkdir(dataDir.c_str(), 0755);
  const RecordSources sources(files);
  std::unique_ptr<CVRDictionary> dic =
      CreateDictionary("Fuzz", "Promedica3", root, dataDir, kCode, kId);
  if (!dynamic_cast<CPromedica3*>(dic.get())) return 0;
  // The browse order comes from the reader's own index build: the walk and
  // the look around the id space go after it.
  vr_fuzz::ExerciseOptions options;
  options.walkAfterIndex = true;
  vr_fuzz::ExerciseDictionary(
      std::move(dic),
      [&](CVRDictionary& made) { RenderAround(static_cast<CPromedica3&>(made), sources); },
      options);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  auto put = [&sink](const std::string& name, std::map<std::string, std::string> files) {
    sink(name, fixtures::PackPromedicaFiles(files));
  };
  const auto sample = fixtures::BuildPromedicaFiles(fixtures::SamplePromedicaInstallation());
  put("sample", sample);
  // More items than the walk takes plain texts of, and tables longer than
  // the records asked for. What this seed reaches beyond the others comes
  // of those counts, not of the texts: past the first main entry the
  // bodies are empty and the terms lack their long field, as the walk
  // renders every item of this seed and of each of its mutants.
  auto large = fixtures::LargePromedicaInstallation(12, 6, 1);
  for (size_t i = 1; i < large.mains.size(); ++i) {
    large.mains[i].document.clear();
    large.mains[i].otherFields.assign(18, "");
  }
  for (fixtures::PromedicaTermPlan& term : large.terms) term.fields[5].clear();
  put("large", fixtures::BuildPromedicaFiles(large));

  auto setU32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4 && at + i < s.size(); ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  auto damaged = sample;
  for (const char* name : {"DATA/PMDATA.DAT", "DATA/PMYOU/PMYOU.DAT", "DATA/PMMIDJ/PMLIST.DAT",
                           "DATA/PMHONMI/ZEN003.IDX", "DATA/PMYOU/ZEN003.IDX"}) {
    damaged[name].resize(damaged[name].size() * 2 / 3);
  }
  damaged["DATA/PMDATA.IDX"].resize(5);
  put("cut_short", damaged);

  damaged = sample;
  setU32(damaged["DATA/PMDATA.DAT"], 0, 0xFFFFFFFF);       // a body field's length
  setU32(damaged["DATA/PMYOU/PMYOU.DAT"], 4, 0x7FFFFFFF);  // a term's field 0 (its headword)
  setU32(damaged["DATA/PMMIDJ/PMLIST.DAT"], 12, 0xFFFFFFF0);
  setU32(damaged["DATA/PMHONMI/ZEN003.IDX"], 0, 0xFFFFFFFF);
  put("huge_lengths", damaged);

  damaged = sample;
  setU32(damaged["DATA/PMDATA.IDX"], 4, 0xFFFFFF00);
  setU32(damaged["DATA/PMYOU/PMYOU.IDX"], 0, 0x7FFFFFFF);
  setU32(damaged["DATA/PMMIDJ/PMLIST.IDX"], 0, 0xFFFFFFFF);
  setU32(damaged["DATA/PMHONMI/ZEN002.IDX"], 4, 0xFFFFFFF0);
  setU32(damaged["DATA/PMYOU/ZEN002.IDX"], 0, 0xFFFFFFFF);
  put("offsets_past_end", damaged);

  // Malformed bodies: links of unknown kinds, pictures outside IMAGE/,
  // unsafe media names, a link never closed and one closed twice.
  fixtures::PromedicaInstallation bad = fixtures::SamplePromedicaInstallation();
  bad.mains[0].document =
      "<body><a href=\"A..\\..\\x\">s</a><img src=\"IMAGE/../../etc/passwd\"><a "
      "href=\"K\">k</a></a>"
      "<span class=\"gaiji\"></span></span></span><a href=\"Q1\">";
  bad.mains[1].document = "<body>x<img src=\"pic.jpg\">";
  bad.terms[0].link = 0xFFFFFFFF;
  put("malformed_bodies", fixtures::BuildPromedicaFiles(bad));

  auto markerOnly = std::map<std::string, std::string>{{fixtures::kPromedicaFiles[0], "x"}};
  put("marker_only", markerOnly);
}
