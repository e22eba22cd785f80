#include "dictionary/temp_media.h"

#include <algorithm>
#include <cstring>

#include "dictionary/dic_list.h"
#include "dictionary/media_links.h"

namespace {

constexpr size_t kCodeLength = 32;
constexpr size_t kMarkLength = 2;

}  // namespace

MediaRef MakeMediaRef(std::string code, std::string mark, std::string_view keyAndExtension) {
  const size_t dot = keyAndExtension.rfind('.');
  MediaRef ref{std::move(code), std::move(mark), std::string(keyAndExtension), std::string()};
  if (dot != std::string_view::npos) {
    ref.key.assign(keyAndExtension.substr(0, dot));
    ref.extension.assign(keyAndExtension.substr(dot));
  }
  return ref;
}

MediaRef MakeMediaRef(std::string code, std::string_view name) {
  const size_t mark = std::min(name.size(), kMarkLength);
  return MakeMediaRef(std::move(code), std::string(name.substr(0, mark)), name.substr(mark));
}

std::string MediaRefName(const MediaRef& ref) { return ref.mark + ref.key + ref.extension; }

std::string TempMediaName(const MediaRef& ref) { return kTempMediaNamePrefix + ref.code + MediaRefName(ref); }

bool IsSafeMediaRef(const MediaRef& ref) {
  return IsValidDictionaryCode(ref.code) && ref.mark.size() == kMarkLength && ref.mark[0] == '_' &&
         IsSafeMediaName(MediaRefName(ref));
}

std::optional<MediaRef> ParseTempMediaName(std::string_view fileName) {
  const size_t prefix = std::strlen(kTempMediaNamePrefix);
  if (!fileName.starts_with(kTempMediaNamePrefix) || fileName.size() < prefix + kCodeLength + kMarkLength) {
    return std::nullopt;
  }
  const std::string_view rest = fileName.substr(prefix + kCodeLength);
  MediaRef ref = MakeMediaRef(std::string(fileName.substr(prefix, kCodeLength)), rest);
  if (!IsSafeMediaRef(ref)) return std::nullopt;
  return ref;
}
