/*
 * Lists the member files of the NEC HDH book and tests whether a folder holds them all.
 */
#include "readers/eb/nec_hdh_probe.h"

#include <string>

#include "dictionary/file_helpers.h"

namespace {

// The order is binding: CNecHDHReader pairs each path with the row of kNecHdhMembers at the same
// index.
constexpr const char* kMemberPaths[] = {
    "/INDEX/KANA.IDX",   "/INDEX/HYOKI.IDX",  "/INDEX/ZKANA.IDX",     "/TITLE/ZKANA.TXT",
    "/INDEX/ZHYOKI.IDX", "/TITLE/ZHYOKI.TXT", "/INDEX/KKANA.IDX",     "/TITLE/KKANA.TXT",
    "/INDEX/KHYOKI.IDX", "/TITLE/KHYOKI.TXT", "/SEKAI/JOKEN1.TBL",    "/SEKAI/JOKEN2.TBL",
    "/INDEX/JOKEN.IDX",  "/TITLE/JOKEN.TXT",  "/SEKAI/HONMON.DAT",    "/COPR/COPR.DAT",
    "/ABSTRACT/ABSTRACT.DAT", "/SEKAI/ZUHAN.DAT", "/GAIJI/GAI16.ZEN", "/GAIJI/GAI24.ZEN",
    "/GAIJI/GAI16.HAN",  "/GAIJI/GAI24.HAN",
};
static_assert(std::size(kMemberPaths) == 22);

}  // namespace

std::span<const char* const> NecHdhMemberPaths() { return kMemberPaths; }

bool DetectNecHDH(const char* folder) {
  if (folder == nullptr) return false;
  for (const char* member : kMemberPaths) {
    // Each path brings its own leading "/", so folder is joined without a separator.
    if (!FileExistsA((std::string(folder) + member).c_str())) return false;
  }
  return true;
}
