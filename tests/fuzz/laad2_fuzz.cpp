// Fuzz target of the LAAD2 title: one input is an installed LAAD2, the files
// of its entry archive and of its sound archive, each a part (u32
// little-endian length, then the bytes; an empty part writes no file), and,
// as the rest, one more entry. The title is made by the built-in factory,
// its pages are rendered and the media they link made, it is listed,
// rendered, indexed and searched as every reader; the extra entry goes
// through the renderer directly in its three modes, as it is and as the
// body of a document, and its plain text must hold nothing live.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "readers/factory.h"
#include "readers/idm/laad2/laad2_dictionary.h"
#include "tests/fixtures/laad2_title.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/live_markup.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x31;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;
constexpr char kInstall[] = "Dic/Longman Advanced American Dictionary";

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "Dic/Longman Advanced American Dictionary/data/fs.skn/files.skn/config.cft",
    "Dic/Longman Advanced American Dictionary/data/fs.skn/files.skn/files.dat",
    "Dic/Longman Advanced American Dictionary/data/fs.skn/files.skn/TEXTTITLE.tda",
    "Dic/Longman Advanced American Dictionary/data/fs.skn/files.skn/TEXTTITLE.tda.tdz",
    "Dic/Longman Advanced American Dictionary/data/fs.skn/files.skn/CONTENT.tda",
    "Dic/Longman Advanced American Dictionary/data/fs.skn/files.skn/CONTENT.tda.tdz",
    "Dic/Longman Advanced American Dictionary/data/sound.skn/files.skn/config.cft",
    "Dic/Longman Advanced American Dictionary/data/sound.skn/files.skn/files.dat",
    "Dic/Longman Advanced American Dictionary/data/sound.skn/files.skn/CONTENT.tda",
    "Dic/Longman Advanced American Dictionary/data/sound.skn/files.skn/CONTENT.tda.tdz",
    "Dic/Longman Advanced American Dictionary/data/sound.skn/files.skn/NAME.tda",
};

// One entry through the renderer in each mode, on a title with no files.
void RenderEntry(std::string_view xml) {
  static CVRIDM_LAAD2 title(5, "Fuzz", "/nonexistent/Longman Advanced American Dictionary", kCode,
                            kId, "");
  for (int mode = 0; mode < 3; ++mode) {
    title.plainTextMode = mode == 1;
    title.indexMarkerMode = mode == 2;
    std::string html = "page";
    title.XMLToHTML(xml, html);
    if (!html.starts_with("page<div>")) abort();  // the renderer only appends
    if (mode == 1 && !live_markup::Problems(html).empty()) abort();
  }
  title.plainTextMode = title.indexMarkerMode = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  const std::string root = vr_fuzz::WritePartsAsFiles(input, kFiles);
  const std::string_view rest = input.Rest();
  RenderEntry(rest);
  RenderEntry("<body>" + std::string(rest));
  vr_fuzz::ExerciseInstalled("idm", root + "/" + kInstall, root, kCode, kId, kMostPages, kMostLinks);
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
  fixtures::WriteLaad2Title(root);
  std::string forms;
  for (const std::string& f : fixtures::Laad2ElementForms()) forms += f;
  sink("installed", PackTree(root, fixtures::Laad2Document("elements", forms)));
  // Malformed entries: look-aheads last, cut-off tags, stray closes, skips
  // that never end.
  sink("malformed", PackTree(root, "<HWD><body><Entry sk_hwd_file=\"a.wav\"><PRON>&#x286</PronCodes>"
                                   "</Sense><numsense>x</numsense><SpokenOn><DERIV>a<DERIV></RunOn>"
                                   "<span class=\"titlehead\"></span></span><COMMENT><TITLE>x<PRON>"));
  sink("last", PackTree(root, "<body><span style=\"x\" onclick=\"y\">a<numsense>"));
  // Damaged forms: huge offsets and sizes, cut short, a malformed
  // configuration (two offset columns of four bytes a record).
  vr_fuzz::SinkDamagedIdmArchive(sink, root + "/" + kInstall + "/data/fs.skn/files.skn", 8,
                                 [&](const std::string& name) {
                                   return PackTree(root, name == "offsets_and_sizes" ? "<body><HWD>"
                                                         : name == "cut_short"       ? "<body><SpokenOff>"
                                                                                     : "");
                                 });
  fs::remove_all(root, ec);
}
