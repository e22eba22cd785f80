#include "manager/index_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "common/encoding.h"
#include "dictionary/dic_list_names.h"
#include "index/full_text_grams.h"
#include "index/full_text_index.h"
#include "index/index_batch.h"
#include "index/index_files.h"
#include "index/index_kind.h"
#include "manager/manager_settings.h"
#include "manager/message_text.h"
#include "platform/heap_memory.h"
#include "platform/path.h"
#include "readers/index_maker.h"

namespace {

constexpr std::u16string_view kPreparingText = u"インデックス作成の準備をしています...";
constexpr std::u16string_view kBuildingText = u"インデックスを作成しています...";
constexpr std::u16string_view kGaijiText = u"外字データを抽出しています...";
constexpr std::u16string_view kFullTextText = u"全文検索インデックスを作成しています...";
constexpr std::u16string_view kWritingText = u"インデックスファイルに書き込んでいます...";
constexpr std::u16string_view kFinishedText = u"インデックスの作成が終了しました";

// Raises plainTextMode for the full-text step and lowers it on every way out.
class PlainTextMode {
 public:
  explicit PlainTextMode(CVRDictionary& d) : d_(d) { d_.plainTextMode = true; }
  ~PlainTextMode() { d_.plainTextMode = false; }
  PlainTextMode(const PlainTextMode&) = delete;
  PlainTextMode& operator=(const PlainTextMode&) = delete;

 private:
  CVRDictionary& d_;
};

// A run takes and frees hundreds of megabytes on the batch's helper
// threads: freed, they go back to the system (the block of a rewrite at
// once, the rest when the run ends), so the manager holds after a run what
// it held before it, however many runs it makes.
class FreedMemoryReturned {
 public:
  FreedMemoryReturned() { platform::ReturnFreedMemoryPromptly(); }
  ~FreedMemoryReturned() { platform::ReleaseFreeMemory(); }
  FreedMemoryReturned(const FreedMemoryReturned&) = delete;
  FreedMemoryReturned& operator=(const FreedMemoryReturned&) = delete;
};

// Whether the run builds anything for the dictionary at all.
bool HasIndexToBuild(FormatTable formats, const VRDicListDBItem& item) {
  if (FormatHas(formats, item.formatName, &FormatCapabilities::userText)) return false;  // searched without index files
  return item.hasForwardIndex || item.hasBackwardIndex || item.hasKeywordIndex || item.hasMenuIndex ||
         item.useFullTextIndex;
}

// 1234567 as "1,234,567".
std::string WithCommas(uint64_t n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}


bool ShouldSkip(FormatTable formats, const VRDicListDBItem& item, bool rebuild) {
  return !HasIndexToBuild(formats, item) || (item.status == kDicStatusOK && !rebuild);
}

// Not built, and offering nothing to build: the run names it.
bool OffersNothing(FormatTable formats, const VRDicListDBItem& item) {
  return !FormatHas(formats, item.formatName, &FormatCapabilities::userText) && !HasIndexToBuild(formats, item) &&
         item.status != kDicStatusOK;
}

// What the index making takes of a record, in its working folder.
DictionaryIndexJob JobOf(const VRDicListDBItem& item, const std::string& prefFolder) {
  return IndexJobOf(item, DictionaryDataDir(prefFolder, item.code));
}

}  // namespace

bool NeedsIndex(const VRDicListDBItem& item, FormatTable formats) { return !ShouldSkip(formats, item, false); }

bool AwaitsIndex(const VRDicListDBItem& item, FormatTable formats) {
  return NeedsIndex(item, formats) || OffersNothing(formats, item);
}

