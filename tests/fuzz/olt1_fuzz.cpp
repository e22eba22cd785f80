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
#include <string>
#include <vector>

#include "readers/idm/olt1/olt1_dictionary.h"
#include "tests/fixtures/olt1_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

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

}  // namespace

// What GetIndexWords may throw: a title without a headword.
constexpr int kFailures[] = {kOlt1NoHeadword};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CVRIDM_OLT1 title(1, "Fuzz", "/nonexistent/Oxford Learner's Thesaurus",
                           "0123456789ABCDEF0123456789ABCDEF", 0x34, "");
  vr_fuzz::FuzzIdmTitleInput(title, kFailures, data, size, kFiles, kInstall, 2);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  // The generator writes below root + "/Dic/...", as kFiles name them.
  fixtures::WriteOlt1Title(root);
  auto pack = [&](const std::string& title, const std::string& entry) {
    return vr_fuzz::PackIdmTitleInput(title, root, kFiles, entry);
  };
  const std::vector<fixtures::IdmTitledEntry> entries = fixtures::Olt1Entries();
  sink("installed", pack(entries[0].title, entries.back().content));
  sink("headwords", pack("<h> in favour (of sb/sth/x</h><z_p><hm>", entries[1].content));
  // Malformed entries: no body, blocks never closed, pictures and sounds
  // without their attributes.
  const std::string malformed =
      "<body><sh><v></sh-g><sk_img src=\"info_sym_808080.gif\" file=\"..mp3\"/>"
      "<sk_img file=\"a.mp3/><table onclick=\"x\"><infl x><inflection>a<body>";
  sink("malformed", pack("</h><h>sb/sth", malformed));
  // Two offset columns of four bytes a record (TITLE, CONTENT).
  vr_fuzz::SinkDamagedIdmArchive(
      sink, root + "/" + kInstall + "/olt1.data/fs.skn/files.skn", 8,
      [&](const std::string&) { return pack("<h>", "<body><infl "); }, "TITLE");
  std::filesystem::remove_all(root, ec);
}
