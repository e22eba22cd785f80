/*
 * Turns a dictionary list record into a job, and a job into a reader that hands its words to a
 * sink. A job passes the format table first, then the creation of the reader, then the reader's
 * own MakeIndex, and the first of these to fail decides the status returned. The reader stays in
 * the result only after a successful build.
 */
#include "readers/index_maker.h"

#include <string_view>

#include "index/index_sink.h"

DictionaryIndexJob IndexJobOf(const VRDicListDBItem& item, const std::string& workingFolder) {
  DictionaryIndexJob job;
  job.displayName = item.displayName;
  job.sourcePath = item.sourcePath;
  job.formatName = item.formatName;
  job.code = item.code;
  job.id = item.id;
  job.workingFolder = workingFolder;
  // The cast keeps eight signed bits, so a stored 255 arrives as -1, the job's own default.
  job.bodyDividing = static_cast<int8_t>(item.ebBodyDividing);
  job.headToKeyword = item.vrbHeadToKeyword != 0;
  return job;
}

IndexMakeResult MakeDictionaryIndex(FormatTable formats, const DictionaryIndexJob& job, IndexSink& sink) {
  IndexMakeResult result;
  const FormatRow* row = FindFormat(formats, job.formatName);
  if (!row || row->index == IndexRouting::kNone) return result;  // kUnknownFormat
  // Asked before creation, so that a format without a step is told apart from a reader that could
  // not be created.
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
    // The reason must be fetched before reset() destroys the reader that gives it.
    result.failureReason = result.dictionary->IndexFailureReason();
    result.dictionary.reset();
  } else {
    result.shortfall = result.dictionary->GetIndexShortfall();
  }
  return result;
}

std::optional<std::string> WhyNothingToIndex(FormatTable formats, const DictionaryIndexJob& job) {
  // MakeIndex is not run here, so the reason is what the reader can tell once it is created.
  const std::unique_ptr<CVRDictionary> dictionary = CreateDictionary(
      formats, job.displayName, job.formatName, job.sourcePath, job.workingFolder, job.code, job.id);
  if (!dictionary) return std::nullopt;
  return dictionary->IndexFailureReason();
}
