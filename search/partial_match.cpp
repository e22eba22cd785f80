#include "search/partial_match.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/string_utils.h"
#include "search/formula.h"
#include "index/index_files.h"
#include "index/index_keys.h"
#include "index/index_kind.h"
#include "search/search_engine.h"
#include "index/word_list_block.h"
#include "search/search_files.h"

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
  if (!pattern.wildcard) return word.find(pattern.units) != std::u16string_view::npos;
  return WildcardMatch(pattern.units, word, pattern.literal);
}

int CVRSearchEngine::PartialMatchSearch(const std::u16string& query, char kind,
                                        const std::vector<uint32_t>& dicIds,
                                        std::vector<VRSearchResultItem>& out) {
  PartialPattern pattern;
  BuildPartialPattern(query, pattern);
  const char letter = WordListKindOf(kind);

  if (!IsAllTextDictionaries(*registry_, dicIds) && PrepareKind(letter)) {
    KindState& st = *StateOf(letter);
    std::vector<uint32_t> sortedIds(dicIds);
    std::sort(sortedIds.begin(), sortedIds.end());
    const uint64_t blocks = st.wordList.size() / kWordListBlockSize;
    EntryListReader lists(st.entryLists);
    std::u16string word, scratch;
    if (blocks > 0) {
      st.scan.ForEach(st.wordList.file(), st.wordList.size(), 0, blocks - 1, [&](uint64_t, ByteView bytes) {
        const std::optional<WordListBlock> block = WordListBlock::Decode(bytes);
        if (!block) return false;
        WordListBlock::Cursor records = block->Records();
        WordListRecord record;
        while (records.Next(record)) {
          const std::u16string_view w = record.Word(scratch);
          if (MatchPartialPattern(pattern, w)) {
            word.assign(w);
            const bool whole = lists.ForEachPair(record.offset, [&](uint32_t dic, uint32_t item) {
              if (std::binary_search(sortedIds.begin(), sortedIds.end(), dic))
                out.push_back(VRSearchResultItem{word, dic, item});
            });
            if (!whole) return false;  // a damaged entry list: the index part ends here
          }
          if (SearchAbortRequested()) return false;
        }
        return true;
      });
    }
  }

  // A text dictionary takes the pattern as plain text, where an escaped `*`
  // or `?` would act as a wildcard again, so it finds a superset of the
  // items. Each of those is then held against the pattern as escaped, form
  // by form in the order the dictionary tries them, and keeps the first
  // form that matches (an item may have matched through another form).
  bool escapedWildcard = false;
  for (size_t i = 0; i < pattern.units.size(); ++i)
    escapedWildcard |= pattern.literal[i] && (pattern.units[i] == u'*' || pattern.units[i] == u'?');
  const bool recheck = pattern.wildcard && escapedWildcard;
  std::vector<std::string> keys;
  auto firstMatchingForm = [&](CVRDictionary& dic, uint32_t itemId, std::u16string& form) {
    if (!dic.GetSearchKeys(itemId, kind, keys)) return false;
    std::vector<std::u16string> forms;
    for (const std::string& key : keys) {
      forms.clear();
      MakeIndexKeys(Utf8ToWide(key), forms);
      for (const std::u16string& f : forms) {
        if (f.empty() || !MatchPartialPattern(pattern, f)) continue;
        form = f;
        return true;
      }
    }
    return false;
  };
  for (uint32_t id : dicIds) {
    if (CVRDictionary* target = DirectSearchTarget(registry_->Find(id))) {
      const size_t before = out.size();
      target->SearchPartial(pattern.units, kind, pattern.wildcard, out);
      if (recheck) {
        out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                                 [&](VRSearchResultItem& h) { return !firstMatchingForm(*target, h.itemId, h.headword); }),
                  out.end());
      }
    }
    if (SearchAbortRequested()) break;
  }
  SortAndUniqueHits(out);
  return static_cast<int>(out.size());
}
