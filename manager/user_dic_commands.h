// What the manager's user dictionary commands decide, free of window code:
// the ".html" name of a new text user dictionary, and whether a chosen file
// may be added to the list.
#pragma once

#include <cstdint>
#include <string>

// A text user dictionary stays editable up to this size (the "10MB" of the
// messages); larger sources must become binary user dictionaries.
inline constexpr uint64_t kTextDicSizeLimit = 10240000;

// The title of a user dictionary that has none yet.
inline constexpr const char* kUntitledDicName = "名称未設定";

// The name as given when the extension of its last component (from its last
// dot) is exactly ".html", else the name with ".html" appended.
std::string WithHtmlExtension(const std::string& name);

// A file chosen to be added to the list as a text user dictionary.
struct UserDicToAdd {
  enum class Verdict {
    kOk,
    kNotTextDic,  // no VRText marker or ID in its head (or it cannot be read)
    kTooLarge,    // over kTextDicSizeLimit, or of unknown size
  };
  Verdict verdict = Verdict::kNotTextDic;
  std::string id;     // its VRText ID
  std::string title;  // UTF-8; kUntitledDicName when the head has none
};
UserDicToAdd CheckUserDicToAdd(const std::string& path);
