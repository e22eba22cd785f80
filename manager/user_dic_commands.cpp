#include "manager/user_dic_commands.h"

#include "dictionary/file_helpers.h"
#include "platform/path.h"
#include "userdic/text_dic_format.h"
#include "userdic/user_dic_info.h"

std::string WithHtmlExtension(const std::string& name) {
  return platform::ExtensionOf(name) == ".html" ? name : name + ".html";
}

UserDicToAdd CheckUserDicToAdd(const std::string& path) {
  UserDicToAdd result;
  // The ID test comes first: a file that is neither is told it is no
  // text user dictionary.
  if (!ReadTextDicId(path.c_str(), result.id)) return result;
  const int64_t size = GetFileSizeA(path.c_str());
  if (size < 0 || static_cast<uint64_t>(size) > kTextDicSizeLimit) {
    result.verdict = UserDicToAdd::Verdict::kTooLarge;
    return result;
  }
  std::string author;
  ReadUserDicInfo(path.c_str(), result.title, author);
  if (result.title.empty()) result.title = kUntitledDicName;
  result.verdict = UserDicToAdd::Verdict::kOk;
  return result;
}
