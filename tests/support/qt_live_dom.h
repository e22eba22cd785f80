// What is live in a page as the browser built it: a walk of the page's own
// DOM, run in the application world (page scripts are off), that lists
// every element that is not plain formatting or structure, every event
// handler, every address other than a link's web, mail or file address or
// a picture's file, every style that loads something (the computed style:
// the browser's own reading of the value) and every element placed over
// the page (fixed, absolute or sticky, or transformed). The page head's
// own elements (those up to and including its first title) are the
// composer's and pass. Each finding names the marked word that follows it
// in the document (see MarkedWord): the piece of markup it came from.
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

}  // namespace window_test
