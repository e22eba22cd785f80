// Fuzz target of the LDOCE5 title: one input is an installed LDOCE5, the
// files of its entry archive, its word-family archive and its British
// sound archive, each a part (u32 little-endian length, then the bytes; an
// empty part writes no file), and, as the rest, one more entry. The title is
// made by the built-in factory, its pages are rendered and the media they
// link made, it is listed, rendered, indexed and searched as every reader;
// the rest goes through the renderer directly in its three modes, as the
// entry and at once as the content of both side archives.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "readers/idm/ldoce5/ldoce5_renderer.h"
#include "tests/fixtures/ldoce5_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x31;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "Dic/LDOCE5/ldoce5.data/fs.skn/files.skn/config.cft",
    "Dic/LDOCE5/ldoce5.data/fs.skn/files.skn/files.dat",
    "Dic/LDOCE5/ldoce5.data/fs.skn/files.skn/TITLE.tda",
    "Dic/LDOCE5/ldoce5.data/fs.skn/files.skn/TITLE.tda.tdz",
    "Dic/LDOCE5/ldoce5.data/fs.skn/files.skn/TEXTTITLE.tda",
    "Dic/LDOCE5/ldoce5.data/fs.skn/files.skn/TEXTTITLE.tda.tdz",
    "Dic/LDOCE5/ldoce5.data/fs.skn/files.skn/CONTENT.tda",
    "Dic/LDOCE5/ldoce5.data/fs.skn/files.skn/CONTENT.tda.tdz",
    "Dic/LDOCE5/ldoce5.data/word_families.skn/files.skn/CONTENT.tda",
    "Dic/LDOCE5/ldoce5.data/word_families.skn/files.skn/CONTENT.tda.tdz",
    "Dic/LDOCE5/ldoce5.data/gb_hwd_pron.skn/files.skn/config.cft",
    "Dic/LDOCE5/ldoce5.data/gb_hwd_pron.skn/files.skn/files.dat",
    "Dic/LDOCE5/ldoce5.data/gb_hwd_pron.skn/files.skn/CONTENT.tda",
    "Dic/LDOCE5/ldoce5.data/gb_hwd_pron.skn/files.skn/CONTENT.tda.tdz",
    "Dic/LDOCE5/ldoce5.data/gb_hwd_pron.skn/files.skn/NAME.tda",
};

// The rest as an entry, and as both side archives, in each mode, on a title
// with no files. What the title throws is that entry's failure.
void RenderEntry(std::string_view xml) {
  static CVRIDM_LDOCE5 title(4, "Fuzz", "/nonexistent/LDOCE5", kCode, kId, "");
  title.wordFamilyContent.Assign(std::string(xml));
  title.etymologyContent.Assign(std::string(xml));
  for (int mode = 0; mode < 3; ++mode) {
    title.plainTextMode = mode == 1;
    title.indexMarkerMode = mode == 2;
    std::string html = "page";
    vr_fuzz::GuardedTitle(kLdoce5UnknownReference, [&] { title.XMLToHTML(xml, html); });
    if (!html.starts_with("page")) abort();  // the renderer only appends
  }
  title.plainTextMode = title.indexMarkerMode = false;
  std::vector<std::string> words;
  vr_fuzz::GuardedTitle(kLdoce5NoHeadword, [&] { title.GetIndexWords(xml, words); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  const std::string root = vr_fuzz::WritePartsAsFiles(input, kFiles);
  RenderEntry(input.Rest());
  vr_fuzz::ExerciseInstalled("idm", root + "/Dic/LDOCE5", root, kCode, kId, kMostPages, kMostLinks);
  return 0;
}

namespace {

std::string PackTree(const std::string& root, const std::string& entry) {
  return vr_fuzz::PackFilesAsParts(root, kFiles, entry);
}

}  // namespace

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  fs::remove_all(root, ec);
  fixtures::WriteLdoce5Title(root);
  std::string forms = "<Entry><Head>";
  for (const std::string& f : fixtures::Ldoce5ElementForms()) forms += f;
  // The rest is also both side archives: blocks its references find.
  forms += "<Ref resource=\"word_families\" topic=\"f\"/><Ref resource=\"etymologies\" topic=\"e\"/>"
           "</Entry><wf id=\"f\"><group><pos>noun</pos><w>w</w></group></wf>"
           "<Entry id=\"e\"><span class=\"lead\">from</span><ORIGIN>o</ORIGIN><br/></Entry>";
  sink("installed", PackTree(root, forms));
  // Malformed entries: look-aheads last, stray closes, cut-off tags.
  sink("malformed", PackTree(root, "<hwd>a, b</hwd><Head></Head></span></Sense><DERIV><INFLX>x"
                                   "<PLURALFORM><span>y<REFHWD><span class=\"sensenum\">"));
  sink("unknown_reference", PackTree(root, "<Head><Ref resource=\"x\"/><wf id=\"\">"));
  // Damaged forms: huge offsets and sizes, cut short, a malformed configuration.
  const std::string data = root + "/Dic/LDOCE5/ldoce5.data/";
  auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
    vr_fuzz::RewriteFile(data + name, change);
  };
  using vr_fuzz::PatchU32;
  rewrite("fs.skn/files.skn/files.dat", [](std::string& b) { PatchU32(b, 8, 0xFFFFFF00); PatchU32(b, 20, 3); });
  rewrite("word_families.skn/files.skn/CONTENT.tda.tdz", [](std::string& b) { PatchU32(b, 0, 0xFFFFFFFF); });
  sink("offsets_and_sizes", PackTree(root, "<Head><F2NBox>"));
  rewrite("fs.skn/files.skn/CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
  rewrite("word_families.skn/files.skn/CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
  sink("cut_short", PackTree(root, "<Head><ACTIV>"));
  rewrite("fs.skn/files.skn/config.cft", [](std::string& b) { b.insert(6, "$X,OFFSET BYTE\n"); });
  sink("malformed_config", PackTree(root, ""));
  fs::remove_all(root, ec);
}
