// Fuzz target of the OCOLL2E title: one input is a title text (a part: u32
// little-endian length, then the bytes), the files of an installed
// OCOLL2E's entry archive (a part each; an empty part writes no file), and,
// as the rest, one entry. The title text goes through the title operations
// (index words, headword, media archive of a temp path, the page in the
// three modes), the entry through the renderer in the three modes; then
// the installation is made by the built-in factory and listed, rendered,
// indexed and searched as every reader.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"
#include "tests/fixtures/ocoll2e_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x35;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;
constexpr char kInstall[] = "Dic/Oxford Collocations Dictionary";

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "Dic/Oxford Collocations Dictionary/ocoll2e.data/fs.skn/files.skn/config.cft",
    "Dic/Oxford Collocations Dictionary/ocoll2e.data/fs.skn/files.skn/files.dat",
    "Dic/Oxford Collocations Dictionary/ocoll2e.data/fs.skn/files.skn/TEXTTITLE.tda",
    "Dic/Oxford Collocations Dictionary/ocoll2e.data/fs.skn/files.skn/TEXTTITLE.tda.tdz",
    "Dic/Oxford Collocations Dictionary/ocoll2e.data/fs.skn/files.skn/CONTENT.tda",
    "Dic/Oxford Collocations Dictionary/ocoll2e.data/fs.skn/files.skn/CONTENT.tda.tdz",
};

CVRIDM_OCOLL2E& Title() {
  static CVRIDM_OCOLL2E title(2, "Fuzz", "/nonexistent/Oxford Collocations Dictionary", kCode, kId, "");
  return title;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  const std::string_view title = input.Part();
  // Variants: at most one word per two bytes, and the two trade mark words.
  vr_fuzz::Guarded([&] { vr_fuzz::ExerciseIdmTitleText(Title(), title, title.size() / 2 + 2); });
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
  fixtures::WriteOcoll2eTitle(root);
  const std::vector<fixtures::IdmTitledEntry> entries = fixtures::Ocoll2eEntries();
  sink("installed", Pack(entries[0].title, root, entries.back().content));
  sink("headwords", Pack("a - b&#8482; ™/x, y and z, etc.", root, entries[1].content));
  // Malformed entries: groups never closed, cursor moves at the end, pending
  // paragraphs and lists left open.
  sink("malformed",
       Pack("&#xD800;, , ", root,
            "</pv><z_pvsym><un><zp_un_cl/><xh><eb>a</eb><xh>&#xA0;<title><infl><inflection>b<xh>"));
  // Damaged forms: huge offsets and sizes, cut short, a malformed configuration.
  const std::string entry = root + "/" + kInstall + "/ocoll2e.data/fs.skn/files.skn/";
  auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
    vr_fuzz::RewriteFile(entry + name, change);
  };
  using vr_fuzz::PatchU32;
  rewrite("files.dat", [](std::string& b) { PatchU32(b, 4, 0xFFFFFF00); PatchU32(b, 8, 3); });
  rewrite("CONTENT.tda.tdz", [](std::string& b) { PatchU32(b, 8, 0xFFFFFFFF); });
  sink("offsets_and_sizes", Pack("", root, "<infl>"));
  rewrite("CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
  rewrite("TEXTTITLE.tda", [](std::string& b) { b.resize(b.size() / 3); });
  rewrite("files.dat", [](std::string& b) { b.resize(b.size() - 3); });
  sink("cut_short", Pack("x, ", root, "<xh>"));
  rewrite("config.cft", [](std::string& b) { b.insert(6, "$X,OFFSET BYTE\n"); });
  sink("malformed_config", Pack("", root, ""));
  fs::remove_all(root, ec);
}
