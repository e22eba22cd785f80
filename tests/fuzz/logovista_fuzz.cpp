// Fuzz target of LogoVista books and encyclopedia sets: the input is the
// files of a set (its BRI index and four members, the HTML folder's ".BRC"
// index and two members, the sound map and data). The index is read as an
// index file (every output), the set opened as the factory opens it, its
// index run made (the one of the walk every reader's target makes), every
// item's page rendered with the links of each page resolved and shown, its
// sounds written, and it is listed, rendered and searched as every
// reader's target does. The same files are also opened
// as a plain LogoVista book, through the index under another name.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/media_links.h"
#include "readers/eb/britannica.h"
#include "readers/eb/eb_book_creation.h"
#include "readers/eb/logovista_probe.h"
#include "common/preferences.h"
#include "tests/fixtures/fixture_file.h"
#include "tests/fixtures/logovista_book.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr size_t kMaxLinks = 16;

constexpr const char* kFiles[] = {
    "BRI2008/BRI2008.BRI", "BRI2008/B0.DAT", "BRI2008/B1.DAT", "BRI2008/B2.DAT", "BRI2008/B3.DAT",
    "BRIHTML2008/BRIHTML2008.BRC", "BRIHTML2008/H0.DAT", "BRIHTML2008/H1.DAT",
    "BRI2008/Sound/WaveFile.map",
};

// Every entry link of a page resolved and its article shown.
void FollowLinks(CEBXA& book, const std::string& html) {
  const std::string prefix = "VRL_";
  size_t n = 0;
  for (size_t at = html.find(prefix); at != std::string::npos && n < kMaxLinks; at = html.find(prefix, at + 1), ++n) {
    const size_t locator = html.find('_', at + prefix.size());
    if (locator == std::string::npos) break;
    const size_t end = html.find('"', locator);
    const std::string text = html.substr(locator + 1, end == std::string::npos ? std::string::npos : end - locator - 1);
    uint32_t item = 0;
    if (!book.ResolveLink(text.c_str(), &item)) continue;
    uint32_t key = 0, sub = 0;
    book.GetEntryKey(item, &key, &sub);
    std::string page, title;
    book.GetHTML(key, {sub}, true, 16, title, page);
  }
}

// One index run, the walk's own: right after it every item's page is shown
// with its links followed and the sounds written.
void ExerciseBook(std::unique_ptr<CEPWING> book, int bodyDividing) {
  vr_fuzz::ExerciseEbBook(std::move(book), bodyDividing, [](CEBXA& b) {
    vr_fuzz::ForEachItemPage(b, [&](const std::string& html) { FollowLinks(b, html); });
    // Sounds named by a number, through the base operation's guards.
    const std::string temp = GetPreferencePathUtf8(kPrefTemp);
    for (const char* name : {"_90000000A.wav", "_900000000.wav", "_9FFFFFFFF.wav"}) {
      b.MakeLinkedFile(temp + "/vrd_" + kCode + name);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput in(data, size);
  const std::string root = vr_fuzz::WritePartsAsFiles(in, kFiles);
  vr_fuzz::WriteScratchFile("case/BRI2008/Sound/SoundData", std::string(in.Rest()));
  std::error_code ec;
  fs::create_directories(GetPreferencePathUtf8(kPrefTemp), ec);

  // The index as an index file, with every output.
  const std::string bri = root + "/BRI2008/BRI2008.BRI";
  std::string title, wide, narrow;
  std::vector<NewSSFInfo> members;
  ReadEditionIndex(bri.c_str(), title, &members, &wide, &narrow);

  // The set, items divided by the body, then the same files as a plain
  // book, items divided by the indexes.
  fs::create_directories(root + "/work1", ec);
  ExerciseBook(OpenLogoVistaBook("Fuzz", bri, root + "/work1", kCode, 1), 1);
  fs::copy_file(bri, root + "/BRI2008/BOOK.IDX", ec);
  fs::create_directories(root + "/work2", ec);
  ExerciseBook(OpenLogoVistaBook("Fuzz", root + "/BRI2008/BOOK.IDX", root + "/work2", kCode, 2), 0);
  fs::remove_all(GetPreferencePathUtf8(kPrefTemp), ec);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  using namespace logovista_fixture;
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  fs::remove_all(root, ec);
  const SampleSet set = MakeSampleSet(1, {}, false);
  WriteSampleSet(root, set);
  auto pack = [&](const std::string& name) {
    std::string sound;
    fs::path soundPath = root + "/BRI2008/Sound/SoundData";
    std::ifstream in(soundPath, std::ios::binary);
    sound.assign(std::istreambuf_iterator<char>(in), {});
    sink(name, vr_fuzz::PackFilesAsParts(root, kFiles, sound));
  };
  pack("set");
  // Damaged: the ".BRC" cut short, a huge count, members past the end, a
  // short group count, an empty sound map.
  const std::string brc = root + "/BRIHTML2008/BRIHTML2008.BRC";
  const std::string bri = root + "/BRI2008/BRI2008.BRI";
  vr_fuzz::RewriteFile(brc, [](std::string& b) { b.resize(130); });
  pack("brc_cut");
  WriteSampleSet(root, set);
  vr_fuzz::RewriteFile(bri, [](std::string& b) { b[77] = '\xFF'; });
  pack("bri_huge_count");
  WriteSampleSet(root, set);
  vr_fuzz::RewriteFile(bri, [](std::string& b) {
    for (size_t e = 112; e + 48 <= b.size(); e += 48) b.replace(e + 24, 4, "\x7F\xFF\xFF\xFF");
  });
  pack("bri_pages_past_end");
  WriteSampleSet(root, set);
  vr_fuzz::RewriteFile(root + "/BRIHTML2008/H0.DAT", [](std::string& b) { b.resize(b.size() / 2); });
  pack("html_member_cut");
  fs::remove_all(root, ec);
}