namespace {

IndexRunFailure FailureOf(IndexMakeStatus status) {
  switch (status) {
    case IndexMakeStatus::kNoReader:
    case IndexMakeStatus::kUnknownFormat:
      return IndexRunFailure::kNoReader;
    case IndexMakeStatus::kNotSupported:
      return IndexRunFailure::kNotSupported;
    default:
      return IndexRunFailure::kIndexFailed;
  }
}

const char* ReasonText(IndexRunFailure reason) {
  switch (reason) {
    case IndexRunFailure::kNothingOffered: return "検索に使える索引がありません";
    case IndexRunFailure::kNothingBuilt: return "索引にする語が一つもありませんでした";
    case IndexRunFailure::kNoReader: return "辞書を開けませんでした";
    case IndexRunFailure::kGaijiFailed: return "外字の画像を書き込めませんでした";
    case IndexRunFailure::kNotSupported: return "この形式のインデックス作成にはまだ対応していません";
    case IndexRunFailure::kIndexFailed: return "インデックスを作成できませんでした";
    case IndexRunFailure::kFullTextFailed: return "全文検索インデックスを作成できませんでした";
    case IndexRunFailure::kWriteFailed: return "インデックスファイルに書き込めませんでした";
    case IndexRunFailure::kListNotSaved: return "辞書リストを保存できなかったため、作成し直しませんでした";
    case IndexRunFailure::kListSaveFailed:
      return "インデックスは書き込みましたが、辞書リストを保存できなかったため「未作成」のままです";
  }
  return "";
}

}  // namespace

IndexRunSettings ReadIndexRunSettings(platform::Registry& registry, bool rebuild) {
  const StoredPreferences stored = LoadStoredPreferences(registry);
  IndexRunSettings settings;
  settings.rebuild = rebuild;
  settings.gramLength = ClampFullTextGram(stored.ftsIndexSize.value_or(kMinFtsIndexSize));
  const int64_t mb = std::clamp<int64_t>(stored.indexMemoryMb.value_or(kDefaultIndexMemory >> 20), 64, 65536);
  settings.memoryBudget = static_cast<uint64_t>(mb) << 20;
  return settings;
}

IndexRun::IndexRun(DictionaryShelf& shelf, IndexRunSettings settings) : shelf_(shelf), settings_(settings) {}

