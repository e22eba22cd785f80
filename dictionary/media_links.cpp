#include "dictionary/media_links.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/dic_list.h"
#include "platform/path.h"

namespace {

// Media kinds by file-name ending, exact case, in table order.
constexpr std::string_view kPlayableEndings[] = {".wav", ".mp3", ".MP3", ".avi", ".rm"};
constexpr std::string_view kShellEndings[] = {".ogg", ".mpg", ".aiff"};
constexpr std::string_view kPageEnding = ".html";

template <size_t N>
bool EndsWithAny(const char* name, const std::string_view (&endings)[N]) {
  if (!name) return false;
  const std::string_view s(name);
  for (std::string_view e : endings) {
    if (s.ends_with(e)) return true;
  }
  return false;
}

// A UTF-8 name or target with the characters that would end the attribute
// or open markup written as references: the text comes from dictionary data
// and must not change the page's structure.
void AppendAttributeUtf8(std::string_view utf8, std::string& html) {
  size_t from = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const char* ref = c == '"' ? "&quot;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
    if (ref == nullptr) continue;
    html.append(utf8.substr(from, i - from));
    html += ref;
    from = i + 1;
  }
  html.append(utf8.substr(from));
}

std::string Sjis(const char* sjis) {
  std::string utf8;
  if (sjis && *sjis) CodePageToUtf8(sjis, utf8, Cp932);
  return utf8;
}

}  // namespace

std::string TempMediaTarget(const MediaRef& ref) {
  constexpr std::string_view kFolder = "../temp/";
  std::string target;
  target.reserve(kFolder.size() + TempMediaNameSize(ref));
  target.append(kFolder);
  AppendTempMediaName(ref, target);
  return target;
}

bool IsPlayableMediaFile(const char* name) { return EndsWithAny(name, kPlayableEndings); }

bool IsShellMediaFile(const char* name) { return EndsWithAny(name, kShellEndings); }

bool IsSafeMediaName(std::string_view name) { return IsSafeMediaName({name}); }

bool IsSafeMediaName(std::initializer_list<std::string_view> parts) {
  bool any = false;
  char before = 0;
  for (const std::string_view part : parts) {
    for (const char c : part) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
      if (!ok || (c == '.' && before == '.')) return false;
      before = c;
      any = true;
    }
  }
  return any;
}

std::optional<MediaRef> ParseTempMediaLink(std::string_view link) {
  std::string_view name;
  if (link.starts_with(kTempMediaPrefix)) {
    name = link.substr(std::strlen(kTempMediaPrefix) - std::strlen(kTempMediaNamePrefix));
  } else if (link.starts_with(kTempMediaPrefix + 1)) {
    name = link.substr(std::strlen(kTempMediaPrefix) - 1 - std::strlen(kTempMediaNamePrefix));
  } else {
    return std::nullopt;
  }
  return ParseTempMediaName(name);
}

void CollectTempMediaLinks(const std::string& html, std::vector<std::string>& links) {
  const std::string_view pattern(kTempMediaPrefix);
  size_t from = 0;
  while (true) {
    const size_t at = html.find(pattern, from);
    if (at == std::string::npos) return;
    const size_t quote = html.find('"', at + pattern.size());
    if (quote == std::string::npos) return;
    from = quote;
    // From the pattern's second character: "./temp/vrd_" + code + name.
    std::string link = html.substr(at + 1, quote - at - 1);
    if (IsPlayableMediaFile(link.c_str()) || IsShellMediaFile(link.c_str()) ||
        link.ends_with(kPageEnding)) {
      continue;
    }
    if (!ParseTempMediaLink(link)) continue;  // never a path outside the temp folder
    links.push_back(std::move(link));
  }
}

void AppendImageTag(const char* src, std::string& html) { AppendImageTagUtf8(Sjis(src), html); }

void AppendImageTagUtf8(std::string_view src, std::string& html) {
  html += "<img src=\"";
  AppendAttributeUtf8(src, html);
  html += "\" style=\"max-width:100%; \" />";
}

void AppendTempImageTag(const MediaRef& ref, std::string& html) {
  if (!IsSafeMediaRef(ref)) return;
  AppendImageTagUtf8(TempMediaTarget(ref), html);
}

void AppendSoundLink(const char* target, std::string& html, const char* label) {
  AppendSoundLinkUtf8(Sjis(target), html, label);
}

void AppendSoundLinkUtf8(const std::string& target, std::string& html, const char* label) {
  html.clear();
  const char* text = (label && *label) ? label : kDefaultSoundLabel;
  const bool playable = IsPlayableMediaFile(target.c_str());
  html += "<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">";
  // The marker stands right before the link: the page composer takes the
  // text between the next two double quotes as the sound to play.
  if (playable) html += kSupportedSoundMarker;
  html += "<a href=\"";
  AppendAttributeUtf8(target, html);
  html += "\">";
  if (playable) {
    html += text;
  } else {
    // A sound the viewer does not play itself shows its label in red.
    html += "<font color=\"#FF0000\">";
    html += text;
    html += "</font>";
  }
  html += "</a></span>";
}

void AppendTempSoundLink(const MediaRef& ref, std::string& html, const char* label) {
  if (!IsSafeMediaRef(ref)) {
    html.clear();
    return;
  }
  AppendSoundLinkUtf8(TempMediaTarget(ref), html, label);
}

bool IsInTempMediaFolder(const std::string& path) {
  const std::string folder = platform::FolderOf(path);
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  if (folder.empty() || temp.empty()) return false;
  std::error_code ec;
  // The very name of the folder (as the pages link it): one look that it
  // is there tells what comparing the two would.
  if (folder == temp) return platform::PathExists(folder);
  return std::filesystem::equivalent(folder, temp, ec) && !ec;
}
