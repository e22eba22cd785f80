// Entry links and pictures in the pages of EBXA and NEC HDH books: the
// anchor of a reference in the program's internal link form, the image tag
// of a graphic with one anchor per link area of its image map, and the
// temporary picture file that the tag names.
#include <cstdio>

#include "readers/eb/eb_media.h"

#include "dictionary/file_helpers.h"
#include "dictionary/media_links.h"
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

// The picture file: "_G", the image map's address in 12 digits, the
// extension of the picture's kind.
MediaRef PictureRef(const std::string& code, const uint8_t* address, bool jpeg) {
  char key[16];
  std::snprintf(key, sizeof key, "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2], address[3],
                address[4], address[5]);
  return MediaRef{code, kPictureMark, key, jpeg ? ".jpg" : ".bmp"};
}

}  // namespace

void EbMedia::MakeLinkHtml(ByteView afterEscape, std::string& html) {
  // The ESC_LINK_OUT that closes the link carries its target; escapes are
  // walked whole, so that operand bytes are never taken for one.
  EscapeTextCursor cursor(afterEscape, book_.BookTypeCode == kBookTypeNecHdh);
  EscapeItem item;
  const bool shiftJis = book_.IsShiftJisText();
  while (cursor.Next(item, shiftJis)) {
    if (item.isText || item.code != ESC_LINK_OUT) continue;
    // 6 target bytes after the kind and length bytes, whatever the length
    // says; bytes the text does not hold count as zero.
    uint8_t address[6] = {};
    const size_t at = static_cast<size_t>(item.bytes.data() - afterEscape.data()) + 4;
    for (size_t i = 0; i < 6; ++i) address[i] = afterEscape.U8(at + i).value_or(0);
    html += "<a href=\"";
    AppendEntryLink(book_.id, address, html);
    html += "\">";
    return;
  }
  // A link that no ESC_LINK_OUT closes (a text cut at its limit) gets no
  // anchor: none would be closed either.
}

void EbMedia::MakeMediaHtml(ByteView operands, std::string& html) {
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
  AppendTempImageTag(PictureRef(book_.code, address->data(), jpeg), html);
  for (const XABmpLinkInfo& area : info.areas) {
    if (area.kind != 0) continue;
    html += "<a href=\"";
    AppendEntryLink(book_.id, area.raw.data(), html);
    html += "\">";
    html += kReferenceLabel;
    html += "</a>";
  }
}

std::optional<std::string> EbMedia::ReadMediaBytes(const MediaRef& ref) {
  // Only the book's own picture names: "_G", 12 hexadecimal digits, ".jpg"
  // or ".bmp", of the picture's own kind.
  constexpr size_t kDigits = 12;
  if (ref.mark != kPictureMark || ref.key.size() != kDigits || (ref.extension != ".jpg" && ref.extension != ".bmp")) {
    return std::nullopt;
  }
  uint8_t address[6];
  if (!ParseHexBytes(ref.key, address, 6)) return std::nullopt;
  XABmpInfo info;
  if (!ReadImageMapAt(address, info)) return std::nullopt;
  const int32_t picture[2] = {info.page, info.offset};
  uint8_t buffer[kEbPictureBytes];
  bool jpeg = false;
  if (!ReadPicture(picture, buffer, jpeg) || jpeg != (ref.extension == ".jpg")) return std::nullopt;
  if (jpeg) {
    std::string data = ReadJpegData(picture);
    // Written only when it still begins as a JPEG file does.
    if (!IsJpegStart(ByteView(data), 0)) return std::nullopt;
    return data;
  }
  // A clear bit of the picture (a set bit of the book's data) is black.
  return EncodeMonochromeBmp(kEbPictureWidth, kEbPictureHeight, ByteView(buffer, sizeof buffer));
}
