// Fuzz target of the OALD8 title: one input is an installed OALD8, the
// files of its entry archive and of its British sound archive, each a part
// (u32 little-endian length, then the bytes; an empty part writes no file),
// and, as the rest, one more entry. The title is made by the built-in
// factory, its pages are rendered and the media they link made, it is
// listed, rendered, indexed and searched as every reader; the extra entry
// goes through the renderer directly in its three modes.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "readers/idm/oald8/oald8_dictionary.h"
#include "tests/fixtures/oald8_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x30;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "oald8/oald8.data/fs.skn/files.skn/config.cft",
    "oald8/oald8.data/fs.skn/files.skn/files.dat",
    "oald8/oald8.data/fs.skn/files.skn/TITLE.tda",
    "oald8/oald8.data/fs.skn/files.skn/TITLE.tda.tdz",
    "oald8/oald8.data/fs.skn/files.skn/TEXTTITLE.tda",
    "oald8/oald8.data/fs.skn/files.skn/TEXTTITLE.tda.tdz",
    "oald8/oald8.data/fs.skn/files.skn/CONTENT.tda",
    "oald8/oald8.data/fs.skn/files.skn/CONTENT.tda.tdz",
    "oald8/oald8.data/uk_pron.skn/files.skn/config.cft",
    "oald8/oald8.data/uk_pron.skn/files.skn/files.dat",
    "oald8/oald8.data/uk_pron.skn/files.skn/CONTENT.tda",
    "oald8/oald8.data/uk_pron.skn/files.skn/CONTENT.tda.tdz",
    "oald8/oald8.data/uk_pron.skn/files.skn/NAME.tda",
};

// One entry through the renderer in each mode, on a title with no files.
void RenderEntry(std::string_view xml) {
  static CVRIDM_OALD8 title(10, "Fuzz", "/nonexistent/oald8/oald8.data", kCode, kId, "");
  vr_fuzz::RenderInEveryMode(title, [&](std::string& page) { title.XMLToHTML(xml, page); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  const std::string root = vr_fuzz::WritePartsAsFiles(input, kFiles);
  RenderEntry(input.Rest());
  vr_fuzz::ExerciseInstalled("idm", root + "/oald8/oald8.data", root, kCode, kId, kMostPages, kMostLinks);
  return 0;
}

namespace {

// The files of a tree written by the fixture generator and one more entry,
// as one input.
std::string PackTree(const std::string& root, const std::string& entry) {
  return vr_fuzz::PackFilesAsParts(root, kFiles, entry);
}

}  // namespace

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  fs::remove_all(root, ec);
  fixtures::WriteOald8Title(root);
  std::string forms;
  for (const std::string& f : fixtures::Oald8ElementForms()) forms += f;
  sink("installed", PackTree(root, forms));
  // Malformed entries: cut-off tags, stray closes, a lone skip last.
  sink("malformed", PackTree(root, "<entry><h>a</h></v></side-panel><side-panel type=\"vocab\">"
                                   "<infl>x<hsrch>y</infl><qt><gl>z<Media type=\"sound\" topic=\""));
  // Damaged forms: huge offsets and sizes, cut short, a malformed
  // configuration (three offset columns of four bytes a record).
  vr_fuzz::SinkDamagedIdmArchive(sink, root + "/oald8/oald8.data/fs.skn/files.skn", 12,
                                 [&](const std::string& name) {
                                   return PackTree(root, name == "offsets_and_sizes" ? "<hsrch>"
                                                         : name == "cut_short"       ? "<infl>"
                                                                                     : "");
                                 });
  fs::remove_all(root, ec);
}
