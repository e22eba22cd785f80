// Flat token helpers for the markup of dictionary entries (XML entries,
// HTML bodies, wiki text). A tag token runs from a '<' to the next '>', a
// text token is what lies between tags. Quotes, comments, CDATA and
// entities are not understood: a '>' always ends a tag, a '<' always
// starts one. Only ASCII bytes are looked at, so UTF-8 and the books' own
// code pages both work.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts the bytes [first, last) into tag and text tokens, appended to
// `tokens` (never cleared). No token is empty.
//  - skipControl: every byte 0x00-0x1F is dropped, inside tags as well.
//  - otherwise a CR, or CR LF, right after a tag's '>' becomes a token of
//    its own, and joining the tokens gives the input back byte for byte.
void TokenizeMarkup(const char* first, const char* last,
                    std::vector<std::string>& tokens, bool skipControl);
void TokenizeMarkup(std::string_view text, std::vector<std::string>& tokens,
                    bool skipControl);

// The same cut with no byte dropped and no CR token: every byte lands in
// exactly one token. Appends to `tokens`.
void SplitAtTags(const char* first, const char* last, std::vector<std::string>& tokens);
void SplitAtTags(std::string_view text, std::vector<std::string>& tokens);
// The same cut as views into text (valid while text is), for renderers that
// walk a body once. Appends to `tokens`.
void SplitAtTagViews(std::string_view text, std::vector<std::string_view>& tokens);

// The cut of TokenizeMarkup(text, tokens, false) as views into text (valid
// while text is), for a walk that copies none of the tokens. Appends; no
// token is empty.
void TokenizeMarkupViews(std::string_view text, std::vector<std::string_view>& tokens);
// The position of the first byte in [from, n) of p that is `a` or `b`; n
// when there is none. Several bytes at a time: renderers call it per token.
size_t FindEitherByte(const char* p, size_t from, size_t n, char a, char b);

// The same cut one piece at a time, without a list: a renderer takes each
// piece as it comes. Each byte is looked at once.
class TagPieceCursor {
 public:
  explicit TagPieceCursor(std::string_view text) : text_(text) {}
  // The next piece; false at the end of the text.
  bool Next(std::string_view& piece);

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The name of a tag token: "p" for <p>, "/p" for </p>, "br/" for <br /> and
// <br/>, "img/" for a self-closing img tag. False (name empty) when the
// token does not begin with '<' or holds no '>' after it. With lowerCase
// the letters A-Z of the name are lowered.
bool GetTagName(std::string_view token, std::string& name, bool lowerCase);

// The value of an attribute written exactly as: a blank, the name, '=' and
// the quote character, up to the next quote character. Case-sensitive; the
// first occurrence in the whole text wins, so pass a single tag token.
// False (value empty) when the attribute or its closing quote is missing.
bool GetAttributeValue(std::string_view tag, std::string_view name, std::string& value,
                       char quote);

// Balance of one element in generated HTML, e.g. ("<p>", "</p>"):
enum ElementBalance : int {
  kElementBalanced = 0,       // open and close tags equal in number
  kElementOneCloseMissing = 1,  // exactly one close tag missing
  kElementExtraClose = 2,     // more close tags than open tags
  kElementCloseTagsMissing = 3, // two or more close tags missing
};
// Open tags count as the open tag exactly as passed plus the form with a
// blank instead of its last character ("<p "), except a self-closing one.
// An empty open tag gives 0.
int CheckElementBalance(std::string_view html, std::string_view openTag,
                        std::string_view closeTag);

// CheckElementBalance of a text that only grows at its end, counted as it
// grows: a check reads what was written since the one before, so a renderer
// may ask after every tag without reading its page again each time. A text
// cut back must be announced (Cut). The tags begin with '<' and hold no
// other '<'.
class ElementBalanceTally {
 public:
  ElementBalanceTally(std::string_view openTag, std::string_view closeTag);
  // What CheckElementBalance(html, openTag, closeTag) gives.
  int Check(std::string_view html);
  // The text is now `size` bytes long (bytes after it are gone).
  void Cut(size_t size);

 private:
  // Adds the tags that begin at a '<' in [from, to) and are settled.
  void Count(std::string_view html, size_t from, size_t to);

  std::string open_;
  std::string withAttributes_;  // "<p " for "<p>"
  std::string close_;
  // Tags that begin before settled_ are counted in opened_ and closed_; one
  // may begin at settled_ (the text's last '<'), whose self-closing "/>" has
  // been looked for up to scanned_.
  size_t settled_ = 0;
  int opened_ = 0;
  int closed_ = 0;
  size_t scanned_ = 0;
  bool selfClosed_ = false;
};

// Inserts `prefix` (a folder path) at the start of the src="..." value of
// every "<img " and "<embed " tag, in document order, so that the relative
// file names of a user dictionary resolve. Sources that carry a URL scheme
// ("http:", "file:", "data:"...) or start with "/" are left alone, as are
// tags without a src attribute.
void PrefixMediaSources(std::string_view prefix, std::string& html);
