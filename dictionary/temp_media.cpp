/*
 * Converts between a media reference's four parts and the file name that carries them:
 * kTempMediaNamePrefix, code, mark, key and extension, joined without separators. Parsing
 * therefore relies on the fixed lengths of code and mark, and on the last dot. A parsed reference
 * is returned only if IsSafeMediaRef accepts it.
 */
#include "dictionary/temp_media.h"

#include <algorithm>
#include <cstring>

#include "dictionary/dic_list.h"
#include "dictionary/media_links.h"

namespace {

constexpr size_t kCodeLength = 32;
constexpr size_t kMarkLength = 2;

}  // namespace

namespace {

// Key and extension of a MediaRef split from keyAndExtension at its last ".".
void AssignKeyAndExtension(MediaRef& ref, std::string_view keyAndExtension) {
  // For "ab.c.png" the key is "ab.c" and the extension ".png", dot included. Without a dot, npos
  // makes the whole text the key and leaves the extension empty.
  const size_t dot = keyAndExtension.rfind('.');
  ref.key.assign(keyAndExtension.substr(0, dot));
  ref.extension.assign(dot == std::string_view::npos ? std::string_view() : keyAndExtension.substr(dot));
}

}  // namespace

MediaRef MakeMediaRef(std::string code, std::string mark, std::string_view keyAndExtension) {
  MediaRef ref{std::move(code), std::move(mark), std::string(), std::string()};
  AssignKeyAndExtension(ref, keyAndExtension);
  return ref;
}

MediaRef MakeMediaRef(std::string code, std::string_view name) {
  MediaRef ref;
  AssignMediaRef(ref, code, name);
  return ref;
}

void AssignMediaRef(MediaRef& ref, std::string_view code, std::string_view name) {
  // A name shorter than kMarkLength gives a short mark and an empty key, where substr(mark) would
  // otherwise throw; IsSafeMediaRef refuses such a mark.
  const size_t mark = std::min(name.size(), kMarkLength);
  ref.code.assign(code);
  ref.mark.assign(name.substr(0, mark));
  AssignKeyAndExtension(ref, name.substr(mark));
}

std::string MediaRefName(const MediaRef& ref) {
  std::string name;
  name.reserve(ref.mark.size() + ref.key.size() + ref.extension.size());
  name.append(ref.mark).append(ref.key).append(ref.extension);
  return name;
}

// Must count the same parts that AppendTempMediaName writes, because TempMediaName reserves its
// buffer by this sum.
size_t TempMediaNameSize(const MediaRef& ref) {
  return std::strlen(kTempMediaNamePrefix) + ref.code.size() + ref.mark.size() + ref.key.size() +
         ref.extension.size();
}

void AppendTempMediaName(const MediaRef& ref, std::string& out) {
  out.append(kTempMediaNamePrefix).append(ref.code).append(ref.mark).append(ref.key).append(ref.extension);
}

std::string TempMediaName(const MediaRef& ref) {
  std::string name;
  name.reserve(TempMediaNameSize(ref));
  AppendTempMediaName(ref, name);
  return name;
}

bool IsSafeMediaRef(const MediaRef& ref) {
  // The size test precedes mark[0], so an empty mark is refused before its first byte is examined.
  return IsValidDictionaryCode(ref.code) && ref.mark.size() == kMarkLength && ref.mark[0] == '_' &&
         IsSafeMediaName({ref.mark, ref.key, ref.extension});
}

std::optional<MediaRef> ParseTempMediaName(std::string_view fileName) {
  const size_t prefix = std::strlen(kTempMediaNamePrefix);
  // The length test keeps both substr calls below in range.
  if (!fileName.starts_with(kTempMediaNamePrefix) || fileName.size() < prefix + kCodeLength + kMarkLength) {
    return std::nullopt;
  }
  const std::string_view rest = fileName.substr(prefix + kCodeLength);
  MediaRef ref = MakeMediaRef(std::string(fileName.substr(prefix, kCodeLength)), rest);
  if (!IsSafeMediaRef(ref)) return std::nullopt;
  return ref;
}
