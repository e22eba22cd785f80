// What every page a body tab shows carries, the composer's entry pages and
// the pages a dictionary makes for a link of its entries (a conjugation
// table) alike: the content policy at the head of the page, and the sheet
// at its end that keeps every link to its text.
#pragma once

#include <string>
#include <string_view>

// Its own local pictures (and data: pictures), sounds and inline styles,
// nothing else. No script, frame, object, form, base address, sheet or
// remote load, whatever the page holds.
inline constexpr char kPageContentPolicy[] =
    "default-src 'none'; img-src file: data:; media-src file:; style-src 'unsafe-inline'; "
    "script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; "
    "form-action 'none'; base-uri 'none'";

// The policy's meta tag; written before anything the page loads, so that a
// filter mistake in a reader stays harmless.
inline void AppendContentPolicyMeta(std::string& page) {
  page += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
  page += kPageContentPolicy;
  page += "\" />";
}

// A link is no larger than its text, however the data boxes it or what it
// holds: all of it stays in the line, without a float, a size, an edge or a
// spacing of its own (a picture keeps its size, ruby its layout). The
// readers' gate holds a link's own edges to a few pixels and keeps no
// "!important" that would win over these. Written just before the page's
// "</body></html>", after everything else: the first 1024 bytes of an entry
// page must hold its first entry's marker, which previous and next entry
// read.
inline constexpr std::string_view kLinkSheet =
    "<style type=\"text/css\">"
    " a[href], a[href] :not(img, br, ruby, rb, rt, rp, rtc) { display: inline !important; }"
    " a[href], a[href] * { float: none !important; }"
    " a[href], a[href] :not(img) { width: auto !important; height: auto !important;"
    " min-width: 0 !important; min-height: 0 !important; }"
    " a[href] * { padding: 0 !important; margin: 0 !important; border-width: 0 !important;"
    " letter-spacing: normal !important; word-spacing: normal !important; }"
    " </style>";
