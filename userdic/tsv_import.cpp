#include "userdic/tsv_import.h"

#include "common/string_utils.h"
#include "common/undecodable.h"
#include "userdic/import_text.h"

bool ImportTabSeparatedText(const char* path, std::vector<VRTextItem>& items, TextEncoding encoding,
                            const TextDicProgress& progress, size_t* undecodable) {
  if (path == nullptr) return false;
  ImportTextReader reader;
  if (!reader.Open(path)) return false;
  // A mark tells the file's encoding better than a choice made for it, and
  // must not become part of the first headword.
  if (reader.SkipByteOrderMark() != ImportTextReader::ByteOrderMark::kNone) encoding = Utf8;
  std::string line;
  line.reserve(kImportLineBufferSize);
  while (!reader.failed()) {
    if (reader.ReadTextLine(line) == 0) continue;
    // The tab is looked for up to a zero byte only.
    const size_t tab = UpToNul(line).find('\t');
    if (tab == std::string_view::npos) continue;
    VRTextItem item;
    item.headword = line.substr(0, tab);
    item.forwardKeys.push_back(item.headword);
    item.body.reserve(line.size() - tab + 1);
    item.body.append(line, tab + 1).append("\r\n");
    items.push_back(std::move(item));
    if (progress) progress(10000);
  }
  if (undecodable) {
    *undecodable = 0;
    for (const VRTextItem& item : items) {
      *undecodable += CountUndecodable(item.headword, encoding) + CountUndecodable(item.body, encoding);
    }
  }
  BodyTextToHtml(items, encoding, progress);
  return true;
}
