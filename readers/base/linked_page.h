// The pages a dictionary makes for a link of its entries (a verb's
// conjugation table), written into the temp folder and shown in a body tab
// as the composer's entry pages are: the same content policy at the head,
// a title that is text alone, a body that went through the allow-list of
// markup_filter.h and is nested and sized within the same bounds
// (markup_nesting.h), the same link sheet at the end, and no file linked
// that the policy does not cover (of a sheet of the dictionary's own, what
// is safe is written into the page).
#pragma once

#include <string>
#include <string_view>

// The whole page: the XML declaration, the head with the content type, the
// content policy, the safe rules of sheet in a style element (when any is
// kept) and the title (AppendTitleText of titlePageText); then the body
// (markup that went through the allow-list) within the nesting and text-size
// bounds of an entry page, the link sheet of every page, "</body></html>" and
// a line feed.
void AppendLinkedPage(std::string_view titlePageText, std::string_view sheet, std::string_view body,
                      std::string& page);

// The rules of a style sheet that a page may hold in its own style element:
// a rule is kept when its selectors are plain (names, classes, ids, "*",
// and the combinators blank, ">", "+" and "~"; no attribute test, pseudo
// class or function), and of its declarations those that AppendSafeStyle
// keeps in a style attribute. Comments go; at-rules (an import, a font
// face, a media block) go whole. Nothing kept can end the style element or
// open a rule of its own.
void AppendSafeStyleSheet(std::string_view sheet, std::string& out);
