// The real EPWING book for tests: EDICT (the Japanese-English dictionary
// file, Debian package "edict") made into an EPWING book by FreePWING
// (Debian package "freepwing") with the project's own builder,
// tests/support/realbook/build-edict-book.sh. Its bytes come from a tool
// nobody here wrote, so a misreading shared by our own fixture generators
// and the readers shows on it. `make` installs both packages
// (scripts/install-deps.sh): where they are missing the tests fail and say
// what is missing, they are never skipped.
//
// The book is built once per build folder, under a lock (ctest runs tests
// in parallel), into <working folder>/realbook/edict-<entries>, beside the
// EDICT lines it was built from (the tests' answer key) as they stand and
// in UTF-8.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/encoding.h"
#include "dictionary/vr_dictionary.h"

namespace test_support {

struct RealBook {
  std::string folder;      // holds "catalogs", "edict/", "links.tsv", "stats.tsv"
  std::string edictLines;  // the EDICT lines of the book (header first), UTF-8
  std::string edictBytes;  // the same lines as EDICT has them (EUC-JP)
};

inline std::string RealBookBuilder() { return std::string(VR_SOURCE_DIR) + "/tests/support/realbook"; }

// How many EDICT lines the book is made of: $VR_REALBOOK_ENTRIES (0: all
// of EDICT, by hand), else 2,000.
inline int RealBookEntries() {
  const char* entries = std::getenv("VR_REALBOOK_ENTRIES");
  return entries ? std::atoi(entries) : 2000;
}

// Why the book cannot be built here; empty when it can.
inline std::string RealBookMissing() {
  if (std::system("command -v fpwmake >/dev/null 2>&1") != 0) return "needs FreePWING (Debian package freepwing)";
  if (::access("/usr/share/edict/edict", R_OK) != 0) return "needs EDICT (Debian package edict)";
  if (std::system("command -v iconv >/dev/null 2>&1") != 0) return "needs iconv";
  return {};
}

// The book of the first `entries` EDICT lines (0: all of them), or, with
// `holding` (UTF-8), of EDICT's header and every line that holds it, all of
// EDICT's entries of one kind in a book built in seconds. A book that
// cannot be had is a failure of the calling test, with the reason.
inline std::optional<RealBook> BuildRealBook(int entries, const std::string& holding = {}) {
  namespace fs = std::filesystem;
  const std::string missing = RealBookMissing();
  if (!missing.empty()) {
    ADD_FAILURE() << "the real EPWING book " << missing << " (make installs it)";
    return std::nullopt;
  }
  const fs::path root = fs::absolute("realbook");
  std::error_code ec;
  fs::create_directories(root, ec);
  RealBook book;
  std::string name = std::to_string(entries);
  if (!holding.empty()) {
    name = "holding-";
    for (unsigned char c : holding) name += {"0123456789ABCDEF"[c >> 4], "0123456789ABCDEF"[c & 15]};
  }
  book.folder = (root / ("edict-" + name)).string();
  book.edictLines = book.folder + ".edict.txt";
  book.edictBytes = book.folder + ".edict.euc";
  const int lock = ::open((root / ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    ADD_FAILURE() << "cannot lock " << (root / ".lock").string();
    if (lock >= 0) ::close(lock);
    return std::nullopt;
  }
  // "done" is written last and names the builder's files as they were: a
  // build cut short, or made by another builder, is built again.
  std::string builder;
  for (const char* file : {"build-edict-book.sh", "edict-book.pl", "edict-pictures.pl", "stop-words.txt"}) {
    const fs::path path = fs::path(RealBookBuilder()) / file;
    builder += std::string(file) + " " + std::to_string(fs::file_size(path, ec)) + " " +
               std::to_string(fs::last_write_time(path, ec).time_since_epoch().count()) + "\n";
  }
  const std::string done = book.folder + ".done";
  auto built = [&] {
    std::ifstream in(done);
    return in && std::string(std::istreambuf_iterator<char>(in), {}) == builder;
  };
  if (!built()) {
    fs::remove(done, ec);
    const std::string q = "'" + book.folder + "'";
    const std::string lines = entries > 0 ? "head -n " + std::to_string(entries + 1) : std::string("cat");
    std::string command = "'" + RealBookBuilder() + "/build-edict-book.sh' " + q + " " + std::to_string(entries) +
                          " </dev/null >" + q + ".log 2>&1 && " + lines + " /usr/share/edict/edict >" + q +
                          ".edict.euc && iconv -f EUC-JP -t UTF-8 <" + q + ".edict.euc >" + q + ".edict.txt";
    if (!holding.empty()) {
      // The lines are chosen by their UTF-8 form and taken from EDICT as
      // they stand, so that the book and the answer key get the same bytes.
      std::ofstream(book.folder + ".holding") << holding << "\n";
      command = "iconv -f EUC-JP -t UTF-8 </usr/share/edict/edict | grep -n -F -f " + q +
                ".holding | cut -d: -f1 >" + q + ".lines && awk 'NR == FNR { want[$1]; next } FNR == 1 || FNR in want' " +
                q + ".lines /usr/share/edict/edict >" + q + ".edict.euc && EDICT=" + q + ".edict.euc '" +
                RealBookBuilder() + "/build-edict-book.sh' " + q + " 0 </dev/null >" + q +
                ".log 2>&1 && iconv -f EUC-JP -t UTF-8 <" + q + ".edict.euc >" + q + ".edict.txt";
    }
    if (std::system(command.c_str()) != 0) {
      std::ifstream log(book.folder + ".log");
      ADD_FAILURE() << "build-edict-book.sh failed:\n" << std::string(std::istreambuf_iterator<char>(log), {});
    } else {
      std::ofstream(done) << builder;
    }
  }
  const bool ok = built();
  ::flock(lock, LOCK_UN);
  ::close(lock);
  if (!ok) return std::nullopt;
  return book;
}

// One EDICT line: "KANJI [KANA] /gloss/gloss/.../", or "KANA /gloss/.../".
struct EdictEntry {
  std::string head, reading;  // reading empty for kana-only entries
  std::vector<std::string> glosses;
  // The book's heading of the entry.
  std::string Heading() const { return reading.empty() ? head : head + "【" + reading + "】"; }
};

// The letters outside JIS X 0208 that the book has pictures for.
inline constexpr std::u16string_view kPicturedLetters = u"Ōéèñóōū";

// The entries the book holds, in its order: every line after the header
// with a gloss, whose headword and reading are JIS X 0208 and whose
// glosses hold no other letter outside it than the pictured ones.
inline std::vector<EdictEntry> ReadEdict(const RealBook& book, std::string& header) {
  std::ifstream in(book.edictLines), raw(book.edictBytes);
  std::getline(in, header);
  std::string rawLine;
  std::getline(raw, rawLine);
  std::vector<EdictEntry> entries;
  for (std::string line; std::getline(in, line) && std::getline(raw, rawLine);) {
    EdictEntry e;
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    e.head = line.substr(0, space);
    size_t rest = space + 1;
    if (line.compare(rest, 1, "[") == 0) {
      const size_t close = line.find("] ", rest);
      if (close == std::string::npos) continue;
      e.reading = line.substr(rest + 1, close - rest - 1);
      rest = close + 2;
    }
    if (line.compare(rest, 1, "/") != 0) continue;
    std::stringstream body(line.substr(rest + 1));
    for (std::string gloss; std::getline(body, gloss, '/');) {
      if (!gloss.empty()) e.glosses.push_back(gloss);
    }
    if (e.glosses.empty()) continue;
    // EUC-JP writes a JIS X 0212 letter after the byte 0x8F, which no
    // other letter holds.
    const size_t rawGlosses = rawLine.find(" /");
    if (rawLine.substr(0, rawGlosses).find('\x8F') != std::string::npos) continue;
    size_t beyond = 0, pictured = 0;
    for (char c : rawLine.substr(rawGlosses)) beyond += c == '\x8F';
    for (char16_t c : Utf8ToWide(line.substr(rest))) pictured += kPicturedLetters.find(c) != std::u16string_view::npos;
    if (beyond != pictured) continue;
    entries.push_back(e);
  }
  return entries;
}

// Text as the book's pages show it: where EUC-JP (read by iconv) and the
// book's own decoding (the code page 932 table) name one JIS X 0208 code
// apart, the code page 932 form; the reserved characters of markup
// escaped (an ampersand is left for references).
inline std::string PageText(const std::string& text) {
  std::u16string wide = Utf8ToWide(text);
  for (char16_t& c : wide) {
    switch (c) {
      case u'〜': c = u'～'; break;
      case u'−': c = u'－'; break;
      case u'‖': c = u'∥'; break;
      case u'—': c = u'―'; break;
      case u'¢': c = u'￠'; break;
      case u'£': c = u'￡'; break;
      case u'¬': c = u'￢'; break;
      default: break;
    }
  }
  std::string out;
  for (char c : WideToUtf8(wide)) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The page of an item.
inline std::string ItemPage(CVRDictionary& dic, uint32_t item) {
  std::string html, title;
  uint32_t key = 0, sub = 0;
  dic.GetEntryKey(item, &key, &sub);
  dic.GetHTML(key, {sub}, true, 16, title, html);
  return html;
}

// The pages of items, each read once. An entry can be reached under more
// than one item id (the book's browse order starts an entry where its
// entry tag stands, its search words a little further on, where the page
// marks the place a link lands on): two ids are one entry when their pages
// are the same but for that mark.
class EntryPages {
 public:
  explicit EntryPages(CVRDictionary& dic) : dic_(dic) {}
  const std::string& Of(uint32_t item) {
    auto it = pages_.find(item);
    if (it == pages_.end()) {
      std::string page = ItemPage(dic_, item);
      static constexpr std::string_view kLanding = "<a name=\"VR_REF\"></a>";
      for (size_t at; (at = page.find(kLanding)) != std::string::npos;) page.erase(at, kLanding.size());
      it = pages_.emplace(item, std::move(page)).first;
    }
    return it->second;
  }
  bool Same(uint32_t a, uint32_t b) { return a == b || Of(a) == Of(b); }

 private:
  CVRDictionary& dic_;
  std::unordered_map<uint32_t, std::string> pages_;
};

// The item of each entry. The book's items hold its entries in EDICT's
// order, and its menu and copyright pages: an entry's item is the next one
// whose page shows its headword in bold and its reading in brackets.
// Fewer items than entries when one is not found.
inline std::vector<uint32_t> EntryItems(CVRDictionary& dic, const std::vector<EdictEntry>& entries) {
  std::vector<uint32_t> items;
  const uint32_t count = dic.GetItemCount();
  for (uint32_t next = 0; items.size() < entries.size() && next < count; ++next) {
    uint32_t item = 0;
    if (!dic.GetItemAt(next, &item)) break;
    const std::string page = ItemPage(dic, item);
    const EdictEntry& e = entries[items.size()];
    if (page.find("<b>" + PageText(e.head) + "</b>") != std::string::npos &&
        (e.reading.empty() || page.find("【" + PageText(e.reading) + "】") != std::string::npos)) {
      items.push_back(item);
    }
  }
  return items;
}

}  // namespace test_support
