// CVRIDM_CALD3: the IDM title of the Cambridge Advanced Learner's
// Dictionary, third edition (IDM type 7, installed as "CALD3" with its
// archives in "cald3.data"). The container work is CVRIDM's; this class
// gives the index words and the headword of a record's TITLE, renders
// entries (cald3_renderer.h) with the snippets of the include archive,
// tests thumbnails in the picture archive and names the sound and picture
// archives that temp media names mark "_S" and "_I".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/cald3/cald3_renderer.h"
#include "readers/idm/idm_dictionary.h"

// Where ExtractTitleText marks a slash that ends a text of the title.
inline constexpr std::string_view kCald3SlashMarker = "[IDM_SLASH]";
// The most index words one title's slashes expand to.
inline constexpr size_t kCald3MostSlashWords = 64;

// The archives below the data folder.
inline constexpr const char kCald3IncludeArchive[] = "/fs.skn/include.skn/files.skn";
inline constexpr const char kCald3SoundArchive[] = "/sound.skn/files.skn";
inline constexpr const char kCald3PictureArchive[] = "/pict.skn/files.skn";

// The text of a title: its text tokens joined (a tag adds nothing, and the
// token after an "sm" tag is left out), then "&quot;", "&lt;", "&gt;" and
// "&amp;" decoded. With markSlash, a "/" that ends a text token becomes
// kCald3SlashMarker.
void ExtractTitleText(std::string_view title, std::string& out, bool markSlash);

// Appends the words a text stands for: the text itself, or, where words
// hold slash markers, one word per choice of their pieces (the pieces of
// a word are its parts between markers; a marker that ends the word adds
// no empty piece), the first word's pieces varying slowest, at most
// kCald3MostSlashWords of them.
void ExpandSlashMarker(std::string_view text, std::vector<std::string>& words);

class CVRIDM_CALD3 : public CVRIDM, private Cald3Resources {
 public:
  CVRIDM_CALD3(uint32_t type, const std::string& displayName, const std::string& sourceFolder,
               const std::string& code, uint32_t id, const std::string& dataDir);

  // The title text with its slashes marked, without "(" and ")", a leading
  // "the " and then "The " removed, its slashes expanded.
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  // The title text (parentheses, articles and slashes kept).
  void TitleToHeadWord(std::string_view title, std::string& headWord) override;
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
  // "_S" sounds, "_I" pictures, below the data folder.
  std::span<const IdmMediaArchive> MediaArchives() const override;

  // Expands one snippet of the include archive into the page being built.
  void ExpandInclude(std::string_view snippet, IdmRenderOutput& html);

  const std::string& IncludeArchive() const { return includeArchive_; }
  const std::string& PictureArchive() const { return pictureArchive_; }
  // Whether the include archive's names and contents have been loaded (on
  // the first include an entry names).
  bool includeArchiveLoaded() const { return includeLoaded_; }

 private:
  // ---- Cald3Resources ----
  bool HasPicture(std::string_view name) override;
  void Include(std::string_view name, IdmRenderOutput& html) override;

  void LoadIncludeArchive();

  bool includeLoaded_ = false;
  // Formed once: every include and thumbnail names them.
  std::string includeArchive_;
  std::string pictureArchive_;
  std::string pictureNames_;
};
