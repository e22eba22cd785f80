// Telling registered dictionaries apart where their titles are the same (a
// whole book and a copy cut short, two sub-books of one title, two user
// dictionaries both still "名称未設定"): by the folder nearest to the book
// where their source paths differ.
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
// offset of its last name. What the manager's path column keeps of a long
// path.
size_t DistinguishingPathStart(std::string_view path, const std::vector<std::string>& others);

// What tells the source path `path` from `others` (the paths of the other
// records of its title; an entry equal to `path` is passed over): compared
// name by name from the end, the name of `path` where it parts from the
// path most like it, the one nearest to the book ("EDICT-cut" of
// "/d/EDICT-cut/edict/data/honmon" beside "/d/EDICT/edict/data/honmon").
// With `widened`, the names from there down to the nearest name where it
// parts from any of them ("a/x" of "/d/a/x/book" beside "/d/b/x/book" and
// "/d/a/y/book"). A path that is the end of another gives its first name;
// no other path, its last name.
std::string DistinguishingPart(std::string_view path, const std::vector<std::string>& others, bool widened = false);

// For each record, in order, what tells it from the other records of the
// same display name (DistinguishingPart among the records of that title,
// widened for records whose part would still be the same); empty for a
// record whose title no other record has.
std::vector<std::string> DistinguishingParts(const std::vector<VRDicListDBItem>& list);

// A title as the lists show it: the title, and after it "（", the part and
// "）" when there is a part.
std::string NameWithPart(std::string_view title, std::string_view part);

// The title a dictionary is shown by: `title`, or, when it is empty or
// blanks alone, the last name of its source path (the file, or the folder of
// a path that ends in '/'), so that no row, group or menu item stands blank.
std::string ShownTitle(std::string_view title, std::string_view sourcePath);

// The names the lists show for the records, in order (NameWithPart of each
// record's title and DistinguishingParts).
std::vector<std::string> DistinguishingNames(const std::vector<VRDicListDBItem>& list);
