// The text user dictionary file: one XHTML page whose head marks it as a
// user dictionary and carries its 32-digit ID, and whose body holds one block
// of nested divisions per item. Both programs read and write it with these
// routines; the viewer's editor rewrites the whole file after every change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One entry of a user dictionary (text and binary form alike), all UTF-8.
struct VRTextItem {
  std::vector<std::string> forwardKeys;  // forward, backward and forward partial search
  std::vector<std::string> keywordKeys;  // keyword and keyword partial search
  std::string headword;                  // plain text
  std::string body;                      // XHTML fragment

  // Equal when all four fields are equal byte for byte (key lists in order).
  friend bool operator==(const VRTextItem&, const VRTextItem&) = default;
};

// The manager's import dialog passes its progress tick (called with the
// period 10000 per reader step, 1000 per written item); the viewer passes none.
using TextDicProgress = std::function<void(unsigned period)>;

// Line 8 of the head: marks a file as a text user dictionary.
inline constexpr const char* kTextDicMarker = "<!-- Vocabrine VRText 1.0 -->";
// Start of line 9; the 32-digit ID and " -->" follow.
inline constexpr const char* kTextDicIdPrefix = "<!-- Vocabrine VRText ID : ";

// How much of a file's start is taken for its head: a long title can push
// the title element, the marker and the ID line far past the first kilobyte.
inline constexpr size_t kTextDicHeadLimit = 64 * 1024;

// head = the ten head lines (document type to "<body>"), each ending CR LF,
// with the title escaped (EscapeHtml: it is text, and must neither end its
// element nor put markup into the page) and the author always empty. With newId the
// caller's id is first replaced by a new one (MD5 of the time and a random
// number, 32 upper-case hexadecimal digits), which the caller reads back.
void MakeTextDicHead(const char* title, std::string& head, std::string& id, bool newId);

// The whole file as WriteTextDicFile writes it.
std::string ComposeTextDicFile(const char* title, const std::vector<VRTextItem>& items,
                               std::string& id, bool newId,
                               const TextDicProgress& progress = {});

// Writes the whole file: the new text goes to a temporary file beside it and
// replaces the old one only when completely written. False (and the old file
// unchanged) when anything fails, and for an old file marked read-only.
[[nodiscard]] bool WriteTextDicFile(const char* title, const char* path, const std::vector<VRTextItem>& items,
                                    std::string& id, bool newId, const TextDicProgress& progress = {});

// Writes a new text user dictionary without items (the head with a new ID,
// then "</body>" and "</html>") through a temporary file; id receives the
// new ID. False, nothing replaced, when the file cannot be written.
[[nodiscard]] bool CreateEmptyUserDic(const char* title, const char* path, std::string& id);

// Appends the items of the file to `items`, in file order. A file that cannot
// be read (or is too large for memory) adds nothing and gives false.
bool ParseTextDicFile(const char* path, std::vector<VRTextItem>& items,
                      const TextDicProgress& progress = {});
// The same over a file's bytes already in memory.
void ParseTextDicText(const std::string& text, std::vector<VRTextItem>& items,
                      const TextDicProgress& progress = {});

// True when the file is a text user dictionary: its start (up to the first
// zero byte, at most kTextDicHeadLimit bytes) holds the marker and the ID line, and the ID is
// 32 upper-case hexadecimal digits; `id` receives them. False, `id`
// untouched, otherwise.
bool ReadTextDicId(const char* path, std::string& id);
