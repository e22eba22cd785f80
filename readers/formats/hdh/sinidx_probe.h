// The probe of HDH books found through their sinidx.db file.
#pragma once

#include <string>

// The file-name variant of an HDH book found through its sinidx.db file;
// -1 when there is none. Kind 2 exists for the HDH reader only.
using SinidxKind = int;

// The four data files of one kind, beside the sinidx.db file, the title the
// probe gives (empty for kind 2, which the probe never answers) and the two
// files of the book's picture store.
struct SinidxFileNames {
  const char* item;
  const char* itemLoc;
  const char* title;
  const char* titleZ;
  const char* displayTitle;  // UTF-8
  const char* pictureIndex;  // the picture store beside the book
  const char* pictureData;
};
// Kinds 0 to 3; null for any other kind.
const SinidxFileNames* GetSinidxFileNames(SinidxKind kind);

// The kind of the book whose sinidx.db file the path names: "sinidx.db" or
// "SINIDX.DB" (kind 0), the same behind "MP" (1) or "GN" (3), with the kind's
// four data files beside it. Clears title first and sets it to the kind's
// title on success; itemFilePath is set as soon as the item file is found
// (a later missing file leaves it set). -1 when not an HDH book.
SinidxKind DetectSinidx(const char* path, std::string& title, std::string& itemFilePath);
