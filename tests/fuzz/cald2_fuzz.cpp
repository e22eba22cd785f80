// Fuzz target of the CALD2 title: one input is a title text (a part: u32
// little-endian length, then the bytes), the files of an installed CALD2's
// entry archive and its British and American pronunciation archives (a
// part each; an empty part writes no file), and, as the rest, one entry.
// The title text goes through the title operations (index word, headword,
// media archive of a temp path, the page in the three modes), the entry
// through the renderer in the three modes; then the installation is made by
// the built-in factory, its pages rendered and the sounds they link made,
// and it is listed, rendered, indexed and searched as every reader.
#include <filesystem>
#include <string>
#include <vector>

#include "readers/idm/cald2/cald2_dictionary.h"
#include "tests/fixtures/cald2_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char kInstall[] = "Dic/cald2";

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "Dic/cald2/data/entry/files.skn/config.cft",
    "Dic/cald2/data/entry/files.skn/files.dat",
    "Dic/cald2/data/entry/files.skn/TITLE.tda",
    "Dic/cald2/data/entry/files.skn/TITLE.tda.tdz",
    "Dic/cald2/data/entry/files.skn/CONTENT.tda",
    "Dic/cald2/data/entry/files.skn/CONTENT.tda.tdz",
    "Dic/cald2/data/pronuk/files.skn/config.cft",
    "Dic/cald2/data/pronuk/files.skn/files.dat",
    "Dic/cald2/data/pronuk/files.skn/CONTENT.tda",
    "Dic/cald2/data/pronuk/files.skn/CONTENT.tda.tdz",
    "Dic/cald2/data/pronuk/files.skn/NAME.tda",
    "Dic/cald2/data/pronus/files.skn/config.cft",
    "Dic/cald2/data/pronus/files.skn/files.dat",
    "Dic/cald2/data/pronus/files.skn/CONTENT.tda",
    "Dic/cald2/data/pronus/files.skn/CONTENT.tda.tdz",
    "Dic/cald2/data/pronus/files.skn/NAME.tda",
};

}  // namespace

// What GetIndexWords may throw: a title without a headword.
constexpr int kFailures[] = {kCald2NoHeadwordMarker, kCald2HeadwordNotEnded};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CVRIDM_CALD2 title(6, "Fuzz", "/nonexistent/cald2", "0123456789ABCDEF0123456789ABCDEF", 0x33, "");
  vr_fuzz::FuzzIdmTitleInput(title, kFailures, data, size, kFiles, kInstall, 1);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  // The generator writes below root + "/Dic/...", as kFiles name them.
  fixtures::WriteCald2Title(root);
  auto pack = [&](const std::string& title, const std::string& entry) {
    return vr_fuzz::PackIdmTitleInput(title, root, kFiles, entry);
  };
  const std::vector<fixtures::IdmTitledEntry> entries = fixtures::Cald2Entries();
  sink("installed", pack(entries[0].content, entries.back().content));
  sink("headwords", pack("<p:w status=\"HW\">a 1 b 0</p:w>sortkey=\"", entries[3].content));
  // Malformed entries: panels and sense heads never closed, look-aheads at
  // the end, lists closed before they open, pending texts left at the end.
  const std::string malformed =
      "</p:sense></p:hwsense></p:def><p:examp><div class=\"runon\"><p:sense>"
      "<span class=\"superscript\"><p:w status=\"HW\">a<span class=\"pronuk\" path=\"\"/>"
      "<p:sensehead><ro>b</ro><ro>c<p:SemCat>d<ro>";
  sink("malformed", pack("x<p:w status=\"HW\">", malformed));
  // Two offset columns of four bytes a record (TITLE, CONTENT).
  vr_fuzz::SinkDamagedIdmArchive(
      sink, root + "/" + kInstall + "/data/entry/files.skn", 8,
      [&](const std::string&) { return pack("sortkey=\"", "<p:UsageNote>"); }, "TITLE");
  std::filesystem::remove_all(root, ec);
}
