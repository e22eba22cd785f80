// CVRIDM_OALD7: the IDM title of the Oxford Advanced Learner's Dictionary,
// 7th edition, in both of its installed forms (IDM types 0 and 9, the second
// with its entries in zlib blocks). The container work is CVRIDM's; this
// class gives the index words of a record's title, renders entries
// (oald7_renderer.h) with their pronunciations in IPA, and names the three
// media archives below the data folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/idm_dictionary.h"

class CVRIDM_OALD7 : public CVRIDM {
 public:
  CVRIDM_OALD7(uint32_t type, const std::string& displayName, const std::string& sourceFolder,
               const std::string& code, uint32_t id, const std::string& dataDir);

  // The title without its parenthesised part, then with the parentheses
  // dropped (colo(u)r: color, colour); else the title without its ™; else
  // the words of its ", " list; else the title itself. A parenthesis never
  // closed gives no word.
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
  // "_A" US and "_B" UK pronunciations, "_I" picture thumbnails, below the
  // data folder.
  std::span<const IdmMediaArchive> MediaArchives() const override;

  // The entries' phonetic notation to IPA: the four entities of EscapeHtml
  // undone, then each ASCII character of the notation replaced by its IPA
  // character (' ˈ, % ˌ, & æ, : and ; ː, 3 ɜ, A ɑ, D ð, I ɪ, J ə, N ŋ, O ɔ,
  // Q ɒ, S ʃ, T θ, U ʊ, V ʌ, Z ʒ). Every other character passes whole; a
  // malformed UTF-8 sequence becomes U+FFFD.
  static void ConvertPhoneticText(std::string& text);
};
