// The plain records of an EB book's own searches, index walks and pictures:
// the result of a search and its hits, the parsed entries of an index leaf
// page, the heading addresses of a keyword group, and an image map with its
// areas.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "readers/eb/eb_types.h"

class CEBXA;

// One page of an index, read whole; the leaf records point into it.
using EbPageBuffer = std::array<uint8_t, kEbPageSize>;

// One hit of a book's own search, a menu reference or the copyright page.
struct CDicData {
  CEBXA* book = nullptr;  // not owned
  int headingPage = 0;    // the heading (of a menu reference: its label)
  int headingOffset = 0;
  int textPage = 0;  // the text a caller shows
  int textOffset = 0;
  std::string heading;  // the index word that matched (Shift-JIS or single-byte)
  int mark = 0;         // 1 for the copyright page, else 0

  uint32_t TextPosition() const {
    return EbBytePosition(static_cast<uint32_t>(textPage), static_cast<uint32_t>(textOffset));
  }
  uint32_t HeadingPosition() const {
    return EbBytePosition(static_cast<uint32_t>(headingPage), static_cast<uint32_t>(headingOffset));
  }
};

// Hits sort by text page, then text offset, both unsigned; two hits at one
// text position are the same hit.
inline bool DicDataLess(const CDicData& a, const CDicData& b) {
  const auto ap = static_cast<uint32_t>(a.textPage), bp = static_cast<uint32_t>(b.textPage);
  if (ap != bp) return ap < bp;
  return static_cast<uint32_t>(a.textOffset) < static_cast<uint32_t>(b.textOffset);
}
inline bool DicDataSamePlace(const CDicData& a, const CDicData& b) {
  return a.textPage == b.textPage && a.textOffset == b.textOffset;
}

// What one search gives: the keys it searched with and its hits.
struct CSearchResult {
  std::string key;      // the converted key: JIS codes, or upper-case single-byte text
  std::string kanaKey;  // the normalised kana form (JIS), when the key is all kana
  std::vector<CDicData> hits;
};

// One entry of an index leaf page. The views point into the walk's page
// buffer and hold only while that page is in it; every view lies inside
// the page.
struct EBLeafEntry {
  int kind = 0;  // 0x00 single entry, 0x80 group head, 0xC0 group member
  ByteView word;
  uint32_t groupCount = 0;  // group heads: the members that follow
  // The position block (text page u32, offset u16, heading page u32,
  // offset u16), or the 6-byte text position of a keyword group member.
  ByteView positions;
  ByteView groupPosition;  // keyword group heads: the group's first heading

  // The text and heading positions of a 12-byte block (6 bytes: text only).
  uint32_t TextPosition() const;
  uint32_t HeadingPosition() const;
};

// A heading address: page (from 1) and offset within it.
struct CAddress {
  uint32_t page = 0;
  uint32_t offset = 0;
  uint32_t Position() const { return EbBytePosition(page, offset); }
};

// One area of an image map.
struct XABmpLinkInfo {
  int32_t x = 0;  // numbers of the last area-start code
  int32_t y = 0;
  int32_t targetPage = 0;
  int32_t targetOffset = 0;
  std::array<uint8_t, 8> raw{};  // the code's operand bytes as stored
  int32_t kind = 0;              // 0 link, 1 graphic, 2 sound, 3 marker
};

// An image map: where its picture is and the areas laid over it.
struct XABmpInfo {
  int32_t page = 0;
  int32_t offset = 0;
  std::vector<XABmpLinkInfo> areas;
};

// Size of a 1-bit picture: 256 x 200 pixels, 32 bytes a row.
inline constexpr int kEbPictureWidth = 256;
inline constexpr int kEbPictureHeight = 200;
inline constexpr size_t kEbPictureBytes = 6400;

// The JPEG test of the books' pictures: FF D8, "JFIF" at 6 to 9 and a zero
// byte at 10, all inside the bytes from `at` on.
bool IsJpegStart(ByteView data, size_t at);
