#include "userdic/jamming_import.h"

#include <exception>
#include <string_view>

#include "common/string_utils.h"
#include "userdic/import_text.h"

namespace {

// The signs of the format in the two encodings the files may come in.
struct JammingSigns {
  std::string_view headword;  // ■
  std::string_view forward;   // △, closed by ▽
  std::string_view forwardEnd;
  std::string_view keyword;   // □, closed by □
};
constexpr JammingSigns kSjisSigns{"\x81\xA1", "\x81\xA2", "\x81\xA4", "\x81\xA0"};
constexpr JammingSigns kUtf8Signs{"\xE2\x96\xA0", "\xE2\x96\xB3", "\xE2\x96\xBD", "\xE2\x96\xA1"};

// The key between the sign and its closing sign (sought as bytes right
// after the sign) into keys; nothing when the closing sign is missing or the
// key empty. The rest of the line is ignored.
void TakeKey(std::string_view line, size_t signLength, std::string_view end,
             std::vector<std::string>& keys) {
  const size_t close = line.find(end, signLength);
  if (close == std::string_view::npos || close == signLength) return;
  keys.emplace_back(line.substr(signLength, close - signLength));
}

// UTF-8 when any of the files was saved so (by its mark or its bytes).
TextEncoding FolderEncoding(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    ImportTextReader reader;
    if (reader.Open(path) && DetectSourceEncoding(reader) == Utf8) return Utf8;
  }
  return Cp932;
}

}  // namespace

bool ImportJammingFiles(const std::vector<std::string>& paths, std::vector<VRTextItem>& items,
                        const TextDicProgress& progress) {
  const TextEncoding encoding = FolderEncoding(paths);
  const JammingSigns& signs = encoding == Utf8 ? kUtf8Signs : kSjisSigns;
  const size_t signLength = signs.headword.size();
  try {
    VRTextItem open;
    std::string line;
    line.reserve(kImportLineBufferSize);
    for (const std::string& path : paths) {
      ImportTextReader reader;
      if (!reader.Open(path)) continue;
      reader.SkipByteOrderMark();
      while (!reader.failed()) {
        if (reader.ReadTextLine(line) == 0) continue;
        const std::string_view sign = std::string_view(line).substr(0, signLength);
        if (sign == signs.headword) {
          if (!open.headword.empty()) {
            items.push_back(std::move(open));
            open = VRTextItem();
          }
          open.headword.assign(line, signLength);
        } else if (sign == signs.forward) {
          TakeKey(line, signLength, signs.forwardEnd, open.forwardKeys);
        } else if (sign == signs.keyword) {
          TakeKey(line, signLength, signs.keyword, open.keywordKeys);
        } else {
          open.body.append(UpToNul(line)).append("\r\n");
        }
        if (progress) progress(10000);
      }
    }
    if (!open.headword.empty()) items.push_back(std::move(open));
  } catch (const std::exception&) {
    return false;
  }
  BodyTextToHtml(items, encoding, progress);
  return true;
}