IndexRunOutcome IndexRun::Run(const std::vector<size_t>& rows, IndexRunProgress& progress) {
  // Declared first, so that it ends last: after the batch and every reader.
  const FreedMemoryReturned memory;
  IndexRunOutcome outcome;
  std::vector<VRDicListDBItem>& list = shelf_.dicList;
  const std::string indexFolder = shelf_.IndexFolder();
  platform::CreateDirectories(indexFolder);
  IndexMergeBatch batch(indexFolder);
  std::vector<size_t> held;  // rows whose words the batch holds
  uint64_t heldHeadwords = 0;  // the headwords the batch holds for them

  // Index files whose keys were made another way: every built dictionary
  // is built again in this run, whichever rows were asked for, so that no
  // old key stays in the shared files.
  const bool renewKeys = !IndexKeyFormIsCurrent(indexFolder);
  std::vector<size_t> order;
  for (size_t row : rows) {
    if (row < list.size()) order.push_back(row);
  }
  std::vector<bool> renewed(list.size(), false);
  if (renewKeys) {
    for (size_t row = 0; row < list.size(); ++row) {
      if (list[row].status == kDicStatusOK && HasIndexToBuild(shelf_.formats(), list[row])) {
        renewed[row] = true;
        order.push_back(row);
      }
    }
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
  }

  // Books of one title are named apart (the list does not change during the run).
  const std::vector<std::string> names = DistinguishingNames(list);
  auto fail = [&](size_t row, IndexRunFailure reason, std::string readerReason = {}) {
    const bool missing = reason == IndexRunFailure::kNoReader && !platform::PathExistsResolved(list[row].sourcePath);
    outcome.failures.push_back({row, names[row], list[row].sourcePath, reason, std::move(readerReason), missing});
  };
  auto save = [&] {
    const bool saved = shelf_.SaveDicList();
    progress.ListSaved();
    return saved;
  };
  // Rewrites the index files for what the batch holds; only then do its
  // dictionaries become "OK".
  auto flush = [&] {
    if (batch.empty() && held.empty()) return;
    progress.ShowStepText(std::u16string(kWritingText) +
                          Utf8ToWide("（" + std::to_string(held.size()) + "件の辞書、索引語 " +
                                     WithCommas(heldHeadwords) + "件）"));
    const bool written = batch.Flush();
    const size_t builtBefore = outcome.built.size();
    for (size_t row : held) {
      if (written) {
        list[row].status = kDicStatusOK;
        outcome.built.push_back(row);
      } else {
        fail(row, IndexRunFailure::kWriteFailed);
      }
    }
    progress.StepProgress();
    progress.ShowStepText(std::u16string(kFinishedText));
    if (!save()) {
      outcome.listSaveFailed = true;
      // The file still says "not built" for them: so does the list (their
      // words are in the index files, which their next build replaces).
      for (size_t i = builtBefore; i < outcome.built.size(); ++i) {
        const size_t row = outcome.built[i];
        list[row].status = kDicStatusNotBuilt;
        fail(row, IndexRunFailure::kListSaveFailed);
      }
      outcome.built.resize(builtBefore);
    }
    for (size_t i = builtBefore; i < outcome.built.size(); ++i) progress.RowStatusChanged(outcome.built[i]);
    held.clear();
    heldHeadwords = 0;
  };

  size_t position = 0;
  const size_t total = order.size();
  for (size_t row : order) {
    progress.DictionaryStarted(++position, total);
    progress.RowStarted(row);
    progress.ShowProgressText(Utf8ToWide(names[row]));
    progress.StepProgress();
    if (ShouldSkip(shelf_.formats(), list[row], settings_.rebuild || renewed[row])) {
      // Registered offering nothing to build (its book unreadable then):
      // never passed over in silence, and never "OK".
      if (OffersNothing(shelf_.formats(), list[row])) {
        const std::optional<std::string> why =
            WhyNothingToIndex(shelf_.formats(), JobOf(list[row], shelf_.prefFolder()));
        if (why) {
          fail(row, IndexRunFailure::kNothingOffered, *why);
        } else {
          fail(row, IndexRunFailure::kNoReader);
        }
      }
      continue;
    }
    const VRDicListDBItem& item = list[row];

    if (item.status == kDicStatusOK) {
      // Built again: the list says "not built" on disk before any old word goes.
      progress.ShowStepText(std::u16string(kPreparingText));
      list[row].status = kDicStatusNotBuilt;
      if (!save()) {
        list[row].status = kDicStatusOK;
        fail(row, IndexRunFailure::kListNotSaved);
        continue;
      }
      progress.RowStatusChanged(row);
      batch.Replace(item.id, IndexKindsOf(item));
    }

    const DictionaryIndexJob job = JobOf(item, shelf_.prefFolder());
    if (!job.workingFolder.empty()) platform::CreateDirectories(job.workingFolder);

    progress.ShowStepText(std::u16string(kBuildingText));
    std::optional<IndexRunFailure> failure;
    std::string readerReason;
    IndexShortfall shortfall;
    uint64_t headwords = 0;
    {
      // What the batch is handed of this dictionary's words: its forward
      // words with their items (headwords, readings and the like) are what
      // the run knows of the size of what it is about to write.
      batch.TakeHanded();
      IndexMakeResult made = MakeDictionaryIndex(shelf_.formats(), job, batch);
      const IndexMergeBatch::Handed handed = batch.TakeHanded();
      headwords = handed.forwardItems;
      if (made.status != IndexMakeStatus::kBuilt) {
        failure = FailureOf(made.status);
        readerReason = std::move(made.failureReason);
      } else if (!handed.anyWord && !item.hasMenuIndex && !item.useFullTextIndex) {
        // Nothing a search could find: not "OK" (its reader's reason, if it
        // gives one, is said).
        failure = IndexRunFailure::kNothingBuilt;
        readerReason = made.dictionary->IndexFailureReason();
      }
      shortfall = std::move(made.shortfall);
      // EB books: the pictures of their external characters.
      if (!failure && made.dictionary->UsesGaijiPictures()) {
        progress.ShowStepText(std::u16string(kGaijiText));
        if (!made.dictionary->ExtractGaijiPictures(job.workingFolder)) failure = IndexRunFailure::kGaijiFailed;
      }
      if (!failure && item.useFullTextIndex) {
        progress.ShowStepText(std::u16string(kFullTextText));
        // The grams get what the batch leaves of the budget, and no less
        // than a quarter of it.
        const uint64_t budget = settings_.memoryBudget;
        const uint64_t inBatch = batch.memoryBytes();
        const uint64_t gramMemory = std::max(budget > inBatch ? budget - inBatch : 0, budget / 4);
        PlainTextMode mode(*made.dictionary);
        if (!MakeFullTextIndex(*made.dictionary, settings_.gramLength, item.id, indexFolder, batch, gramMemory)) {
          failure = IndexRunFailure::kFullTextFailed;
        }
      }
    }
    if (failure) {
      // Nothing of it reaches the files; a rebuild's old words still go.
      batch.Discard(item.id);
      fail(row, *failure, std::move(readerReason));
    } else {
      held.push_back(row);
      heldHeadwords += headwords;
      if (shortfall.cutShort) {
        outcome.cutShort.push_back({row, names[row], item.sourcePath, IndexRunFailure::kIndexFailed, {}});
      }
      if (!shortfall.leftOut.empty()) {
        outcome.leftOut.push_back({row, names[row], item.sourcePath, IndexRunFailure::kIndexFailed,
                                   std::move(shortfall.leftOut)});
      }
    }
    progress.StepProgress();
    if (batch.memoryBytes() >= settings_.memoryBudget) flush();
  }
  flush();
  if (renewKeys) {
    // The new form holds once no dictionary still has keys of the old one
    // (a rebuild that could not begin leaves its old words, and "OK").
    bool oldKeysLeft = false;
    for (size_t row = 0; row < list.size(); ++row) {
      if (!renewed[row]) continue;
      if (list[row].status == kDicStatusOK &&
          std::find(outcome.built.begin(), outcome.built.end(), row) == outcome.built.end()) {
        oldKeysLeft = true;
      } else {
        outcome.keysRenewed = true;
      }
    }
    // Not written, the next run takes the keys for old and builds every
    // dictionary again: time lost, nothing else.
    if (!oldKeysLeft) (void)WriteIndexKeyForm(indexFolder);
  }
  // Failures first found at a flush come after those of their run order;
  // the message lists them by row.
  std::stable_sort(outcome.failures.begin(), outcome.failures.end(),
                   [](const IndexRunOutcome::Failure& a, const IndexRunOutcome::Failure& b) { return a.row < b.row; });
  // What is left to build outside the selection is said, never passed over
  // in silence (a folder scan leaves its rows selected only one by one).
  for (size_t row = 0; row < list.size(); ++row) {
    if (NeedsIndex(list[row], shelf_.formats()) && !std::binary_search(order.begin(), order.end(), row)) {
      outcome.notSelected.push_back(names[row]);
    }
  }
  return outcome;
}

