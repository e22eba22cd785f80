/*
 * Looks a format name up in the built-in table; an unknown name gives null too.
 */
#include "readers/format_probes.h"

FormatProbe FindFormatProbe(std::string_view formatName) {
  const FormatRow* row = FindFormat(BuiltInFormats(), formatName);
  return row ? row->probe : nullptr;
}
