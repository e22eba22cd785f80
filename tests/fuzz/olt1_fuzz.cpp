// Fuzz target of the OLT1 title: one input is a title text (a part: u32
// little-endian length, then the bytes), the files of an installed OLT1's
// entry archive and sound archive (a part each; an empty part writes no
// file), and, as the rest, one entry. The title text goes through the
// title operations (index words, headword, media archive of a temp path,
// the page in the three modes), the entry through the renderer in the
// three modes; then the installation is made by the built-in factory, its
// pages rendered and the sounds they link made, and it is listed,
// rendered, indexed and searched as every reader.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "readers/idm/olt1/olt1_dictionary.h"
#include "tests/fixtures/olt1_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x34;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;
constexpr char kInstall[] = "Dic/Oxford Learner's Thesaurus";

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "Dic/Oxford Learner's Thesaurus/olt1.data/fs.skn/files.skn/config.cft",
    "Dic/Oxford Learner's Thesaurus/olt1.data/fs.skn/files.skn/files.dat",
    "Dic/Oxford Learner's Thesaurus/olt1.data/fs.skn/files.skn/TITLE.tda",
    "Dic/Oxford Learner's Thesaurus/olt1.data/fs.skn/files.skn/TITLE.tda.tdz",
    "Dic/Oxford Learner's Thesaurus/olt1.data/fs.skn/files.skn/CONTENT.tda",
    "Dic/Oxford Learner's Thesaurus/olt1.data/fs.skn/files.skn/CONTENT.tda.tdz",
    "Dic/Oxford Learner's Thesaurus/olt1.data/sound.skn/files.skn/config.cft",
    "Dic/Oxford Learner's Thesaurus/olt1.data/sound.skn/files.skn/files.dat",
    "Dic/Oxford Learner's Thesaurus/olt1.data/sound.skn/files.skn/CONTENT.tda",
    "Dic/Oxford Learner's Thesaurus/olt1.data/sound.skn/files.skn/CONTENT.tda.tdz",
    "Dic/Oxford Learner's Thesaurus/olt1.data/sound.skn/files.skn/NAME.tda",
};

CVRIDM_OLT1& Title() {
  static CVRIDM_OLT1 title(1, "Fuzz", "/nonexistent/Oxford Learner's Thesaurus", kCode, kId, "");
  return title;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  const std::string_view title = input.Part();
  vr_fuzz::Guarded([&] { vr_fuzz::ExerciseIdmTitleText(Title(), title, 2); });
  const std::string root = vr_fuzz::WritePartsAsFiles(input, kFiles);
  vr_fuzz::Guarded([&] { vr_fuzz::RenderIdmEntryInModes(Title(), input.Rest()); });
  vr_fuzz::ExerciseInstalled("idm", root + "/" + kInstall, root, kCode, kId, kMostPages, kMostLinks);
  return 0;
}

namespace {

// A title text, the files of a tree written by the fixture generator and
// one more entry, as one input.
std::string Pack(const std::string& title, const std::string& root, const std::string& entry) {
  return vr_fuzz::JoinParts({title, vr_fuzz::PackFilesAsParts(root, kFiles, entry)});
}

}  // namespace

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  fs::remove_all(root, ec);
  // The generator writes below root + "/Dic/...", as kFiles name them.
  fixtures::WriteOlt1Title(root);
  const std::vector<fixtures::IdmTitledEntry> entries = fixtures::Olt1Entries();
  sink("installed", Pack(entries[0].title, root, entries.back().content));
  sink("headwords", Pack("<h> in favour (of sb/sth/x</h><z_p><hm>", root, entries[1].content));
  // Malformed entries: no body, blocks never closed, pictures and sounds
  // without their attributes.
  sink("malformed",
       Pack("</h><h>sb/sth", root,
            "<body><sh><v></sh-g><sk_img src=\"info_sym_808080.gif\" file=\"..mp3\"/>"
            "<sk_img file=\"a.mp3/><table onclick=\"x\"><infl x><inflection>a<body>"));
  // Damaged forms: huge offsets and sizes, cut short, a malformed configuration.
  const std::string entry = root + "/" + kInstall + "/olt1.data/fs.skn/files.skn/";
  auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
    vr_fuzz::RewriteFile(entry + name, change);
  };
  using vr_fuzz::PatchU32;
  rewrite("files.dat", [](std::string& b) { PatchU32(b, 4, 0xFFFFFF00); PatchU32(b, 8, 3); });
  rewrite("CONTENT.tda.tdz", [](std::string& b) { PatchU32(b, 8, 0xFFFFFFFF); });
  sink("offsets_and_sizes", Pack("", root, "<body><infl "));
  rewrite("CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
  rewrite("TITLE.tda", [](std::string& b) { b.resize(b.size() / 3); });
  rewrite("files.dat", [](std::string& b) { b.resize(b.size() - 3); });
  sink("cut_short", Pack("<h>", root, "<body><sk_img "));
  rewrite("config.cft", [](std::string& b) { b.insert(6, "$X,OFFSET BYTE\n"); });
  sink("malformed_config", Pack("", root, ""));
  fs::remove_all(root, ec);
}
