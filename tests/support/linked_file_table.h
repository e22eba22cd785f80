// The one table of temp media names that every reader's tests run through
// the base operation CVRDictionary::MakeLinkedFile: the reader's own name
// is made once, and nothing is ever made (or replaced) for a hostile name,
// another dictionary's code, "..", a folder other than the temp folder, or
// a path where something already stands.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "dictionary/temp_media.h"
#include "dictionary/vr_dictionary.h"
#include "platform/atomic_file.h"
#include "platform/file.h"

namespace test_support {

// ownName: the reader's part of a name it writes into its pages (mark, key
// and extension, "_G1.jpg") whose media it holds; empty for a reader
// without media, which then makes nothing at all. The preference folder's
// temp folder must exist; elsewhere is another existing folder.
inline void ExpectLinkedFileTable(CVRDictionary& dic, const std::string& ownName, const std::string& elsewhere) {
  namespace fs = std::filesystem;
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  ASSERT_TRUE(fs::is_directory(temp));
  const std::string name = ownName.empty() ? "_G0123.jpg" : ownName;
  const MediaRef own = MakeMediaRef(dic.code, name);
  const std::string ownPath = temp + "/" + TempMediaName(own);
  auto read = [](const std::string& path) {
    std::string bytes;
    platform::ReadFile(path, bytes);
    return bytes;
  };
  fs::remove(ownPath);
  auto listFolder = [](const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listFolder(temp);
  const std::vector<std::string> beside = listFolder(fs::path(temp).parent_path().string());

  // The reader's own name: made, and only once.
  EXPECT_EQ(dic.MakeLinkedFile(temp, own), !ownName.empty());
  EXPECT_EQ(fs::exists(ownPath), !ownName.empty());
  const std::string made = read(ownPath);
  if (!ownName.empty()) {
    EXPECT_FALSE(made.empty());
    EXPECT_TRUE(dic.MakeLinkedFile(ownPath));  // the path form: the same file, left as it is
    EXPECT_EQ(read(ownPath), made);
  }

  // Whatever stands at the path stays: a file, a folder, a link that leads
  // out of the folder (never followed).
  EXPECT_TRUE(platform::WriteFileAtomically(ownPath, "kept"));
  dic.MakeLinkedFile(temp, own);
  EXPECT_EQ(read(ownPath), "kept");
  fs::remove(ownPath);
  fs::create_directory(ownPath);
  dic.MakeLinkedFile(temp, own);
  EXPECT_TRUE(fs::is_directory(ownPath));
  fs::remove(ownPath);
  const std::string target = elsewhere + "/link-target";
  ASSERT_EQ(::symlink(target.c_str(), ownPath.c_str()), 0);
  dic.MakeLinkedFile(temp, own);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(ownPath));
  fs::remove(ownPath);

  // Another dictionary's code, a folder other than the temp folder (also
  // one reached through ".."), names that are not plain file names.
  const std::string other = dic.code == "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" ? "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"
                                                                           : "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
  const MediaRef otherCode = MakeMediaRef(other, name);
  EXPECT_FALSE(dic.MakeLinkedFile(temp, otherCode));
  EXPECT_FALSE(dic.MakeLinkedFile(temp + "/" + TempMediaName(otherCode)));
  EXPECT_FALSE(dic.MakeLinkedFile(elsewhere, own));
  EXPECT_FALSE(dic.MakeLinkedFile(elsewhere + "/" + TempMediaName(own)));
  EXPECT_FALSE(dic.MakeLinkedFile(temp + "/../" + TempMediaName(own)));
  EXPECT_FALSE(dic.MakeLinkedFile(temp + "/sub/../" + TempMediaName(own)));
  const std::string prefix = kTempMediaNamePrefix + dic.code;
  const std::vector<std::string> hostile = {
      prefix,                                  // no name after the code
      prefix + "_",                            // half a mark
      prefix + name.substr(0, 2) + "..",       // ".."
      prefix + name.substr(0, 2) + "../../x",  // a path
      prefix + name.substr(0, 2) + "a b",      // a space
      prefix + name.substr(0, 2) + "a\\b",     // a backslash
      prefix + "X" + name.substr(1),           // no "_" opening the mark
      "x" + prefix + name,                     // no "vrd_" opening the name
      "vrd_" + std::string(32, 'g') + name,    // no code
  };
  for (const std::string& bad : hostile) {
    EXPECT_FALSE(dic.MakeLinkedFile(temp + "/" + bad)) << bad;
    // The same parts handed over as a MediaRef.
    if (bad.starts_with(prefix)) {
      EXPECT_FALSE(dic.MakeLinkedFile(temp, MakeMediaRef(dic.code, bad.substr(prefix.size())))) << bad;
    }
  }
  EXPECT_FALSE(dic.MakeLinkedFile(temp, MediaRef{dic.code, name.substr(0, 2), "../x", ""}));
  EXPECT_FALSE(dic.MakeLinkedFile(temp, MediaRef{dic.code, "/", "x", ""}));

  // Nothing else was written: not in the temp folder, not beside it, not
  // elsewhere.
  EXPECT_EQ(listFolder(temp), before);
  EXPECT_EQ(listFolder(fs::path(temp).parent_path().string()), beside);
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // Deleted, the file is made again the same.
  if (!ownName.empty()) {
    EXPECT_TRUE(dic.MakeLinkedFile(temp, own));
    EXPECT_EQ(read(ownPath), made);
    fs::remove(ownPath);
  }
}

}  // namespace test_support
