// Entry links and pictures in the pages of EBXA and NEC HDH books: the
// anchor of a reference in the program's internal link form, the image tag
// of a graphic with one anchor per link area of its image map, and the
// temporary picture file that the tag names.
#include <cstdio>

#include "dictionary/file_helpers.h"
#include "dictionary/media_links.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "readers/base/bitmap.h"
#include "readers/base/escape_text.h"
#include "readers/eb/ebxa.h"

namespace {

// Graphic and sound kinds of the media escapes the translator writes.
constexpr uint8_t kGraphicWithMap = 0x23;
constexpr uint8_t kSound = 0x1B;

constexpr char kReferenceLabel[] = "[参照] ";
constexpr char kPictureMark[] = "_G";

// "VRL_" + the dictionary id in 8 digits + "_" + 6 bytes in 12 digits.
void AppendEntryLink(uint32_t id, const uint8_t* address, std::string& out) {
  char text[32];
  std::snprintf(text, sizeof text, "VRL_%08X_%02X%02X%02X%02X%02X%02X", id, address[0], address[1], address[2],
                address[3], address[4], address[5]);
  out += text;
}

// The picture file's name: "_G", the image map's address in 12 digits, the
// extension of the picture's kind.
std::string PictureName(const uint8_t* address, bool jpeg) {
  char text[24];
  std::snprintf(text, sizeof text, "%s%02X%02X%02X%02X%02X%02X%s", kPictureMark, address[0], address[1], address[2],
                address[3], address[4], address[5], jpeg ? ".jpg" : ".bmp");
  return text;
}

}  // namespace

void CEBXA::MakeLinkHtml(ByteView afterEscape, std::string& html) {
  // The ESC_LINK_OUT that closes the link carries its target; escapes are
  // walked whole, so that operand bytes are never taken for one.
  EscapeTextCursor cursor(afterEscape, BookTypeCode == kBookTypeNecHdh);
  EscapeItem item;
  const bool shiftJis = IsShiftJisText();
  while (cursor.Next(item, shiftJis)) {
    if (item.isText || item.code != ESC_LINK_OUT) continue;
    // 6 target bytes after the kind and length bytes, whatever the length
    // says; bytes the text does not hold count as zero.
    uint8_t address[6] = {};
    const size_t at = static_cast<size_t>(item.bytes.data() - afterEscape.data()) + 4;
    for (size_t i = 0; i < 6; ++i) address[i] = afterEscape.U8(at + i).value_or(0);
    html += "<a href=\"";
    AppendEntryLink(id, address, html);
    html += "\">";
    return;
  }
  // A link that no ESC_LINK_OUT closes (a text cut at its limit) gets no
  // anchor: none would be closed either.
}

void CEBXA::MakeMediaHtml(ByteView operands, std::string& html) {
  html = "[?]";
  const uint8_t kind = operands.U8(0).value_or(0);
  if (kind == kSound) {
    html.clear();
    return;
  }
  const auto address = operands.Sub(2, 6);
  if (kind != kGraphicWithMap || !address) return;
  XABmpInfo info;
  if (!ReadImageMapAt(address->data(), info)) return;
  const int32_t picture[2] = {info.page, info.offset};
  uint8_t buffer[kEbPictureBytes];
  bool jpeg = false;
  if (!ReadPicture(picture, buffer, jpeg)) return;
  html.clear();
  AppendTempImageTag(code, PictureName(address->data(), jpeg).c_str(), html);
  for (const XABmpLinkInfo& area : info.areas) {
    if (area.kind != 0) continue;
    html += "<a href=\"";
    AppendEntryLink(id, area.raw.data(), html);
    html += "\">";
    html += kReferenceLabel;
    html += "</a>";
  }
}

void CEBXA::MakeLinkedFile(const std::string& tempPath) {
  if (FileExistsA(tempPath.c_str())) return;  // made once, never rewritten
  // Only this book's own picture names: "vrd_" + code + "_G" + 12
  // hexadecimal digits + ".jpg" or ".bmp", directly in the temp folder.
  // Nothing else from a page may name a file.
  const std::string name = platform::FileNameOf(tempPath);
  const std::string prefix = "vrd_" + code + kPictureMark;
  constexpr size_t kDigits = 12;
  if (!IsSafeMediaName(name) || name.size() != prefix.size() + kDigits + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
      !IsInTempMediaFolder(tempPath)) {
    return;
  }
  const std::string extension = name.substr(prefix.size() + kDigits);
  if (extension != ".jpg" && extension != ".bmp") return;
  uint8_t address[6];
  if (!ParseHexBytes(std::string_view(name).substr(prefix.size(), kDigits), address, 6)) return;
  XABmpInfo info;
  if (!ReadImageMapAt(address, info)) return;
  const int32_t picture[2] = {info.page, info.offset};
  uint8_t buffer[kEbPictureBytes];
  bool jpeg = false;
  if (!ReadPicture(picture, buffer, jpeg) || jpeg != (extension == ".jpg")) return;
  if (jpeg) {
    const std::string data = ReadJpegData(picture);
    // Written only when it still begins as a JPEG file does.
    if (!IsJpegStart(ByteView(data), 0)) return;
    platform::WriteFileAtomically(tempPath, data);
    return;
  }
  // A clear bit of the picture (a set bit of the book's data) is black.
  platform::WriteFileAtomically(
      tempPath, EncodeMonochromeBmp(kEbPictureWidth, kEbPictureHeight, ByteView(buffer, sizeof buffer)));
}
