// Index words from headword texts with alternatives, for the titles'
// GetIndexWords. Both work on bytes: a blank is 0x20 only, and nothing is
// converted or decoded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Clears words, then adds the ", "-separated variants of headWord, blanks
// trimmed, empty ones dropped; with splitAlternatives a variant holding
// " and " (else " or ") gives the text before its first occurrence and the
// text after it. Duplicates stay.
void ExpandHeadWordVariants(std::string_view headWord, std::vector<std::string>& words,
                            bool splitAlternatives);

// Clears words, then adds two words for a text whose first "/" joins two
// alternatives: the text before the "/", and the text without the word in
// front of the "/" (from after the last blank before it through the "/"),
// or the text after the "/" when no blank stands before it.
void ExpandSlashAlternatives(std::string_view text, std::vector<std::string>& words);
