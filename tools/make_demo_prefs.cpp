// Makes the demo preference folder of `make run` inside the build folder:
// the sample text user dictionary (from its readable list in res/), the
// dic_list that registers it, and the manager's pref_path setting in a
// settings store of the demo's own, so that a user's real settings are
// never touched.
//   make_demo_prefs <demo folder> <sample list>
// The demo folder gets config/ (the settings store), prefs/ (the preference
// folder) and prefs/userdic/ (the dictionary file).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/md5.h"
#include "dictionary/dic_list.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "userdic/text_dic_format.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

bool ReadSampleList(const std::string& path, std::vector<VRTextItem>& items) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = Split(line, '\t');
    if (fields.size() != 4) {
      std::cerr << path << ":" << number << ": expected 4 tab-separated fields\n";
      return false;
    }
    VRTextItem item;
    item.headword = fields[0];
    item.forwardKeys = Split(fields[1], '|');
    item.keywordKeys = Split(fields[2], '|');
    item.body = fields[3];
    items.push_back(std::move(item));
  }
  return !items.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_demo_prefs <demo folder> <sample list>\n";
    return 2;
  }
  std::error_code ec;
  const fs::path demo = fs::absolute(argv[1], ec);
  const std::string config = (demo / "config").string();
  const std::string prefs = (demo / "prefs").string();
  const std::string dictionaryFile = (demo / "prefs" / "userdic" / "sample.html").string();

  std::vector<VRTextItem> items;
  if (!ReadSampleList(argv[2], items)) {
    std::cerr << "cannot read the sample list " << argv[2] << "\n";
    return 1;
  }
  if (!platform::CreateDirectories(config) || !platform::CreateDirectories(prefs + "/userdic")) {
    std::cerr << "cannot create " << demo << "\n";
    return 1;
  }

  // A fixed ID, so that the demo's settings keep naming the same dictionary.
  std::string id = Md5HexDigest("Vocabrine sample dictionary");
  const std::string title = "サンプル辞書";
  if (!WriteTextDicFile(title.c_str(), dictionaryFile.c_str(), items, id, false)) {
    std::cerr << "cannot write " << dictionaryFile << "\n";
    return 1;
  }

  VRDicListDBItem record;
  record.status = "-";
  record.displayName = title;
  record.formatName = "VRText";
  record.sourcePath = dictionaryFile;
  record.code = id;
  record.id = 1;
  record.hasForwardIndex = record.hasBackwardIndex = record.hasKeywordIndex = 1;
  record.useForwardIndex = record.useBackwardIndex = record.useKeywordIndex = record.useFullTextIndex = 1;
  if (!platform::CreateDirectories(DictionaryDataDir(prefs, id)) || !WriteDicList(prefs.c_str(), {record})) {
    std::cerr << "cannot write the dictionary list in " << prefs << "\n";
    return 1;
  }

  // The demo's own settings store: the viewer finds the preference folder
  // through the manager's pref_path.
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  platform::Registry reg;
  if (!reg.OpenKey(platform::kManagerRegistryKey, true) || !reg.WriteString("pref_path", prefs)) {
    std::cerr << "cannot write the demo settings in " << config << "\n";
    return 1;
  }
  std::cout << prefs << "\n";
  return 0;
}
