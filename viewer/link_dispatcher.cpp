#include "viewer/link_dispatcher.h"

#include <algorithm>
#include <string_view>

#include "common/string_utils.h"
#include "dictionary/file_helpers.h"
#include "dictionary/media_links.h"
#include "platform/file.h"
#include "platform/path.h"
#include "readers/format_table.h"

namespace {

constexpr std::string_view kEntryLink = "VRL";
constexpr std::string_view kContinuation = ".ndat";

// The part of the target after its last separator or colon.
std::string TargetName(const std::string& target) {
  const size_t at = target.find_last_of("/\\:");
  return at == std::string::npos ? target : target.substr(at + 1);
}

bool IsLocalPath(const std::string& target) { return target.starts_with('/'); }

// The dictionary's item for one of its locators; a reader that throws
// resolves nothing.
bool Resolve(CVRDictionary& dic, const std::string& locator, uint32_t& item) {
  try {
    return dic.ResolveLink(locator.c_str(), &item);
  } catch (...) {
    return false;
  }
}

LinkDecision Decide(LinkAction action, std::string target = {}, bool stopSound = false) {
  LinkDecision d;
  d.action = action;
  d.target = std::move(target);
  d.stopSound = stopSound;
  return d;
}

LinkDecision Refuse(std::string message) {
  LinkDecision d = Decide(LinkAction::kRefuse);
  d.message = std::move(message);
  return d;
}

LinkDecision Show(std::vector<VRMergedDicEntry> entries) {
  if (entries.empty()) return Decide(LinkAction::kCancel);
  LinkDecision d = Decide(LinkAction::kShowEntries);
  d.entries = std::move(entries);
  return d;
}

// One resolved item of a dictionary as the entries of a page.
LinkDecision ShowItem(const DictionaryRegistry& registry, uint32_t dicId, CVRDictionary& dic, uint32_t item) {
  std::vector<VRMergedDicEntry> entries;
  if (dic.ResolvesLinksToTextPositions()) {
    // An EB book resolves to a text position: the entry starts there.
    entries.push_back(VRMergedDicEntry{dicId, item, {0}});
  } else {
    MergeResultEntries(registry, {VRDicEntry{dicId, item}}, entries);
  }
  return Show(std::move(entries));
}

LinkDecision DispatchPageFolder(const DictionaryRegistry& registry, const std::string& name,
                                const std::vector<std::string>& pieces, const LinkFolders& folders) {
  if (pieces.size() == 3 && pieces[0] == kEntryLink) {
    // The id is read strictly: a piece that is no hexadecimal number names
    // no dictionary.
    const std::optional<uint32_t> id = ParseHexU32(pieces[1]);
    CVRDictionary* dic = id ? registry.Find(*id) : nullptr;
    uint32_t item = 0;
    if (!dic || !Resolve(*dic, pieces[2], item)) return Decide(LinkAction::kCancel);
    return ShowItem(registry, *id, *dic, item);
  }
  if (pieces.size() == 1 && name.ends_with(kContinuation)) {
    // The name has no separator: the file lies in the page folder. A
    // record cut short ends the list, and its counts cannot reach past the
    // file's bytes.
    std::vector<VRMergedDicEntry> entries;
    ReadMergedEntryFile(folders.pageFolder + "/" + name, entries);
    return Show(std::move(entries));
  }
  // A link between two dictionaries of a format that names its target by a
  // number of its own.
  if (const CrossLinkKind* kind = pieces.empty() ? nullptr : FindCrossLinkKind(BuiltInFormats(), pieces[0])) {
    if (pieces.size() < 3 || !ParseHexU32(pieces[1])) return Decide(LinkAction::kCancel);
    uint32_t dicId = 0;
    CVRDictionary* dic = kind->find(registry, pieces[1].c_str(), &dicId);
    uint32_t item = 0;
    if (!dic || !Resolve(*dic, pieces[2], item)) return Decide(LinkAction::kCancel);
    std::vector<VRMergedDicEntry> entries;
    MergeResultEntries(registry, {VRDicEntry{dicId, item}}, entries);
    return Show(std::move(entries));
  }
  // A body page (also with its "#VR_REF"), or another file of the folder.
  return Decide(LinkAction::kLetGo);
}

LinkDecision DispatchTempFolder(const DictionaryRegistry& registry, const std::string& target,
                                const LinkFolders& folders) {
  // Only "vrd_" + the code of a loaded dictionary + "_" + a plain name
  // directly in the temp folder: a dictionary asked to make the file writes
  // exactly there, and no other file of the folder is played or opened.
  const std::string& temp = folders.tempFolder;
  if (target.size() <= temp.size() + 1 || target[temp.size()] != '/') return Decide(LinkAction::kCancel);
  const std::string fileName = target.substr(temp.size() + 1);
  const std::optional<MediaRef> ref =
      fileName.find('/') == std::string::npos ? ParseTempMediaName(fileName) : std::nullopt;
  if (!ref) return Decide(LinkAction::kCancel);
  CVRDictionary* dic = FindDictionaryByCode(registry, ref->code);
  if (!dic) return Decide(LinkAction::kCancel);

  // A page shows in the tab only when its dictionary makes it through the
  // allow-list, with the content policy of every page; a file of that name
  // that would hold bytes of the data as they stand is no page to show
  // anywhere (and is not made).
  const bool page = platform::ExtensionOf(target) == ".html";
  if (page && !dic->MakesLinkedPage(*ref)) return Refuse(UnopenableKindText(target));

  // Made by its dictionary unless it is there already; without a file,
  // playing or opening it fails as for a missing file.
  try {
    dic->MakeLinkedFile(temp, *ref);
  } catch (...) {
  }
  if (IsPlayableMediaFile(target.c_str())) return Decide(LinkAction::kPlaySound, target, true);
  if (IsShellMediaFile(target.c_str())) return Decide(LinkAction::kOpenMedia, target, true);
  // A page the dictionary could not make (no such table) leaves the tab as it is.
  if (page && platform::RegularFileSize(target)) return Decide(LinkAction::kLetGo);
  return Decide(LinkAction::kCancel);
}

// The kinds of a dictionary's own file that the desktop's program for them
// opens, by extension in any letter case: documents (pages among them,
// shown by the user's browser as it shows a local file), pictures, sounds
// and movies. A launcher, a program or a script is none of them.
constexpr std::string_view kDesktopKinds[] = {
    ".HTM", ".HTML", ".XHTML", ".XHT", ".PDF", ".TXT", ".RTF",                           // documents
    ".JPG", ".JPEG", ".PNG", ".GIF", ".BMP", ".TIF", ".TIFF", ".SVG",                    // pictures
    ".WAV", ".MP3", ".OGG", ".WMA", ".MID", ".MIDI", ".AIF", ".AIFF", ".AU", ".M4A",     // sounds
    ".RM", ".RAM", ".AVI", ".MPG", ".MPEG", ".MP4", ".MOV", ".WMV", ".ASF",              // movies
};

bool IsDesktopKind(const std::string& target) {
  const std::string extension = UpperExtensionOf(target);
  return std::find(std::begin(kDesktopKinds), std::end(kDesktopKinds), extension) != std::end(kDesktopKinds);
}

}  // namespace

