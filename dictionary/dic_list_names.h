// Telling registered dictionaries apart where their titles are the same (a
// whole book and a copy cut short, two sub-books of one title): by the part
// of their source paths where they part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dic_list.h"

// The byte offset in `path` of the first folder or file name where it parts
// from the paths of `others` most like it (the names are those between '/';
// an entry of `others` equal to `path` is passed over). When `path` holds
// every name of such a path and more, or `others` has no other path, the
// offset of its last name.
size_t DistinguishingPathStart(std::string_view path, const std::vector<std::string>& others);

// The names the lists show for the records, in order: the display name, and
// where another record has the same display name, after it "（", the name of
// its source path where the two paths part (DistinguishingPathStart among
// the records of that title), and "）".
std::vector<std::string> DistinguishingNames(const std::vector<VRDicListDBItem>& list);
