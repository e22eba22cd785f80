// The real EPWING book for tests: EDICT (the Japanese-English dictionary
// file, Debian package "edict") turned into an EPWING book by FreePWING
// (Debian package "freepwing") with the project's shared build-book.sh. Its
// bytes come from a tool nobody here wrote, so a misreading shared by our
// own fixture generators and the readers shows on it.
//
// The book is built once per build folder, under a lock (ctest runs tests
// in parallel), into <working folder>/realbook/book-<entries>, beside the
// UTF-8 text of the EDICT lines it was built from (the tests' answer key).
// Where the script or the packages are missing, the test is skipped with a
// message saying what it needs.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct RealBook {
  std::string folder;      // holds "catalogs", "edict/", "links.tsv", "stats.tsv"
  std::string edictLines;  // the EDICT lines of the book (header first), UTF-8
};

// The folder of build-book.sh: $VR_REALBOOK_DIR, else "shared/realbook"
// beside the repository or beside its worktree folder.
inline std::optional<std::string> RealBookScriptFolder() {
  namespace fs = std::filesystem;
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("VR_REALBOOK_DIR")) candidates.emplace_back(env);
  candidates.push_back(std::string(VR_SOURCE_DIR) + "/../shared/realbook");
  candidates.push_back(std::string(VR_SOURCE_DIR) + "/../../shared/realbook");
  for (const std::string& c : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(c + "/build-book.sh", ec)) return fs::canonical(c, ec).string();
  }
  return std::nullopt;
}

// Why the real book cannot be built here; empty when it can.
inline std::string RealBookMissing(const std::optional<std::string>& scripts) {
  if (!scripts) return "needs ../shared/realbook/build-book.sh (or VR_REALBOOK_DIR)";
  if (std::system("command -v fpwmake >/dev/null 2>&1") != 0) return "needs FreePWING (Debian package freepwing)";
  if (::access("/usr/share/edict/edict", R_OK) != 0) return "needs EDICT (Debian package edict)";
  if (std::system("command -v iconv >/dev/null 2>&1") != 0) return "needs iconv";
  return {};
}

// The book of the first `entries` EDICT entries (0: all of them); nullopt
// with the reason in `skip` when it cannot be had.
inline std::optional<RealBook> BuildRealBook(int entries, std::string& skip) {
  namespace fs = std::filesystem;
  const std::optional<std::string> scripts = RealBookScriptFolder();
  skip = RealBookMissing(scripts);
  if (!skip.empty()) return std::nullopt;
  const fs::path root = fs::absolute("realbook");
  std::error_code ec;
  fs::create_directories(root, ec);
  RealBook book;
  book.folder = (root / ("book-" + std::to_string(entries))).string();
  book.edictLines = book.folder + ".edict.txt";
  const int lock = ::open((root / ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    skip = "cannot lock " + (root / ".lock").string();
    if (lock >= 0) ::close(lock);
    return std::nullopt;
  }
  // "done" is written last: a build cut short is built again.
  const std::string done = book.folder + ".done";
  if (!fs::exists(done)) {
    const std::string q = "'" + book.folder + "'";
    const std::string command =
        "'" + *scripts + "/build-book.sh' " + q + " " + std::to_string(entries) + " >" + q + ".log 2>&1 && " +
        (entries > 0 ? "head -n " + std::to_string(entries + 1) : std::string("cat")) +
        " /usr/share/edict/edict | iconv -f EUC-JP -t UTF-8 >" + q +
        ".edict.txt && touch '" + done + "'";
    if (std::system(command.c_str()) != 0) {
      std::ifstream log(book.folder + ".log");
      skip.assign(std::istreambuf_iterator<char>(log), {});
      ADD_FAILURE() << "build-book.sh failed:\n" << skip;
    }
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  if (!fs::exists(done)) return std::nullopt;
  return book;
}

}  // namespace test_support
