// Previous and next entry: from the page a body tab shows to the entry
// before or after its first entry in that entry's dictionary. The page
// tells its first entry by the composer's marker "<!-- VRCE_%08X_%08X -->"
// in its first 1024 bytes; only pages of the page folder are stepped from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dictionary/dictionary_registry.h"

struct PageEntryMarker {
  uint32_t dicId = 0;
  uint32_t entryKey = 0;
};

// The page file a local path names when it lies in the page folder (the
// fragment already gone); none otherwise.
std::optional<std::string> PageFileInFolder(const std::string& localPath, const std::string& pageFolder);

// The first entry marker within the first 1024 bytes of the file.
std::optional<PageEntryMarker> ReadPageEntryMarker(const std::string& pageFile);
// The same over page bytes (only the first 1024 count).
std::optional<PageEntryMarker> FindPageEntryMarker(std::string_view pageStart);

enum class StepOutcome {
  kStepped,      // item holds the neighbour
  kNone,         // no dictionary, or no neighbour: the page stays
  kNotOffered,   // the dictionary has no browse order: the page stays, a beep
};

// The item before (backward) or after the entry in its dictionary's order.
StepOutcome StepFromEntry(const DictionaryRegistry& registry, const PageEntryMarker& marker, bool backward,
                          uint32_t& item);
