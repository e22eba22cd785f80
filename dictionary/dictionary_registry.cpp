#include "dictionary/dictionary_registry.h"


#include "dictionary/dic_list.h"

DictionaryRegistry& DictionaryRegistry::Instance() {
  // Filled once by the viewer's start-up; the objects live until the process ends.
  static DictionaryRegistry registry;
  return registry;
}

void DictionaryRegistry::Set(uint32_t id, std::unique_ptr<CVRDictionary> dictionary) {
  if (!dictionary) {
    map_.erase(id);
    return;
  }
  map_[id] = std::move(dictionary);
}

CVRDictionary* DictionaryRegistry::Find(uint32_t id) const {
  auto it = map_.find(id);
  return it == map_.end() ? nullptr : it->second.get();
}

std::function<bool()> SearchAbortCallback;

bool SearchAbortRequested() { return SearchAbortCallback && SearchAbortCallback(); }

CVRDictionary* FindDictionaryByCode(const DictionaryRegistry& registry, const std::string& code) {
  // A code taken from a page or a media name that is not one of ours names
  // no dictionary (and so never leads to a folder).
  if (!IsValidDictionaryCode(code)) return nullptr;
  for (const auto& [id, dic] : registry) {
    if (dic->code == code) return dic.get();
  }
  return nullptr;
}

CVRDictionary* FindDictionaryByCode(const std::string& code) {
  return FindDictionaryByCode(DictionaryRegistry::Instance(), code);
}
