// The content policy that every page a body tab shows carries at the head
// of its page: the composer's entry pages and the pages a dictionary makes
// for a link of its entries (a conjugation table) alike.
#pragma once

#include <string>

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
