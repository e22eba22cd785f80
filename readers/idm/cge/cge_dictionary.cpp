#include "readers/idm/cge/cge_dictionary.h"

#include <utility>

#include "common/html_escape.h"
#include "common/string_utils.h"
#include "readers/idm/idm_probe.h"
#include "readers/idm/cge/cge_renderer.h"

namespace {

// The start forms of a page heading, in the order a token is tested, each
// with the end tag that closes it.
struct HeadingForm {
  std::string_view start;
  bool startIsPrefix;  // the token begins with start (else: equals it)
  std::string_view end;
};
constexpr HeadingForm kHeadingForms[] = {
    {"<A_HeadText>", false, "</A_HeadText>"},
    {"<B_HeadText>", false, "</B_HeadText>"},
    {"<ChapterTitle ", true, "</ChapterTitle>"},
    {"<A_PanelText>", false, "</A_PanelText>"},
    {"<B_PanelText>", false, "</B_PanelText>"},
    {"<Char class=\"_02_Main_Text_Bold\">", false, "</Char>"},
};

// Glossary pages whose title is fixed, by a paragraph their markup holds.
constexpr std::pair<std::string_view, std::string_view> kGlossaryTitles[] = {
    {"<Para class=\"_08_Glossary_txt\" id=\"c539_122-0\">", "-ing"},
    {"<Para class=\"_08_Glossary_txt\" id=\"c539_200-0\">", "Question"},
};

// Cuts text, up to its first zero byte, into tags and the text between
// them, as TokenizeMarkup does with control bytes dropped, and hands each
// token to take until it returns false: a heading in the first bytes of a
// long page is found without reading the rest.
template <typename Take>
void TakeTokens(std::string_view text, Take&& take) {
  std::string token;
  for (const char ch : text) {
    if (ch == '\0') break;
    if (static_cast<unsigned char>(ch) < 0x20) continue;
    if (ch == '<') {
      if (!token.empty() && !take(std::as_const(token))) return;
      token.assign(1, '<');
      continue;
    }
    token.push_back(ch);
    if (ch == '>') {
      if (!take(std::as_const(token))) return;
      token.clear();
    }
  }
  if (!token.empty()) take(std::as_const(token));
}

}  // namespace

CVRIDM_CGE::CVRIDM_CGE(uint32_t type, const std::string& displayName, const std::string& source,
                       const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRIDM(type, displayName, source, code, id, dataDir) {}

void CVRIDM_CGE::ExtractPageTitle(std::string_view page, std::string& title) const {
  if (idmType == static_cast<int32_t>(kIdmCgeGlossary)) {
    const std::string_view markup = UpToNul(page);
    for (const auto& [paragraph, fixed] : kGlossaryTitles) {
      if (markup.find(paragraph) != std::string_view::npos) {
        title.assign(fixed);
        return;
      }
    }
  }
  const HeadingForm* heading = nullptr;
  std::string collected;
  TakeTokens(page, [&](const std::string& token) {
    if (heading == nullptr) {
      for (const HeadingForm& form : kHeadingForms) {
        if (form.startIsPrefix ? token.starts_with(form.start) : token == form.start) {
          heading = &form;
          break;
        }
      }
      return true;
    }
    if (token.front() != '<') {
      collected += token;
      return true;
    }
    return token != heading->end;  // other tags give nothing, their text does
  });
  if (heading != nullptr) DecodeNumericReferences(collected, title);
}

void CVRIDM_CGE::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  ExtractPageTitle(title, word);
  if (!word.empty()) words.push_back(std::move(word));
}

void CVRIDM_CGE::TitleToHeadWord(std::string_view title, std::string& headWord) {
  ExtractPageTitle(title, headWord);
}

std::string CVRIDM_CGE::PictureFolder() const { return sourceFolder + kCgePictureSubfolder; }

void CVRIDM_CGE::XMLToHTML(std::string_view entryXml, std::string& html) {
  const std::string pictures = PictureFolder();
  RenderCgePage(UpToNul(entryXml), html, RenderMode(), code, CgeRenderContext{pictures});
  CVRIDM::XMLToHTML(entryXml, html);
}

std::span<const IdmMediaArchive> CVRIDM_CGE::MediaArchives() const {
  static constexpr IdmMediaArchive kArchives[] = {
      {"_S", IdmFolderBase::kData, "/sound.skn/files.skn"},
  };
  return kArchives;
}
