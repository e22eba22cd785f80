/*
 * Tests the lookup of a dictionary by its hexadecimal number, with fakes in a local registry and
 * then through the overload that uses the process-wide one.
 */
#include "readers/formats/roboword/roboword_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const std::string kCodeA = "0123456789ABCDEF0123456789ABCDEF";
const std::string kCodeB = "FEDCBA9876543210FEDCBA9876543210";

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

TEST(RobowordLinkTest, FindRobowordByNumber) {
  DictionaryRegistry registry;
  uint32_t id = 0;
  EXPECT_EQ(FindRobowordDictionary(registry, "1A2B", &id), nullptr);

  // Id 2 holds the same number in a plain field but is no RobowordLinkTarget, so the lookup must
  // pass over it. Id 8 is added before id 6, yet 6 is expected: the lower id wins, not the earlier
  // insertion.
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
    // A value that no case expects as an id, so that a write on a failed lookup shows.
    uint32_t out = 12345;
    CVRDictionary* found = FindRobowordDictionary(registry, c.text, &out);
    EXPECT_EQ(found ? found->id : 0u, c.id) << (c.text ? c.text : "(null)");
    EXPECT_EQ(out, c.id ? c.id : 12345u) << (c.text ? c.text : "(null)");
  }
}

TEST(RobowordLinkTest, ProcessRegistryHasNoneAtStart) {
  uint32_t id = 0;
  // Holds only while nothing in this process has registered a Roboword dictionary numbered 1.
  EXPECT_EQ(FindRobowordDictionary("1", &id), nullptr);
}

}  // namespace
