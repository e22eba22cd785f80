// Finding the dictionaries installed under a folder: the walk over its
// subfolders and, in each folder, the fixed series of tests on file names,
// extensions and the format probes that recognises each format. Every
// dictionary found is handed on as a hit; the walk registers nothing itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One dictionary found.
struct DiscoveryHit {
  std::u16string title;
  std::string formatName;       // the factory's format name
  std::string sourcePath;       // what the list records and the factory opens
  std::string fingerprintFile;  // the file whose fingerprint becomes the code
};
using DiscoveryHitSink = std::function<void(const DiscoveryHit&)>;

// The folders below root, in the order they are examined after root itself:
// every subfolder at every depth (allDepths) or only the direct ones, each
// folder before its own subfolders, siblings by name. Symbolic links to
// folders are not followed, so a link cannot lead the walk in circles or out
// of the tree.
std::vector<std::string> ListSubfolders(const std::string& root, bool allDepths);

// The path of the first entry (file or folder, by name order) of the folder
// whose name ends in "." + extension, compared without regard to ASCII case;
// false, path empty, when there is none.
bool FindFirstFileWithExt(const std::string& folder, std::string_view extension,
                          std::string& path);

// Every regular file directly in the folder whose name matches the pattern
// ('*' any run, '?' one byte, ASCII case ignored), as full paths in name
// order.
std::vector<std::string> ListFilesMatching(const std::string& folder, std::string_view pattern);

// Runs the tests of one folder: the format chain, whose first test that
// holds decides the branch (EPWING, EBXA, SRD, LogoVista by index and by
// encyclopedia index, IDM, COBUILD, CCJAD, E-DIC, binary user dictionary,
// Roboword, E-DIC 2, Royal, Petit Royal, Wikipedia dump), then the four
// independent tests (Curalex3, Promedica 3, sinidx books, NEC HDH). Names
// in the folder are matched without regard to letter case.
void ExamineFolder(const std::string& folder, const DiscoveryHitSink& sink);

// The whole walk: root, then ListSubfolders(root, allDepths). folderStarted
// is called with each folder before its tests, folderDone after them.
struct DiscoveryCallbacks {
  std::function<void(const std::string& folder)> folderStarted;
  std::function<void()> folderDone;
  DiscoveryHitSink hit;
};
void DiscoverDictionaries(const std::string& root, bool allDepths, const DiscoveryCallbacks& callbacks);
