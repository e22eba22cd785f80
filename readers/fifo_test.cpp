// A named pipe in a dictionary folder in place of each file the engine's
// readers open: every one must give its failure at once. Opening a pipe for
// reading waits for a writer, so each row runs in a child process that an
// alarm ends: a regression fails the row instead of hanging the test run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/file_reader.h"
#include "dictionary/browse_order.h"
#include "dictionary/dic_list.h"
#include "dictionary/file_helpers.h"
#include "dictionary/local_id.h"
#include "dictionary/vr_dictionary.h"
#include "readers/formats/curalex3/curalex3_header.h"
#include "readers/formats/edic/edic_list.h"
#include "readers/formats/roboword/roboword_titles.h"
#include "tests/fixtures/fifo.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "userdic/binary_dic.h"
#include "userdic/text_dic.h"
#include "userdic/text_dic_format.h"

namespace {

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr unsigned kAlarmSeconds = 10;

struct Row {
  const char* name;
  // The file (relative to the row's folder) that becomes a pipe; the
  // binary dictionary's other file stays a real one.
  const char* pipe;
  // True when the reader gave its failure; runs in the child.
  std::function<bool(const std::string& folder)> fails;
};

// Runs fn in a child process that an alarm ends after kAlarmSeconds. The
// child's exit status tells whether fn returned true.
testing::AssertionResult RunsAtOnce(const std::function<bool()>& fn) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return testing::AssertionFailure() << "fork failed";
  if (child == 0) {
    ::alarm(kAlarmSeconds);
    ::_exit(fn() ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    return testing::AssertionFailure() << "still waiting after " << kAlarmSeconds << " s";
  }
  if (!WIFEXITED(status)) return testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) != 0) return testing::AssertionFailure() << "did not report the failure";
  return testing::AssertionSuccess();
}

bool AllZero(const std::vector<char>& bytes) {
  for (char c : bytes) {
    if (c != 0) return false;
  }
  return true;
}

std::unique_ptr<CVRBinaryDic> BinaryDic(const std::string& folder) {
  return std::make_unique<CVRBinaryDic>("bin", folder + "/data.vrb", kCode, 1, folder);
}

const Row kRows[] = {
    {"CFileReader", "honmon",
     [](const std::string& f) {
       CFileReader r((f + "/honmon").c_str());
       std::vector<char> buf(8, 'x');
       r.Read(buf.data(), 8);
       return r.Tell() == -1 && r.GetSize() == -1 && AllZero(buf);
     }},
    {"CClosingFileReader", "honmon",
     [](const std::string& f) {
       CClosingFileReader r;
       r.Open((f + "/honmon").c_str());
       std::vector<char> buf(8, 'x');
       r.Read(buf.data(), 8);
       return r.GetSize() == 0 && AllZero(buf);
     }},
    {"CFileReader in another case", "HONMON",
     [](const std::string& f) {
       CFileReader r((f + "/honmon").c_str());
       return r.GetSize() == -1;
     }},
    {"binary user dictionary entry.dat", "entry.dat",
     [](const std::string& f) {
       auto dic = BinaryDic(f);
       std::string headword;
       dic->GetUTF8HeadWord(0, headword);
       return dic->GetItemCount() == 0 && headword == "[dictionary file not found]";
     }},
    {"binary user dictionary data.vrb", "data.vrb",
     [](const std::string& f) {
       auto dic = BinaryDic(f);
       std::string title, html;
       dic->GetHTML(0, {}, false, 20, title, html);
       return html.empty();
     }},
    {"divmap.dat", "divmap.dat",
     [](const std::string& f) {
       uint32_t start = 0, length = 0, item = 0;
       CVRDictionary dic("map", kCode, 1, f);
       dic.navigationMode = kNavigateByDivMap;
       return !ReadDivMapRange(f, 0, &start, &length) && dic.GetItemCount() == 0 &&
              !dic.GetItemAt(0, &item);
     }},
    {"text user dictionary", "user.html",
     [](const std::string& f) {
       const std::string path = f + "/user.html";
       std::vector<VRTextItem> items;
       ParseTextDicFile(path.c_str(), items);
       std::string id;
       CVRTextDic dic("text", path, kCode, 1, f);
       return items.empty() && !ReadTextDicId(path.c_str(), id) && dic.GetItemCount() == 0;
     }},
    {"ReadWholeFile", "any",
     [](const std::string& f) {
       uint64_t size = 7;
       return !ReadWholeFile((f + "/any").c_str(), &size, true) && size == 0 &&
              GetFileSizeA((f + "/any").c_str()) == -1;
     }},
    {"dic_list", "dic_list",
     [](const std::string& f) {
       std::vector<VRDicListDBItem> list(1);
       ReadDicList(f.c_str(), list);
       return list.empty();
     }},
    {"local_id", "local_id",
     [](const std::string& f) {
       LocalIdTable table{{kCode, 3}};
       LoadLocalIdTable(f.c_str(), table);
       return table.empty();
     }},
    {"Curalex3 data file", "data.qmx",
     [](const std::string& f) {
       std::string title = "old";
       return !DetectCuralex3((f + "/data.qmx").c_str(), title) && title == "old";
     }},
    {"Curalex3 header table", "curalex3-header.bin",
     [](const std::string& f) { return !ReadCuralex3HeaderTable(f + "/curalex3-header.bin"); }},
    {"Roboword dictionary file", "dict.rw",
     [](const std::string& f) {
       std::string title;
       return !DetectRoboword((f + "/dict.rw").c_str(), title);
     }},
    {"E-DIC list file", "LST/ALL1.LST",
     [](const std::string& f) {
       std::string title, list;
       E_DIC_LST_INFO info;
       return !DetectEDic(f.c_str(), title, list) && !ReadEdicListFile(info, f + "/LST/ALL1.LST") &&
              !info.loaded;
     }},
};

TEST(NamedPipeInPlaceOfAFile, EveryReaderFailsAtOnce) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    fixtures::ScopedTempDir dir("vr_fifo");
    // The binary dictionary's two files are real, but for the one the row
    // turns into a pipe.
    ASSERT_TRUE(fixtures::WriteBinaryDicFiles(
        dir.path(), fixtures::BinaryDicFiles("Pipe", fixtures::SyntheticTextItems(3, 1))));
    const std::string pipe = dir.Path(row.pipe);
    std::filesystem::create_directories(std::filesystem::path(pipe).parent_path());
    ASSERT_TRUE(fixtures::MakeFifo(pipe));

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunsAtOnce([&] { return row.fails(dir.path()); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

}  // namespace
