#include "manager/dictionary_shelf.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/dic_list_names.h"
#include "index/index_files.h"
#include "index/index_kind.h"
#include "index/index_merge.h"
#include "index/index_progress.h"
#include "manager/fingerprint.h"
#include "platform/path.h"
#include "userdic/user_dic_info.h"

EbBookInfo InspectEbBook(FormatTable formats, CVRDictionary& dictionary, const std::string& formatName) {
  EbBookInfo info{FormatHas(formats, formatName, &FormatCapabilities::bodyDividing), false};
  info.hasGaiji = info.isEbBook && dictionary.HasGaiji();
  return info;
}

DicInfoPanel DescribeDictionary(const VRDicListDBItem& item, FormatTable formats) {
  DicInfoPanel panel;
  panel.forwardEnabled = item.hasForwardIndex != 0;
  panel.backwardEnabled = item.hasBackwardIndex != 0;
  panel.keywordEnabled = item.hasKeywordIndex != 0;
  panel.menuEnabled = item.hasMenuIndex != 0;
  panel.useForward = item.useForwardIndex != 0;
  panel.useBackward = item.useBackwardIndex != 0;
  panel.useKeyword = item.useKeywordIndex != 0;
  panel.useMenu = item.useMenuIndex != 0;
  panel.useFullText = item.useFullTextIndex != 0;
  // The choice read as a signed byte: 255 is -1, no item.
  panel.bodyDividing = static_cast<int8_t>(item.ebBodyDividing);
  panel.showBodyDividing = item.hasBodyDividing != 0;
  panel.showGaijiReplace = item.hasGaiji != 0;
  if (FormatHas(formats, item.formatName, &FormatCapabilities::userText)) {
    if (platform::IsRegularFile(platform::ResolvedOrSame(item.sourcePath))) {
      panel.showUserDicInfo = true;
      ReadUserDicInfo(item.sourcePath.c_str(), panel.userDicTitle, panel.userDicAuthor);
    }
  } else if (FormatHas(formats, item.formatName, &FormatCapabilities::importedBinary)) {
    panel.showBinaryDic = true;
    panel.vrbHeadToKeyword = item.vrbHeadToKeyword != 0;
  } else if (FormatHas(formats, item.formatName, &FormatCapabilities::noFullText)) {
    // The record keeps its byte.
    panel.fullTextEnabled = false;
    panel.useFullText = false;
  }
  return panel;
}

void StoreDictionaryPanel(const DicInfoPanel& panel, VRDicListDBItem& item) {
  item.useForwardIndex = panel.useForward;
  item.useBackwardIndex = panel.useBackward;
  item.useKeywordIndex = panel.useKeyword;
  item.useMenuIndex = panel.useMenu;
  item.useFullTextIndex = panel.useFullText;
  item.ebBodyDividing = static_cast<uint8_t>(panel.bodyDividing);
  item.vrbHeadToKeyword = panel.vrbHeadToKeyword;
}

std::string IndexKindsOf(const VRDicListDBItem& item) {
  std::string kinds;
  if (item.hasForwardIndex) kinds += kIndexForward;
  if (item.hasBackwardIndex) kinds += kIndexBackward;
  if (item.hasKeywordIndex) kinds += kIndexKeyword;
  kinds += kIndexFullText;
  return kinds;
}

DictionaryShelf::DictionaryShelf(std::string prefFolder, FormatTable formats,
                                 EbBookInspector inspect)
    : prefFolder_(std::move(prefFolder)), formats_(formats), inspect_(inspect) {}

std::string DictionaryShelf::WorkingFolder(const VRDicListDBItem& item) const {
  return DictionaryDataDir(prefFolder_, item.code);
}

std::string DictionaryShelf::IndexFolder() const { return prefFolder_ + "/index"; }

void DictionaryShelf::Load() {
  platform::CreateDirectories(prefFolder_);
  // Before anything reads or writes an index: a rewrite that a crash cut
  // short is finished (its commit marker exists) or discarded.
  if (platform::IsDirectory(IndexFolder())) {
    for (char kind : kIndexFileKinds) RecoverIndexFiles(IndexFolder(), kind);
  }
  LoadLocalIdTable(prefFolder_.c_str(), localIds);
  ReadDicList(prefFolder_.c_str(), dicList);
}

bool DictionaryShelf::SaveDicList() const { return WriteDicList(prefFolder_.c_str(), dicList); }

std::vector<std::string> DictionaryShelf::UnsavedNames() const {
  std::vector<VRDicListDBItem> onDisk;
  ReadDicList(prefFolder_.c_str(), onDisk);
  const std::vector<std::string> names = DistinguishingNames(dicList);
  std::vector<std::string> unsaved;
  for (size_t row = 0; row < dicList.size(); ++row) {
    if (std::find(onDisk.begin(), onDisk.end(), dicList[row]) == onDisk.end()) unsaved.push_back(names[row]);
  }
  return unsaved;
}

