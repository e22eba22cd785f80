// What is live in a page as the browser built it: a walk of the page's own
// DOM, run in the application world (page scripts are off), that lists
// every element that is not plain formatting or structure, every event
// handler, every address other than a link's web, mail or file address or
// a picture's file, every style that loads something (the computed style:
// the browser's own reading of the value) and every element placed over
// the page (fixed, absolute or sticky, or transformed). The page head's
// own elements (those up to and including its first title) and the sheet
// that ends its body are the composer's and pass. Each finding names the
// marked word that follows it in the document (see MarkedWord): the piece
// of markup it came from.
#pragma once

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace window_test {

// "KeptWordP<path>N<piece>E": the word after one piece of one road, which
// the walk finds in text nodes. Letters and digits only, so that every
// reader's text survives it.
inline std::string MarkedWord(int path, int piece) {
  return "KeptWordP" + std::to_string(path) + "N" + std::to_string(piece) + "E";
}

struct LiveFinding {
  int path = -1;   // of the marked word after it; -1: none follows
  int piece = -1;
  std::string what;  // "element iframe", "img address src=http://...", "span loads background-image"...
};

inline constexpr char kLiveDomWalk[] = R"JS((function () {
  const plain = new Set(["a", "b", "i", "u", "s", "strike", "em", "strong", "small", "big", "sub", "sup",
    "tt", "code", "kbd", "samp", "var", "cite", "dfn", "abbr", "acronym", "q", "del", "ins", "mark", "center",
    "bdi", "bdo", "wbr", "h1", "h2", "h3", "h4", "h5", "h6", "p", "span", "div", "font", "br", "hr",
    "blockquote", "pre", "ruby", "rb", "rt", "rp", "rtc", "ul", "ol", "li", "dl", "dt", "dd", "table",
    "caption", "thead", "tbody", "tfoot", "tr", "td", "th", "col", "colgroup", "img"]);
  const addresses = new Set(["src", "srcset", "background", "action", "formaction", "data", "poster", "ping",
    "xlink:href", "lowsrc", "dynsrc", "codebase", "srcdoc", "manifest", "usemap", "archive", "classid"]);
  const linkSchemes = new Set(["http:", "https:", "ftp:", "mailto:", "file:"]);
  const loads = ["background-image", "list-style-image", "border-image-source", "cursor", "content",
    "mask-image", "-webkit-mask-image", "filter", "clip-path", "shape-outside"];
  const xhtml = "http://www.w3.org/1999/xhtml";
  const out = [];
  let pending = [];
  const marker = /KeptWordP(\d+)N(\d+)E/g;
  // The page's frame (its attributes and style are still looked at: a
  // body tag in an entry adds its attributes to the page's body) and the
  // head's own elements, up to its first title.
  const frame = new Set([document.documentElement, document.head, document.body]);
  const ownHead = new Set();
  if (document.head) {
    for (const e of document.head.children) {
      ownHead.add(e);
      if (e.localName === "title") break;
    }
  }
  // The sheet the composer ends every page with (after every entry).
  const last = document.body ? document.body.lastElementChild : null;
  if (last && last.localName === "style" && last.textContent.includes("a[href]")) ownHead.add(last);
  const find = (what) => pending.push(what);
  const protocolOf = (url) => { try { return new URL(url, document.baseURI).protocol; } catch (e) { return "?"; } };
  const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let n = walker.currentNode; n; n = walker.nextNode()) {
    if (n.nodeType === Node.TEXT_NODE) {
      for (const m of n.data.matchAll(marker)) {
        for (const what of pending) out.push([Number(m[1]), Number(m[2]), what]);
        pending = [];
      }
      continue;
    }
    if (ownHead.has(n)) continue;  // its text is looked at (a title's marked words)
    const name = n.namespaceURI === xhtml ? n.localName : (n.namespaceURI || "?") + " " + n.localName;
    if (!plain.has(name) && !frame.has(n)) find("element " + name);
    for (const a of n.attributes) {
      const attr = a.name.toLowerCase();
      if (attr.startsWith("on")) find(name + " handler " + attr);
      if (attr === "href") {
        if (name !== "a" || !linkSchemes.has(protocolOf(a.value))) find(name + " address href=" + a.value);
      } else if (attr === "src" && name === "img") {
        const p = protocolOf(a.value);
        if (p !== "file:" && p !== "data:") find("img address src=" + a.value);
      } else if (addresses.has(attr)) {
        find(name + " address " + attr + "=" + a.value);
      }
    }
    const style = getComputedStyle(n);
    for (const p of loads) {
      const v = style.getPropertyValue(p);
      if (v && v.includes("url(")) find(name + " loads " + p + " " + v);
    }
    for (const pseudo of ["::before", "::after"]) {
      const v = getComputedStyle(n, pseudo).getPropertyValue("content");
      if (v && v.includes("url(")) find(name + " loads " + pseudo + " " + v);
    }
    const position = style.getPropertyValue("position");
    if (position === "fixed" || position === "absolute" || position === "sticky") find(name + " covers position:" + position);
    const transform = style.getPropertyValue("transform");
    if (transform && transform !== "none") find(name + " covers transform:" + transform);
  }
  for (const what of pending) out.push([-1, -1, what]);
  return JSON.stringify(out);
})())JS";

