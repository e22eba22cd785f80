// Format tables for tests of code that creates dictionaries through the
// factory: every built-in format name behind one creation step of the test's.
#pragma once

#include <memory>
#include <vector>

#include "index/index_sink.h"
#include "readers/factory.h"

namespace test_support {

// The built-in rows, in their order, each with `step`. The table must
// outlive the FormatTable views taken of it.
inline std::vector<FormatRow> EveryFormatWith(DictionaryCreationStep step) {
  std::vector<FormatRow> rows;
  for (const FormatRow& row : BuiltInFormats()) {
    rows.push_back(row);
    rows.back().step = step;
  }
  return rows;
}

// A dictionary with the base's answers (forward and backward index, no
// keyword index, no menu) whose index making hands over one forward word,
// "plain" in item 0: built, it has something to be found by.
class PlainDictionary : public CVRDictionary {
 public:
  using CVRDictionary::CVRDictionary;
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions&) override {
    IndexWordListBuilder calls;
    calls.Add(u"plain", 0);
    return sink.AddWordCalls(id, 'f', std::move(calls));
  }
};

// A step that makes a PlainDictionary for any format.
inline std::unique_ptr<CVRDictionary> PlainDictionaryStep(const DictionaryCreationArgs& a) {
  return std::make_unique<PlainDictionary>(a.displayName, a.code, a.id, a.dataDir);
}

}  // namespace test_support
