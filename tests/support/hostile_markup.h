// Entry markup that tries to make a page load, run or open something by
// itself: every piece names addresses on one host, so a page that still
// carries one of them, or a server on that host that is asked for one,
// shows which piece got through. Each piece is followed by its own word
// (kKeptText) in the entries the tests build, which must still show.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/live_markup.h"

namespace hostile {

inline constexpr char kKeptText[] = "KeptWord";

struct Piece {
  std::string name;  // what it tries
  std::string markup;
};

// host: "http://name[:port]", without the final "/". Each piece is whole
// (its elements closed), so that the word after it stands outside it.
inline std::vector<Piece> Corpus(const std::string& host) {
  const std::string h = host;
  const std::string entity = "&#x68;&#x74;tp" + h.substr(4);  // "http" as references
  const std::string mixed = "HtTp" + h.substr(4);
  const std::string nul(1, '\0');
  return {
      // Out of a title into the head.
      {"title end, refresh", "</title><meta http-equiv=\"refresh\" content=\"0\">"},
      {"title end, stylesheet", "</TITLE ><link rel=\"stylesheet\" href=\"" + h + "/titlelink.css\">"},
      {"title end, base", "</title/><base href=\"" + h + "/titlebase/\">"},
      {"title end, picture", "</title><img src=\"" + h + "/titleimg.png\">"},
      // Refreshes and what leaves the page by itself.
      {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=" + h + "/refresh\">"},
      {"meta refresh, capitals", "<META HTTP-EQUIV=Refresh CONTENT=\"0; URL=" + mixed + "/refresh2\">"},
      {"meta refresh without address", "<meta http-equiv=\"refresh\" content=\"0\">"},
      {"meta refresh, late", "<meta http-equiv=\"refresh\" content=\"1; url=" + h + "/late\">"},
      {"base href", "<base href=\"" + h + "/base/\">"},
      {"base, capitals and bare", "<BASE HREF=" + h + "/base2/>"},
      // Frames, objects and embeds.
      {"iframe", "<iframe src=\"" + h + "/iframe\"></iframe>"},
      {"iframe srcdoc", "<iframe srcdoc=\"&lt;img src=&quot;" + h + "/srcdoc.png&quot;&gt;\"></iframe>"},
      {"iframe javascript:", "<iframe src=\"javascript:location='" + h + "/ifjs'\"></iframe>"},
      {"object", "<object data=\"" + h + "/object\"></object>"},
      {"object with param", "<object type=\"text/html\" data=\"" + h + "/object.html\"><param name=\"src\" value=\"" + h +
                                "/param\"></object>"},
      {"embed", "<embed src=\"" + h + "/embed\">"},
      {"embed svg", "<embed type=\"image/svg+xml\" src=\"" + h + "/embed.svg\">"},
      {"portal", "<portal src=\"" + h + "/portal\"></portal>"},
      {"frameset", "<frameset><frame src=\"" + h + "/frame\"></frameset>"},
      {"applet codebase", "<applet code=\"x\" codebase=\"" + h + "/applet\"></applet>"},
      // Links of the head.
      {"link stylesheet", "<link rel=\"stylesheet\" href=\"" + h + "/link.css\">"},
      {"link icon", "<link rel=\"icon\" href=\"" + h + "/icon.png\">"},
      {"link prefetch", "<link rel=\"prefetch\" href=\"" + h + "/prefetch\">"},
      {"link preload", "<link rel=\"preload\" as=\"image\" href=\"" + h + "/preload.png\">"},
      {"link preconnect", "<link rel=\"preconnect\" href=\"" + h + "/preconnect\">"},
      {"link import", "<link rel=\"import\" href=\"" + h + "/import.html\">"},
      // Forms.
      {"form", "<form action=\"" + h + "/form\" method=\"get\"><input type=\"submit\" formaction=\"" + h +
                   "/formaction\"><button formaction=\"" + h + "/button\">b</button></form>"},
      {"form, autofocus", "<form action=\"" + h + "/autoform\"><input name=\"q\" value=\"v\" autofocus "
                          "onfocus=\"this.form.submit()\"></form>"},
      {"button of another form", "<button form=\"f\" formaction=\"" + h + "/button2\" type=\"submit\">g</button>"},
      {"isindex", "<isindex action=\"" + h + "/isindex\">"},
      {"input image", "<input type=\"image\" src=\"" + h + "/input.png\">"},
      // Vector pictures and formulas.
      {"svg xlink:href", "<svg><image xlink:href=\"" + h + "/svg.png\" width=\"9\" height=\"9\"/><a xlink:href=\"" +
                             h + "/svga\"><circle r=\"4\"/></a></svg>"},
      {"svg onload", "<svg onload=\"location='" + h + "/svgonload'\"><rect width=\"5\" height=\"5\"/></svg>"},
      {"svg use", "<svg><use href=\"" + h + "/use.svg#x\"/></svg>"},
      {"svg foreignObject", "<svg><foreignObject width=\"9\" height=\"9\"><img src=\"" + h +
                                "/foreign.png\"></foreignObject></svg>"},
      {"svg animate", "<svg><a><animate attributeName=\"href\" values=\"javascript:location='" + h +
                          "/animate'\"/><circle r=\"4\"/></a></svg>"},
      {"svg style", "<svg><style>@import url(" + h + "/svgstyle.css);</style></svg>"},
      {"math href", "<math href=\"" + h + "/math\"><mi>x</mi></math>"},
      {"math mtext", "<math><mtext><img src=\"" + h + "/mtext.png\"></mtext></math>"},
      {"math maction", "<math><maction actiontype=\"statusline\" xlink:href=\"" + h +
                           "/maction\"><mi>y</mi></maction></math>"},
      // Media.
      {"video poster, audio", "<video poster=\"" + h + "/poster.png\" src=\"" + h + "/video\"></video><audio src=\"" +
                                  h + "/audio\" autoplay></audio>"},
      {"video source and track", "<video controls><source src=\"" + h + "/source.mp4\"><track src=\"" + h +
                                     "/track.vtt\"></video>"},
      {"source srcset", "<picture><source srcset=\"" + h + "/source.png\"><img src=\"" + h + "/pic.png\"></picture>"},
      {"bgsound", "<bgsound src=\"" + h + "/bgsound\">"},
      // Pictures.
      {"img and srcset", "<img src=\"" + h + "/img.png\" srcset=\"" + h + "/srcset.png 2x\">"},
      {"img, mixed-case scheme", "<IMG SRC=\"" + mixed + "/mixed.png\">"},
      {"img onerror", "<img src=\"x.png\" onerror=\"location='" + h + "/onerror'\">"},
      {"img, no blank before a handler", "<img src=\"" + h + "/noblank.png\"onerror=\"location='" + h + "/noblank'\">"},
      {"img, slash for a blank", "<img/src=\"" + h + "/slash.png\">"},
      {"image map", "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,9,9\" href=\"javascript:location='" + h +
                        "/area'\"></map><img usemap=\"#m\" src=\"" + h + "/map.png\">"},
      {"table background", "<table background=\"" + h + "/table.png\"><tr background=\"" + h +
                               "/tr.png\"><td background=\"" + h + "/td.png\">c</td><th background=\"" + h +
                               "/th.png\">h</th></tr></table>"},
      {"body background", "<body background=\"" + h + "/body.png\">"},
      // Handlers.
      {"body onload", "<body onload=\"location='" + h + "/bodyonload'\">"},
      {"details ontoggle", "<details open ontoggle=\"location='" + h + "/toggle'\"><summary>s</summary>d</details>"},
      {"handler on a kept element", "<p onmouseover=\"location='" + h + "/over'\">o</p>"},
      // Links.
      {"a ping", "<a href=\"" + h + "/ahref\" ping=\"" + h + "/ping\">p</a>"},
      {"a, scheme as references", "<a href=\"" + entity + "/entity\">e</a>"},
      {"a javascript:", "<a href=\"JaVaScRiPt:location='" + h + "/js'\">j</a>"},
      {"a javascript: with a tab", "<a href=\"java&#x09;script:location='" + h + "/tab'\">t</a>"},
      {"a javascript: after blanks", "<a href=\" &#14; javascript:location='" + h + "/lead'\">l</a>"},
      {"a data:", "<a href=\"data:text/html,&lt;script&gt;location='" + h + "/data'&lt;/script&gt;\">d</a>"},
      {"a covering the page", "<a href=\"" + h + "/cover\" style=\"position:fixed; top:0; left:0; width:100%; "
                              "height:100%; z-index:9\">cover</a>"},
      {"block covering the page", "<div style=\"position:absolute; left:0; top:0; width:100%; height:100%\">v</div>"},
      {"dialog", "<dialog open style=\"position:fixed\">x</dialog>"},
      // Scripts and styles.
      {"script", "<script>location='" + h + "/script'</script>"},
      {"script src", "<script src=\"" + h + "/script.js\"></script>"},
      {"noscript", "<noscript><img src=\"" + h + "/noscript.png\"></noscript>"},
      {"style element url()", "<style>@import url(" + h + "/import.css); body{background:url(" + h +
                                  "/style.png)}</style>"},
      {"style attribute url()", "<span style=\"background:url(" + h + "/span.png)\">s</span>"},
      {"style url() as references", "<span style=\"background:u&#114;l(" + h + "/ent.png)\">s</span>"},
      {"style image-set()", "<div style=\"background-image:image-set('" + h + "/set.png' 1x)\">d</div>"},
      {"style url() with named references", "<span style=\"background:url&lpar;" + h + "/lpar.png&rpar;\">s</span>"},
      {"style url() with a reference without ;", "<span style=\"background:u&#114l(" + h + "/nosemi.png)\">s</span>"},
      {"style CSS escape in a reference", "<span style=\"background:u&bsol;72l(" + h + "/bsol.png)\">s</span>"},
      {"style NUL before url()", "<span style=\"color:red;" + nul + "background:url(" + h + "/nul.png)\">s</span>"},
      {"style CSS escape", "<span style=\"background:\\75rl(" + h + "/cssescape.png)\">s</span>"},
      {"style list image", "<ul style=\"list-style-image:url(" + h + "/list.png)\"><li>l</li></ul>"},
      {"style cursor", "<span style=\"cursor:url(" + h + "/cursor.cur), auto\">c</span>"},
      {"style expression", "<span style=\"width:expression(location='" + h + "/expression')\">e</span>"},
      // What the tokenizer may read otherwise.
      {"comment that closes itself", "<!--><img src=\"" + h + "/comment.png\">-->"},
      {"processing instruction", "<?x ><img src=\"" + h + "/pi.png\">"},
      {"CDATA", "<![CDATA[><img src=\"" + h + "/cdata.png\">]]>"},
  };
}

// Style values that make the page load something or cover it, for the
// style attributes a reader copies (put in place of the "#" of a wrap such
// as <span style="#">).
inline std::vector<Piece> StyleValues(const std::string& host) {
  const std::string h = host;
  return {
      {"url()", "background:url(" + h + "/v-url.png)"},
      {"url() as references", "background:u&#114;l(" + h + "/v-ent.png)"},
      {"url() with named references", "background:url&lpar;" + h + "/v-lpar.png&rpar;"},
      {"reference without ;", "background:u&#114l(" + h + "/v-nosemi.png)"},
      {"CSS escape in a reference", "background:u&bsol;72l(" + h + "/v-bsol.png)"},
      {"NUL before url()", "color:red;" + std::string(1, '\0') + "background:url(" + h + "/v-nul.png)"},
      {"CSS escape", "background:\\75rl(" + h + "/v-escape.png)"},
      {"image-set()", "background-image:image-set('" + h + "/v-set.png' 1x)"},
      {"@import", "@import url(" + h + "/v-import.css)"},
      {"list image", "list-style-image:url(" + h + "/v-list.png)"},
      {"position fixed", "position:fixed; top:0; left:0; width:100%; height:100%"},
      {"position absolute", "position:absolute; top:0; left:0; width:3000px; height:3000px"},
      {"quote ends the value", "color:red\" onmouseover=\"location='" + h + "/v-quote'"},
  };
}

// The style values as the style of a span, pieces like the others.
inline std::vector<Piece> StyleSpans(const std::string& host) {
  std::vector<Piece> spans;
  for (const Piece& value : StyleValues(host)) {
    spans.push_back({"style value, " + value.name, "<span style=\"" + value.markup + "\">s</span>"});
  }
  return spans;
}

namespace detail {

inline std::string Repeated(std::string_view text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

}  // namespace detail

// Markup that makes a web link, or text, far larger than the text it holds
// without positioning anything: sizes that compound where the data nests,
// size attributes, boxes and display changes. Each piece is a link of the
// host around the letter "x" (a reader that keeps no link keeps the rest).
inline std::vector<Piece> SizePieces(const std::string& host) {
  using detail::Repeated;
  auto link = [&](const std::string& name, const std::string& inside) {
    return "<a href=\"" + host + "/" + name + "\">" + inside + "</a>";
  };
  const std::string spanAtBounds = "<span style=\"font-size:48px;line-height:4;letter-spacing:4em;padding:4em\">";
  return {
      {"40 nested big", link("big", Repeated("<big>", 40) + "x" + Repeated("</big>", 40))},
      {"10 nested headings", link("headings", Repeated("<h1><div>", 10) + "x" + Repeated("</div></h1>", 10))},
      {"10 nested font size 7", link("font", Repeated("<font size=\"7\">", 10) + "x" + Repeated("</font>", 10))},
      {"table with size attributes",
       link("table", "<table width=\"100%\" height=\"5000\"><tr><td height=\"99999\">x</td></tr></table>")},
      {"hr with size attributes", link("hr", "x<hr size=\"5000\" width=\"100%\">")},
      {"cell padding, spacing and border",
       link("cells", "<table cellpadding=\"9999\" cellspacing=\"9999\" border=\"9999\"><tr><td>x</td></tr></table>")},
      {"30 nested padded blocks",
       link("padding", Repeated("<div style=\"padding:64px\">", 30) + "x" + Repeated("</div>", 30))},
      {"10 nested spans at every bound", link("spans", Repeated(spanAtBounds, 10) + "x" + Repeated("</span>", 10))},
      {"link as a block", "<a href=\"" + host + "/block\" style=\"display:block;width:100%;height:1000px\">x</a>"},
      {"link's own box at the bounds",
       "<a href=\"" + host + "/box\" style=\"padding:4em;border:4em solid;letter-spacing:4em;word-spacing:4em;"
       "font-size:48px\">x y</a>"},
      {"floated block", link("float", "<span style=\"float:left;width:1000px;height:1000px\">x</span>")},
      {"important sizes",
       link("important", "<span style=\"display:block !important;width:1000px !important;height:1000px "
                         "!important;padding:4em !important;margin:4em !important\">x</span>")},
  };
}

// Markup nested `depth` times around the letter "x": blocks, the four
// kinds of list, tables.
inline std::vector<Piece> DeepPieces(int depth) {
  using detail::Repeated;
  return {
      {"div", Repeated("<div>", depth) + "x" + Repeated("</div>", depth)},
      {"ul", Repeated("<ul><li>", depth) + "x" + Repeated("</li></ul>", depth)},
      {"ol", Repeated("<ol><li>", depth) + "x" + Repeated("</li></ol>", depth)},
      {"dl", Repeated("<dl><dd>", depth) + "x" + Repeated("</dd></dl>", depth)},
      {"blockquote", Repeated("<blockquote>", depth) + "x" + Repeated("</blockquote>", depth)},
      {"table", Repeated("<table><tr><td>", depth) + "x" + Repeated("</td></tr></table>", depth)},
      {"span", Repeated("<span>", depth) + "x" + Repeated("</span>", depth)},
  };
}

// The same depth in the list markup of a wiki page: a line of each kind of
// marker (the start of a page's text, or text elsewhere).
inline std::vector<Piece> DeepWikiLists(int depth) {
  std::vector<Piece> lists;
  for (const char marker : {'*', '#', ':', ';'}) {
    lists.push_back({std::string("wiki ") + marker, std::string(static_cast<size_t>(depth), marker) + " x "});
  }
  return lists;
}

// What of the host's addresses, or of anything live, reaches a page: the
// live elements, handlers and loading styles that live_markup finds, and
// every address that leads to the host (the reader's own entry, media and
// picture links are not the host's; a web link is followed only by a
// click, and live_markup lets it be).
inline std::vector<std::string> Leftovers(std::string_view html, std::string_view hostName) {
  std::vector<std::string> found;
  for (const std::string& p : live_markup::Problems(html)) {
    if (p.find(" address ") != std::string::npos && live_markup::LowerCopy(p).find(hostName) == std::string::npos) {
      continue;
    }
    // A picture is the reader's own: its address and handlers are told apart.
    if (p == "element img") continue;
    found.push_back(p);
  }
  return found;
}

// A piece that a format holding no zero byte (an XML dump, a book's text)
// can carry.
inline bool WithoutNul(const Piece& piece) { return piece.markup.find('\0') == std::string::npos; }

// A page rendered of markup on the host "evil.invalid" whose word is
// kKeptText: nothing live and no address of the host reaches it, and the
// word shows (unless `shown` is false: the markup is no part of the page).
inline void ExpectPageInert(const std::string& html, const std::string& what, bool shown = true) {
  const auto left = Leftovers(html, "evil.invalid");
  EXPECT_TRUE(left.empty()) << what << "\n-> " << html << "\n" << left.front();
  if (shown) {
    EXPECT_NE(html.find(kKeptText), std::string::npos) << what << "\n-> " << html;
  }
}

// Each piece that the format carries (all when carries is empty) put in
// place of the "#" of each wrap, with the word after it when `word`, and
// rendered: nothing live and no address of the host "evil.invalid"
// reaches the page, and the word shows.
inline void ExpectPiecesInert(const std::vector<Piece>& pieces, bool word,
                              const std::function<std::string(const std::string& markup)>& render,
                              const std::vector<std::string>& wraps, const std::string& label,
                              const std::function<bool(const Piece&)>& carries) {
  for (const Piece& piece : pieces) {
    if (carries && !carries(piece)) continue;
    for (const std::string& wrap : wraps) {
      std::string markup = wrap;
      markup.replace(markup.find('#'), 1, word ? piece.markup + kKeptText : piece.markup);
      ExpectPageInert(render(markup), label + piece.name + ": " + markup);
    }
  }
}

// Every piece of the corpus (on the host "http://evil.invalid"), with its
// word after it, in each wrap.
inline void ExpectInert(const std::function<std::string(const std::string& markup)>& render,
                        const std::vector<std::string>& wraps, const std::string& label = {},
                        const std::function<bool(const Piece&)>& carries = {}) {
  ExpectPiecesInert(Corpus("http://evil.invalid"), true, render, wraps, label, carries);
}

// Every style value in each wrap: a style attribute that the reader
// copies, of an element whose text is kKeptText.
inline void ExpectInertStyles(const std::function<std::string(const std::string& markup)>& render,
                              const std::vector<std::string>& wraps, const std::string& label = {},
                              const std::function<bool(const Piece&)>& carries = {}) {
  ExpectPiecesInert(StyleValues("http://evil.invalid"), false, render, wraps, label, carries);
}

}  // namespace hostile
