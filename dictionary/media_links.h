// Pictures and sounds in entry pages: media-kind tests on file names, the
// image and sound markup every reader writes, and the collection of the
// temporary media files that a finished page refers to.
//
// A temporary media file is linked from a page (in the "h" folder) as
// "../temp/" + its name (temp_media.h: "vrd_" + dictionary code + the
// reader's mark, key and extension, "_G12.jpg"). Seen from the preference
// folder the same file is "./temp/" + the name.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/temp_media.h"

inline constexpr const char kTempMediaPrefix[] = "../temp/vrd_";
// Put before the link of a sound that the viewer plays itself.
inline constexpr const char kSupportedSoundMarker[] = "<!-- VR_SUPPORTED_SOUND -->";
inline constexpr const char kDefaultSoundLabel[] = "[音声]";

// Media kinds, by the end of the name with exact letter case.
// Playable: .wav .mp3 .MP3 .avi .rm   Shell: .ogg .mpg .aiff
bool IsPlayableMediaFile(const char* name);
bool IsShellMediaFile(const char* name);

// True for a name that may become a file name in the temp folder: only
// letters, digits, "_", "-" and ".", not empty, and no "..".
bool IsSafeMediaName(std::string_view name);
// The same of the parts written one after another (no name is made).
bool IsSafeMediaName(std::initializer_list<std::string_view> parts);

// True when path names a file directly in the preference folder's temp
// folder (however the path is written): the one folder in which readers
// create the media files that pages link.
bool IsInTempMediaFolder(const std::string& path);

// The parts of a temporary link ("../temp/" or "./temp/" + a temp media
// name); nothing unless the name parses as a safe MediaRef.
std::optional<MediaRef> ParseTempMediaLink(std::string_view link);

// Appends to links (not emptied) the "./temp/vrd_..." form of every
// temporary link of the page, in page order, duplicates kept, except
// sounds, shell media, linked ".html" pages and links that do not parse
// as a safe temporary link.
void CollectTempMediaLinks(const std::string& html, std::vector<std::string>& links);

// Appends an image tag for src (Shift-JIS, converted to UTF-8) to html.
void AppendImageTag(const char* src, std::string& html);
// The same for a UTF-8 src (a file named by its path on disk).
void AppendImageTagUtf8(std::string_view src, std::string& html);
// The link target of a temporary media file from a page: "../temp/" +
// TempMediaName ("../temp/vrd_" + code + mark + key + extension).
std::string TempMediaTarget(const MediaRef& ref);
// The image tag of a temporary media file ("../temp/" + TempMediaName);
// appends nothing when the MediaRef is not safe.
void AppendTempImageTag(const MediaRef& ref, std::string& html);

// Empties html, then writes the sound link for target (Shift-JIS) into it.
// label (UTF-8) may be null or empty for the default label. A sound the
// viewer does not play itself shows its label in red.
void AppendSoundLink(const char* target, std::string& html, const char* label);
// The same for a UTF-8 target (a file named by its path on disk).
void AppendSoundLinkUtf8(const std::string& target, std::string& html, const char* label);
// The sound link of a temporary media file ("../temp/" + TempMediaName);
// leaves html empty when the MediaRef is not safe.
void AppendTempSoundLink(const MediaRef& ref, std::string& html, const char* label);
