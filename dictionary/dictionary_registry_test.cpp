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

class FakeRoboword : public CVRDictionary, public RobowordLinkTarget {
 public:
  FakeRoboword(uint32_t id, uint32_t number) : CVRDictionary("RW", kCodeA, id, "/none"), number_(number) {}
  uint32_t GetRobowordNumber() const override { return number_; }

 private:
  uint32_t number_;
};

// Another format that happens to carry a number of its own.
class OtherNumbered : public CVRDictionary {
 public:
  explicit OtherNumbered(uint32_t id) : CVRDictionary("X", kCodeB, id, "/none") {}
  uint32_t number = 0x1A2B;
};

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
  CVRDictionary* later = replacement.get();
  registry.Set(30, std::move(replacement));
  EXPECT_EQ(registry.Find(30), later);
  EXPECT_EQ(registry.size(), 2u);

  std::vector<uint32_t> ids;
  for (const auto& [id, dic] : registry) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{10, 30}));
}

TEST(DictionaryRegistryTest, FindByCode) {
  DictionaryRegistry registry;
  EXPECT_EQ(FindDictionaryByCode(registry, kCodeA), nullptr);
  registry.Set(7, Plain(kCodeA, 7));
  registry.Set(3, Plain(kCodeA, 3));
  registry.Set(5, Plain(kCodeB, 5));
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
    EXPECT_EQ(found ? found->id : 0u, c.id) << c.code;
  }
}

TEST(DictionaryRegistryTest, FindRobowordByNumber) {
  DictionaryRegistry registry;
  uint32_t id = 0;
  EXPECT_EQ(FindRobowordDictionary(registry, "1A2B", &id), nullptr);

  registry.Set(2, std::make_unique<OtherNumbered>(2));
  registry.Set(8, std::make_unique<FakeRoboword>(8, 0x1A2B));
  registry.Set(6, std::make_unique<FakeRoboword>(6, 0x1A2B));
  registry.Set(4, std::make_unique<FakeRoboword>(4, 0xFFFFFFFF));

  struct Case {
    const char* text;
    uint32_t id;  // 0: none
  } cases[] = {
      {"0x1A2B", 6}, {" 1a2b", 6}, {"1A2B", 6}, {"\t0X1a2b_rest", 6}, {"1a2bg", 6},
      {"ffffffff", 4}, {"123456789", 4},  // too large for 32 bits saturates
      {"ghij", 0}, {"", 0}, {"   ", 0}, {nullptr, 0}, {"2", 0},
  };
  for (const Case& c : cases) {
    uint32_t out = 12345;
    CVRDictionary* found = FindRobowordDictionary(registry, c.text, &out);
    EXPECT_EQ(found ? found->id : 0u, c.id) << (c.text ? c.text : "(null)");
    EXPECT_EQ(out, c.id ? c.id : 12345u) << (c.text ? c.text : "(null)");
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
  SearchAbortCallback = saved;
}

TEST(DictionaryRegistryTest, ProcessRegistryIsOneObject) {
  EXPECT_EQ(&DictionaryRegistry::Instance(), &DictionaryRegistry::Instance());
  EXPECT_EQ(FindDictionaryByCode(kCodeA), nullptr);
  uint32_t id = 0;
  EXPECT_EQ(FindRobowordDictionary("1", &id), nullptr);
}

}  // namespace
