#include "readers/idm/oald7/oald7_dictionary.h"

#include "common/encoding.h"
#include "common/html_escape.h"
#include "readers/idm/idm_headwords.h"
#include "readers/idm/oald7/oald7_renderer.h"

namespace {

constexpr std::string_view kTrademark = "\xE2\x84\xA2";  // ™

// The IPA character of an ASCII character of the notation; null when it
// stands for itself.
const char* IpaOf(char16_t c) {
  switch (c) {
    case u'%': return "\xCB\x8C";      // ˌ U+02CC
    case u'&': return "\xC3\xA6";      // æ U+00E6
    case u'\'': return "\xCB\x88";     // ˈ U+02C8
    case u'3': return "\xC9\x9C";      // ɜ U+025C
    case u':':
    case u';': return "\xCB\x90";      // ː U+02D0
    case u'A': return "\xC9\x91";      // ɑ U+0251
    case u'D': return "\xC3\xB0";      // ð U+00F0
    case u'I': return "\xC9\xAA";      // ɪ U+026A
    case u'J': return "\xC9\x99";      // ə U+0259
    case u'N': return "\xC5\x8B";      // ŋ U+014B
    case u'O': return "\xC9\x94";      // ɔ U+0254
    case u'Q': return "\xC9\x92";      // ɒ U+0252
    case u'S': return "\xCA\x83";      // ʃ U+0283
    case u'T': return "\xCE\xB8";      // θ U+03B8
    case u'U': return "\xCA\x8A";      // ʊ U+028A
    case u'V': return "\xCA\x8C";      // ʌ U+028C
    case u'Z': return "\xCA\x92";      // ʒ U+0292
    default: return nullptr;
  }
}

}  // namespace

CVRIDM_OALD7::CVRIDM_OALD7(uint32_t type, const std::string& displayName,
                           const std::string& source, const std::string& code, uint32_t id,
                           const std::string& dataDir)
    : CVRIDM(type, displayName, source, code, id, dataDir) {}

void CVRIDM_OALD7::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  words.clear();
  const std::string s(title);
  // The parenthesis: " (" anywhere before a "(" without a blank.
  size_t open = s.find(" (");
  size_t width = 2;
  if (open == std::string::npos) {
    open = s.find('(');
    width = 1;
  }
  if (open != std::string::npos) {
    const size_t close = s.find(')', open);
    if (close == std::string::npos) return;
    words.push_back(s.substr(0, open) + s.substr(close + 1));
    std::string kept = s;
    kept.erase(close, 1);
    kept.erase(open + width - 1, 1);
    words.push_back(std::move(kept));
    return;
  }
  if (const size_t tm = s.find(kTrademark); tm != std::string::npos) {
    std::string word = s;
    word.erase(tm, kTrademark.size());
    if (!word.empty() && word.back() == ' ') word.pop_back();
    words.push_back(std::move(word));
    return;
  }
  if (s.find(", ") != std::string::npos) {
    ExpandHeadWordVariants(s, words, true);
    return;
  }
  words.push_back(s);
}

void CVRIDM_OALD7::XMLToHTML(std::string_view entryXml, std::string& html) {
  RenderOald7Entry(entryXml, html, RenderMode(), code);
  CVRIDM::XMLToHTML(entryXml, html);
}

std::span<const IdmMediaArchive> CVRIDM_OALD7::MediaArchives() const {
  static constexpr IdmMediaArchive kArchives[] = {
      {"_A", IdmFolderBase::kData, "/pronus/files.skn"},
      {"_B", IdmFolderBase::kData, "/pronuk/files.skn"},
      {"_I", IdmFolderBase::kData, "/image_thumbs/files.skn"},
  };
  return kArchives;
}

void CVRIDM_OALD7::ConvertPhoneticText(std::string& text) {
  std::string unescaped;
  UnescapeHtml(text, unescaped);
  const std::u16string wide = Utf8ToWide(unescaped);
  std::string result;
  result.reserve(wide.size() + wide.size() / 2);
  // Runs of units outside ASCII are converted together, so that a
  // character outside the BMP (a surrogate pair) passes whole.
  size_t i = 0;
  while (i < wide.size()) {
    if (wide[i] >= 0x80) {
      size_t j = i;
      while (j < wide.size() && wide[j] >= 0x80) ++j;
      result += WideToUtf8(std::u16string_view(wide).substr(i, j - i));
      i = j;
      continue;
    }
    if (const char* ipa = IpaOf(wide[i])) {
      result += ipa;
    } else {
      result += static_cast<char>(wide[i]);
    }
    ++i;
  }
  text = std::move(result);
}
