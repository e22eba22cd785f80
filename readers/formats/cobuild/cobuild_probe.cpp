/*
 * Recognises a volume from its path alone: after an existence check, the base name is looked up in
 * a fixed table that gives the title, and the file's contents play no part.
 */
#include "readers/formats/cobuild/cobuild_probe.h"

#include <string_view>

#include "dictionary/file_helpers.h"

namespace {

struct CobuildVolume {
  const char* code;     // small letters
  const char* capital;  // capitals
  const char* title;
};

// The title is more than a label: the reader offers its keyword index only
// to "COBUILD English Dictionary".
constexpr CobuildVolume kCobuildVolumes[] = {
    {"en-cc3", "EN-CC3", "COBUILD English Dictionary"},
    {"en-cgr", "EN-CGR", "COBUILD English Grammar"},
    {"en-cth", "EN-CTH", "COBUILD Thesaurus"},
    {"en-cus", "EN-CUS", "COBUILD English Usage"},
    {"en-cwb", "EN-CWB", "COBUILD English Wordbank"},
    {"hcp_en-cc3", "HCP_EN-CC3", "COBUILD English Dictionary"},
    {"hcp_en-grm", "HCP_EN-GRM", "COBUILD English Grammar"},
    {"hcp_en-gth", "HCP_EN-GTH", "COBUILD Thesaurus"},
    {"hcp_en-usg", "HCP_EN-USG", "COBUILD English Usage"},
    {"hcp_en-cc5", "HCP_EN-CC5", "COBUILD English Dictionary"},
    {"hcp_en-wbk", "HCP_EN-WBK", "COBUILD English Wordbank"},
};

}  // namespace

bool DetectCobuild(const std::string& path, std::string& title) {
  if (!FileExistsA(path.c_str())) return false;
  title.clear();
  std::string_view p(path);
  size_t slash = p.rfind('/');
  std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  // Searched in the name, not the whole path, so a dot in a folder does not count:
  // "/d/data.old/en-cc3" is refused. "en-cc3.old.trd" gives "en-cc3.old", which matches no row.
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view base = name.substr(0, dot);
  for (const CobuildVolume& v : kCobuildVolumes) {
    // Compares whole strings without case folding, so a mixed spelling such as "En-Cc3" matches
    // neither column.
    if (base == v.code || base == v.capital) {
      title = v.title;
      return true;
    }
  }
  return false;
}
