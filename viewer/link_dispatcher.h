// The link dispatcher: what a body tab's browser may do with a navigation it
// is about to start. From the target alone it lets the browser go, or takes
// the target over and cancels the browser's own navigation: an entry link
// becomes a page of that entry, a ".ndat" continuation a page of the
// entries it holds, a temporary media file is made by its dictionary and
// played or opened, a sound is played, a web address or a document opens in
// the user's default program. The body tab itself loads only the viewer's
// own pages: its body pages, and the pages a dictionary makes for a link
// (a conjugation table, through the allow-list, with the pages' content
// policy). A dictionary's own file elsewhere opens with the desktop's
// program for its kind, and a target that is there but no regular file (a
// folder, a named pipe, a device) is refused with a message.
//
// The forms the dispatcher knows (names case-sensitive):
//   <page folder>/VRL_<dic id hex>_<locator>          an entry link
//   <page folder>/VRL-RWCL_<roboword number hex>_<locator>[_...]
//                                                     a Roboword cross link
//   <page folder>/<page>.ndat                         the rest of a cut page
//   <temp folder>/vrd_<dictionary code>_<name>        a temporary media file of a
//                                                     loaded dictionary
//
// Dispatch decides and does what must happen before the answer (it has the
// dictionaries resolve links, reads continuation files and makes missing
// temporary files); the window carries out the decision.
#pragma once

#include <string>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "search/merged_entries.h"

enum class LinkAction {
  kLetGo,           // the browser navigates there itself
  kCancel,          // cancelled; nothing else happens
  kShowEntries,     // a page of `entries` (Alt may open a new tab)
  kPlaySound,       // the window's player plays `target`
  kOpenMedia,       // `target` opens with its default program; a failure is told
  kOpenDocument,    // a local file opens with its default program; nothing told
  kOpenWebAddress,  // an http or https address opens in the default browser
  kRefuse,          // opened nowhere; `message` tells the user why
};

struct LinkDecision {
  LinkAction action = LinkAction::kLetGo;
  // Close the window's media player first (a playing sound stops).
  bool stopSound = false;
  // The path (or address) to play or open.
  std::string target;
  std::vector<VRMergedDicEntry> entries;
  // What a refusal tells the user (UTF-8).
  std::string message;

  // The browser's own navigation is cancelled for everything but kLetGo.
  bool cancels() const { return action != LinkAction::kLetGo; }
};

struct LinkFolders {
  std::string pageFolder;  // where body pages and their .ndat files lie, no trailing "/"
  std::string tempFolder;  // where temporary media files lie, no trailing "/"
};

// The target is a local path (UTF-8, absolute) for a file address, else the
// address as text. Exceptions of the dictionaries stay inside: a reader that
// throws counts as one that cannot resolve or make the file.
LinkDecision DispatchLink(const DictionaryRegistry& registry, const std::string& target, const LinkFolders& folders);

// The extension of a target in upper case with its dot (".OGG"), or "".
std::string UpperExtensionOf(const std::string& target);

// What a refusal tells: a target that is there but is no regular file, and
// a file of a kind that is opened nowhere.
std::string NotRegularFileText(const std::string& target);
std::string UnopenableKindText(const std::string& target);
inline constexpr char kRefusalCaption[] = "Vocabrine";

// What a failed open of a sound the viewer does not play itself tells.
inline constexpr char kSoundErrorCaption[] = "音声再生のエラー";
std::string MediaOpenFailureText(const std::string& target);