// Runs a script of the viewer's own in the application world and waits
// for its result (nothing when it never comes).
inline std::optional<QVariant> RunViewerScript(QWebEnginePage& page, const QString& script, int timeoutMs = 10000) {
  std::optional<QVariant> result;
  QEventLoop loop;
  page.runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
    result = v;
    loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (!result) loop.exec();
  return result;
}

// The live findings of the page shown; a finding "no walk" when the walk
// did not answer.
inline std::vector<LiveFinding> LiveDom(QWebEnginePage& page) {
  const std::optional<QVariant> result = RunViewerScript(page, QString::fromLatin1(kLiveDomWalk));
  if (!result) return {{-1, -1, "no walk"}};
  std::vector<LiveFinding> findings;
  for (const QJsonValue& v : QJsonDocument::fromJson(result->toString().toUtf8()).array()) {
    const QJsonArray f = v.toArray();
    findings.push_back({f.at(0).toInt(), f.at(1).toInt(), f.at(2).toString().toStdString()});
  }
  return findings;
}

// The centre of the first link whose text is `text`, scrolled into view,
// in the view's coordinates; nothing when there is none.
inline std::optional<QPoint> LinkCentre(QWebEnginePage& page, const QString& text) {
  const QString script = QStringLiteral(
                             "(function () { for (const a of document.querySelectorAll('a')) {"
                             " if (a.textContent !== %1) continue; a.scrollIntoView({block: 'center'});"
                             " const r = a.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; }"
                             " return null; })()")
                             .arg(QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
                                      .mid(1)
                                      .chopped(1));
  const std::optional<QVariant> result = RunViewerScript(page, script);
  if (!result || !result->isValid() || result->isNull()) return std::nullopt;
  const QVariantList xy = result->toList();
  if (xy.size() != 2) return std::nullopt;
  return QPoint(static_cast<int>(xy[0].toDouble()), static_cast<int>(xy[1].toDouble()));
}

