#include "userdic/tsv_import.h"

#include <algorithm>

#include "common/string_utils.h"
#include "common/undecodable.h"
#include "userdic/import_text.h"

namespace {

// Whether every headword and text is valid UTF-8 and one at least holds a
// character beyond ASCII.
bool ValidUtf8BeyondAscii(const std::vector<VRTextItem>& items) {
  bool beyondAscii = false;
  for (const VRTextItem& item : items) {
    for (const std::string* text : {&item.headword, &item.body}) {
      if (CountUndecodable(*text, Utf8) > 0) return false;
      if (!beyondAscii) {
        beyondAscii = std::any_of(text->begin(), text->end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
      }
    }
  }
  return beyondAscii;
}

}  // namespace

bool ImportTabSeparatedText(const char* path, std::vector<VRTextItem>& items, TextEncoding encoding,
                            const TextDicProgress& progress, size_t* undecodable, bool* readsAsUtf8) {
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
  if (readsAsUtf8) *readsAsUtf8 = encoding != Utf8 && ValidUtf8BeyondAscii(items);
  BodyTextToHtml(items, encoding, progress);
  return true;
}
