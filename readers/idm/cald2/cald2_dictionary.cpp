/*
 * Finds a record's index word by plain substring search, without parsing the markup, and passes
 * entries to the CALD2 renderer. Indexing and rendering share no state here, so an entry whose
 * title throws can still be shown. The archive table pairs each mark the renderer puts before a
 * sound name with its archive.
 */
#include "readers/idm/cald2/cald2_dictionary.h"

#include "readers/idm/cald2/cald2_renderer.h"

namespace {

constexpr std::string_view kSortKey = "sortkey=\"";
constexpr std::string_view kHeadwordTag = "<p:w status=\"HW\">";

// Cuts the word at the first occurrence of `at`; false when it has none.
bool CutAt(std::string& word, std::string_view at) {
  const size_t p = word.find(at);
  if (p == std::string::npos) return false;
  word.resize(p);
  return true;
}

}  // namespace

void CVRIDM_CALD2::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  // Cleared before anything can throw, so a failed title leaves no words from an earlier record.
  words.clear();
  // A sort key anywhere wins over a headword element, even one before it.
  size_t begin = title.find(kSortKey);
  char end = '"';
  if (begin != std::string_view::npos) {
    begin += kSortKey.size();
  } else if ((begin = title.find(kHeadwordTag)) != std::string_view::npos) {
    begin += kHeadwordTag.size();
    end = '<';
  } else {
    throw kCald2NoHeadwordMarker;
  }
  const size_t stop = title.find(end, begin);
  // An empty value such as sortkey="" does end, so it gives one empty word instead of throwing.
  if (stop == std::string_view::npos) throw kCald2HeadwordNotEnded;
  std::string word(title.substr(begin, stop - begin));
  // In "a 10" the zero follows the 1, not a space, so only the second cut applies and leaves "a".
  if (!CutAt(word, " 0")) CutAt(word, " 1");
  words.push_back(std::move(word));
}

void CVRIDM_CALD2::XMLToHTML(std::string_view entryXml, std::string& html) {
  RenderCald2Entry(entryXml, html, RenderMode(), code);
  // Runs second, on a buffer that already ends with this entry's HTML.
  CVRIDM::XMLToHTML(entryXml, html);
}

std::span<const IdmMediaArchive> CVRIDM_CALD2::MediaArchives() const {
  // Static, because the returned span only points at the array and must outlive the call.
  static constexpr IdmMediaArchive kArchives[] = {
      {"_K", IdmFolderBase::kData, "/pronuk/files.skn"},
      {"_S", IdmFolderBase::kData, "/pronus/files.skn"},
  };
  return kArchives;
}