// The sizes of what each piece of markup made, by the marked word after it
// (or inside it, as a link's own text): the largest computed font of any
// text before the word, the largest padding or border width of any box
// before it, and for each web or entry link before it, scrolled to the
// middle of the view, the points of an 8 x 8 grid over the view where the
// link is what lies under the point (elementFromPoint), and the points of
// a grid of every 10 pixels where it lies under the point but none of its
// text or pictures does (their client rectangles, `slack` pixels around
// them: a link's own box may hold a few). Rows [path, piece, font, edge,
// points, off text].
inline constexpr char kSizeWalk[] = R"JS((function (slack) {
  const marker = /KeptWordP(\d+)N(\d+)E/g;
  const rows = new Map();
  let font = 0, edge = 0, links = [];
  const row = (key) => {
    if (!rows.has(key)) rows.set(key, [Number(key.split(",")[0]), Number(key.split(",")[1]), 0, 0, 0, 0]);
    return rows.get(key);
  };
  const owner = new Map();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let n = walker.currentNode; n; n = walker.nextNode()) {
    if (n.nodeType === Node.TEXT_NODE) {
      if (n.data.trim() !== "" && n.parentElement) {
        font = Math.max(font, parseFloat(getComputedStyle(n.parentElement).fontSize));
      }
      for (const m of n.data.matchAll(marker)) {
        const r = row(m[1] + "," + m[2]);
        r[2] = Math.max(r[2], font);
        r[3] = Math.max(r[3], edge);
        for (const a of links) owner.set(a, r);
        font = 0;
        edge = 0;
        links = [];
      }
      continue;
    }
    const s = getComputedStyle(n);
    for (const side of ["top", "right", "bottom", "left"]) {
      edge = Math.max(edge, parseFloat(s.getPropertyValue("padding-" + side)) || 0,
                      parseFloat(s.getPropertyValue("border-" + side + "-width")) || 0);
    }
    for (const spacing of s.getPropertyValue("border-spacing").split(" ")) edge = Math.max(edge, parseFloat(spacing) || 0);
    if (n.localName === "a" && n.hasAttribute("href")) links.push(n);
  }
  for (const [a, r] of owner) {
    a.scrollIntoView({block: "center", inline: "center"});
    const rects = [];
    const inside = document.createTreeWalker(a, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    for (let n = inside.currentNode; n; n = inside.nextNode()) {
      if (n.nodeType === Node.TEXT_NODE) {
        const range = document.createRange();
        range.selectNodeContents(n);
        for (const q of range.getClientRects()) rects.push(q);
      } else if (n.localName === "img") {
        for (const q of n.getClientRects()) rects.push(q);
      }
    }
    const onText = (x, y) => rects.some((q) => x >= q.left - slack && x <= q.right + slack &&
                                               y >= q.top - slack && y <= q.bottom + slack);
    const under = (x, y) => { const e = document.elementFromPoint(x, y); return e !== null && e.closest("a[href]") === a; };
    let points = 0, off = 0;
    for (let i = 0; i < 8; ++i) {
      for (let j = 0; j < 8; ++j) {
        if (under((i + 0.5) * innerWidth / 8, (j + 0.5) * innerHeight / 8)) ++points;
      }
    }
    for (let x = 5; x < innerWidth; x += 10) {
      for (let y = 5; y < innerHeight; y += 10) {
        if (under(x, y) && !onText(x, y)) ++off;
      }
    }
    r[4] = Math.max(r[4], points);
    r[5] = Math.max(r[5], off);
  }
  return JSON.stringify(Array.from(rows.values()));
})(%1))JS";

struct SizeFinding {
  int path = -1;
  int piece = -1;
  double font = 0;  // px
  double edge = 0;  // px
  int points = 0;   // of the 8 x 8 grid
  int offText = 0;  // points of the fine grid
};

// Every marked word's sizes (kSizeWalk); none when the walk did not answer.
inline std::vector<SizeFinding> SizesByWord(QWebEnginePage& page, int slack) {
  const std::optional<QVariant> result =
      RunViewerScript(page, QString::fromLatin1(kSizeWalk).arg(slack), 120000);
  std::vector<SizeFinding> findings;
  if (!result) return findings;
  for (const QJsonValue& v : QJsonDocument::fromJson(result->toString().toUtf8()).array()) {
    const QJsonArray f = v.toArray();
    findings.push_back({f.at(0).toInt(), f.at(1).toInt(), f.at(2).toDouble(), f.at(3).toDouble(), f.at(4).toInt(),
                        f.at(5).toInt()});
  }
  return findings;
}

// How deep the page's elements nest, the html element counting 1; -1 when
// the page did not answer.
inline int DomDepth(QWebEnginePage& page) {
  const std::optional<QVariant> result = RunViewerScript(page, QStringLiteral(R"((function () {
    let deepest = 0;
    const stack = [[document.documentElement, 1]];
    while (stack.length) {
      const [e, d] = stack.pop();
      deepest = Math.max(deepest, d);
      for (let c = e.firstElementChild; c; c = c.nextElementSibling) stack.push([c, d + 1]);
    }
    return deepest;
  })())"), 600000);
  return result ? result->toInt() : -1;
}

}  // namespace window_test
