/*
 * Sorts the outcomes of a folder scan into counters, flags and lists of ready-made lines, and
 * turns them into the closing message in Japanese. Found and Skipped each add to these as the scan
 * goes on, shortening paths through Shown; both can add to the list of unreadable items. Message
 * reads the collected state without changing it, so it can be called repeatedly, and outcomes
 * recorded after a call appear in the next one.
 */
#include "manager/discovery_report.h"

#include <utility>

#include "common/encoding.h"
#include "manager/message_text.h"

DiscoveryReport::DiscoveryReport(std::string root, FormatTable formats)
    : root_(std::move(root)), formats_(formats) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::string DiscoveryReport::Shown(const std::string& path) const {
  // With root "/data", "/data/x" is shown as "x". "/database/x" stays whole because a '/' must
  // follow the root, and "/data/" stays whole because nothing would be left to show.
  if (path.size() > root_.size() + 1 && path.compare(0, root_.size(), root_) == 0 && path[root_.size()] == '/') {
    return path.substr(root_.size() + 1);
  }
  return path;
}

void DiscoveryReport::Found(const DiscoveryHit& hit, AddResult result, const ListedDictionary* listed) {
  // Null when the table has no such format, so each use of row below checks it first.
  const FormatRow* row = FindFormat(formats_, hit.formatName);
  const std::string named = WideToUtf8(hit.title) + "（" + hit.formatName + "：" + Shown(hit.sourcePath) + "）";
  switch (result) {
    case AddResult::kAdded:
      ++added_;
      // Such a dictionary counts as added and is also named in a list of its own.
      if (row && !IsFormatSupported(*row)) addedUnread_.push_back(named);
      break;
    case AddResult::kAlreadyListed:
      ++alreadyListed_;
      // Which one and where; a copy found elsewhere says where it was found.
      if (listed) {
        // Uses the registered name and full path, not the title just found. A different source
        // path is appended after it; the same path adds nothing.
        std::string line = listed->name + "（" + listed->path + (listed->gone ? "：この場所にはもうありません" : "") + "）";
        listedGone_ = listedGone_ || listed->gone;
        if (listed->path != hit.sourcePath) line += "と同じ辞書：" + Shown(hit.sourcePath);
        listed_.push_back(std::move(line));
      }
      break;
    // A single flag: hits refused for this reason are not named one by one.
    case AddResult::kListFull: listFull_ = true; break;
    case AddResult::kNoCode: unreadable_.push_back(Shown(hit.fingerprintFile)); break;
    case AddResult::kPathTooLong: pathTooLong_.push_back(named); break;
    case AddResult::kNotSaved: notSaved_.push_back(named); break;
    case AddResult::kNotOpened:
    case AddResult::kNoDictionaryId:
      // A known format without a step is reported as not supported yet; a format missing from the
      // table falls under "could not be opened".
      if (row && !row->step) {
        notSupported_.push_back(named);
      } else {
        notOpened_.push_back(named);
      }
      break;
  }
}

void DiscoveryReport::Skipped(const DiscoverySkip& skip) {
  std::string line = Shown(skip.path);
  if (line == root_ || line.empty()) line = skip.path;
  // The label depends on what is known: title（format：path）, title（path）, path（format）, or the bare
  // path.
  if (!skip.title.empty()) {
    line = skip.title + "（" + (skip.formatName.empty() ? "" : skip.formatName + "：") + line + "）";
  } else if (!skip.formatName.empty()) {
    line += "（" + skip.formatName + "）";
  }
  switch (skip.reason) {
    case DiscoverySkipReason::kUnreadable: unreadable_.push_back(std::move(line)); break;
    case DiscoverySkipReason::kDamaged: damaged_.push_back(std::move(line)); break;
    case DiscoverySkipReason::kNotAFile: notFiles_.push_back(std::move(line)); break;
    case DiscoverySkipReason::kMissing: missing_.push_back(std::move(line)); break;
    case DiscoverySkipReason::kCompressed: compressed_.push_back(std::move(line)); break;
  }
}

std::string DiscoveryReport::Message() const {
  std::string text = kDiscoveryFinishedText;
  text += "\n\n";
  if (added_ > 0) {
    text += std::to_string(added_) + "件の辞書を登録しました。";
  } else {
    text += "新しく登録できる辞書は見つかりませんでした。";
  }
  // This count can exceed the names listed below, since a hit passed without its registered entry
  // is counted but adds no line.
  if (alreadyListed_ > 0) text += "\n" + std::to_string(alreadyListed_) + "件の辞書はすでに登録されています。";
  if (listFull_) text += "\n辞書の数が上限の65535に達したため、残りは登録しませんでした。";
  AppendNamedList(text, "すでに登録されている辞書（登録されている名前と場所）：", listed_);
  // Written once, however many of the dictionaries listed just above have moved.
  if (listedGone_) text += "\n" + std::string(kMovedDictionaryAdvice);
  AppendNamedList(text, "次の辞書は辞書リスト（dic_list）を保存できなかったため、登録しませんでした：", notSaved_);
  AppendNamedList(text,
                  "次の辞書はパスが長すぎる（" + std::to_string(kDicListTextMax) +
                      "バイトを超える）ため、登録しませんでした：",
                  pathTooLong_);
  AppendNamedList(text, "次の辞書は登録しましたが、この形式の項目の読み込みにはまだ対応していません：", addedUnread_);
  AppendNamedList(text, "次の辞書はこの形式にまだ対応していないため、登録しませんでした：", notSupported_);
  AppendNamedList(text, "次の辞書は開けなかったため、登録しませんでした（ファイルが壊れているか、この版にはまだ対応していません）：",
             notOpened_);
  AppendNamedList(text,
             "次の辞書はebzipで圧縮されたEBの本です。圧縮された本は読めないため、登録しませんでした"
             "（ebunzipで展開してから、もう一度追加して下さい）：",
             compressed_);
  AppendNamedList(text, "次の辞書はカタログにありますが、本文のファイルが見つからなかったため、登録しませんでした：", missing_);
  AppendNamedList(text, "次のものは名前付きパイプやデバイスで、辞書のファイルではないため、読まずに飛ばしました：", notFiles_);
  AppendNamedList(text, "次のファイルまたはフォルダは読み込めなかったため、飛ばしました：", unreadable_);
  AppendNamedList(text, "次のファイルは辞書のファイルの名前ですが、内容を認識できなかったため飛ばしました（壊れている可能性があります）：",
             damaged_);
  // Holds one path: a later LocalIdsNotSaved call replaces an earlier one.
  if (!localIdsNotSaved_.empty()) text += "\n\n" + LocalIdsNotSavedText(localIdsNotSaved_);
  return text;
}

std::string ScanIndexQuestion(const std::vector<std::string>& names) {
  std::string text;
  AppendNamedList(text, "次の辞書はまだインデックスが作成されていないため、検索に使えません：", names);
  // The text tells the user that answering "no" leaves the registered dictionaries selected and
  // that the index can be built later, so the caller's handling of "no" has to agree with it.
  text +=
      "\n\n今すぐこれらの辞書のインデックスを作成しますか？\n"
      "（「いいえ」のときは、登録した辞書を選んだままにします。あとで「インデックス作成」を押すと作成できます）";
  return text;
}
