#include "readers/formats/curalex3/curalex3.h"

#include "platform/path.h"

CVRCuralex3::CVRCuralex3(const std::string& displayName, const std::string& dataFile,
                         const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRDictionary(displayName, code, id, dataDir),
      dataFile(dataFile),
      addrMapPath(platform::JoinPath(platform::FolderOf(dataFile), "addr.map")) {
  navigationMode = kNavigateByDivMap;
}

bool CVRCuralex3::MakeIndex(IndexSink&, const IndexMakeOptions&) { return false; }

void CVRCuralex3::GetUTF8HeadWord(uint32_t, std::string& out) { out = kCuralex3UnreadableText; }

void CVRCuralex3::GetHTML(uint32_t, const std::vector<uint32_t>&, bool, int, std::string&,
                          std::string& html) {
  html += "<p>";
  html += kCuralex3UnreadableText;
  html += "</p>";
}
