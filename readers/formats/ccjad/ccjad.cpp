#include "readers/formats/ccjad/ccjad.h"

CVRCCJAD::CVRCCJAD(const std::string& displayName, const std::string& sourceFolder,
                   const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRDictionary(displayName, code, id, dataDir), sourceFolder(sourceFolder) {
  navigationMode = kNavigateByNumber;
}

bool CVRCCJAD::MakeIndex(IndexSink&, const IndexMakeOptions&) { return false; }

void CVRCCJAD::GetUTF8HeadWord(uint32_t, std::string& out) { out = kCCJADUnreadableText; }

void CVRCCJAD::GetHTML(uint32_t, const std::vector<uint32_t>&, bool, int, std::string&,
                       std::string& html) {
  html += "<p>";
  html += kCCJADUnreadableText;
  html += "</p>";
}
