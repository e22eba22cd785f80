// Fuzz target of the COBUILD reader. The input is a volume's data file and
// its sound archive (vr_fuzz::JoinParts: the data file as the first part,
// the archive as the rest; an empty archive is not written). The target
// creates the reader through the factory and builds its index (the entries
// exist only once divmap.dat is written), then lists, renders and searches
// it as the viewer does, making every sound file its first pages link.
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/preferences.h"
#include "readers/factory.h"
#include "tests/fixtures/cobuild_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fx = fixtures::cobuild;

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 24;
// The first entries, whose pages' sound links are made and whose headwords
// are read into a small buffer.
constexpr uint32_t kMostRendered = 8;

// The temporary files a page links to ("../temp/" + name).
std::vector<std::string> TempLinks(std::string_view html) {
  std::vector<std::string> names;
  constexpr std::string_view mark = "../temp/";
  for (size_t at = html.find(mark); at != std::string_view::npos; at = html.find(mark, at + 1)) {
    const size_t start = at + mark.size();
    const size_t end = html.find('"', start);
    if (end != std::string_view::npos) names.emplace_back(html.substr(start, end - start));
  }
  return names;
}

std::string Volume(const std::vector<std::string>& records, uint32_t slots = 64) {
  return fx::BuildDataFile(records, {slots}).bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::UseScratchSettings();  // the temp folder of sound files lies in the scratch folder
  vr_fuzz::FuzzInput input(data, size);
  const std::string_view volume = input.Part();
  const std::string root =
      vr_fuzz::PlaceOwnCaseFiles({{"book/en-cc3.trd", volume}, {"book/en.wbx", input.Rest()}, {"book/", ""}});
  const std::string source = root + "/book/en-cc3.trd";
  // The reader's own folder and the temp folder start empty for every input.
  const std::string work = vr_fuzz::ScratchFolder() + "/work";
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  vr_fuzz::RemoveTree(work);
  vr_fuzz::RemoveTree(temp);
  ::mkdir(work.c_str(), 0755);
  std::error_code ec;
  std::filesystem::create_directories(temp, ec);

  std::unique_ptr<CVRDictionary> dic =
      CreateDictionary("COBUILD English Dictionary", "COBUILD", source, work, kCode, kId);
  if (!dic) return 0;
  CVRDictionary& reader = *dic;
  // The entries exist only once the index run wrote divmap.dat: the walk
  // goes after the run, and the sound files the first pages link are made
  // from the pages it shows (rendering them again here cost a tenth).
  vr_fuzz::ExerciseOptions options;
  options.walkAfterIndex = true;
  uint32_t pages = 0;
  options.eachPage = [&](std::string_view page) {
    if (pages++ >= kMostRendered) return;
    for (const std::string& name : TempLinks(page)) reader.MakeLinkedFile(temp + "/" + name);
  };
  vr_fuzz::ExerciseDictionary(
      std::move(dic),
      [](CVRDictionary& made) {
        uint32_t count = 0;
        vr_fuzz::Guarded(vr_fuzz::MayThrow::kNavigationNotOffered,
                         [&] { count = std::min(made.GetItemCount(), kMostRendered); });
        for (uint32_t i = 0; i < count; ++i) {
          // A small buffer: headwords cut to it.
          char small[6] = {0, 1};
          made.GetRawHeadWord(i, small, sizeof small);
        }
      },
      options);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const std::string archive = fx::BuildArchive(fx::SampleArchiveMembers());
  const std::string sample = Volume(fx::SampleRecords());
  sink("sample", vr_fuzz::JoinParts({sample, archive}));
  sink("sample_4_slots", vr_fuzz::JoinParts({Volume(fx::SampleRecords(), 4), archive}));
  sink("generated_256_slots", vr_fuzz::JoinParts({Volume(fx::SyntheticRecords(27), 256), ""}));
  // Damaged: cut short, huge counts, a table and a member past the end.
  sink("cut", vr_fuzz::JoinParts({sample.substr(0, sample.size() * 2 / 3), archive.substr(0, 1040)}));
  std::string huge = sample;
  fx::SetU32(huge, 88, 0x7FFFFFFF);
  fx::SetU32(huge, 92, 0x7FFFFFFF);
  sink("huge_counts", vr_fuzz::JoinParts({huge, archive}));
  std::string far = sample;
  fx::SetU32(far, fx::kHeaderSize, 0x7FFFFFF0);
  std::string badArchive = archive;
  fx::SetU32(badArchive, fx::kHeaderSize + 8, 0xFFFFFF00u);
  sink("offsets_past_end", vr_fuzz::JoinParts({far, badArchive}));
}
