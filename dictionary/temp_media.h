// The temporary media files of entry pages: a picture or sound of a
// dictionary, written into the preference folder's temp folder when a page
// links it, under the name "vrd_" + dictionary code + mark + key +
// extension. MediaRef holds the four parts; TempMediaName and
// ParseTempMediaName are the only functions that turn one into a file name
// and read a name back, so the readers that write the links and the base
// operation that makes the files (CVRDictionary::MakeLinkedFile) agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct MediaRef {
  std::string code;       // the dictionary's code: 32 hexadecimal digits
  std::string mark;       // "_" and one character: the reader's kind of media ("_G", "_S"...)
  std::string key;        // what the reader finds the media by (a position, a record key, a name)
  std::string extension;  // from the name's last ".", or empty

  friend bool operator==(const MediaRef&, const MediaRef&) = default;
};

inline constexpr char kTempMediaNamePrefix[] = "vrd_";

// A MediaRef whose key and extension are split from keyAndExtension at its
// last "." (the extension empty when there is none), as ParseTempMediaName
// splits them.
MediaRef MakeMediaRef(std::string code, std::string mark, std::string_view keyAndExtension);
// The same of the reader's whole part of the name, mark + key + extension
// (its first two characters are the mark).
MediaRef MakeMediaRef(std::string code, std::string_view name);
// Makes ref what MakeMediaRef(code, name) gives, in its own strings (a page
// writes link after link).
void AssignMediaRef(MediaRef& ref, std::string_view code, std::string_view name);

// "vrd_" + code + mark + key + extension.
std::string TempMediaName(const MediaRef& ref);
// That name appended to out, and its length.
void AppendTempMediaName(const MediaRef& ref, std::string& out);
size_t TempMediaNameSize(const MediaRef& ref);

// The reader's part of the name, mark + key + extension (the name after
// "vrd_" and the code).
std::string MediaRefName(const MediaRef& ref);

// True when the name would be a file of the temp folder that a page may
// link: the code is a valid dictionary code, the mark is "_" and one
// character, and mark, key and extension form a safe media name (letters,
// digits, "_", "-" and ".", no "..").
bool IsSafeMediaRef(const MediaRef& ref);

// The parts of a file name (no folder) that TempMediaName could have made
// of a safe MediaRef; nothing for any other name.
std::optional<MediaRef> ParseTempMediaName(std::string_view fileName);