AddOutcome DictionaryShelf::AddDictionaryToList(const std::u16string& title,
                                                const std::string& formatName,
                                                const std::string& sourcePath,
                                                const std::string& fingerprintFile,
                                                const std::optional<std::string>& code,
                                                bool ftsDefaultOn, ShelfProgress& progress) {
  AddOutcome outcome;
  if (dicList.size() >= kMaxDictionaries) {
    outcome.result = AddResult::kListFull;
    return outcome;
  }
  // A path cut short would name another place: such a dictionary cannot be listed.
  if (sourcePath.size() > kDicListTextMax) {
    outcome.result = AddResult::kPathTooLong;
    return outcome;
  }
  progress.StepProgress();
  std::string dicCode;
  if (code) {
    dicCode = *code;
  } else if (!ComputeDictionaryFingerprint(fingerprintFile, dicCode)) {
    outcome.result = AddResult::kNoCode;
    return outcome;
  }
  progress.StepProgress();
  const auto listed = std::find_if(dicList.begin(), dicList.end(),
                                   [&](const VRDicListDBItem& item) { return item.code == dicCode; });
  if (listed != dicList.end()) {
    outcome.result = AddResult::kAlreadyListed;
    outcome.listedRow = static_cast<size_t>(listed - dicList.begin());
    return outcome;
  }

  // A code keeps the id it once received; a new one gets the smallest free
  // id. The table takes it only once the list holding it is on disk: a
  // refused registration leaves no trace.
  bool tableChanged = false;
  LocalIdTable ids = localIds;
  const uint32_t id = AssignLocalId(ids, dicList, dicCode, &tableChanged);
  if (id == 0) {
    outcome.result = AddResult::kNoDictionaryId;
    return outcome;
  }

  // The title as the record holds it, for the reader and the list alike.
  const std::string displayName(FitDicListText(WideToUtf8(title)));
  const std::string dataDir = DictionaryDataDir(prefFolder_, dicCode);
  std::unique_ptr<CVRDictionary> dictionary =
      CreateDictionary(formats_, displayName, formatName, sourcePath, dataDir, dicCode, id);
  if (!dictionary) {
    outcome.result = AddResult::kNotOpened;
    return outcome;
  }
  progress.ShowProgressText(Utf8ToWide(displayName));

  VRDicListDBItem item;
  item.status = FormatHas(formats_, formatName, &FormatCapabilities::userText) ? "-" : kDicStatusNotBuilt;
  item.displayName = displayName;
  item.formatName = formatName;
  item.sourcePath = sourcePath;
  item.code = dicCode;
  item.id = id;
  item.hasForwardIndex = dictionary->SupportsForwardIndex();
  item.hasBackwardIndex = dictionary->SupportsBackwardIndex();
  item.hasKeywordIndex = dictionary->SupportsKeywordIndex();
  item.hasMenuIndex = dictionary->HasMenu();
  item.useForwardIndex = dictionary->SupportsForwardIndex();
  item.useBackwardIndex = dictionary->SupportsBackwardIndex();
  item.useKeywordIndex = dictionary->SupportsKeywordIndex();
  item.useMenuIndex = dictionary->HasMenu();
  item.useFullTextIndex = ftsDefaultOn && !FormatHas(formats_, formatName, &FormatCapabilities::noFullText);
  const EbBookInfo eb = inspect_(formats_, *dictionary, formatName);
  item.hasBodyDividing = eb.isEbBook;
  item.hasGaiji = eb.isEbBook && eb.hasGaiji;
  item.gaijiSpare = item.hasGaiji;
  item.ebBodyDividing = eb.isEbBook ? DefaultEbBodyDividing(dictionary->displayName) : 255;
  item.vrbHeadToKeyword = 1;
  dictionary.reset();

  // Only now that the new dictionary opened does it replace the entry
  // registered from the same place.
  const auto same = std::find_if(dicList.begin(), dicList.end(), [&](const VRDicListDBItem& listed) {
    return listed.sourcePath == sourcePath;
  });
  std::optional<VRDicListDBItem> replaced;
  if (same != dicList.end()) {
    outcome.replacedRow = static_cast<size_t>(same - dicList.begin());
    replaced = std::move(*same);
    dicList.erase(same);
  }
  dicList.push_back(std::move(item));
  progress.ShowProgressText(std::u16string());
  if (!SaveDicList()) {
    // Not on disk, not listed: the viewer would never see it, and it
    // would be gone after a restart.
    dicList.pop_back();
    if (replaced) {
      dicList.insert(dicList.begin() + static_cast<std::ptrdiff_t>(*outcome.replacedRow), std::move(*replaced));
    }
    outcome.replacedRow.reset();
    outcome.result = AddResult::kNotSaved;
    return outcome;
  }
  localIds = std::move(ids);
  // Not kept, the id is still the list's: a new code never receives an id
  // the list holds. Only this dictionary, removed and registered again,
  // could then get another one.
  if (tableChanged) outcome.localIdsSaved = SaveLocalIdTable(prefFolder_.c_str(), localIds);
  // A folder that cannot be made now is made by the index run before it
  // writes there; the list does not depend on it.
  platform::CreateDirectories(dataDir);
  outcome.result = AddResult::kAdded;
  return outcome;
}

