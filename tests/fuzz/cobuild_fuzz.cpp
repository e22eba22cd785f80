// Fuzz target of the COBUILD reader. The input is a volume's data file and
// its sound archive (vr_fuzz::JoinParts: the data file as the first part,
// the archive as the rest; an empty archive is not written). The target
// creates the reader through the factory and builds its index (the entries
// exist only once divmap.dat is written), renders every entry it can name
// and makes every sound file a page links to, then lists, renders and
// searches it as the viewer does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/preferences.h"
#include "index/index_sink.h"
#include "readers/factory.h"
#include "tests/fixtures/cobuild_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fx = fixtures::cobuild;

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 24;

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

std::string Volume(const std::vector<std::string>& records, uint32_t slots = 64) {
  return fx::BuildDataFile(records, {slots}).bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::UseScratchSettings();  // the temp folder of sound files lies in the scratch folder
  vr_fuzz::ClearScratchFolder();
  vr_fuzz::FuzzInput input(data, size);
  const std::string source = vr_fuzz::WriteScratchFile("book/en-cc3.trd", input.Part());
  const std::string_view archive = input.Rest();
  if (!archive.empty()) vr_fuzz::WriteScratchFile("book/en.wbx", archive);
  const std::string work = vr_fuzz::ScratchFolder() + "/work";
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  std::error_code ec;
  std::filesystem::create_directories(work, ec);
  std::filesystem::create_directories(temp, ec);

  std::unique_ptr<CVRDictionary> dic =
      CreateDictionary("COBUILD English Dictionary", "COBUILD", source, work, kCode, kId);
  if (!dic) return 0;
  MakeIndexNow(*dic, vr_fuzz::ScratchFolder() + "/index");
  uint32_t count = 0;
  vr_fuzz::Guarded(vr_fuzz::MayThrow::kNavigationNotOffered,
                   [&] { count = std::min(dic->GetItemCount(), vr_fuzz::kMaxItems); });
  {
    for (uint32_t i = 0; i < count; ++i) {
      std::string html, title;
      dic->GetHTML(i, {i}, i == 0, 16, title, html);
      for (const std::string& name : TempLinks(html)) dic->MakeLinkedFile(temp + "/" + name);
      // A small buffer: headwords cut to it.
      char small[6] = {0, 1};
      dic->GetRawHeadWord(i, small, sizeof small);
    }
  }
  vr_fuzz::ExerciseDictionary(std::move(dic));
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const std::string archive = fx::BuildArchive(fx::SampleArchiveMembers());
  const std::string sample = Volume(fx::SampleRecords());
  sink("sample", vr_fuzz::JoinParts({sample, archive}));
  sink("sample_4_slots", vr_fuzz::JoinParts({Volume(fx::SampleRecords(), 4), archive}));
  sink("generated_256_slots", vr_fuzz::JoinParts({Volume(fx::SyntheticRecords(70), 256), ""}));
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
