// The CALD3 entry renderer: one entry's XML to the HTML body of its page,
// one rule table walked once. Four side panels are written in place behind
// a marker and cut out of the page at their closing tags: the extra
// examples go back at the end of their guide-word block, the collocation,
// learner-error and usage-note panels are framed after the entry, and the
// last thumbnail found follows them. Snippets of the include archive are
// expanded where their "include/" stands; a spoken pronunciation they hold
// takes the place of the entry's pronunciation marker of its variety.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/render/idm_rules.h"

// What the picture and include rows ask of the title's archives.
class Cald3Resources {
 public:
  // True when the picture archive holds a file of that name (the file is
  // not read).
  virtual bool HasPicture(std::string_view name) = 0;
  // Expands the snippet of that name from the include archive into html;
  // nothing when there is none.
  virtual void Include(std::string_view name, IdmRenderOutput& html) = 0;

 protected:
  ~Cald3Resources() = default;
};

// The markers a pronunciation leaves in the page for a snippet's sound link.
inline constexpr std::string_view kCald3UkPronMarker = "<!--CALD3_UK_PRON-->";
inline constexpr std::string_view kCald3UsPronMarker = "<!--CALD3_US_PRON-->";

// The red span of a tag no row takes.
inline constexpr std::string_view kCald3RedSpan = "<span style=\"color:#FF0000; \">";

// The rows of the CALD3 table, in table order (tests check them).
const std::vector<IdmRule>& Cald3RuleRows();
// The table over those rows.
const IdmRuleTable& Cald3Rules();

// Appends the HTML of one entry (up to its first zero byte; bytes below
// 0x20 take no part) to html, which is never shortened: the body, then the
// framed panels and the thumbnail.
void RenderCald3Entry(std::string_view entryXml, std::string& html, IdmMode mode,
                      std::string_view code, Cald3Resources& resources);

// Expands one include snippet into html: its text, guide words styled,
// its head blocks left out, other tags shown in green, and its spoken
// pronunciation as a sound link put where the page's pronunciation marker
// of that variety stands (appended when there is none; never twice).
void ExpandCald3Include(std::string_view snippet, IdmRenderOutput& html, IdmMode mode,
                        std::string_view code);

// The entry's bytes as the renderer reads them: up to the first zero byte,
// without the bytes below 0x20. Views the entry when it holds none of them,
// else `copy`.
std::string_view Cald3EntryBytes(std::string_view entry, std::string& copy);
