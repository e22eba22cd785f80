// What a folder scan of the manager came to, told to the user when it ends:
// how many dictionaries were registered, and each one passed over with the
// reason (already listed, its format not read yet, not openable, a file not
// readable, a catalog or named file whose contents were not recognised, a
// book compressed by ebzip or without its text file, a pipe or device, a
// path too long for the list, a list that could not be saved).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "manager/dictionary_shelf.h"
#include "readers/discovery.h"
#include "readers/format_table.h"

// The registered dictionary that a found one turned out to be (the same
// code): its name as the lists name it, and its source path.
struct ListedDictionary {
  std::string name;
  std::string path;
  bool gone = false;  // nothing is left at the path (its files moved)
};

class DiscoveryReport {
 public:
  // root: the folder chosen; paths below it are shown relative to it.
  DiscoveryReport(std::string root, FormatTable formats);

  // One dictionary found, and what registering it came to; for
  // kAlreadyListed, the one registered (when known).
  void Found(const DiscoveryHit& hit, AddResult result, const ListedDictionary* listed = nullptr);
  // A registration whose local-id table (at localIdPath) could not be written.
  void LocalIdsNotSaved(std::string localIdPath) { localIdsNotSaved_ = std::move(localIdPath); }
  // One thing passed over by the scan.
  void Skipped(const DiscoverySkip& skip);

  size_t added() const { return added_; }
  // The text of the closing message (UTF-8): the usual notice first.
  std::string Message() const;

 private:
  std::string Shown(const std::string& path) const;

  std::string root_;
  FormatTable formats_;
  size_t added_ = 0;
  size_t alreadyListed_ = 0;
  std::vector<std::string> listed_;         // those already registered, as registered
  bool listedGone_ = false;                 // one of them is no longer at its path
  std::vector<std::string> addedUnread_;    // registered; entries not read yet
  std::vector<std::string> notSupported_;   // not registered: no reader yet
  std::vector<std::string> notOpened_;      // not registered: the reader refused it
  std::vector<std::string> unreadable_;     // files or folders that could not be read
  std::vector<std::string> damaged_;        // named like a dictionary file, not recognised
  std::vector<std::string> compressed_;     // books compressed by ebzip
  std::vector<std::string> missing_;        // books a catalog lists without their text file
  std::vector<std::string> notFiles_;       // pipes, sockets, devices named like dictionary files
  std::vector<std::string> pathTooLong_;    // not registered: the path does not fit the list
  std::vector<std::string> notSaved_;       // not registered: dic_list could not be written
  bool listFull_ = false;
  std::string localIdsNotSaved_;            // the local-id table's path, when it could not be written
};

inline constexpr char kDiscoveryFinishedText[] = "指定されたフォルダ内の検索が終了しました";

// What follows the closing message when the scan registered dictionaries
// whose indexes are still to be built: their names (as the lists name
// them) and the question whether to build them now.
std::string ScanIndexQuestion(const std::vector<std::string>& names);
