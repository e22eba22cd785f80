// Fuzz target of the OALD7 title: one input is an installed OALD7, the
// files of its entry archive and of its British sound archive, each a part
// (u32 little-endian length, then the bytes; an empty part writes no file),
// and, as the rest, one more entry. The files stand in the compressed form's
// folder (OALD7_2008) and, linked, in the plain form's (OALD7); the title
// the built-in factory makes of them has its pages rendered and the media
// they link made, and is listed, rendered, indexed and searched as every
// reader. The extra entry goes through the renderer directly in its three
// modes.
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "readers/factory.h"
#include "readers/idm/oald7/oald7_dictionary.h"
#include "tests/fixtures/oald7_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x31;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "Dic/OALD7_2008/data/entry/files.skn/config.cft",
    "Dic/OALD7_2008/data/entry/files.skn/files.dat",
    "Dic/OALD7_2008/data/entry/files.skn/TITLE.tda",
    "Dic/OALD7_2008/data/entry/files.skn/CONTENT.tda",
    "Dic/OALD7_2008/data/entry/files.skn/CONTENT.tda.tdz",
    "Dic/OALD7_2008/data/pronuk/files.skn/config.cft",
    "Dic/OALD7_2008/data/pronuk/files.skn/files.dat",
    "Dic/OALD7_2008/data/pronuk/files.skn/CONTENT.tda",
    "Dic/OALD7_2008/data/pronuk/files.skn/CONTENT.tda.tdz",
    "Dic/OALD7_2008/data/pronuk/files.skn/NAME.tda",
};

// One entry through the renderer in each mode, on a title with no files.
void RenderEntry(std::string_view xml) {
  static CVRIDM_OALD7 title(0, "Fuzz", "/nonexistent/Dic/OALD7", kCode, kId, "");
  vr_fuzz::RenderInEveryMode(title, [&](std::string& page) { title.XMLToHTML(xml, page); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  // Nothing but the placing writes below the case folder: the titles read
  // the files, and their working folder goes at the end of each input.
  const std::string root = vr_fuzz::WritePartsAsOwnFiles(input, kFiles);
  RenderEntry(input.Rest());
  // The same files as the plain form, in a case folder of its own: its
  // link to the compressed form's folder is made once (the case files stay
  // where they are from one input to the next).
  const std::string plain = root + "-plain";
  static const bool linked = [&] {
    std::error_code ec;
    fs::create_directories(plain + "/Dic", ec);
    fs::create_directory_symlink(root + "/Dic/OALD7_2008", plain + "/Dic/OALD7", ec);
    return true;
  }();
  (void)linked;
  // Both forms make the same title of the same files (every archive of
  // OALD7 lies below the data folder, which is the same for both): each is
  // made as the factory does it, and the title is then exercised once, as
  // the compressed form where the factory makes that form (its block table
  // proves it), else as the plain form. Only the title exercised writes in
  // its working folder, made afresh for each input.
  const std::string work = root + "/work";
  ::mkdir(work.c_str(), 0755);
  std::unique_ptr<CVRDictionary> plainTitle =
      CreateDictionary("Fuzz", "idm", plain + "/Dic/OALD7", work, kCode, kId);
  std::unique_ptr<CVRDictionary> compressed =
      CreateDictionary("Fuzz", "idm", root + "/Dic/OALD7_2008", work, kCode, kId);
  if (compressed) plainTitle.reset();
  vr_fuzz::ExerciseWithLinkedMedia(compressed ? std::move(compressed) : std::move(plainTitle), kMostPages,
                                   kMostLinks);
  // The case files stay for the next input's PlaceCaseFiles.
  vr_fuzz::RemoveTree(work);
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
  fixtures::WriteOald7Title(root, 9);
  std::string forms;
  for (const std::string& f : fixtures::Oald7ElementForms()) forms += f;
  sink("installed", PackTree(root, forms));
  // Malformed entries: every look-ahead last, stray closes, nested state.
  sink("malformed", PackTree(root, "<p:i><p:id-g><p:id>a</p:id><p:id>b</p:i></p:id></p:n-g>"
                                   "<p:para outdent=\"y\"><p:i></p:para></p:i><p:n-g><p:ngnum>"
                                   "<span class=\"speakeruk\" path=\"x.mp3\">"));
  sink("look_aheads_last", PackTree(root, "<span class=\"helpbox\"><p:core><span class=\"dictbats\">"));
  // Damaged forms: huge offsets and sizes, cut short, a malformed
  // configuration (two offset columns of four bytes a record).
  vr_fuzz::SinkDamagedIdmArchive(sink, root + "/Dic/OALD7_2008/data/entry/files.skn", 8,
                                 [&](const std::string& name) {
                                   return PackTree(root, name == "offsets_and_sizes" ? "<p:n-g>"
                                                         : name == "cut_short"       ? "<p:i>"
                                                                                     : "");
                                 });
  fs::remove_all(root, ec);
}
