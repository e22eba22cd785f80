#include "manager/index_maker.h"

#include <string_view>

#include "readers/eb/eb_book_index.h"
#include "readers/eb/ebxa.h"
#include "readers/formats/srd/srd_dictionary.h"
#include "readers/formats/srd/srd_index.h"
#include "userdic/binary_dic.h"
#include "userdic/binary_dic_index.h"

namespace {

// Who gathers a format's words.
enum class WordSource {
  kEbBook,        // the EB book engine's index walks, driven by the manager
  kEbBookGuarded, // the same, a failing keyword walk passed over
  kSrd,           // the manager's SRD collectors
  kBinaryDic,     // the manager's binary user dictionary collector
  kReader,        // the reader's own index routine
};

struct IndexFormatRow {
  std::string_view formatName;
  WordSource source;
};

// The formats with indexes, in the order their names are tested.
constexpr IndexFormatRow kIndexFormats[] = {
    {"EPWING", WordSource::kEbBookGuarded},
    {"LogoVista", WordSource::kEbBookGuarded},
    {"EBXA", WordSource::kEbBook},
    {"NEC HDH", WordSource::kEbBook},
    {"sinidx", WordSource::kEbBook},
    {"SRD", WordSource::kSrd},
    {"VRBinary", WordSource::kBinaryDic},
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

IndexMakeStatus Done(bool ok) { return ok ? IndexMakeStatus::kBuilt : IndexMakeStatus::kFailed; }

// SRD dictionaries: the words of the product's own files.
IndexMakeStatus MakeSrdDictionaryIndex(CVRDictionary& dictionary, const DictionaryIndexJob& job) {
  auto* srd = dynamic_cast<CSRD*>(&dictionary);
  if (!srd) return IndexMakeStatus::kFailed;
  return Done(MakeSRDIndex(*srd, job.indexFolder));
}

IndexMakeStatus MakeBinaryDictionaryIndex(CVRDictionary& dictionary, const DictionaryIndexJob& job) {
  auto* binary = dynamic_cast<CVRBinaryDic*>(&dictionary);
  if (!binary) return IndexMakeStatus::kFailed;
  return Done(MakeBinaryDicIndex(*binary, job.indexFolder, job.headToKeyword));
}

// EB books: the book's own index walks give the words, and the division
// map and entry files of its working folder.
IndexMakeStatus MakeEbDictionaryIndex(CVRDictionary& dictionary, const DictionaryIndexJob& job, bool guarded) {
  auto* book = dynamic_cast<CEBXA*>(&dictionary);
  if (!book) return IndexMakeStatus::kFailed;
  return Done(MakeEbBookIndexes(*book, job.indexFolder, job.workingFolder, job.bodyDividing, guarded));
}

IndexMakeStatus MakeWords(WordSource source, CVRDictionary& dictionary, const DictionaryIndexJob& job) {
  switch (source) {
    case WordSource::kEbBook:
      return MakeEbDictionaryIndex(dictionary, job, false);
    case WordSource::kEbBookGuarded:
      return MakeEbDictionaryIndex(dictionary, job, true);
    case WordSource::kSrd:
      return MakeSrdDictionaryIndex(dictionary, job);
    case WordSource::kBinaryDic:
      return MakeBinaryDictionaryIndex(dictionary, job);
    case WordSource::kReader:
      return Done(dictionary.MakeIndex(job.indexFolder));
  }
  return IndexMakeStatus::kFailed;
}

}  // namespace

IndexMakeResult MakeDictionaryIndex(FormatTable formats, const DictionaryIndexJob& job) {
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
  try {
    result.status = MakeWords(row->source, *result.dictionary, job);
  } catch (...) {
    result.status = IndexMakeStatus::kFailed;  // integer codes of readers included
  }
  if (result.status != IndexMakeStatus::kBuilt) result.dictionary.reset();
  return result;
}
