// CPromedica3::RenderBody and CPromedica3::RenderTermBody: a main entry's
// PMDATA record and a term's PMYOU record as escape text.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/html_escape.h"
#include "common/markup.h"
#include "readers/formats/promedica/promedica_descramble.h"
#include "readers/formats/promedica/promedica_reader.h"

namespace {

// A PMDATA record is a run of fields, each a 32-bit little-endian length
// (plain) and that many scrambled bytes; field 18 is the entry's HTML
// document. Nothing after it is read.
constexpr int kBodyFields = 19;
constexpr int kBodyDocumentField = 18;
constexpr std::string_view kBodyStart = "<body>";

// Shift-JIS texts the renderers write.
constexpr std::string_view kFigureMark = "\x90\x7D";        // 図
constexpr std::string_view kArrow = "\x81\xA8";             // →
constexpr std::string_view kMainText = "\x96\x7B\x95\xB6";  // 本文
constexpr std::string_view kExternalCharacter = "[?]";

// Tags written as one escape, or as nothing (code 0), compared whole.
struct TagEscape {
  std::string_view tag;
  uint8_t code;
};
constexpr TagEscape kStyleTags[] = {
    {"<sup>", ESC_SUP_IN},   {"</sup>", ESC_SUP_OUT}, {"<sub>", ESC_SUB_IN},
    {"</sub>", ESC_SUB_OUT}, {"<i>", ESC_ITALIC_IN},  {"</i>", ESC_ITALIC_OUT},
};
// The body's centred divisions vanish; what is inside them stays.
constexpr TagEscape kBodyLayoutTags[] = {{"<div align=center>", 0}, {"</div>", 0}};
// Small capitals and every span end vanish from a term's fields.
constexpr TagEscape kTermSpanTags[] = {{"<span class=\"sc\">", 0}, {"</span>", 0}};

template <size_t N>
const TagEscape* FindTag(std::string_view token, const TagEscape (&table)[N]) {
  for (const TagEscape& row : table) {
    if (row.tag == token) return &row;
  }
  return nullptr;
}

// What an open span of the body writes when it closes.
enum class SpanKind : uint8_t {
  kNoBreak,  // ESC_NOBREAK_OUT
  kKeyword,  // ESC_KEYWORD_OUT
  kSkip,     // nothing: a class that only vanishes
  kOther,    // its "</span>" as text, as the opening tag was
};
struct SpanClass {
  std::string_view tag;
  SpanKind kind;
};
constexpr SpanClass kSpanClasses[] = {
    {"<span class=\"en\">", SpanKind::kNoBreak},
    {"<span class=\"midashi\">", SpanKind::kKeyword},
    {"<span class=\"midashikana\">", SpanKind::kSkip},
    {"<span class=\"gaikoku\">", SpanKind::kSkip},
    {"<span class=\"enzen\">", SpanKind::kSkip},
    {"<span class=\"dogigo\">", SpanKind::kSkip},
    {"<span class=\"star\">", SpanKind::kSkip},
    {"<span class=\"honlink\">", SpanKind::kSkip},
    {"<span class=\"sansyo\">", SpanKind::kSkip},
    {"<span class=\"kanren\">", SpanKind::kSkip},
    {"<span class=\"sc\">", SpanKind::kSkip},
};
// An external character: its text is not readable and shows as "[?]".
constexpr std::string_view kExternalCharacterSpan = "<span class=\"gaiji";

// The opening and closing escapes and the kind byte of a link, by the link
// kind letter that begins its href value.
struct LinkKind {
  char letter;
  EscapeCode open, close;
  uint8_t kind;
};
constexpr LinkKind kLinkKinds[] = {
    {'K', ESC_LINK_IN, ESC_LINK_OUT, kPromedicaEntryLinkKind},
    {'L', ESC_LINK_IN, ESC_LINK_OUT, kPromedicaEntryLinkKind},
    {'S', ESC_LINK_IN, ESC_LINK_OUT, kPromedicaEntryLinkKind},
    {'A', ESC_SOUND_IN, ESC_SOUND_OUT, kPromedicaSoundKind},
    {'J', ESC_MEDIA_IN, ESC_MEDIA_OUT, kPromedicaMediaKind},
};
const LinkKind* FindLinkKind(std::string_view value) {
  if (value.empty()) return nullptr;
  for (const LinkKind& row : kLinkKinds) {
    if (row.letter == value[0]) return &row;
  }
  return nullptr;
}
constexpr std::string_view kLinkTag = "<a href=";
constexpr size_t kLinkValueStart = kLinkTag.size() + 1;  // after the opening quote
constexpr std::string_view kImageTag = "<img ";
constexpr std::string_view kImageFolder = "IMAGE/";

// Writes record text: the four entities decoded when asked, zero bytes
// dropped (in escape text a zero byte begins an escape). Most text has
// neither and goes in whole.
void WriteText(std::string_view bytes, bool decodeEntities, EscapeTextWriter& out,
               std::string& scratch) {
  if (decodeEntities && bytes.find('&') != std::string_view::npos) {
    scratch.clear();
    AppendUnescapedHtml(bytes, scratch);
    bytes = scratch;
  }
  if (bytes.find('\0') == std::string_view::npos) {
    out.Raw(bytes);
    return;
  }
  // The runs between the zero bytes.
  while (!bytes.empty() && !out.overflowed()) {
    const size_t at = bytes.find('\0');
    out.Raw(bytes.substr(0, at));
    if (at == std::string_view::npos) return;
    bytes.remove_prefix(at + 1);
  }
}

std::string_view AsText(std::span<const uint8_t> bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The body of field 18: its HTML after the first "<body>", token by token.
class BodyRenderer {
 public:
  explicit BodyRenderer(EscapeTextWriter& out) : out_(out) {}

  int Render(std::string_view document) {
    const size_t start = document.find(kBodyStart);
    if (start == std::string_view::npos) return 0;
    TagPieceCursor tokens(document.substr(start + kBodyStart.size()));
    bool replaceNext = false;
    std::string_view token;
    while (tokens.Next(token)) {
      if (replaceNext) {
        token = kExternalCharacter;
        replaceNext = false;
      }
      const Step step = Token(token, replaceNext);
      if (step == Step::kMalformed) return kPromedicaMalformedBody;
      // A body that no longer fits is cut here.
      if (step == Step::kEnd || out_.overflowed()) break;
    }
    // Spans still open get no closing escape.
    return 0;
  }

 private:
  enum class Step { kGoOn, kEnd, kMalformed };

  Step Token(std::string_view token, bool& replaceNext) {
    if (token.empty()) return Step::kGoOn;
    if (token[0] != '<') {
      WriteText(token, true, out_, scratch_);
      return Step::kGoOn;
    }
    if (token == "<br>") {
      out_.Newline();
      return Step::kGoOn;
    }
    if (token.starts_with("<span ")) {
      OpenSpan(token, replaceNext);
      return Step::kGoOn;
    }
    if (token == "</span>") return CloseSpan() ? Step::kGoOn : Step::kEnd;
    if (token.starts_with(kLinkTag)) return OpenLink(token) ? Step::kGoOn : Step::kMalformed;
    if (token == "</a>") {
      CloseLink();
      return Step::kGoOn;
    }
    if (const TagEscape* row = FindTag(token, kStyleTags)) {
      out_.Escape(static_cast<EscapeCode>(row->code));
      return Step::kGoOn;
    }
    if (token == "</body>") return Step::kEnd;
    if (FindTag(token, kBodyLayoutTags)) return Step::kGoOn;
    if (token.starts_with(kImageTag)) return Picture(token) ? Step::kGoOn : Step::kMalformed;
    // A tag outside the vocabulary shows as its characters.
    WriteText(token, false, out_, scratch_);
    return Step::kGoOn;
  }

  void OpenSpan(std::string_view token, bool& replaceNext) {
    for (const SpanClass& row : kSpanClasses) {
      if (row.tag != token) continue;
      if (row.kind == SpanKind::kNoBreak) out_.Escape(ESC_NOBREAK_IN);
      if (row.kind == SpanKind::kKeyword) out_.Escape(ESC_KEYWORD_IN);
      spans_.push_back(row.kind);
      return;
    }
    if (token.starts_with(kExternalCharacterSpan)) {
      replaceNext = true;
      spans_.push_back(SpanKind::kSkip);
      return;
    }
    WriteText(token, false, out_, scratch_);
    spans_.push_back(SpanKind::kOther);
  }

  // False when no span is open: the body ends there.
  bool CloseSpan() {
    if (spans_.empty()) return false;
    const SpanKind kind = spans_.back();
    spans_.pop_back();
    if (kind == SpanKind::kNoBreak) out_.Escape(ESC_NOBREAK_OUT);
    if (kind == SpanKind::kKeyword) out_.Escape(ESC_KEYWORD_OUT);
    if (kind == SpanKind::kOther) out_.Text("</span>");
    return true;
  }

  // The kept link value is the href's first nine characters after the
  // quote; its first letter picks the escapes. False for another letter.
  bool OpenLink(std::string_view token) {
    const std::string_view value = token.size() > kLinkValueStart
                                       ? token.substr(kLinkValueStart, kPromedicaLinkValueSize)
                                       : std::string_view();
    const LinkKind* kind = FindLinkKind(value);
    if (!kind) return false;
    link_.assign(value);
    out_.Escape(kind->open);
    return true;
  }

  // The closing escape of the latest link, its data always nine bytes.
  // Before any link there is nothing to close.
  void CloseLink() {
    const LinkKind* kind = FindLinkKind(link_);
    if (!kind) return;
    std::string data = link_;
    data.resize(kPromedicaLinkValueSize, ' ');
    out_.Reference(kind->close, kind->kind, data);
  }

  // "図" and the picture's name after "IMAGE/", up to the next quote.
  // False when the tag names no "IMAGE/" file.
  bool Picture(std::string_view token) {
    const size_t at = token.find(kImageFolder);
    if (at == std::string_view::npos) return false;
    std::string_view name = token.substr(at + kImageFolder.size());
    name = name.substr(0, name.find('"'));
    // The length byte holds at most 255.
    name = name.substr(0, 255);
    out_.Escape(ESC_MEDIA_IN);
    out_.Text(kFigureMark);
    out_.Reference(ESC_MEDIA_OUT, kPromedicaMediaKind, name);
    return true;
  }

  EscapeTextWriter& out_;
  std::vector<SpanKind> spans_;
  std::string link_;
  std::string scratch_;
};

}  // namespace

int CPromedica3::RenderBody(std::span<uint8_t> record, EscapeTextWriter& out) {
  const PromedicaByteTransform transform = PromedicaByteTransform::Current();
  size_t pos = 0;
  for (int i = 0; i < kBodyFields; ++i) {
    if (record.size() - pos < 4) break;
    const uint32_t length = LoadU32LE(record.data() + pos);
    pos += 4;
    // A field that runs past the bytes at hand (a damaged length, or a body
    // cut at the read limit) is taken as far as it goes, and is the last.
    const size_t taken = std::min<uint64_t>(length, record.size() - pos);
    const std::span<uint8_t> field = record.subspan(pos, taken);
    transform.Apply(field);
    pos += taken;
    if (i == kBodyDocumentField) {
      BodyRenderer body(out);
      return body.Render(AsText(field));
    }
    if (taken < length) break;
  }
  return 0;
}

int CPromedica3::RenderTermBody(ByteView record, EscapeTextWriter& out) {
  const PromedicaByteTransform transform = PromedicaByteTransform::Current();
  const PromedicaTermRecord term = ReadPromedicaTermRecord(record);
  out.Escape(ESC_KEYWORD_IN);
  bool keywordOpen = true;
  std::string text, scratch;
  // Fields 1, 3, 5 and 7 are shown, each on a line of its own; the heading
  // (field 1) is the keyword.
  for (int k = 1; k < kPromedicaTermFields && k < term.complete; k += 2) {
    const ByteView field = term.fields[static_cast<size_t>(k)];
    text.assign(field.AsString());
    transform.Apply(std::span<uint8_t>(reinterpret_cast<uint8_t*>(text.data()), text.size()));
    TagPieceCursor pieces(text);
    std::string_view piece;
    while (pieces.Next(piece)) {
      if (piece[0] != '<') {
        WriteText(piece, true, out, scratch);
      } else if (const TagEscape* row = FindTag(piece, kStyleTags)) {
        out.Escape(static_cast<EscapeCode>(row->code));
      } else if (!FindTag(piece, kTermSpanTags)) {
        WriteText(piece, false, out, scratch);
      }
    }
    if (keywordOpen) {
      out.Escape(ESC_KEYWORD_OUT);
      keywordOpen = false;
    }
    out.Newline();
    if (out.overflowed()) return 0;
  }
  // A record cut short ends with what it held.
  if (keywordOpen) out.Escape(ESC_KEYWORD_OUT);
  // The link word is the target's entry number, passed on as stored.
  if (term.link && *term.link != 0) {
    uint8_t target[4];
    StoreU32LE(target, *term.link);
    out.Newline();
    out.Text(kArrow);
    out.Escape(ESC_LINK_IN);
    out.Text(kMainText);
    out.Reference(ESC_LINK_OUT, kPromedicaEntryLinkKind,
                  std::string_view(reinterpret_cast<const char*>(target), sizeof target));
  }
  return 0;
}
