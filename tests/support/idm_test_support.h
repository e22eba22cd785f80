// Shared pieces of the IDM reader tests: a folder holding an installed
// title, its working folder and index folder, and the title object made on
// it the way the factory makes it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "dictionary/media_links.h"
#include "readers/idm/idm_dictionary.h"
#include "tests/fixtures/idm_archive.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/idm_test_title.h"
#include "tests/support/index_sink_support.h"

namespace idm_test {

inline constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
inline constexpr uint32_t kDicId = 0x29;

class IdmInstall {
 public:
  IdmInstall() {
    std::filesystem::create_directories(work());
    std::filesystem::create_directories(index());
  }
  std::string root() const { return dir_.Path("install"); }
  std::string work() const { return dir_.Path("work"); }
  std::string index() const { return dir_.Path("index"); }
  const fixtures::ScopedTempDir& dir() const { return dir_; }

  // A title object of `type` on the tree of that type below root().
  template <class Title = TestTitle>
  std::unique_ptr<Title> Make(uint32_t type = 10) const {
    return std::make_unique<Title>(type, "Test", fixtures::IdmTitleTreeOf(root(), type).source,
                                   kCode, kDicId, work());
  }
  // The entry archive folder of a type's tree.
  std::string EntryArchive(uint32_t type = 10) const {
    return fixtures::IdmTitleTreeOf(root(), type).entryArchive;
  }

 private:
  fixtures::ScopedTempDir dir_{"idm"};
};

// The words of an index word map, as UTF-8.
inline std::set<std::string> WordsOf(const IndexWordMap& map) {
  std::set<std::string> words;
  for (const auto& [w, ids] : map) words.insert(WideToUtf8(w));
  return words;
}

// A file's bytes (a media file a title made, say); empty when it is missing.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Has the title make every temp media file that its pages link, as the
// viewer does when a page asks for one; the files go to the temp folder.
inline void MakeEveryLinkedFile(CVRIDM& dic, const std::string& tempFolder) {
  for (uint32_t item = 0; item < dic.GetItemCount(); ++item) {
    std::string page, heading;
    dic.GetHTML(item, {}, false, 16, heading, page);
    for (size_t p = page.find(kTempMediaPrefix); p != std::string::npos;
         p = page.find(kTempMediaPrefix, p + 1)) {
      const size_t begin = p + std::string_view("../temp/").size();
      dic.MakeLinkedFile(tempFolder + "/" + page.substr(begin, page.find('"', begin) - begin));
    }
  }
}

// The media archive (its folder below the data folder) that a mark of a
// temp media name chooses.
struct ArchiveMark {
  std::string folder;
  std::string mark;
};

// Has the title make every media file its pages link, then checks each of
// `media` there byte for byte, named with the mark of its archive, and that
// each name of `missing` (a mark that chooses an archive without the file)
// makes nothing. The files made are removed, so that another title may use
// the same temp folder.
inline void ExpectLinkedMediaMade(CVRIDM& dic, const std::string& tempFolder,
                                  const std::vector<fixtures::IdmSampleMedia>& media,
                                  const std::vector<ArchiveMark>& marks,
                                  const std::vector<std::string>& missing) {
  MakeEveryLinkedFile(dic, tempFolder);
  const std::string prefix = tempFolder + "/vrd_" + kCode;
  for (const fixtures::IdmSampleMedia& m : media) {
    const ArchiveMark* mark = nullptr;
    for (const ArchiveMark& a : marks) {
      if (m.archive.starts_with(a.folder)) mark = &a;
    }
    if (!mark) {
      ADD_FAILURE() << "no mark for " << m.archive;
      continue;
    }
    const std::string path = prefix + mark->mark + m.name;
    EXPECT_EQ(ReadWholeFile(path), m.bytes) << path;
  }
  for (const std::string& name : missing) {
    dic.MakeLinkedFile(prefix + name);
    EXPECT_FALSE(std::filesystem::exists(prefix + name)) << name;
  }
  std::vector<std::filesystem::path> made;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(tempFolder, ec)) {
    if (entry.path().filename().string().starts_with("vrd_")) made.push_back(entry.path());
  }
  for (const std::filesystem::path& path : made) std::filesystem::remove(path, ec);
}

// The value of record n of a field as the layout defines it: from its
// offset to the next record's, or to the end of the stream for the last
// record and for a record whose successor holds 0.
inline std::string ExpectedValue(const fixtures::IdmField& f, size_t n) {
  std::string stream;
  for (const std::string& v : f.values) stream += v;
  const std::vector<uint64_t> offsets = f.offsets ? *f.offsets : fixtures::IdmValueOffsets(f);
  const uint64_t start = offsets[n];
  const uint64_t end = n + 1 < offsets.size() && offsets[n + 1] != 0 ? offsets[n + 1] : stream.size();
  return stream.substr(start, end - start);
}

// GetMediaArchive of a title by the mark of a temp media name: the archive
// each mark gives, or none (null), leaving the string untouched.
struct MediaArchiveCase {
  std::string mark;
  const char* archive;
};
inline void ExpectMediaArchives(CVRIDM& title, const std::vector<MediaArchiveCase>& cases) {
  for (const MediaArchiveCase& c : cases) {
    std::string archive = "untouched";
    EXPECT_EQ(title.GetMediaArchive(c.mark, archive), c.archive != nullptr) << c.mark;
    EXPECT_EQ(archive, c.archive ? c.archive : "untouched") << c.mark;
  }
}

// The title's index words as the index run collects them, appended to the
// maps they stand for: its head words to forward; its harvested words,
// derived ones to forward and keywords to keywords.
inline void AppendWords(IndexWordMap& to, const IndexWordMap& from) {
  for (const auto& [word, ids] : from) {
    std::vector<uint32_t>& kept = to[word];
    kept.insert(kept.end(), ids.begin(), ids.end());
  }
}
inline void HeadWords(CVRIDM& dic, IndexWordMap& forward) {
  AppendWords(forward, test_support::CollectedWords([&](IndexWordCollector& words) { dic.GetHeadWordList(words); })['f']);
}
inline void KeyWords(CVRIDM& dic, IndexWordMap& forward, IndexWordMap& keywords) {
  auto words = test_support::CollectedWords([&](IndexWordCollector& words) { dic.GetKeyWordList(words); });
  AppendWords(forward, words['f']);
  AppendWords(keywords, words['k']);
}

}  // namespace idm_test
