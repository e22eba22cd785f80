/*
 * Tests the id-keyed dictionary table, the lookup by code and the abort hook. The table tests fill
 * registries of their own, so the process-wide one stays untouched, and the last test relies on
 * that. The hook is a global, so its test saves it and puts it back.
 */
#include "dictionary/dictionary_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kCodeA = "0123456789ABCDEF0123456789ABCDEF";
const std::string kCodeB = "FEDCBA9876543210FEDCBA9876543210";

std::unique_ptr<CVRDictionary> Plain(const std::string& code, uint32_t id) {
  return std::make_unique<CVRDictionary>("D" + std::to_string(id), code, id, "/none");
}


TEST(DictionaryRegistryTest, SetFindReplaceAndOrder) {
  DictionaryRegistry registry;
  EXPECT_TRUE(registry.empty());
  registry.Set(30, Plain(kCodeA, 30));
  registry.Set(10, Plain(kCodeA, 10));
  registry.Set(20, nullptr);  // nothing stored
  EXPECT_EQ(registry.size(), 2u);
  EXPECT_EQ(registry.Find(20), nullptr);
  EXPECT_EQ(registry.size(), 2u);  // a miss adds nothing

  auto replacement = Plain(kCodeB, 30);
  // The raw pointer is read before the move, which leaves replacement null. Comparing it later
  // shows that Find returns this very object and not the one first stored under 30.
  CVRDictionary* later = replacement.get();
  registry.Set(30, std::move(replacement));
  EXPECT_EQ(registry.Find(30), later);
  EXPECT_EQ(registry.size(), 2u);

  std::vector<uint32_t> ids;
  for (const auto& [id, dic] : registry) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{10, 30}));

  // A null object takes the entry out.
  registry.Set(30, nullptr);
  EXPECT_EQ(registry.Find(30), nullptr);
  EXPECT_EQ(registry.size(), 1u);
}

TEST(DictionaryRegistryTest, FindByCode) {
  DictionaryRegistry registry;
  EXPECT_EQ(FindDictionaryByCode(registry, kCodeA), nullptr);
  registry.Set(7, Plain(kCodeA, 7));
  registry.Set(3, Plain(kCodeA, 3));
  registry.Set(5, Plain(kCodeB, 5));
  // The entry's code equals the "abc" searched for below, so only the validity check ahead of the
  // loop can make that lookup null.
  registry.Set(9, Plain("abc", 9));  // not a valid code

  struct Case {
    std::string code;
    uint32_t id;  // 0: none
  } cases[] = {
      {kCodeA, 3},  // lowest id of two with the same code
      {kCodeB, 5},
      {"0123456789abcdef0123456789abcdef", 0},  // case matters
      {"abc", 0},                                // a bad code finds nothing
      {kCodeA + "0", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    CVRDictionary* found = FindDictionaryByCode(registry, c.code);
    // Zero can stand for null because no dictionary here is registered under id 0.
    EXPECT_EQ(found ? found->id : 0u, c.id) << c.code;
  }
}

TEST(DictionaryRegistryTest, AbortHookIsOnlyCalledWhenSet) {
  auto saved = SearchAbortCallback;
  SearchAbortCallback = nullptr;
  EXPECT_FALSE(SearchAbortRequested());

  int calls = 0;
  bool answer = false;
  SearchAbortCallback = [&] {
    ++calls;
    return answer;
  };
  EXPECT_FALSE(SearchAbortRequested());
  answer = true;
  EXPECT_TRUE(SearchAbortRequested());
  EXPECT_EQ(calls, 2);
  // The lambda refers to calls and answer by reference, so it must not stay installed after they
  // go out of scope.
  SearchAbortCallback = saved;
}

TEST(DictionaryRegistryTest, ProcessRegistryIsOneObject) {
  EXPECT_EQ(&DictionaryRegistry::Instance(), &DictionaryRegistry::Instance());
  EXPECT_EQ(FindDictionaryByCode(kCodeA), nullptr);
}

}  // namespace