DictionaryShelf::RemovalOutcome DictionaryShelf::RemoveDictionaries(const std::vector<size_t>& rows,
                                                                   ShelfProgress& progress) {
  RemovalOutcome outcome;
  std::vector<size_t> selected;
  for (size_t row : rows) {
    if (row < dicList.size()) selected.push_back(row);
  }
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  const std::vector<std::string> names = DistinguishingNames(dicList);
  // Text user dictionaries have no index files; unbuilt ones have no words.
  auto hasWords = [&](const VRDicListDBItem& item) {
    return !FormatHas(formats_, item.formatName, &FormatCapabilities::userText) && item.status == kDicStatusOK;
  };
  // Before any word goes, dic_list says "not built" for those whose words
  // go: a list that cannot be written then leaves everything as it was,
  // and one written later never says "OK" for words no longer there.
  std::vector<size_t> indexed;
  for (size_t row : selected) {
    if (hasWords(dicList[row])) indexed.push_back(row);
  }
  for (size_t row : indexed) dicList[row].status = kDicStatusNotBuilt;
  if (!indexed.empty() && !SaveDicList()) {
    for (size_t row : indexed) dicList[row].status = kDicStatusOK;
    return outcome;
  }
  const std::vector<VRDicListDBItem> onDisk = dicList;

  const std::string indexFolder = IndexFolder();
  for (size_t row : selected) {
    const VRDicListDBItem& item = dicList[row];
    bool removed = true;
    if (std::binary_search(indexed.begin(), indexed.end(), row)) {
      progress.ShowProgressText(Utf8ToWide(names[row]));
      progress.ShowStepText(u"インデックスを削除しています...");
      // Each kind has files of its own: the kinds are rewritten side by
      // side, so their writes and flushes to the disk overlap.
      const std::string kinds = IndexKindsOf(item);
      std::vector<char> done(kinds.size(), 0);
      std::vector<std::function<void()>> jobs;
      for (size_t k = 0; k < kinds.size(); ++k) {
        jobs.push_back([&, k] { done[k] = RemoveDictionaryFromIndex(indexFolder, item.id, kinds[k]); });
      }
      RunSideBySide(jobs);
      removed = std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
      outcome.wordsRemoved = true;
      progress.ShowProgressText(std::u16string());
      progress.ShowStepText(std::u16string());
    }
    // A dictionary whose words could not be taken out stays listed, as
    // built, so that its removal can be tried again: its words would
    // otherwise remain under an id that a new dictionary may receive.
    if (removed) {
      outcome.removedRows.push_back(row);
    } else {
      dicList[row].status = kDicStatusOK;
      outcome.keptNames.push_back(names[row]);
    }
  }
  for (auto it = outcome.removedRows.rbegin(); it != outcome.removedRows.rend(); ++it) {
    dicList.erase(dicList.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  outcome.saved = SaveDicList();
  if (!outcome.saved) {
    // The file still lists them all, as it was written before the words went.
    dicList = onDisk;
    outcome.removedRows.clear();
  }
  return outcome;
}

DictionaryShelf::IndexRemovalOutcome DictionaryShelf::RemoveAllIndexes() {
  IndexRemovalOutcome outcome;
  const std::vector<VRDicListDBItem> before = dicList;
  for (size_t i = 0; i < dicList.size(); ++i) {
    if (FormatHas(formats_, dicList[i].formatName, &FormatCapabilities::userText)) continue;
    dicList[i].status = kDicStatusNotBuilt;
    outcome.changedRows.push_back(i);
  }
  // The list says so on disk first: a list that cannot be written leaves
  // the index files in use, as the file still has them.
  if (!SaveDicList()) {
    dicList = before;
    outcome.changedRows.clear();
    return outcome;
  }
  outcome.saved = true;
  const std::string indexFolder = IndexFolder();
  ClearFolder(Utf8ToWide(indexFolder));
  platform::CreateDirectories(indexFolder);
  return outcome;
}
