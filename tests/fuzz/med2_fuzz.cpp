// Fuzz target of the MED2 title: one input is a title (a part: u32
// little-endian length, then the bytes), the files of an installed MED2's
// entry archive and pronunciation archive (a part each; an empty part
// writes no file), and, as the rest, one entry. The title goes through the
// four title operations (index words, headword, media archive of a temp
// path, the page in the three modes), the entry through the renderer in
// the three modes; then the installation is made by the built-in factory,
// its pages rendered and the sounds they link made, and it is listed,
// rendered, indexed and searched as every reader.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dictionary/temp_media.h"
#include "readers/idm/med2/med2_dictionary.h"
#include "tests/fixtures/med2_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x31;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;
constexpr char kInstall[] = "Dic/Macmillan English Dictionary 2nd Edition";

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "Dic/Macmillan English Dictionary 2nd Edition/data/fs.skn/files.skn/config.cft",
    "Dic/Macmillan English Dictionary 2nd Edition/data/fs.skn/files.skn/files.dat",
    "Dic/Macmillan English Dictionary 2nd Edition/data/fs.skn/files.skn/CONTENT.tda",
    "Dic/Macmillan English Dictionary 2nd Edition/data/fs.skn/files.skn/CONTENT.tda.tdz",
    "Dic/Macmillan English Dictionary 2nd Edition/data/pron.skn/files.skn/config.cft",
    "Dic/Macmillan English Dictionary 2nd Edition/data/pron.skn/files.skn/files.dat",
    "Dic/Macmillan English Dictionary 2nd Edition/data/pron.skn/files.skn/CONTENT.tda",
    "Dic/Macmillan English Dictionary 2nd Edition/data/pron.skn/files.skn/CONTENT.tda.tdz",
    "Dic/Macmillan English Dictionary 2nd Edition/data/pron.skn/files.skn/NAME.tda",
};

CVRIDM_MED2& Title() {
  static CVRIDM_MED2 title(8, "Fuzz", "/nonexistent/Macmillan English Dictionary 2nd Edition",
                           kCode, kId, "");
  return title;
}

// An entry through the renderer in each mode: it only appends.
void RenderInModes(std::string_view xml) {
  CVRIDM_MED2& title = Title();
  vr_fuzz::RenderInEveryMode(title, [&](std::string& page) { title.XMLToHTML(xml, page); });
}

// The four title operations on one title.
void TitleOperations(std::string_view text) {
  CVRIDM_MED2& title = Title();
  std::vector<std::string> words;
  title.GetIndexWords(text, words);
  if (words.size() > 1) abort();  // one word at most
  std::string headword = kIdmHeadwordError;
  title.TitleToHeadWord(text, headword);
  std::string archive;
  if (const std::optional<MediaRef> ref = ParseTempMediaName("vrd_" + std::string(kCode) + std::string(text))) {
    title.GetMediaArchive(ref->mark, archive);
  }
  RenderInModes(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  const std::string_view title = input.Part();
  TitleOperations(title);
  const std::string root = vr_fuzz::WritePartsAsFiles(input, kFiles);
  RenderInModes(input.Rest());
  vr_fuzz::ExerciseInstalled("idm", root + "/" + kInstall, root, kCode, kId, kMostPages, kMostLinks);
  return 0;
}

namespace {

// A title, the files of a tree written by the fixture generator and one
// more entry, as one input.
std::string Pack(const std::string& title, const std::string& root, const std::string& entry) {
  return vr_fuzz::JoinParts({title, vr_fuzz::PackFilesAsParts(root, kFiles, entry)});
}

}  // namespace

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  fs::remove_all(root, ec);
  // The generator writes below root + "/Dic/...", as kFiles name them.
  fixtures::WriteMed2Title(root);
  const std::vector<std::string> entries = fixtures::Med2Entries();
  sink("installed", Pack(entries[0], root, entries.back()));
  sink("headwords", Pack("<MAINENTRY>the H<SUB>2</SUB>O</MAINENTRY>", root, entries[3]));
  // Malformed entries: skips never closed, stray closes, lists closed
  // before they open, cut-off tags, queued closings left at the end.
  sink("malformed",
       Pack("_Sx<MAINENTRY", root,
            "<SENSE-BODY></SENSE-BODY></SENSE-BODY></DEFINITION><SAMEAS><GL><span class=\"EX\">"
            "<PHRASE><P-HEAD><MULTIWORD>x<RUNON><PV-HEAD><ENTRY>y</RUNON></ENTRY><ASSET url=\""
            "http://x\"/><PRON path=\"\"/><THES>z<XBOX>"));
  // Damaged forms: huge offsets and sizes, cut short, a malformed configuration.
  const std::string entry = root + "/" + kInstall + "/data/fs.skn/files.skn/";
  auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
    vr_fuzz::RewriteFile(entry + name, change);
  };
  using vr_fuzz::PatchU32;
  rewrite("files.dat", [](std::string& b) { PatchU32(b, 4, 0xFFFFFF00); PatchU32(b, 8, 3); });
  rewrite("CONTENT.tda.tdz", [](std::string& b) { PatchU32(b, 8, 0xFFFFFFFF); });
  sink("offsets_and_sizes", Pack("", root, "<THES>"));
  rewrite("CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
  rewrite("files.dat", [](std::string& b) { b.resize(b.size() - 3); });
  sink("cut_short", Pack("<MAINENTRY>", root, "<GL>"));
  rewrite("config.cft", [](std::string& b) { b.insert(6, "$X,OFFSET BYTE\n"); });
  sink("malformed_config", Pack("", root, ""));
  fs::remove_all(root, ec);
}
