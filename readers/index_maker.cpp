#include "readers/index_maker.h"

#include <string_view>

#include "index/index_sink.h"

IndexMakeResult MakeDictionaryIndex(FormatTable formats, const DictionaryIndexJob& job, IndexSink& sink) {
  IndexMakeResult result;
  const FormatRow* row = FindFormat(formats, job.formatName);
  if (!row || row->index == IndexRouting::kNone) return result;  // kUnknownFormat
  if (!row->step) {
    result.status = IndexMakeStatus::kNotSupported;
    return result;
  }
  result.dictionary = CreateDictionary(formats, job.displayName, job.formatName, job.sourcePath,
                                       job.workingFolder, job.code, job.id);
  if (!result.dictionary) {
    result.status = IndexMakeStatus::kNoReader;
    return result;
  }
  IndexMakeOptions options;
  options.bodyDividing = job.bodyDividing;
  options.headToKeyword = job.headToKeyword;
  options.keywordStepMayFail = row->index == IndexRouting::kReaderKeywordStepMayFail;
  try {
    result.status = result.dictionary->MakeIndex(sink, options) ? IndexMakeStatus::kBuilt : IndexMakeStatus::kFailed;
  } catch (...) {
    result.status = IndexMakeStatus::kFailed;  // integer codes of readers included
  }
  if (result.status != IndexMakeStatus::kBuilt) {
    result.failureReason = result.dictionary->IndexFailureReason();
    result.dictionary.reset();
  } else {
    result.cutShort = result.dictionary->IsCutShort();
  }
  return result;
}
