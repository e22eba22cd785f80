#include "manager/index_maker.h"

#include <string_view>

#include "index/index_sink.h"

namespace {

// How a format's words are gathered: by its reader's index routine, or the
// same with a keyword step that may fail alone.
enum class WordSource {
  kReader,
  kReaderKeywordStepMayFail,
};

struct IndexFormatRow {
  std::string_view formatName;
  WordSource source;
};

// The formats with indexes, in the order their names are tested.
constexpr IndexFormatRow kIndexFormats[] = {
    {"EPWING", WordSource::kReaderKeywordStepMayFail},
    {"LogoVista", WordSource::kReaderKeywordStepMayFail},
    {"EBXA", WordSource::kReader},
    {"NEC HDH", WordSource::kReader},
    {"sinidx", WordSource::kReader},
    {"SRD", WordSource::kReader},
    {"VRBinary", WordSource::kReader},
    {"COBUILD", WordSource::kReader},
    {"CCJAD", WordSource::kReader},
    {"idm", WordSource::kReader},
    {"qmx", WordSource::kReader},
    {"Promedica3", WordSource::kReader},
    {"E-DIC", WordSource::kReader},
    {"Roboword", WordSource::kReader},
    {"E-DIC2", WordSource::kReader},
    {"RoyalFJ", WordSource::kReader},
    {"PetitRoyal", WordSource::kReader},
    {"WikiDump", WordSource::kReader},
};

}  // namespace

IndexMakeResult MakeDictionaryIndex(FormatTable formats, const DictionaryIndexJob& job, IndexSink& sink) {
  IndexMakeResult result;
  const IndexFormatRow* row = nullptr;
  for (const IndexFormatRow& r : kIndexFormats) {
    if (r.formatName == job.formatName) {
      row = &r;
      break;
    }
  }
  if (!row) return result;  // kUnknownFormat
  result.dictionary = CreateDictionary(formats, job.displayName, job.formatName, job.sourcePath,
                                       job.workingFolder, job.code, job.id);
  if (!result.dictionary) {
    result.status = IndexMakeStatus::kNoReader;
    return result;
  }
  IndexMakeOptions options;
  options.bodyDividing = job.bodyDividing;
  options.headToKeyword = job.headToKeyword;
  options.keywordStepMayFail = row->source == WordSource::kReaderKeywordStepMayFail;
  try {
    result.status = result.dictionary->MakeIndex(sink, options) ? IndexMakeStatus::kBuilt : IndexMakeStatus::kFailed;
  } catch (...) {
    result.status = IndexMakeStatus::kFailed;  // integer codes of readers included
  }
  if (result.status != IndexMakeStatus::kBuilt) result.dictionary.reset();
  return result;
}
