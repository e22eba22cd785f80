// The index file of a LogoVista book (and of an encyclopedia set's main
// index and of its HTML folder's ".BRC" index): it begins with "SSEDINFO"
// and carries the book's title and the list of its member files, each with
// the index id it stands for and the 2048-byte pages it fills in the book.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "readers/eb/newss_reader.h"

// Index ids of the external-character font members.
inline constexpr uint8_t kEditionWideFont = 0xF1;
inline constexpr uint8_t kEditionNarrowFont = 0xF2;

// The most bytes a book's index file may hold.
inline constexpr uint64_t kMaxEditionIndexSize = 10240;
// Header and entry sizes; the count is one byte, so an index never needs
// more than kEditionIndexHeader + 255 entries.
inline constexpr size_t kEditionIndexHeader = 112;
inline constexpr size_t kEditionIndexEntry = 48;
inline constexpr size_t kMaxEditionIndexBytes = kEditionIndexHeader + 255 * kEditionIndexEntry;

// One entry of the index as stored.
struct EditionIndexEntry {
  uint8_t marker = 0;      // byte 18: 0xFF gives the member the id 0xFE
  uint8_t id = 0;          // byte 19
  uint32_t startPage = 0;  // from 1
  uint32_t endPage = 0;    // the member's last page; 0 for none
  std::string name;        // Shift-JIS, at most 15 bytes, relative to the index's folder
};

struct EditionIndex {
  std::string title;  // Shift-JIS, at most 64 bytes
  std::vector<EditionIndexEntry> entries;
};

// Reads the bytes of an index: nothing when they do not begin with
// "SSEDINFO" or end before the header (112 bytes) or before the entries
// its count promises.
std::optional<EditionIndex> ParseEditionIndex(ByteView bytes);

// The member file an entry names, as a path below folder (which ends in
// "/", or is empty): found without regard to letter case when it exists,
// else as written. Nothing for a name that is empty, rooted or has a ".."
// component: a member never lies outside the index's folder.
std::optional<std::string> EditionMemberPath(const std::string& folder, const std::string& name);

// The member record of an entry: id (0xFE for the 0xFF marker when
// markerGivesFE), start and end offsets in the book's page space, path.
NewSSFInfo EditionMember(const EditionIndexEntry& entry, bool markerGivesFE, std::string path);

// The reading of a book's index file. False when no file exists at path,
// it is longer than 10240 bytes, it is named "BRI2007.IDX", "BRI2008.IDX"
// or "BRI2009.IDX" in any letter case (encyclopedia indexes, registered by
// their set's ".BRI" index), or ParseEditionIndex refuses it; the outputs
// are then untouched. Otherwise title is replaced, and when members is
// given the ordinary entries are appended to it in file order (listed
// whether their file exists or not), and the 0xF1 and 0xF2 entries whose
// file exists set wideFontFile and narrowFontFile (the last one wins).
// Entries whose name is refused (EditionMemberPath) are passed over.
bool ReadEditionIndex(const char* path, std::string& title, std::vector<NewSSFInfo>* members,
                      std::string* wideFontFile, std::string* narrowFontFile);
// The title-only reading, as the manager's folder scan uses it.
bool ReadEditionIndex(const char* path, std::string& title);
