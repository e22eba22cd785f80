// What a viewer window does when it is created, apart from its controls:
// the folders, the dictionaries it opens, the settings it reads at start and
// the decision on the automatic version check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dic_list.h"
#include "dictionary/dictionary_registry.h"
#include "readers/factory.h"

// Creates the preference folder, its temp and page folders (with missing
// parents). False when one of them could not be made.
bool CreatePreferenceFolders();

// A record the viewer opens: its format is the user's text dictionary in
// `formats` ("VRText") or its status "OK" (both compared exactly), and at
// least one of its use flags (forward, backward, keyword, menu, full text)
// is set.
bool IsUsableDictionary(const VRDicListDBItem& record, FormatTable formats = BuiltInFormats());

// Opens every usable record, in list order, through the factory with the
// record's working folder, and puts each object under the record's id (a
// later record with the same id replaces the earlier object, which is
// destroyed). A record the factory refuses (its files gone or unreadable)
// is passed over and, when `unopened` is given, appended to it, so that the
// window can name it to the user. Returns the number of objects stored.
size_t OpenDictionaries(const std::string& prefFolder, const std::vector<VRDicListDBItem>& records,
                        DictionaryRegistry& registry, FormatTable formats = BuiltInFormats(),
                        std::vector<VRDicListDBItem>* unopened = nullptr);

// The one box the window shows at start about its dictionaries (text and
// caption, UTF-16). Registered dictionaries it could not open are named in
// it by title and by where they were registered (at most
// kUnopenedNamesShown, then how many more). `noneOpened`: no dictionary at
// all could be opened; the box then says to register and index dictionaries
// with Vocashelf. Empty texts when all is well.
struct StartMessage {
  std::u16string text;
  std::u16string caption;
};
inline constexpr size_t kUnopenedNamesShown = 10;
StartMessage StartDictionariesMessage(const std::vector<VRDicListDBItem>& unopened, bool noneOpened);

// The program-wide values a window reads at start, with their defaults.
struct StartSettings {
  bool ignoreFocus = false;
  int32_t ftsIndexSize = 4;           // the manager's fts_index_size when it has data
  int32_t versionCheckDays = 30;      // 0: no automatic check
  double lastVersionChecked = 0;      // OLE date; "now" when never stored
  int32_t incrementalSearchMin = 4;
};
StartSettings ReadStartSettings(double now);

// The local time as an OLE automation date: days since 30 December 1899,
// the fraction the time of day.
double OleDateNow();

// The automatic version check runs when it is on, this is the only viewer
// window, and at least the interval has passed in whole days (each date
// truncated to its day).
bool IsAutomaticVersionCheckDue(const StartSettings& settings, double now, size_t windowCount);
