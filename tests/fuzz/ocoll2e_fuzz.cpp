// Fuzz target of the OCOLL2E title: one input is a title text (a part: u32
// little-endian length, then the bytes), the files of an installed
// OCOLL2E's entry archive (a part each; an empty part writes no file), and,
// as the rest, one entry. The title text goes through the title operations
// (index words, headword, media archive of a temp path, the page in the
// three modes), the entry through the renderer in the three modes; then
// the installation is made by the built-in factory and listed, rendered,
// indexed and searched as every reader.
#include <filesystem>
#include <string>
#include <vector>

#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"
#include "tests/fixtures/ocoll2e_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CVRIDM_OCOLL2E title(2, "Fuzz", "/nonexistent/Oxford Collocations Dictionary",
                              "0123456789ABCDEF0123456789ABCDEF", 0x35, "");
  // Variants: fewer words than half the title's bytes (and so the input's),
  // or the two trade mark words.
  vr_fuzz::FuzzIdmTitleInput(title, {}, data, size, kFiles, kInstall, size / 2 + 2);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  // The generator writes below root + "/Dic/...", as kFiles name them.
  fixtures::WriteOcoll2eTitle(root);
  auto pack = [&](const std::string& title, const std::string& entry) {
    return vr_fuzz::PackIdmTitleInput(title, root, kFiles, entry);
  };
  const std::vector<fixtures::IdmTitledEntry> entries = fixtures::Ocoll2eEntries();
  sink("installed", pack(entries[0].title, entries.back().content));
  sink("headwords", pack("a - b&#8482; ™/x, y and z, etc.", entries[1].content));
  // Malformed entries: groups never closed, cursor moves at the end, pending
  // paragraphs and lists left open.
  sink("malformed", pack("&#xD800;, , ", "</pv><z_pvsym><un><zp_un_cl/><xh><eb>a</eb><xh>&#xA0;"
                                          "<title><infl><inflection>b<xh>"));
  // Two offset columns of four bytes a record (TEXTTITLE, CONTENT).
  vr_fuzz::SinkDamagedIdmArchive(
      sink, root + "/" + kInstall + "/ocoll2e.data/fs.skn/files.skn", 8,
      [&](const std::string&) { return pack("x, ", "<infl>"); }, "TEXTTITLE");
  std::filesystem::remove_all(root, ec);
}
