// The index kinds. Each value is the letter that begins the kind's index
// file names ("f_wl", "z_el"...) and that the searches take as their kind;
// the two partial-match kinds search the word lists of f and k and have no
// files of their own.
#pragma once

enum IndexKind : char {
  kIndexForward = 'f',         // headwords, as keys
  kIndexBackward = 'b',        // headwords reversed, as keys
  kIndexKeyword = 'k',         // keywords, as keys
  kIndexFullText = 'z',        // n-grams of the entries' text, as they are
  kIndexPartialForward = 'p',  // partial match over the forward words
  kIndexPartialKeyword = 'P',  // partial match over the keyword words
};

// The four kinds that have index files, in the order the engine keeps them.
inline constexpr IndexKind kIndexFileKinds[4] = {kIndexForward, kIndexBackward, kIndexKeyword, kIndexFullText};

// The slot of a kind with index files in kIndexFileKinds, or -1 (also for
// the partial-match kinds and any other letter).
inline constexpr int IndexFileKindSlot(char kind) {
  for (int i = 0; i < 4; ++i) {
    if (kIndexFileKinds[i] == kind) return i;
  }
  return -1;
}

// True for the partial-match kinds.
inline constexpr bool IsPartialMatchKind(char kind) {
  return kind == kIndexPartialForward || kind == kIndexPartialKeyword;
}

// The kind whose word list a partial-match kind scans.
inline constexpr IndexKind WordListKindOf(char partialKind) {
  return partialKind == kIndexPartialForward ? kIndexForward : kIndexKeyword;
}
