// A small IDM title on the renderer frame, standing behind type 10 in the
// tests and the fuzz target until the real titles land: entries of the
// markup that fixtures::WriteSampleIdmTitle writes (hw, pos, def, kw, drv,
// snd, pic, panel...), index words from the TITLE text, headwords from
// TEXTTITLE, sounds and pictures from two media archives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/html_escape.h"
#include "common/markup.h"
#include "readers/factory.h"
#include "readers/idm/idm_dictionary.h"
#include "readers/idm/idm_headwords.h"
#include "readers/idm/render/idm_attribute.h"
#include "readers/base/markup_safety.h"

namespace idm_test {

// Flag bits of the test title's rules.
inline constexpr uint32_t kInPanel = 1;

inline void OpenDefinition(IdmRenderCall& call) {
  // One list holds every definition: opened by the first.
  if (call.out.Balance(IdmElement::kDl) != 1) call.out.Append("<dl>");
  call.out.Append("<dd>");
}

inline void WebLink(IdmRenderCall& call) {
  std::string href;
  if (!GetAttributeValue(call.token, "href", href, '"')) return;
  call.scratch.clear();
  AppendWebLink(href, "[web]", call.scratch);
  call.out.Append(call.scratch);
}

inline const IdmRuleTable& TestTitleRules() {
  static const IdmRuleTable table(
      {
          {.key = "?xml", .action = {}},
          {.key = "entry", .action = {}},
          {.key = "/entry", .action = {}},
          {.key = "hw", .action = {.text = "<b class=\"hw\">", .markAfter = IdmMarker::kInfOpen}},
          {.key = "/hw", .action = {.text = "</b>", .markBefore = IdmMarker::kInfClose}},
          {.key = "pos", .action = {.text = "<i>"}},
          {.key = "/pos", .action = {.text = "</i>"}},
          {.key = "def", .action = {.custom = OpenDefinition}},
          {.key = "/def", .action = {.text = "</dd>"}},
          {.key = "kw", .action = {.text = "<b>", .markAfter = IdmMarker::kKeyOpen}},
          {.key = "/kw", .action = {.text = "</b>", .markBefore = IdmMarker::kKeyClose}},
          {.key = "drv", .action = {.text = "<br /><b>", .markAfter = IdmMarker::kDrvOpen}},
          {.key = "/drv", .action = {.text = "</b>", .markBefore = IdmMarker::kDrvClose}},
          {.key = "snd/",
           .action = {.media = {.kind = IdmMediaKind::kSound, .marker = "_A", .attribute = "file"}}},
          {.key = "pic/",
           .action = {.media = {.kind = IdmMediaKind::kImage, .marker = "_I", .attribute = "src"}}},
          {.key = "panel", .forbidFlags = kInPanel,
           .action = {.text = "<p>", .setFlags = kInPanel, .switchTo = "panel"}},
          {.key = "/panel", .requireFlags = kInPanel,
           .action = {.text = "</p>", .clearFlags = kInPanel, .returnToMain = true}},
          {.key = "hsrch", .action = {.skipToClose = true}},
          {.key = "sup", .action = {.text = "<sup>", .plainText = "", .pushPending = 0,
                                    .pendingText = "</sup>"}},
          {.key = "/sup", .action = {.popPending = 0}},
          {.key = "a", .action = {.copyTag = true}},
          {.key = "/a", .action = {.copyTag = true}},
          {.key = "link/", .action = {.custom = WebLink}},
          {.match = IdmMatch::kNamePrefix, .key = "x-", .action = {}},
          {.match = IdmMatch::kNamePrefix, .key = "/x-", .action = {}},
      },
      IdmFallback::kRedEscaped);
  return table;
}

class TestTitle : public CVRIDM {
 public:
  using CVRIDM::CVRIDM;

  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override {
    std::vector<std::string> tokens;
    TokenizeMarkup(title, tokens, true);
    std::string text, name;
    for (const std::string& t : tokens) {
      if (!GetTagName(t, name, false)) text += t;
    }
    std::string decoded;
    DecodeCharacterReferences(text, decoded);
    ExpandHeadWordVariants(decoded, words, false);
  }
  void TitleToHeadWord(std::string_view title, std::string& headWord) override {
    DecodeCharacterReferences(std::string(title), headWord);
  }
  void XMLToHTML(std::string_view entryXml, std::string& html) override {
    IdmRenderCall call(TestTitleRules(), html, RenderMode(), code);
    call.Run(entryXml);
    call.out.SwitchToMain();
    if (call.out.Balance(IdmElement::kDl) == 1) call.out.Append("</dl>");
    if (call.mode != IdmMode::kIndexMarker) call.out.AppendBuffersToMain({call.out.Buffer("panel")});
  }
  std::span<const IdmMediaArchive> MediaArchives() const override {
    static constexpr IdmMediaArchive kArchives[] = {
        {"_A", IdmFolderBase::kSource, "/us_pron.skn/files.skn"},
        {"_I", IdmFolderBase::kSource, "/thumb.skn/files.skn"},
    };
    return kArchives;
  }
};

// The factory's "idm" step with the test title behind type 10 (the real
// titles are not in the built-in table yet).
inline std::unique_ptr<CVRDictionary> TestIdmStep(const DictionaryCreationArgs& a) {
  static constexpr IdmTitleMaker kMakers[kIdmTypeCount] = {
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
      nullptr, ConstructIdmTitle<TestTitle>};
  return CreateIdmTitle(a, kMakers);
}

// The built-in formats with that step as the "idm" row.
inline std::vector<FormatRow> FormatsWithTestTitle() {
  std::vector<FormatRow> rows(BuiltInFormats().begin(), BuiltInFormats().end());
  for (FormatRow& row : rows) {
    if (row.typeName == "idm") row.step = TestIdmStep;
  }
  return rows;
}

}  // namespace idm_test
