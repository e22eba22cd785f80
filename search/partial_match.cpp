#include "search/partial_match.h"

#include <algorithm>
#include <memory>

#include "search/formula.h"
#include "search/index_files.h"
#include "search/search_engine.h"
#include "search/search_files.h"
#include "search/text_dictionaries.h"
#include "userdic/text_dic.h"

bool IsPatternEscape(uint16_t c) { return c == 0x005C || c == 0x00A5 || c == 0xFF3C || c == 0xFFE5; }

void BuildPartialPattern(std::u16string_view query, PartialPattern& out) {
  out = PartialPattern{};
  for (size_t i = 0; i < query.size(); ++i) {
    const char16_t c = query[i];
    if (IsPatternEscape(c)) {
      if (++i >= query.size()) break;  // a trailing escape is dropped
      out.units.push_back(query[i]);
      out.literal.push_back(true);
    } else if (c == u'*' || c == 0xFF0A) {
      out.units.push_back(u'*');
      out.literal.push_back(false);
      out.wildcard = true;
    } else if (c == u'?' || c == 0xFF1F) {
      out.units.push_back(u'?');
      out.literal.push_back(false);
      out.wildcard = true;
    } else {
      out.units.push_back(c);
      out.literal.push_back(false);
    }
  }
}

bool MatchPartialPattern(const PartialPattern& pattern, std::u16string_view word) {
  const std::u16string& p = pattern.units;
  if (!pattern.wildcard) return word.find(p) != std::u16string_view::npos;
  auto isStar = [&](size_t i) { return p[i] == u'*' && !pattern.literal[i]; };
  auto isOne = [&](size_t i) { return p[i] == u'?' && !pattern.literal[i]; };
  // Two pointers: on a mismatch the latest star takes one more unit and the
  // match resumes after it; bounded by pattern x word steps.
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t pi = 0, ti = 0, starP = kNone, starT = 0;
  while (ti < word.size()) {
    if (pi < p.size() && isStar(pi)) {
      starP = pi++;
      starT = ti;
    } else if (pi < p.size() && (isOne(pi) || p[pi] == word[ti])) {
      ++pi;
      ++ti;
    } else if (starP != kNone) {
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && isStar(pi)) ++pi;
  return pi == p.size();
}

int CVRSearchEngine::PartialMatchSearch(const std::u16string& query, char kind,
                                        const std::vector<uint32_t>& dicIds,
                                        std::vector<VRSearchResultItem>& out) {
  PartialPattern pattern;
  BuildPartialPattern(query, pattern);
  const char letter = kind == 'p' ? 'f' : 'k';

  if (!IsAllTextDictionaries(*registry_, dicIds) && PrepareKind(letter)) {
    KindState& st = *StateOf(letter);
    std::vector<uint32_t> sortedIds(dicIds);
    std::sort(sortedIds.begin(), sortedIds.end());
    // Blocks are read many at a time: the scan reads the whole word list.
    constexpr size_t kChunkBlocks = 64;
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunkBlocks * kWordListBlockSize]);
    const uint64_t blocks = st.wordList.size() / kWordListBlockSize;
    std::u16string word;
    EntryListReader lists(st.entryLists);
    uint64_t offset = 0;
    bool done = false;
    for (uint64_t b = 0; b < blocks && !done; b += kChunkBlocks) {
      const uint64_t n = std::min<uint64_t>(kChunkBlocks, blocks - b);
      if (!st.wordList.ReadAt(b * kWordListBlockSize, chunk.get(), n * kWordListBlockSize)) break;
      for (uint64_t i = 0; i < n && !done; ++i) {
        BlockWalker walker(chunk.get() + i * kWordListBlockSize);
        while (walker.Next(word, offset)) {
          if (MatchPartialPattern(pattern, word)) {
            const bool whole = lists.ForEachPair(offset, [&](uint32_t dic, uint32_t item) {
              if (std::binary_search(sortedIds.begin(), sortedIds.end(), dic))
                out.push_back(VRSearchResultItem{word, dic, item});
            });
            if (!whole) {  // a damaged entry list: the index part ends here
              done = true;
              break;
            }
          }
          if (SearchAbortRequested()) {
            done = true;
            break;
          }
        }
        if (walker.damaged()) done = true;
      }
    }
  }

  // A text dictionary takes the pattern as plain text, where an escaped `*`
  // or `?` would act as a wildcard again; its hits (each with the key that
  // matched) are then held against the pattern as escaped.
  bool escapedWildcard = false;
  for (size_t i = 0; i < pattern.units.size(); ++i)
    escapedWildcard |= pattern.literal[i] && (pattern.units[i] == u'*' || pattern.units[i] == u'?');
  const bool recheck = pattern.wildcard && escapedWildcard;
  for (uint32_t id : dicIds) {
    if (CVRTextDic* target = AsTextDictionary(registry_->Find(id))) {
      const size_t before = out.size();
      target->SearchPartial(pattern.units, kind, pattern.wildcard, out);
      if (recheck) {
        out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                                 [&](const VRSearchResultItem& h) { return !MatchPartialPattern(pattern, h.headword); }),
                  out.end());
      }
    }
    if (SearchAbortRequested()) break;
  }
  SortAndUniqueHits(out);
  return static_cast<int>(out.size());
}
