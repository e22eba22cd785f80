// The user dictionaries, text and binary: opened through the factory as the
// viewer opens them, then listed, rendered and searched. A page with
// anything live on it, or a title holding markup, stops the run.
//
// Input: a selector byte (even: a text dictionary, odd: a binary one), then
//   text:   the file's bytes
//   binary: data.vrb as a part (see FuzzInput::Part), then entry.dat
#include <cstdint>
#include <string>
#include <vector>

#include "readers/factory.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/fuzz/fuzz_support.h"
#include "userdic/text_dic_format.h"

namespace {

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kId = "00112233445566778899AABBCCDDEEFF";

// The dictionary, its pages and titles checked for anything live first.
std::unique_ptr<CVRDictionary> Open(const char* format, const std::string& source) {
  std::unique_ptr<CVRDictionary> dic = CreateDictionary("Fuzz", format, source, vr_fuzz::ScratchFolder() + "/data", kCode, 1);
  if (dic) vr_fuzz::CheckItemPagesInert(*dic);
  return dic;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::FuzzInput input(data, size);
  const bool binary = input.Byte() & 1;
  vr_fuzz::ClearScratchFolder();
  if (!binary) {
    const std::string text(input.Rest());
    // The parser alone, then the dictionary made of the file.
    std::vector<VRTextItem> items;
    ParseTextDicText(text, items);
    const std::string path = vr_fuzz::WriteScratchFile("user.html", text);
    vr_fuzz::ExerciseDictionary(Open("VRText", path));
  } else {
    const std::string_view dataVrb = input.Part();
    const std::string path = vr_fuzz::WriteScratchFile("bin/data.vrb", dataVrb);
    vr_fuzz::WriteScratchFile("bin/entry.dat", input.Rest());
    vr_fuzz::ExerciseDictionary(Open("VRBinary", path));
  }
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const std::vector<VRTextItem> items = fixtures::SyntheticTextItems(6, 11);
  sink("text", std::string(1, '\0') + fixtures::TextDicFileBytes("Fuzz text", kId, items));
  sink("text-empty", std::string(1, '\0') + fixtures::TextDicFileBytes("Empty", kId, {}));
  // Markup that would run or load in a headword and a body.
  VRTextItem hostile;
  hostile.forwardKeys = {"h"};
  hostile.headword = "</title><meta http-equiv=\"refresh\" content=\"0\">";
  hostile.body = "<svg onload=x><a href=javascript:x>s</a></svg><span style=\"background:url(x)\" onclick=x>t</span>";
  sink("text-hostile", std::string(1, '\0') + fixtures::TextDicFileBytes("<b>T</b>", kId, {hostile}));

  auto binaryInput = [](const fixtures::BinaryDicBytes& files) {
    return std::string(1, '\x01') + vr_fuzz::JoinParts({files.data, files.entries});
  };
  sink("binary", binaryInput(fixtures::BinaryDicFiles("Fuzz binary", items, "second")));

  // A record whose body inflates to many media tags without a source (the
  // pages of 200,000 took minutes when each tag searched to the end; that
  // is PrefixMediaSourcesTest.ManyTagsAreOnePass now: a seed stays quick).
  VRTextItem tags;
  tags.forwardKeys = {"img"};
  tags.headword = "img";
  for (int i = 0; i < 2000; ++i) tags.body += "<img >";
  sink("media-tags", binaryInput(fixtures::BinaryDicFiles("Tags", {tags})));
}
