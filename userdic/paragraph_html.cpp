#include "userdic/paragraph_html.h"

#include <string_view>
#include <vector>

#include "common/html_escape.h"
#include "common/markup.h"

void TextToParagraphHtml(const std::string& text, std::string& html) {
  std::string escaped;
  EscapeHtml(text, escaped);
  html.assign("<p>\r\n");
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '\r' && i + 1 < escaped.size() && escaped[i + 1] == '\n') {
      html.append("<br />\r\n");
      ++i;
    } else if (c == '\n') {
      html.append("<br />\r\n");
    } else {
      html.push_back(c);
    }
  }
  html.append("</p>\r\n");
}

bool ParagraphHtmlToText(const std::string& html, std::string& text) {
  std::vector<std::string> tokens;
  TokenizeMarkup(html, tokens, false);
  std::string plain;
  for (const std::string& token : tokens) {
    if (token.empty() || token[0] != '<') {
      // The source's own line ends and other control bytes are no text;
      // a tab is (tab-separated imports keep them in their bodies).
      for (char c : token) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') plain.push_back(c);
      }
    } else if (token == "<br />") {
      plain.append("\r\n");
    } else if (token != "<p>" && token != "</p>") {
      return false;  // any other markup keeps the body in HTML mode
    }
  }
  UnescapeHtml(plain, text);
  return true;
}