LinkDecision DispatchLink(const DictionaryRegistry& registry, const std::string& target, const LinkFolders& folders) {
  // The browser's own resource pages (its error pages) are never shown.
  if (target.starts_with("res:")) return Decide(LinkAction::kCancel);

  // What is there now, at the click: a folder, a named pipe or a device
  // would leave the tab (or the player) waiting for ever.
  if (IsLocalPath(target) && !platform::IsRegularFileOrMissing(target)) return Refuse(NotRegularFileText(target));

  const std::string name = TargetName(target);
  std::vector<std::string> pieces;
  SplitString(name, "_", pieces);

  // The folder tests compare the folder's path without a separator after it.
  if (!folders.pageFolder.empty() && target.starts_with(folders.pageFolder))
    return DispatchPageFolder(registry, name, pieces, folders);
  if (!folders.tempFolder.empty() && target.starts_with(folders.tempFolder))
    return DispatchTempFolder(registry, target, folders);

  if (IsLocalPath(target) && IsPlayableMediaFile(target.c_str())) return Decide(LinkAction::kPlaySound, target);
  if (target.starts_with("http:") || target.starts_with("https:")) return Decide(LinkAction::kOpenWebAddress, target);
  // No other kind of address is opened or followed: it could hand the
  // target to any program registered for its scheme.
  if (!IsLocalPath(target)) return Decide(LinkAction::kCancel);
  if (!folders.pageFolder.empty() && target.find(folders.pageFolder) != std::string::npos)
    return Decide(LinkAction::kLetGo);
  // A dictionary's own file: the tab would show it as it stands, past the
  // allow-list and the content policy.
  if (IsDesktopKind(target)) return Decide(LinkAction::kOpenDocument, target);
  return Refuse(UnopenableKindText(target));
}

std::string NotRegularFileText(const std::string& target) {
  return "「" + target + "」は通常のファイルではないため、開けません。";
}

std::string UnopenableKindText(const std::string& target) {
  return "「" + target + "」は開くことのできない種類のファイルです。";
}

std::string UpperExtensionOf(const std::string& target) {
  std::string extension = platform::ExtensionOf(target);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  return extension;
}

std::string MediaOpenFailureText(const std::string& target) {
  return UpperExtensionOf(target) +
         " 形式の音声の再生に失敗しました。お使いのシステムにこの形式の音声を再生できるソフトウェアをインストールする必要が"
         "あります。";
}
