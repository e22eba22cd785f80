// Fuzz target of the Roboword reader. The input is an installation
// (vr_fuzz::JoinParts: the dictionary file, the sound data file, the picture
// data file, then the installation information as the rest; an empty part is
// not written). The data files lie under the names the reader falls back
// to. The target creates the reader through the factory with the synthetic
// substitution of the fixtures, builds its index words and browse order,
// then lists, renders and searches it as the viewer does, making the media
// files its pages link and following their links.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readers/factory.h"
#include "readers/formats/roboword/roboword.h"
#include "readers/formats/roboword/roboword_support_text.h"
#include "tests/fixtures/roboword_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace rw = fixtures::roboword;

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 27;

// Media files made a page, at most.
constexpr size_t kMostLinks = 16;
// Items whose headwords are also cut to a small buffer: the cut is the same
// code for every item, and the walk reads every heading whole anyway.
constexpr uint32_t kCutHeadwords = 16;

// The values of attributes that begin with `mark` (up to the closing quote).
std::vector<std::string> Targets(std::string_view html, std::string_view mark) {
  std::vector<std::string> out;
  for (size_t at = html.find(mark); at != std::string_view::npos && out.size() < 16; at = html.find(mark, at + 1)) {
    const size_t start = at + mark.size();
    const size_t end = html.find('"', start);
    if (end != std::string_view::npos) out.emplace_back(html.substr(start, end - start));
  }
  return out;
}

// Follows the links of a page to entries and to other dictionaries.
void FollowLinks(CVRDictionary& dic, std::string_view html) {
  uint32_t item = 0;
  for (const std::string& target : Targets(html, "href=\"VRL_")) {
    const size_t underscore = target.find('_');
    if (underscore != std::string::npos) dic.ResolveLink(target.c_str() + underscore + 1, &item);
  }
  for (const std::string& target : Targets(html, "href=\"VRL-RWCL_")) {
    uint32_t id = 0;
    FindRobowordDictionary(target.c_str(), &id);
    const size_t underscore = target.find('_');
    if (underscore != std::string::npos) dic.ResolveLink(target.c_str() + underscore + 1, &item);
  }
}

std::string Installation(const rw::Dictionary& d, bool withIni, size_t cut = 0) {
  std::string bytes = rw::BuildDictionary(d).bytes;
  if (cut) bytes.resize(cut);
  const std::string ini =
      withIni ? rw::IniSection(d.robowordId, "PhoneDataFile=\"DICT.vic\"\r\nImageDataFile=DICT.img\r\n") : "";
  return vr_fuzz::JoinParts({bytes, rw::BuildMediaFile(rw::SampleSounds(), true),
                             rw::BuildMediaFile(rw::SamplePictures(), false), ini});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  // The preference folder, and so the temp folder of media files, lies in
  // the scratch folder.
  vr_fuzz::UseScratchSettings();
  g_roboword_substitution = rw::SyntheticSubstitution;
  vr_fuzz::FuzzInput input(data, size);
  std::vector<std::pair<std::string, std::string_view>> files;
  for (const char* name : {"rw/DICT.DIC", "rw/DICT.vic", "rw/DICT.img"}) files.emplace_back(name, input.Part());
  files.emplace_back("rw/rwv5inf.ini", input.Rest());
  files.emplace_back("rw/", "");
  const std::string source = vr_fuzz::PlaceOwnCaseFiles(files) + "/rw/DICT.DIC";
  const std::string work = vr_fuzz::ScratchFolder() + "/work";
  vr_fuzz::RemoveTree(work);
  ::mkdir(work.c_str(), 0755);

  std::unique_ptr<CVRDictionary> dic = CreateDictionary("Roboword", "Roboword", source, work, kCode, kId);
  if (!dic) return 0;
  // The browse order comes from the index run: the walk goes after it, makes
  // the media files its pages link and follows their links. The headwords
  // of the first items are also cut to a small buffer.
  CVRDictionary& shown = *dic;
  vr_fuzz::ExerciseOptions options;
  options.walkAfterIndex = true;
  options.eachPage = [&shown](std::string_view page) { FollowLinks(shown, page); };
  vr_fuzz::ExerciseWithLinkedMedia(
      std::move(dic), vr_fuzz::kMaxItems, kMostLinks,
      [](CVRDictionary& made) {
        uint32_t count = 0;
        vr_fuzz::Guarded(vr_fuzz::MayThrow::kNavigationNotOffered,
                         [&] { count = std::min(made.GetItemCount(), kCutHeadwords); });
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t item = 0;
          if (!made.GetItemAt(i, &item)) continue;
          char small[12] = {0, 1};
          made.GetRawHeadWord(item, small, sizeof small);
        }
        uint32_t item = 0;
        for (const char* locator : {"00000000", "00000001", "7FFFFFFF", "x"}) made.ResolveLink(locator, &item);
      },
      options);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const rw::Dictionary sample = rw::SampleDictionary();
  const rw::Built built = rw::BuildDictionary(sample);
  sink("sample", Installation(sample, true));
  sink("sample_fallbacks", Installation(sample, false));
  sink("second", Installation(rw::SecondDictionary(), false));
  // More than 32 entries, so that a loop over them falls in the same
  // hit-count class (32-127) as one over a walk's 64 items, each body as
  // short as the generator makes it: what the fuzzer grows from it (most of
  // what it runs) stays small.
  sink("generated_33", Installation(rw::GeneratedDictionary(33, 0), true));
  // Damaged: cut short, huge counts, tables and bodies past the end, a
  // hostile expansion.
  sink("cut_in_entries", Installation(sample, true, built.entryPositions[5] + 9));
  sink("cut_in_records", Installation(sample, true, 1000));
  auto patched = [&](size_t at, uint32_t value) {
    std::string bytes = built.bytes;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return vr_fuzz::JoinParts({bytes, rw::BuildMediaFile(rw::SampleSounds(), true), "", ""});
  };
  sink("table_past_end", patched(912 + 32 * 7 + 40 + 16, 0xFFFFFFF0u));
  sink("body_length_past_end", patched(built.bodyPositions[0] + 1, 0xFFFFFFF0u));
  sink("expanded_length_huge", patched(built.bodyPositions[1] + 5, 0xFFFFFFF0u));
  std::string counts = built.bytes;
  counts[21] = counts[22] = '\xFF';
  sink("huge_counts", vr_fuzz::JoinParts({counts, "", "", ""}));
  // The first body's compressed text runs on into opcodes that reach back
  // before the start, copy past their distance and repeat the most they can.
  const rw::Built second = rw::BuildDictionary(rw::SecondDictionary());
  std::vector<uint8_t> values;
  for (int i = 0; i < 4; ++i) values.insert(values.end(), {15, 255, 255, 29, 255, 8, 16, 0});
  std::string bytes = second.bytes + rw::Store(values);
  const size_t body = second.bodyPositions[0];
  const auto c = static_cast<uint32_t>(bytes.size() - body - 17);
  for (int i = 0; i < 4; ++i) {
    bytes[body + 1 + i] = static_cast<char>(c >> (8 * i));
    bytes[body + 5 + i] = static_cast<char>((c * 128) >> (8 * i));
  }
  sink("hostile_expansion", vr_fuzz::JoinParts({bytes, "", "", ""}));
}
