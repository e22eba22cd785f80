/*
 * Recognises a book from the name of its index database and confirms it by the data files in the
 * same folder. The name alone selects a row of one constant table, and the probe then looks for
 * that row's files. A caller holding the kind can fetch the same row later.
 */
#include "readers/formats/hdh/sinidx_probe.h"

#include <optional>
#include <string_view>

#include "dictionary/file_helpers.h"
#include "platform/path.h"

namespace {
// The row number is the kind, so rows cannot be reordered. Rows 1 and 2 differ only in the title
// files' letter case and the display title.
constexpr SinidxFileNames kSinidxKinds[4] = {
    {"Item.dat", "Itemloc.dat", "Title.dat", "Titlez.dat",
     "世界大百科事典 第\uFF12版", "pict.idx", "pict.dat"},
    {"MPITEM.DAT", "MPITEMLOC.DAT", "MPTITLE.DAT", "MPTITLEZ.DAT", "百科事典マイペディア", "MPPICT.IDX", "MPPICT.DAT"},
    {"MPITEM.DAT", "MPITEMLOC.DAT", "MPTitle.dat", "MPTitlez.dat", "", "MPPICT.IDX", "MPPICT.DAT"},
    {"GNITEM.DAT", "GNITEMLOC.DAT", "GNTitle.dat", "GNTitlez.dat",
     "現代用語の基礎知識 2001-2006", "GNPICT.IDX", "GNPICT.DAT"},
};
}  // namespace

const SinidxFileNames* GetSinidxFileNames(SinidxKind kind) {
  if (kind < 0 || kind > 3) return nullptr;
  return &kSinidxKinds[kind];
}

SinidxKind DetectSinidx(const char* path, std::string& title, std::string& itemFilePath) {
  title.clear();
  if (path == nullptr) return -1;
  std::string_view p(path);
  // The folder part keeps its trailing "/"; without one the data files are
  // looked for in the current folder.
  size_t slash = p.rfind('/');
  std::string folder(slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1));
  std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);

  if (name.find("sinidx.db") == std::string_view::npos &&
      name.find("SINIDX.DB") == std::string_view::npos)
    return -1;
  SinidxKind kind = -1;
  // The name already contains the nine-character database name, so length 9 means an exact match.
  if (name.size() == 9) {
    kind = 0;
  } else if (name.size() == 11) {
    // Two characters are left over here; "sinidx.dbMP" has them behind and gets no kind.
    if (name.starts_with("MP"))
      kind = 1;
    else if (name.starts_with("GN"))
      kind = 3;
  }
  if (kind < 0) return -1;

  const SinidxFileNames& files = kSinidxKinds[kind];
  std::optional<std::string> item = FindRegularFile(folder + files.item);
  if (!item) return -1;
  itemFilePath = *item;
  for (const char* other : {files.itemLoc, files.title, files.titleZ}) {
    if (!FileExistsA(std::string(folder + other).c_str())) return -1;
  }
  title = files.displayTitle;
  return kind;
}
