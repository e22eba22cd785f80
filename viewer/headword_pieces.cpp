#include "viewer/headword_pieces.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/markup.h"
#include "platform/path.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_charset.h"
#include "readers/base/escape_text.h"

namespace {

// Collects text into runs of one font and closes a run where the font
// changes or a picture comes.
class PieceBuilder {
 public:
  explicit PieceBuilder(std::vector<HeadwordPiece>& out) : out_(out) {}

  void Append(std::u16string_view text) { run_.append(text); }
  void Append(const EscapeItem& textItem, bool shiftJis) { AppendTextItemWide(textItem, shiftJis, run_); }
  void AppendCodePoint(char32_t cp) { AppendCodePointWide(cp, run_); }
  void SetFont(std::u16string font) {
    Flush();
    font_ = std::move(font);
  }
  void Picture(std::string path, bool narrow) {
    Flush();
    HeadwordPiece p;
    p.kind = HeadwordPiece::kPicture;
    p.picturePath = std::move(path);
    p.narrow = narrow;
    out_.push_back(std::move(p));
  }
  void Flush() {
    if (run_.empty()) return;
    HeadwordPiece p;
    p.text = std::move(run_);
    p.fontName = font_;
    out_.push_back(std::move(p));
    run_.clear();
  }

 private:
  std::vector<HeadwordPiece>& out_;
  std::u16string run_;
  std::u16string font_;
};

// The picture file of an external character: the book's folder (relative
// to the page folder, "..") turned into one under the preference folder,
// then whatever the reader substitutes.
std::string GaijiPicturePath(CDictionary& book, uint16_t code, bool narrow, const std::string& prefFolder) {
  std::string path = prefFolder;
  if (const char* folder = book.GetGaijiFolder(narrow)) {
    const std::string_view f(folder);
    if (f.size() > 2) path.append(f.substr(2));
  }
  char name[16];
  std::snprintf(name, sizeof name, "/%04X.bmp", static_cast<unsigned>(code));
  path += name;
  book.GetGaijiPicture(code, path);
  return path;
}

void BuildRawPieces(CDictionary& book, ByteView text, const std::string& prefFolder, PieceBuilder& b) {
  const bool shiftJis = book.IsShiftJisText();
  EscapeTextCursor cursor(text, SmallCapsReading::kCodeOnly);
  EscapeItem item;
  while (cursor.Next(item, shiftJis)) {
    if (item.isText) {
      b.Append(item, shiftJis);
      continue;
    }
    const ByteView& ops = item.operands;
    switch (item.code) {
      case ESC_GAIJI_NARROW:
      case ESC_GAIJI_WIDE: {
        const bool narrow = item.code == ESC_GAIJI_NARROW;
        const std::optional<uint16_t> read = ops.U16BE(0);  // high byte, low byte
        if (!read) break;
        const uint16_t code = *read;
        const std::string* replacement = book.FindGaijiReplacement(code, narrow);
        if (replacement && !replacement->empty()) {
          b.Append(Utf8ToWide(*replacement));
          break;
        }
        b.Flush();
        std::string path = GaijiPicturePath(book, code, narrow, prefFolder);
        if (platform::FileExistsResolved(path)) b.Picture(platform::ResolvedOrSame(path), narrow);
        else b.Append(u"*");
        break;
      }
      case ESC_FONT_IN: {
        // Font code, length, face name (the cursor checked the length).
        const ByteView face = ops.From(2).value_or(ByteView());
        std::u16string name;
        CodePageToWide(face.AsString(), name, shiftJis ? Cp932 : Cp1252);
        b.SetFont(std::move(name));
        break;
      }
      case ESC_FONT_OUT:
        b.SetFont(std::u16string());
        break;
      case ESC_UTF16:
        if (const auto unit = ops.U16LE(0); unit && *unit != 0) b.Append(std::u16string(1, static_cast<char16_t>(*unit)));
        break;
      case ESC_UCS4:
        if (const char32_t cp = ops.U32LE(0).value_or(0); cp != 0) b.AppendCodePoint(cp);
        break;
      default:
        break;  // links, raw HTML and every other escape show nothing here
    }
  }
}

// The UTF-8 headword: text runs as they are, font-family spans as runs.
void BuildUtf8Pieces(const std::string& text, PieceBuilder& b) {
  static constexpr std::string_view kFontSpan = "<span style=\"font-family:";
  std::vector<std::string> tokens;
  TokenizeMarkup(text, tokens, true);
  for (const std::string& token : tokens) {
    if (token.starts_with(kFontSpan)) {
      std::string_view face = std::string_view(token).substr(kFontSpan.size());
      face = face.substr(0, face.find(';'));
      b.SetFont(Utf8ToWide(face));
    } else if (token == "</span>") {
      b.SetFont(std::u16string());
    } else if (!token.starts_with('<')) {
      b.Append(Utf8ToWide(token));
    }
  }
}

}  // namespace

void BuildHeadwordPieces(CVRDictionary* dic, uint32_t itemId, const std::string& prefFolder,
                         std::vector<HeadwordPiece>& out) {
  out.clear();
  if (!dic) return;
  PieceBuilder b(out);
  try {
    auto* book = dynamic_cast<CDictionary*>(dic);
    if (book && book->UsesRawHeadword(itemId)) {
      // Zero-filled: a reader that writes nothing leaves an empty text.
      auto buffer = std::make_unique<char[]>(kRawHeadwordBufferSize);
      if (book->GetRawHeadWord(itemId, buffer.get(), kRawHeadwordBufferSize)) {
        BuildRawPieces(*book, ByteView(reinterpret_cast<const uint8_t*>(buffer.get()), kRawHeadwordBufferSize),
                       prefFolder, b);
        b.Flush();
        return;
      }
      // No raw heading: what the reader wrote instead is UTF-8 text with
      // its markup characters as entities (an EB item without an entry
      // gives the first line of its text). Nothing written: the UTF-8
      // headword.
      const std::string written(buffer.get(), strnlen(buffer.get(), kRawHeadwordBufferSize));
      if (!written.empty()) {
        std::string text;
        UnescapeHtml(written, text);
        b.Append(Utf8ToWide(text));
        b.Flush();
        return;
      }
    }
    std::string text;
    dic->GetUTF8HeadWord(itemId, text);
    BuildUtf8Pieces(text, b);
    b.Flush();
  } catch (...) {
    out.clear();  // a reader that fails shows an empty row
  }
}
