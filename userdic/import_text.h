// What the importers of plain-text word lists share: the line reader of
// their source files, and the one pass that turns the items they collected
// (still in the source's code page) into what user dictionaries store: UTF-8
// headwords, one-paragraph HTML bodies with links and line breaks, and keys
// in their upper-case comparison form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/encoding.h"
#include "platform/file.h"
#include "userdic/text_dic_format.h"  // VRTextItem, TextDicProgress

// Every importer reads its lines through a buffer of this many bytes, so a
// line gives at most one byte less; the rest of a longer line comes back as
// the next line.
inline constexpr size_t kImportLineBufferSize = 204800;

// Reads a source file as raw bytes (no code-page conversion, no line-end
// translation), line by line. A line ends at CR, LF or CR LF; the end of the
// data ends the last line. Positions are 64-bit.
class ImportTextReader {
 public:
  // Opens the regular file; false when it cannot be opened.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  // The file's size; -1 when nothing is open.
  int64_t Size() const { return file_.Size(); }

  // The byte-order mark at the start of the file, if any, is skipped and
  // decides how the file is read: a UTF-8 mark leaves the bytes as they are,
  // a UTF-16 mark (either order) has every later read deliver the text as
  // UTF-8. Call right after Open; returns the mark found.
  enum class ByteOrderMark { kNone, kUtf8, kUtf16LE, kUtf16BE };
  ByteOrderMark SkipByteOrderMark();

  // Reads the next line into `line` (replaced), without its line end, at
  // most size - 1 bytes, and returns its length. 0 both for an empty line
  // and at the end of the data: failed() tells them apart. A read that meets
  // the end of the data marks the reader failed, so the last line is still
  // returned when the data ends without a line end.
  size_t ReadTextLine(std::string& line, size_t size = kImportLineBufferSize);

  // True when the file's first 64 KiB are valid UTF-8 with characters
  // beyond ASCII.
  bool IsUtf8Sample() const;

  // Hands the line just read back: the next ReadTextLine returns it again,
  // with the states it left.
  void UnreadLine(const std::string& line);

  // A read met the end of the data (or the file could not be read).
  bool failed() const { return failed_; }
  // The end of the data has been seen (by a read or by the look past a CR).
  bool atEnd() const { return atEnd_; }

  // The position of the next byte (for UTF-16 sources: of the converted
  // text, which cannot be sought).
  uint64_t Tell() const { return bufferStart_ + bufferPos_; }
  // Clears the end and failed states (and a line handed back) and moves to
  // the position; only for sources read as bytes.
  void Seek(uint64_t position);

 private:
  // Refills the buffer from the file; false at the end of the data.
  bool Fill();
  // Takes one byte; false at the end of the data.
  bool Next(char& c);

  platform::File file_;
  ByteOrderMark mark_ = ByteOrderMark::kNone;
  std::string buffer_;
  size_t bufferPos_ = 0;
  uint64_t bufferStart_ = 0;  // position of buffer_[0]
  uint64_t fileOffset_ = 0;   // next byte of the file to read
  std::string carry_;         // UTF-16 bytes of a unit or pair cut by a chunk end
  std::string pending_;       // a line handed back
  bool hasPending_ = false;
  bool pendingFailed_ = false;
  bool pendingAtEnd_ = false;
  bool failed_ = false;
  bool atEnd_ = false;
};

// The encoding of a source whose format is Shift-JIS text but which may
// have been saved as UTF-8: UTF-8 when it starts with a UTF-8 byte-order mark
// (which is skipped) or when its first 64 KiB are valid UTF-8 holding
// characters beyond ASCII, else Shift-JIS. Call right after Open.
TextEncoding DetectSourceEncoding(ImportTextReader& reader);

// Rewrites one key in place into its comparison form, in UTF-8: letters
// upper-case (full-width letters and digits of Shift-JIS half-width), an
// ideographic space an ASCII space. At most 256 characters other than
// spaces are kept (bytes, for an encoding other than Shift-JIS; a UTF-8
// character cut by that bound is dropped whole).
void NormalizeKeyText(std::string& key, TextEncoding encoding);

// Turns every address that begins "http://" or "https://" of an
// HTML-escaped text into a link; the address runs to the next space, CR, LF
// or the end of the text.
void LinkUrls(std::string& text);

// Puts "<br />" in front of every CR LF.
void LineBreaksToBr(std::string& text);

// Finishes the items of one import, each exactly once: headword and body to
// UTF-8, the body escaped, linked and made one paragraph ("<p>\r\n" ...
// "</p>\r\n"), every key normalised, the keyword keys sorted without
// repeats. Ticks the progress once per item (period 1000).
void BodyTextToHtml(std::vector<VRTextItem>& items, TextEncoding encoding,
                    const TextDicProgress& progress = {});
