#include "viewer/command_line.h"

#include <string_view>

#include "common/encoding.h"

namespace {

constexpr std::string_view kTextOption = "-s\"";
constexpr std::string_view kUnitsOption = "-u+";

// Whether the option occurs outside [quoteBegin, quoteEnd).
bool OccursOutside(std::string_view line, std::string_view option, size_t quoteBegin, size_t quoteEnd) {
  for (size_t at = line.find(option); at != std::string_view::npos; at = line.find(option, at + 1)) {
    if (at < quoteBegin || at >= quoteEnd) return true;
  }
  return false;
}

// One hexadecimal number of 1 to 8 digits; nothing for anything else.
bool ParseHexPiece(std::string_view piece, uint32_t& value) {
  if (piece.empty() || piece.size() > 8) return false;
  value = 0;
  for (char c : piece) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value << 4 | uint32_t(digit);
  }
  return true;
}

}  // namespace

VRCommandLine::VRCommandLine(const char* commandLine) {
  const std::string_view line = commandLine ? commandLine : "";

  // The quoted text of -s": from behind the quote to the closing quote (or
  // the end of the line).
  size_t quoteBegin = std::string_view::npos, quoteEnd = std::string_view::npos;
  const size_t textOption = line.find(kTextOption);
  if (textOption != std::string_view::npos) {
    quoteBegin = textOption + kTextOption.size();
    quoteEnd = line.find('"', quoteBegin);
    if (quoteEnd == std::string_view::npos) quoteEnd = line.size();
  }

  if (OccursOutside(line, "-f", quoteBegin, quoteEnd)) firstWindowOnly = false;
  if (OccursOutside(line, "-g", quoteBegin, quoteEnd)) bringToFront = true;

  if (const size_t units = line.find(kUnitsOption); units != std::string_view::npos) {
    std::string_view list = line.substr(units + kUnitsOption.size());
    list = list.substr(0, list.find(' '));
    // Pieces that are not a hexadecimal number (an empty one included) are
    // passed over rather than ending the program.
    while (true) {
      const size_t plus = list.find('+');
      uint32_t value;
      if (ParseHexPiece(list.substr(0, plus), value)) text.push_back(static_cast<char16_t>(value & 0xFFFF));
      if (plus == std::string_view::npos) break;
      list.remove_prefix(plus + 1);
    }
  }

  if (textOption != std::string_view::npos) text = Utf8ToWide(line.substr(quoteBegin, quoteEnd - quoteBegin));
}

std::string JoinCommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (i > 1) line += ' ';
    if (arg.starts_with("-s") && !arg.starts_with(kTextOption)) {
      line += kTextOption;
      line += arg.substr(2);
      line += '"';
    } else {
      line += arg;
    }
  }
  return line;
}
