#include "dictionary/temp_media.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/preferences.h"
#include "dictionary/vr_dictionary.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

TEST(TempMediaName, PartsAndNamesBothWays) {
  const struct {
    const char* name;  // after "vrd_" and the code
    MediaRef parts;
  } cases[] = {
      {"_G0001A2B3.jpg", {kCode, "_G", "0001A2B3", ".jpg"}},
      {"_0000102030405", {kCode, "_0", "000102030405", ""}},
      {"_9AB.C1.wav", {kCode, "_9", "AB.C1", ".wav"}},  // the last "." opens the extension
      {"_Aapple.mp3", {kCode, "_A", "apple", ".mp3"}},
      {"_S.wav", {kCode, "_S", "", ".wav"}},
  };
  for (const auto& c : cases) {
    const std::string file = std::string("vrd_") + kCode + c.name;
    EXPECT_EQ(MakeMediaRef(kCode, c.name), c.parts) << c.name;
    EXPECT_EQ(TempMediaName(c.parts), file);
    EXPECT_EQ(ParseTempMediaName(file), c.parts) << c.name;
  }
  for (const std::string& bad :
       {std::string("vrd_") + kCode, std::string("vrd_") + kCode + "_", std::string("vrd_") + kCode + "G1.jpg",
        std::string("vrd_") + kCode + "_G..", std::string("vrd_") + kCode + "_G/x", std::string("vrd_") + kCode + "_G x",
        std::string("vrd_0123456789abcdef0123456789abcdef_G1.jpg"), std::string("VRD_") + kCode + "_G1.jpg",
        std::string("x") + kCode + "_G1.jpg"}) {
    EXPECT_FALSE(ParseTempMediaName(bad)) << bad;
  }
}

// A reader that has the bytes of every name it is asked for, and counts the
// asks: the base's guards decide alone what reaches it.
class AnyMediaDictionary : public CVRDictionary {
 public:
  AnyMediaDictionary() : CVRDictionary("any", kCode, 1, "") {}
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override {
    ++asked[MediaRefName(ref)];
    if (throws) throw 7;
    return "bytes of " + MediaRefName(ref);
  }
  std::map<std::string, int> asked;
  bool throws = false;
};

TEST(MakeLinkedFile, EveryGuardOnceInTheBase) {
  test_support::SettingsSandbox sandbox;
  std::filesystem::create_directories(GetPreferencePathUtf8(kPrefTemp));
  std::filesystem::create_directories(sandbox.Path("elsewhere"));
  AnyMediaDictionary dic;
  test_support::ExpectLinkedFileTable(dic, "_G1.jpg", sandbox.Path("elsewhere"));
  // Only the reader's own, safe names in the temp folder reached it, and
  // only while nothing stood at the path.
  EXPECT_EQ(dic.asked, (std::map<std::string, int>{{"_G1.jpg", 2}}));

  // A reader that throws makes no file.
  dic.throws = true;
  const MediaRef ref = MakeMediaRef(kCode, "_S2.wav");
  EXPECT_FALSE(dic.MakeLinkedFile(GetPreferencePathUtf8(kPrefTemp), ref));
  EXPECT_FALSE(std::filesystem::exists(GetPreferencePathUtf8(kPrefTemp) + "/" + TempMediaName(ref)));
}

TEST(MakeLinkedFile, TheBaseReaderHasNoMedia) {
  test_support::SettingsSandbox sandbox;
  std::filesystem::create_directories(GetPreferencePathUtf8(kPrefTemp));
  std::filesystem::create_directories(sandbox.Path("elsewhere"));
  CVRDictionary dic("plain", kCode, 1, "");
  test_support::ExpectLinkedFileTable(dic, "", sandbox.Path("elsewhere"));
}

}  // namespace
