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
#include <functional>
#include <string>
#include <vector>

#include "readers/idm/cald2/cald2_dictionary.h"
#include "tests/fixtures/cald2_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x33;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;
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

CVRIDM_CALD2& Title() {
  static CVRIDM_CALD2 title(6, "Fuzz", "/nonexistent/cald2", kCode, kId, "");
  return title;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  const std::string_view title = input.Part();
  vr_fuzz::Guarded([&] { vr_fuzz::ExerciseIdmTitleText(Title(), title, 1); });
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
  fixtures::WriteCald2Title(root);
  const std::vector<fixtures::IdmTitledEntry> entries = fixtures::Cald2Entries();
  sink("installed", Pack(entries[0].content, root, entries.back().content));
  sink("headwords", Pack("<p:w status=\"HW\">a 1 b 0</p:w>sortkey=\"", root, entries[3].content));
  // Malformed entries: panels and sense heads never closed, look-aheads at
  // the end, lists closed before they open, pending texts left at the end.
  sink("malformed",
       Pack("x<p:w status=\"HW\">", root,
            "</p:sense></p:hwsense></p:def><p:examp><div class=\"runon\"><p:sense>"
            "<span class=\"superscript\"><p:w status=\"HW\">a<span class=\"pronuk\" path=\"\"/>"
            "<p:sensehead><ro>b</ro><ro>c<p:SemCat>d<ro>"));
  // Damaged forms: huge offsets and sizes, cut short, a malformed configuration.
  const std::string entry = root + "/" + kInstall + "/data/entry/files.skn/";
  auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
    vr_fuzz::RewriteFile(entry + name, change);
  };
  using vr_fuzz::PatchU32;
  rewrite("files.dat", [](std::string& b) { PatchU32(b, 4, 0xFFFFFF00); PatchU32(b, 8, 3); });
  rewrite("CONTENT.tda.tdz", [](std::string& b) { PatchU32(b, 8, 0xFFFFFFFF); });
  sink("offsets_and_sizes", Pack("", root, "<p:UsageNote>"));
  rewrite("CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
  rewrite("TITLE.tda", [](std::string& b) { b.resize(b.size() / 3); });
  rewrite("files.dat", [](std::string& b) { b.resize(b.size() - 3); });
  sink("cut_short", Pack("sortkey=\"", root, "<p:sensehead>"));
  rewrite("config.cft", [](std::string& b) { b.insert(6, "$X,OFFSET BYTE\n"); });
  sink("malformed_config", Pack("", root, ""));
  fs::remove_all(root, ec);
}
