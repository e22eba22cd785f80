// The pages a dictionary makes for a link of its entries (a verb's
// conjugation table), written into the temp folder and shown in a body tab
// as the composer's entry pages are: the same content policy at the head,
// a title that is text alone, a body that went through the allow-list of
// markup_filter.h, and no file linked that the policy does not cover (of a
// sheet of the dictionary's own, what is safe is written into the page).
#pragma once

#include <string>
#include <string_view>

// The page up to its body: the XML declaration, the head with the content
// type, the content policy, the safe rules of sheet in a style element
// (when any is kept) and the title (AppendTitleText of titlePageText); then
// "<body>".
void AppendLinkedPageStart(std::string_view titlePageText, std::string_view sheet, std::string& page);
// "</body></html>" and a line feed.
void AppendLinkedPageEnd(std::string& page);

// The rules of a style sheet that a page may hold in its own style element:
// a rule is kept when its selectors are plain (names, classes, ids, "*",
// and the combinators blank, ">", "+" and "~"; no attribute test, pseudo
// class or function), and of its declarations those that AppendSafeStyle
// keeps in a style attribute. Comments go; at-rules (an import, a font
// face, a media block) go whole. Nothing kept can end the style element or
// open a rule of its own.
void AppendSafeStyleSheet(std::string_view sheet, std::string& out);
