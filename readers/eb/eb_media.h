// Entry links and pictures of an EB book's pages: the anchor of a reference
// in the program's internal link form, the image tag of a graphic with one
// anchor per link area of its image map, and the bytes of the picture file
// that the tag names (written by the reader base's MakeLinkedFile). One part
// of CEBXA, which owns it and which it reads through (the stream, the index
// directory, the book's id, code and family). The EPWING book replaces the
// page names and media files with its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/byte_view.h"
#include "dictionary/temp_media.h"
#include "readers/eb/eb_records.h"

class CEBXA;

class EbMedia {
 public:
  explicit EbMedia(CEBXA& book) : book_(book) {}
  EbMedia(const EbMedia&) = delete;
  EbMedia& operator=(const EbMedia&) = delete;

  // -- names in entry pages --

  // The opening anchor of an entry link ("VRL_<id>_<12 digits>"), from the
  // target of the ESC_LINK_OUT that closes it; nothing when none does.
  void MakeLinkHtml(ByteView afterEscape, std::string& html);
  // A graphic with an image map: the picture's image tag and an anchor per
  // link area; a sound: nothing; anything else: "[?]". Replaces html.
  void MakeMediaHtml(ByteView operands, std::string& html);
  // The bytes of a picture an entry page names: mark "_G", the image map's
  // address in 12 hexadecimal digits, ".jpg" or ".bmp".
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref);

  // -- pictures --

  // Reads the image map at a 6-byte packed-BCD address into info.
  bool ReadImageMapAt(const unsigned char* bcd, XABmpInfo& info);
  // Reads the image map at {page, offset}; true only when its end code came.
  bool ReadImageMap(const int32_t position[2], XABmpInfo& info);
  // The picture at {page, offset} into buffer (kEbPictureBytes): a JPEG's
  // first bytes as stored, or a 1-bit picture with every bit inverted.
  bool ReadPicture(const int32_t position[2], uint8_t* buffer, bool& isJpeg);
  // The whole JPEG stream at {page, offset}, up to its end marker; empty
  // when no area of the book holds the position.
  std::string ReadJpegData(const int32_t position[2]);

 private:
  CEBXA& book_;
};
