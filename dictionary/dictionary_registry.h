// The process-wide table of open dictionaries, keyed by the 32-bit dictionary
// id, and the abort hook that long searches poll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "dictionary/vr_dictionary.h"

class DictionaryRegistry {
 public:
  using Map = std::map<uint32_t, std::unique_ptr<CVRDictionary>>;

  DictionaryRegistry() = default;
  DictionaryRegistry(const DictionaryRegistry&) = delete;
  DictionaryRegistry& operator=(const DictionaryRegistry&) = delete;

  // The registry of this process (the viewer's open dictionaries).
  static DictionaryRegistry& Instance();

  // Puts `dictionary` under `id`; an object already there is replaced (and
  // destroyed). A null object is not stored: it takes the entry of `id` out
  // (a dictionary removed from the list while the viewer runs).
  void Set(uint32_t id, std::unique_ptr<CVRDictionary> dictionary);
  // The object of `id`, or null; never adds an entry.
  CVRDictionary* Find(uint32_t id) const;
  size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }

  // Entries in ascending id order: for (const auto& [id, dic] : registry).
  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }

 private:
  Map map_;
};

// True asks the running long search to stop. Unset means "never abort"; the
// viewer sets it to its Escape-key test before any search can run.
extern std::function<bool()> SearchAbortCallback;
// What long searches call: false while SearchAbortCallback is unset.
bool SearchAbortRequested();

// The registered dictionary whose code equals `code` exactly (case matters),
// the lowest id first; null when none or when `code` is not a valid code
// (IsValidDictionaryCode).
CVRDictionary* FindDictionaryByCode(const DictionaryRegistry& registry, const std::string& code);
CVRDictionary* FindDictionaryByCode(const std::string& code);  // in Instance()
