// Base-form candidates for inflected English words, for the search with
// ending adjustment. Words are upper-case byte strings; the candidate need
// not be a real word, it is only looked up.
#pragma once

#include <string>

// Removes one inflection ending (IEST, IES, IED, IER, ING, EST, ER, ED, ES or
// S, tried in that order) in place. True when a rule applied.
bool StripEnglishEnding(std::string& word);

// When the word ends with a doubled consonant (BB GG KK MM NN PP RR TT)
// followed by `ending`, cuts the ending and the second consonant: true.
// Otherwise false, word unchanged.
bool StripDoubledConsonantEnding(std::string& word, const char* ending);
