#include "readers/base/escape_headword.h"

#include <optional>
#include <string_view>

#include "common/encoding.h"
#include "dictionary/gaiji_files.h"
#include "dictionary/headword_sink.h"
#include "platform/path.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_charset.h"
#include "readers/base/escape_text.h"
#include "readers/base/escape_walk.h"

namespace {

// One call of RenderEscapeTextToHeadword: the sink of the shared walk.
class HeadwordRenderer {
 public:
  HeadwordRenderer(CDictionary& dic, const std::string& prefFolder, HeadwordSink& sink)
      : dic_(dic), prefFolder_(prefFolder), sink_(sink) {}

  void AsciiRun(ByteView run) {
    scratch_.assign(run.data(), run.data() + run.size());
    sink_.Text(scratch_);
  }
  void Text(const EscapeItem& item, bool shiftJis) {
    scratch_.clear();
    AppendTextItemWide(item, shiftJis, scratch_);
    sink_.Text(scratch_);
  }
  void Escape(const EscapeItem& item, EscapeTextCursor&);

 private:
  void ExternalCharacter(uint16_t code, bool narrow);

  CDictionary& dic_;
  const std::string& prefFolder_;
  HeadwordSink& sink_;
  std::u16string scratch_;
};

void HeadwordRenderer::Escape(const EscapeItem& item, EscapeTextCursor&) {
  const ByteView& ops = item.operands;
  switch (item.code) {
    case ESC_GAIJI_NARROW:
    case ESC_GAIJI_WIDE:
      if (const std::optional<uint16_t> code = ops.U16BE(0)) ExternalCharacter(*code, item.code == ESC_GAIJI_NARROW);
      break;
    case ESC_FONT_IN: {
      // Font code, length, face name (the cursor checked the length).
      const ByteView face = ops.From(2).value_or(ByteView());
      std::u16string name;
      CodePageToWide(face.AsString(), name, dic_.IsShiftJisText() ? Cp932 : Cp1252);
      sink_.Font(name);
      break;
    }
    case ESC_FONT_OUT:
      sink_.Font(std::u16string_view());
      break;
    case ESC_UTF16:
      if (const auto unit = ops.U16LE(0); unit && *unit != 0) {
        const auto c = static_cast<char16_t>(*unit);
        sink_.Text(std::u16string_view(&c, 1));
      }
      break;
    case ESC_UCS4:
      if (const char32_t cp = ops.U32LE(0).value_or(0); cp != 0) {
        scratch_.clear();
        AppendCodePointWide(cp, scratch_);
        sink_.Text(scratch_);
      }
      break;
    default:
      break;  // links, raw HTML and every other escape show nothing here
  }
}

// Its replacement text, else the picture: the book's folder (relative to
// the page folder, "..") turned into one under the preference folder, then
// whatever the reader substitutes.
void HeadwordRenderer::ExternalCharacter(uint16_t code, bool narrow) {
  const std::string* replacement = dic_.FindGaijiReplacement(code, narrow);
  if (replacement && !replacement->empty()) {
    sink_.Text(Utf8ToWide(*replacement));
    return;
  }
  std::string path = prefFolder_;
  if (const char* folder = dic_.GetGaijiFolder(narrow)) {
    const std::string_view f(folder);
    if (f.size() > 2) path.append(f.substr(2));
  }
  path += '/';
  path += GaijiPictureName(code);
  dic_.GetGaijiPicture(code, path);
  sink_.ExternalCharacter(platform::FileExistsResolved(path) ? platform::ResolvedOrSame(path) : std::string(),
                          narrow);
}

}  // namespace

size_t RenderEscapeTextToHeadword(CDictionary& dic, ByteView text, const std::string& prefFolder,
                                  HeadwordSink& sink) {
  HeadwordRenderer renderer(dic, prefFolder, sink);
  // The rows read a small-capitals escape as its two bytes.
  return WalkEscapeText(dic, text, renderer, SmallCapsReading::kCodeOnly);
}
