// Jamming data: the Shift-JIS ".txt" files of a DATA folder, in which a
// sign at the start of a line opens a headword ("■"), a forward key ("△",
// closed by "▽") or a keyword key ("□", closed by "□"), and every other
// line is entry text. Files saved as UTF-8 are read as such.
#pragma once

#include <string>
#include <vector>

#include "userdic/text_dic_format.h"

// Reads the files in the given order into `items` (which must hold no other
// items) and converts them. An item runs from one headword line to the
// next, across file ends; lines before the first headword belong to the
// first item. A file that cannot be opened is passed over. Ticks the
// progress once per non-empty line (period 10000). False when the reading
// failed (memory); the items read so far then stay unconverted.
bool ImportJammingFiles(const std::vector<std::string>& paths, std::vector<VRTextItem>& items,
                        const TextDicProgress& progress = {});
