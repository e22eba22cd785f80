// Eijiro word lists: Shift-JIS text whose entry lines begin "■" and hold a
// head, the separator " : " and a translation. Consecutive lines with one
// head make one item. They become user dictionary items in one vector (for
// a text user dictionary) or batch by batch straight into a binary one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "userdic/import_text.h"
#include "userdic/text_dic_format.h"

// Items read at most at a time by the binary conversion.
inline constexpr size_t kEijiroBatchLimit = 10000;

// Splits one line (without its line end) into its head and its text; false
// when the line is not used (no entry marker, no separator, or an empty
// head or text). With removeReadings the readings in "｛" "｝" are dropped
// from the text. An in-line "■・" becomes a line break before its "・".
// The signs are those of the line's encoding (Shift-JIS or UTF-8).
bool SplitEijiroLine(std::string_view line, bool removeReadings, std::string& head, std::string& text,
                     TextEncoding encoding = Cp932);

// Reads lines from the reader's position and appends finished items until
// `items` holds `limit` items or the input ends, then converts them
// (BodyTextToHtml) from `encoding` (Shift-JIS, or UTF-8 for a list saved
// so: DetectSourceEncoding). The reader is left at the start of the line
// that begins the next item, or at the end: a group is never split between
// two calls. Ticks the progress once per used line (period 10000).
void ReadEijiroBatch(ImportTextReader& reader, std::vector<VRTextItem>& items, size_t limit,
                     bool removeReadings, TextEncoding encoding, const TextDicProgress& progress = {});

// Reads a whole Eijiro file into `items` (which must hold no other items)
// and converts them. A list saved as UTF-8 is read as such
// (DetectSourceEncoding). False when the file cannot be opened or the reading
// fails (memory); the items read so far then stay unconverted.
bool ImportEijiroText(const char* path, std::vector<VRTextItem>& items, bool removeReadings,
                      const TextDicProgress& progress = {});

// Streams an Eijiro file into a binary user dictionary in `folder`
// (data.vrb and entry.dat), one batch at a time. Both files replace the old
// ones only when the whole conversion succeeded: false, and the folder as it
// was, when the source cannot be opened, a file cannot be written or the
// dictionary would pass the format's size limit; *notWritten (optional)
// then tells whether it was the dictionary that could not be written (or
// grew past the limit) rather than the source that could not be read.
[[nodiscard]] bool ConvertEijiroToBinaryDic(const char* sourcePath, bool removeReadings, const char* title,
                                            const char* secondText, const char* folder,
                                            const TextDicProgress& progress = {}, bool* notWritten = nullptr);
