// The CGE page renderer: one page of the grammar reference (an A-Z, chapter
// or glossary page) to HTML. One rule table in the order of the markup's
// element groups: the two processing-instruction markers, the Char styles,
// the heads, panels and chapter titles, the Para classes and the rest
// (line breaks, boxes, copied HTML elements, sound buttons, pictures).
// Tags no row takes are dropped; text is copied as the page has it. Only
// head, panel and chapter-title cells carry index marks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

// Where the pictures of the installed skin lie, below the installation
// folder, and how a page names them.
inline constexpr const char kCgePictureSubfolder[] = "/chrome/cge/skin/img/data";
inline constexpr const char kCgePictureSource[] = "src_=\"chrome://cge/skin/img/data/";

// Flags of one call.
inline constexpr uint32_t kCgeCharEndWritesSpan = 1u << 0;  // the next closing Char writes "</span>"
// The pending slot that holds the text the next closing Para writes.
inline constexpr int kCgeParaCloseSlot = 0;

struct CgeRenderContext {
  std::string_view pictureFolder;  // the installed pictures (no "/" at the end)
};

// The rows of the CGE table, in table order (tests check them).
const std::vector<IdmRule>& CgeRuleRows();
// The table over those rows.
const IdmRuleTable& CgeRules();

// Appends the HTML of one page to html (never shortened). Nothing is closed
// after the last token.
void RenderCgePage(std::string_view pageXml, std::string& html, IdmMode mode, std::string_view code,
                   const CgeRenderContext& context);
