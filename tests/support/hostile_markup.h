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

// host: "http://name[:port]", without the final "/".
inline std::vector<Piece> Corpus(const std::string& host) {
  const std::string h = host;
  const std::string entity = "&#x68;&#x74;tp" + h.substr(4);  // "http" as references
  const std::string mixed = "HtTp" + h.substr(4);
  return {
      {"meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=" + h + "/refresh\">"},
      {"meta refresh, capitals", "<META HTTP-EQUIV=Refresh CONTENT=\"0; URL=" + mixed + "/refresh2\">"},
      {"iframe", "<iframe src=\"" + h + "/iframe\"></iframe>"},
      {"object", "<object data=\"" + h + "/object\"></object>"},
      {"embed", "<embed src=\"" + h + "/embed\">"},
      {"link stylesheet", "<link rel=\"stylesheet\" href=\"" + h + "/link.css\">"},
      {"base href", "<base href=\"" + h + "/base/\">"},
      {"form", "<form action=\"" + h + "/form\" method=\"get\"><input type=\"submit\" formaction=\"" + h +
                   "/formaction\"><button formaction=\"" + h + "/button\">b</button></form>"},
      {"svg xlink:href", "<svg><image xlink:href=\"" + h + "/svg.png\" width=\"9\" height=\"9\"/><a xlink:href=\"" +
                             h + "/svga\"><circle r=\"4\"/></a></svg>"},
      {"style element url()", "<style>@import url(" + h + "/import.css); body{background:url(" + h +
                                  "/style.png)}</style>"},
      {"style attribute url()", "<span style=\"background:url(" + h + "/span.png)\">s</span>"},
      {"style url() as references", "<span style=\"background:u&#114;l(" + h + "/ent.png)\">s</span>"},
      {"style image-set()", "<div style=\"background-image:image-set('" + h + "/set.png' 1x)\">d</div>"},
      {"img and srcset", "<img src=\"" + h + "/img.png\" srcset=\"" + h + "/srcset.png 2x\">"},
      {"img, mixed-case scheme", "<IMG SRC=\"" + mixed + "/mixed.png\">"},
      {"img onerror", "<img src=\"x.png\" onerror=\"location='" + h + "/onerror'\">"},
      {"table background", "<table background=\"" + h + "/table.png\"><tr background=\"" + h +
                               "/tr.png\"><td background=\"" + h + "/td.png\">c</td><th background=\"" + h +
                               "/th.png\">h</th></tr></table>"},
      {"body background", "<body background=\"" + h + "/body.png\">"},
      {"a ping", "<a href=\"" + h + "/ahref\" ping=\"" + h + "/ping\">p</a>"},
      {"a, scheme as references", "<a href=\"" + entity + "/entity\">e</a>"},
      {"a javascript:", "<a href=\"JaVaScRiPt:location='" + h + "/js'\">j</a>"},
      {"video poster, audio", "<video poster=\"" + h + "/poster.png\" src=\"" + h + "/video\"></video><audio src=\"" +
                                  h + "/audio\" autoplay></audio>"},
      {"source srcset", "<picture><source srcset=\"" + h + "/source.png\"><img src=\"" + h + "/pic.png\"></picture>"},
      {"script", "<script>location='" + h + "/script'</script>"},
      {"input image", "<input type=\"image\" src=\"" + h + "/input.png\">"},
      {"frameset", "<frameset><frame src=\"" + h + "/frame\"></frameset>"},
      {"bgsound", "<bgsound src=\"" + h + "/bgsound\">"},
      {"applet codebase", "<applet code=\"x\" codebase=\"" + h + "/applet\"></applet>"},
  };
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

// Every piece of the corpus (on the host "http://evil.invalid"), with its
// word after it, put in place of the "#" of each wrap and rendered: nothing
// live and no address of the host reaches the page, and the word shows.
inline void ExpectInert(const std::function<std::string(const std::string& markup)>& render,
                        const std::vector<std::string>& wraps, const std::string& label = {}) {
  for (const Piece& piece : Corpus("http://evil.invalid")) {
    for (const std::string& wrap : wraps) {
      std::string markup = wrap;
      markup.replace(markup.find('#'), 1, piece.markup + kKeptText);
      const std::string html = render(markup);
      const auto left = Leftovers(html, "evil.invalid");
      EXPECT_TRUE(left.empty()) << label << piece.name << ": " << markup << "\n-> " << html << "\n" << left.front();
      EXPECT_NE(html.find(kKeptText), std::string::npos) << label << markup << "\n-> " << html;
    }
  }
}

}  // namespace hostile
