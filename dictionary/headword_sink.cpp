/*
 * Splits a UTF-8 headword into tags and text, then drives the sink in token order with UTF-16
 * strings.
 */
#include "dictionary/headword_sink.h"

#include <vector>

#include "common/encoding.h"
#include "common/markup.h"

void ReadUtf8Headword(const std::string& utf8, HeadwordSink& sink) {
  static constexpr std::string_view kFontSpan = "<span style=\"font-family:";
  std::vector<std::string> tokens;
  TokenizeMarkup(utf8, tokens, true);
  for (const std::string& token : tokens) {
    if (token.starts_with(kFontSpan)) {
      std::string_view face = std::string_view(token).substr(kFontSpan.size());
      // The rest "Arial;..." gives "Arial"; with no ';', npos keeps the whole rest.
      face = face.substr(0, face.find(';'));
      sink.Font(Utf8ToWide(face));
    } else if (token == "</span>") {
      // No stack of faces is kept, so an inner closing tag also ends an outer face.
      sink.Font(std::u16string_view());
    } else if (!token.starts_with('<')) {
      sink.Text(Utf8ToWide(token));
    }
  }
}
