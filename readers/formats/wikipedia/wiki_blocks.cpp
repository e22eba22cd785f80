// The line pass of the page renderer: paragraphs, tables, lists and
// headings. Lists keep no state: an open list is known only by the closing
// tags at the end of the page HTML, and a following item of it is inserted
// in front of them (one insertion per line, so deep lists cost no more than
// their markers).
#include <string>
#include <string_view>
#include <vector>

#include "common/string_utils.h"
#include "readers/base/markup_filter.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"

namespace {

constexpr std::string_view kWikiTable =
    "<table border=\"1\" bordercolor=\"#A0A0A0\" rules=\"all\" cellpadding=\"2\" "
    "style=\"border-collapse:collapse;\" >";

bool EndsWithAt(const std::string& html, size_t end, std::string_view what) {
  return end >= what.size() && std::string_view(html).substr(end - what.size(), what.size()) == what;
}

// The cells of one header ("!") or data ("|") line, without its first byte.
void AppendCells(std::string_view cellsText, std::string_view separator, std::string_view tag,
                 std::vector<std::string>& cells, std::string& html) {
  SplitString(cellsText, separator, cells);
  std::string open;
  for (const std::string& piece : cells) {
    const size_t bar = piece.find('|');
    if (bar == std::string::npos) {
      html += '<';
      html += tag;
      html += '>';
      html += piece;
    } else {
      // The text before the bar is the cell's attributes; they are page data
      // inside a tag, so they pass the filter (and keep no marker, whose
      // section could end an attribute).
      open = "<";
      open += tag;
      open += ' ';
      open += RemoveWikiMarkers(std::string_view(piece).substr(0, bar));
      open += '>';
      if (!AppendAllowedTag(open, html)) {
        html += '<';
        html += tag;
        html += '>';
      }
      html.append(piece, bar + 1, std::string::npos);
    }
    html += "</";
    html += tag;
    html += '>';
  }
}

}  // namespace

void CVRWikipediaDump::ConvertBlocks(std::string_view text, std::string& html) {
  std::vector<std::string> lines;
  SplitString(text, "\n", lines);
  std::vector<std::string> cells;
  std::string line;
  bool rowOpen = false;
  for (const std::string& raw : lines) {
    const size_t first = raw.find_first_not_of(' ');
    line.assign(raw, first == std::string::npos ? raw.size() : first, std::string::npos);
    const char c = line.empty() ? '\0' : line[0];
    if (c == ';' || c == ':') {
      ConvertDefinitionLists(line, html);
    } else if (c == '*' || c == '#') {
      ConvertLists(line, html);
    } else if (c == '=') {
      ConvertHeading(line, html);
    } else if (line.starts_with("{|")) {
      html += line.find("\"wikitable\"") != std::string::npos ? kWikiTable : "<table>";
    } else if (line.starts_with("|}")) {
      if (rowOpen) html += "</tr>";
      rowOpen = false;
      html += "</table>";
    } else if (line.starts_with("|-")) {
      if (rowOpen) html += "</tr>";
      html += "<tr>";
      rowOpen = true;
    } else if (line.starts_with("|+")) {
      html += "<caption>";
      html.append(line, 2, std::string::npos);
      html += "</caption>";
    } else if (c == '!') {
      AppendCells(std::string_view(line).substr(1), "!!", "th", cells, html);
    } else if (c == '|') {
      AppendCells(std::string_view(line).substr(1), "||", "td", cells, html);
    } else {
      html += "<p>";
      html += line;
      html += "</p>";
    }
  }
}

void CVRWikipediaDump::ConvertDefinitionLists(std::string& line, std::string& html) {
  if (line.empty()) return;
  const char marker = line[0];
  size_t depth = 1;
  while (depth < line.size() && line[depth] == marker) ++depth;
  std::string opening = "<dl>";
  std::string tail;
  for (size_t k = 1; k < depth; ++k) {
    opening += "<dd><dl>";
    tail += "</dl></dd>";
  }
  tail += "</dl>";
  line.erase(0, depth);
  std::string item = marker == ';' ? "<dt><b>" : "<dd>";
  item += line;
  item += marker == ';' ? "</b></dt>" : "</dd>";
  if (EndsWithAt(html, html.size(), tail)) {
    html.insert(html.size() - tail.size(), item);
  } else {
    html += opening;
    html += item;
    html += tail;
  }
}

void CVRWikipediaDump::ConvertLists(std::string& line, std::string& html) {
  if (line.empty()) return;
  size_t depth = 1;
  while (depth < line.size() && (line[depth] == '*' || line[depth] == '#')) ++depth;
  const std::string markers = line.substr(0, depth);
  line.erase(0, depth);
  if (line.find_first_not_of(' ') == std::string::npos) return;  // no text: no item
  auto closing = [](char m) -> std::string_view { return m == '*' ? "</li></ul>" : "</li></ol>"; };
  // The levels whose list is open: their closing pairs end the HTML, the
  // outermost last.
  size_t p = html.size();
  size_t level = 0;
  while (level < depth && EndsWithAt(html, p, closing(markers[level]))) {
    p -= 10;
    ++level;
  }
  if (level < depth) {
    // New lists for the levels not open, each inside the last item of the
    // level above, the text in the innermost.
    std::string lists;
    for (size_t k = level; k < depth; ++k) lists += markers[k] == '*' ? "<ul><li>" : "<ol><li>";
    lists += line;
    for (size_t k = depth; k-- > level;) lists += closing(markers[k]);
    html.insert(p, lists);
  } else if (EndsWithAt(html, p, "<li>")) {
    html.insert(p, line);
  } else {
    html.insert(p + 5, "<li>" + line + "</li>");
  }
}

void CVRWikipediaDump::ConvertHeading(std::string& line, std::string& html) {
  size_t level = 0;
  while (level < line.size() && line[level] == '=') ++level;
  const std::string marks(level, '=');
  const size_t closing = level == 0 ? std::string::npos : line.rfind(marks);
  if (closing != std::string::npos && closing > 0) line.erase(closing, level);
  line.erase(0, level);
  static constexpr std::string_view kBox =
      "<p><table frame=below rules=none border=1 bordercolor=#A0A0A0 width=100% "
      "style=\"border-collapse:collapse; font-size:160%;\"><tr><td>";
  if (level <= 2) {
    html += kBox;
    html += line;
    html += "</td></tr></table></p>";
    return;
  }
  html += level == 3 ? "<p><span style=\"font-weight:bold; font-size:130%; \">"
          : level == 4 ? "<p><span style=\"font-weight:bold; font-size:120%; \">"
                       : "<p><span style=\"font-weight:bold; font-size:110%; \">";
  html += line;
  html += "</span></p>";
}
