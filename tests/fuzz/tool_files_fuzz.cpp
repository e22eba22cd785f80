// The tool window's files of the preference folder: the dictionary sets
// "dicset", the history "history", the word list "words" and the web
// searches "web". The same bytes are read as each of the four; what reads
// must write back to bytes that read the same again, and nothing read may
// reach past the input.
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "tests/fuzz/fuzz_support.h"
#include "viewer/dic_menu.h"
#include "viewer/tool_files.h"

namespace {

template <typename T, typename Parse, typename Serialize>
void RoundTrip(ByteView bytes, Parse parse, Serialize serialize) {
  const T first = parse(bytes);
  const std::string again = serialize(first);
  const T second = parse(ByteView(again.data(), again.size()));
  if (!(second == first)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView bytes(data, size);

  std::vector<VRDicSet> sets = ParseDicSets(bytes);
  RoundTrip<std::vector<VRDicSet>>(bytes, ParseDicSets, SerializeDicSets);
  ReconcileAllDictionariesSet(sets, {1, 2, 3});
  const auto menu = BuildDicMenu(sets, [](uint32_t id) -> std::optional<std::string> {
    if (id % 2) return std::string("d");
    return std::nullopt;
  });
  for (const DicMenuItem& item : menu) DicMenuSearchIds(sets, item.tag);

  const std::vector<HistoryRecord> history = ParseHistory(bytes);
  for (const HistoryRecord& r : history)
    if (!IsPageFileName(r.page)) __builtin_trap();
  RoundTrip<std::vector<HistoryRecord>>(bytes, ParseHistory, SerializeHistory);

  std::vector<std::u16string> words = ParseWordList(bytes);
  RoundTrip<std::vector<std::u16string>>(bytes, ParseWordList, SerializeWordList);
  AddInputWordsTo(words, {u"a", u"A"}, 5);

  const WebSearchList web = ParseWebList(bytes);
  const std::string webAgain = SerializeWebList(web);
  if (!(ParseWebList(ByteView(webAgain.data(), webAgain.size())) == web)) __builtin_trap();
  // Whatever a template holds, only web addresses come out.
  for (const WebSearchEntry& e : web.entries) {
    if (const auto url = WebSearchAddress(e.url, {e.name})) {
      const std::string scheme = url->substr(0, url->find(':'));
      if (scheme.size() < 4 || scheme.size() > 5 || (scheme[0] | 0x20) != 'h') __builtin_trap();
    }
  }
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  sink("dicset", SerializeDicSets({{kAllDictionariesSetName, {3, 7}}, {"mine", {7}}, {"", {}}}));
  sink("history", SerializeHistory({{u"辞書", u"20240102030405.html"}, {u"", u"1.html"}}));
  sink("words", SerializeWordList({u"apple", u"", u"辞書"}));
  WebSearchList web;
  web.autoSearch = true;
  web.entries = BuiltInWebSearches();
  web.entries[0].checked = true;
  sink("web", SerializeWebList(web));
}
