/*
 * Builds the manager's message texts by appending to one string. AppendNamedList supplies the
 * bulleted block, which ListNotSavedText reuses as the start of its message.
 */
#include "manager/message_text.h"

#include "dictionary/dic_list.h"

namespace {

// A list longer than this is cut, with the number left out.
constexpr size_t kMaxListed = 15;

}  // namespace

void AppendNamedList(std::string& text, std::string_view heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  text += "\n\n";
  text += heading;
  // A cut list gives its last line to the count, so the bullets never exceed fifteen: 15 entries
  // are all shown, while 16 give 14 names and "ほか2件".
  const size_t shown = lines.size() > kMaxListed ? kMaxListed - 1 : lines.size();
  for (size_t i = 0; i < shown; ++i) text += "\n・" + lines[i];
  if (shown < lines.size()) text += "\n・ほか" + std::to_string(lines.size() - shown) + "件";
}

std::string ListNotSavedText(std::string_view heading, const std::vector<std::string>& names,
                             std::string_view listPath) {
  std::string text;
  AppendNamedList(text, heading, names);
  // The block begins with two line breaks, dropped here because the heading opens the message.
  // Without names the block is empty and substr(2) would throw, so the heading is used alone.
  text = names.empty() ? std::string(heading) : text.substr(2);
  text += "\n\n辞書リスト：";
  text += listPath;
  return text;
}

std::string AlreadyListedText(std::string_view listedName, std::string_view listedPath, std::string_view addedPath,
                              bool listedGone) {
  std::string text = "この辞書はすでに登録されています：\n・";
  text += listedName;
  text += "\n　";
  text += listedPath;
  if (listedGone) text += "（この場所にはもうありません）";
  // With equal paths the second one would say nothing new; otherwise it is called a copy only
  // while the registered files still exist.
  if (addedPath != listedPath) {
    text += "\n\n追加しようとした次のファイルは、登録されているこの辞書と同じ辞書です";
    text += listedGone ? "：\n　" : "（別の場所にあるコピー）：\n　";
    text += addedPath;
  }
  if (listedGone) text += "\n\n" + std::string(kMovedDictionaryAdvice);
  return text;
}

std::string LocalIdsNotSavedText(std::string_view localIdPath) {
  return "辞書は登録しましたが、辞書IDの表（local_id）を保存できませんでした。登録した辞書を削除してから登録し直すと、"
         "別の辞書IDになることがあります：\n" +
         std::string(localIdPath);
}

std::string PathTooLongText(std::string_view path) {
  return "辞書のパスが長すぎる（" + std::to_string(kDicListTextMax) + "バイトを超える）ため、辞書リストに登録できません：\n" +
         std::string(path);
}