std::string IndexRunMessage(const IndexRunOutcome& outcome) {
  std::string text = "インデックス欄にOKと表示された辞書はVocabrineに自動的に認識され検索に使うことができます";
  if (!outcome.failures.empty()) {
    text += "\n\n次の辞書のインデックスは作成できませんでした：";
    bool anyMissing = false;
    for (const IndexRunOutcome::Failure& f : outcome.failures) {
      text += "\n";
      text += f.displayName;
      text += "（";
      text += ReasonText(f.reason);
      if (!f.readerReason.empty()) text += "：" + f.readerReason;
      // Where it was looked for: a book that moved is no longer there.
      if (f.reason == IndexRunFailure::kNoReader) {
        text += (f.sourceMissing ? "。次の場所にありません：" : "：") + f.sourcePath;
        anyMissing = anyMissing || f.sourceMissing;
      }
      text += "）";
    }
    if (anyMissing) text += "\n" + std::string(kMovedDictionaryAdvice);
  }
  if (!outcome.cutShort.empty()) {
    text += "\n\n次の辞書はファイルが途中で切れているため、その先の項目は検索できません：";
    for (const IndexRunOutcome::Failure& f : outcome.cutShort) {
      // Copies of one book share a title: the path tells them apart.
      text += "\n" + f.displayName + "（" + f.sourcePath + "）";
    }
  }
  if (!outcome.leftOut.empty()) {
    text += "\n\n次の辞書は一部の項目を索引に入れられなかったため、それらは検索できません：";
    for (const IndexRunOutcome::Failure& f : outcome.leftOut) text += "\n" + f.displayName + "（" + f.readerReason + "）";
  }
  if (outcome.keysRenewed) {
    text += "\n\n検索語の照合の仕方が新しくなったため、作成済みの辞書のインデックスもすべて作成し直しました";
  }
  if (outcome.listSaveFailed) text += "\n\n辞書リストを保存できませんでした";
  AppendNamedList(text,
                  "次の辞書は選ばれていなかったため、インデックスを作成していません"
                  "（選んでから「インデックス作成」を押して下さい）：",
                  outcome.notSelected);
  return text;
}
