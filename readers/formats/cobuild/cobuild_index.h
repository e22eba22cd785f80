// The words a COBUILD volume gives the index: headwords in the form the
// forward and backward lists hold them, and keywords, the runs of text that
// an entry's own markup marks with "<e." and "<b." tags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cobuild {

// The index form of a decoded headword: "A, a" and the like (a capital, a
// comma, a space and its small letter) become the capital alone; upper case
// (code page 1252); a homograph number, two characters ending in a digit,
// cut off (not from short words nor from names such as "CATCH-22" whose
// digits belong to them); a leading "<R>" marker removed.
std::string PrepareIndexHeadword(const std::string& headword);

// Appends the keyword candidates of one entry's plain text (its escape text
// with the markup copied unchanged): for each run of "<e." and "<b." tags
// and the spaces between them, the run's text without the tag marks and
// without one trailing space, then its words. A run still open when the
// text ends, or cut inside a tag, is not taken.
void AppendMarkedRuns(std::string_view plain, std::vector<std::string>& candidates);

}  // namespace cobuild
