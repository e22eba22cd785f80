// CBritanica2010: the 2010 edition of the encyclopedia, a LogoVista book
// whose articles are XML. Each tag of an article travels in the book's text
// between the codes 1F E2 and 1F E3, which the translator writes as
// ESC_SMALLCAPS_IN, the tag's characters as ordinary text, and
// ESC_SMALLCAPS_OUT; the text between tags is ordinary book text. The book
// is an EPWING book in every other respect; it only renders its articles
// itself and never offers a menu.
//
// The article's media (photographs, sounds, movies, letter and formula
// pictures) are the set's own files in the "Media" folder beside its index
// file, linked by their paths: no linked file is made for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_view.h"
#include "readers/eb/epwing.h"

// The escape text one article may fill; nothing of an article beyond it is
// rendered.
inline constexpr int kBritannica2010ArticleBytes = 100000;

class CBritanica2010 : public CEPWING {
 public:
  CBritanica2010(const std::string& displayName, const std::string& code, uint32_t id, const std::string& dataDir);
  ~CBritanica2010() override;

  // A 2010 set offers no menu, whatever indexes the book has.
  bool HasMenu() override { return false; }
  // The article's XML as HTML, appended to html, then the footer; aux
  // receives the heading line as plain text.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& itemIds, bool markAnchor, int lineHeight,
               std::string& aux, std::string& html) override;

  // The folder of the set's index file: the media folder lies in it.
  std::string SetFolder() const;
};

// The article frame on its own: renders one article's escape text (the
// bytes ReadEntryText wrote; the walk ends at its ESC_END, or at the end of
// the bytes) as HTML appended to html. book answers for external
// characters and entry links; setFolder holds the set's "Media" folder.
// What html held before counts where the frame checks which paragraphs and
// bold runs are open.
void RenderBritannica2010Article(CDictionary& book, std::string_view setFolder, ByteView text, int lineHeight,
                                 std::string& html);
