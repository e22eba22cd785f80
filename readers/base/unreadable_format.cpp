/*
 * Answers index, heading and entry requests from two fixed strings, without reading the
 * dictionary's data.
 */
#include "readers/base/unreadable_format.h"

CVRUnreadableFormat::CVRUnreadableFormat(const std::string& displayName, const std::string& code,
                                         uint32_t id, const std::string& dataDir, const char* notice,
                                         const char* indexFailure)
    : CVRDictionary(displayName, code, id, dataDir), notice_(notice), indexFailure_(indexFailure) {}

bool CVRUnreadableFormat::MakeIndex(IndexSink&, const IndexMakeOptions&) { return false; }

std::string CVRUnreadableFormat::IndexFailureReason() const { return indexFailure_; }

void CVRUnreadableFormat::GetUTF8HeadWord(uint32_t, std::string& out) { out = notice_; }

void CVRUnreadableFormat::GetHTML(uint32_t, const std::vector<uint32_t>&, bool, int, std::string&,
                                  std::string& html) {
  // Appended, not assigned, so markup already in html stays ahead of the notice; the key and
  // sub-positions are ignored, so any entry gives the same paragraph.
  html += "<p>";
  html += notice_;  // plain ASCII of our own: nothing to escape
  html += "</p>";
}
