// The browse-order map divmap.dat in a dictionary's working folder, common
// layout: n unsigned 32-bit little-endian values and nothing else. The last
// value is the end value; the n-1 before it are the items (item ids, or start
// positions whose item i spans value i to value i+1). A remainder of 1-3
// bytes is ignored. Readers with a layout of their own under the same name
// override the navigation and never let the base read it.
//
// The base navigation bodies and the image members are CVRDictionary's
// (dictionary/vr_dictionary.h); this header holds the file functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class File;
}

inline constexpr char kDivMapFileName[] = "divmap.dat";
// The end value of a map of item ids (readers/base/index_words.h writes it):
// it sorts after every item.
inline constexpr uint32_t kDivMapEndMark = 0xFFFFFFFFu;

// dataDir + "/divmap.dat"; empty (no file) when dataDir is empty.
std::string DivMapPath(const std::string& dataDir);

// Sorts `values` ascending and removes duplicates in the caller's vector, then
// replaces dataDir/divmap.dat with them (4 little-endian bytes each, nothing
// added: the caller appends its end value). The file is replaced atomically;
// false, with the old file kept, when it cannot be written. The vector is
// sorted and de-duplicated either way.
[[nodiscard]] bool WriteDivMap(const std::string& dataDir, std::vector<uint32_t>& values);

// Start and length (next value minus this one, 32-bit unsigned) of item
// `index`; true only when values index and index+1 both exist. Reads the
// current file; the outputs are untouched on failure.
bool ReadDivMapRange(const std::string& dataDir, uint32_t index, uint32_t* start,
                     uint32_t* length);
// The same from a map a reader holds open (false when it is not open).
bool ReadDivMapRange(const platform::File& map, uint32_t index, uint32_t* start, uint32_t* length);
