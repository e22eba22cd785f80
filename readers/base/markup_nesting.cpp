#include "readers/base/markup_nesting.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/markup.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"

namespace {

// What the browser's parser does with an element (its "in body" rules).
enum ElementFlag : uint16_t {
  kVoid = 1 << 0,        // has no content and no end tag
  kFormatting = 1 << 1,  // opened again once a block closed it
  kSpecial = 1 << 2,     // an end tag of another element does not close it
  kClosesP = 1 << 3,     // its start tag closes an open paragraph
  kScope = 1 << 4,       // what is below it is out of an end tag's reach
  kMarker = 1 << 5,      // formatting elements inside it stay inside it
  kTablePart = 1 << 6,   // a table, its sections, rows, cells and caption
  kHeading = 1 << 7,
  kRawText = 1 << 8,     // its content is text up to its end tag
  kRubyPart = 1 << 9,    // rb, rt, rp, rtc
  kIgnored = 1 << 10,    // a start tag the body takes no element from
};

const std::unordered_map<std::string_view, uint16_t>& ElementFlags() {
  static const std::unordered_map<std::string_view, uint16_t> flags = [] {
    std::unordered_map<std::string_view, uint16_t> f;
    auto add = [&f](std::initializer_list<std::string_view> names, uint16_t flag) {
      for (std::string_view n : names) f[n] |= flag;
    };
    add({"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "image", "input",
         "keygen", "link", "meta", "param", "source", "track", "wbr"},
        kVoid);
    add({"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"},
        kFormatting);
    add({"address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body",
         "br", "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt",
         "embed", "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3",
         "h4", "h5", "h6", "head", "header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li",
         "link", "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes", "noscript",
         "object", "ol", "p", "param", "plaintext", "pre", "script", "section", "select", "source", "style",
         "summary", "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead", "title", "tr",
         "track", "ul", "wbr", "xmp"},
        kSpecial);
    // (A table start keeps an open paragraph: the page is read in quirks
    // mode.)
    add({"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
         "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p",
         "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing", "form", "plaintext",
         "xmp", "hr", "li", "dd", "dt"},
        kClosesP);
    add({"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"}, kScope);
    add({"applet", "object", "marquee", "td", "th", "caption", "template"}, kMarker);
    add({"table", "tbody", "thead", "tfoot", "tr", "td", "th", "caption", "colgroup"}, kTablePart);
    add({"h1", "h2", "h3", "h4", "h5", "h6"}, kHeading);
    add({"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "plaintext"}, kRawText);
    add({"rb", "rt", "rp", "rtc"}, kRubyPart);
    add({"html", "body", "head", "frameset"}, kIgnored);
    return f;
  }();
  return flags;
}

uint16_t FlagsOf(std::string_view lowerName) {
  const auto& flags = ElementFlags();
  const auto found = flags.find(lowerName);
  return found == flags.end() ? 0 : found->second;
}

void AssignLower(std::string_view s, std::string& out) {
  out.assign(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// How an element's text size follows from the size around it.
struct FontRule {
  enum Kind : uint8_t { kInherit, kFactor, kPixels, kBody } kind = kInherit;
  double value = 1;
};

// The sizes of <font size=1> to <font size=7>, px.
constexpr double kLegacyFontSizes[] = {10, 13, 16, 18, 24, 32, 48};

// The size the browser's own style gives an element, then the element's
// font size attribute and its style.
FontRule FontRuleOf(std::string_view name, ParsedTag* tag) {
  FontRule rule;
  static constexpr std::pair<std::string_view, double> kFactors[] = {
      {"big", 1.2}, {"small", 1 / 1.2}, {"sub", 1 / 1.2}, {"sup", 1 / 1.2}, {"h1", 2},    {"h2", 1.5},
      {"h3", 1.17}, {"h4", 1},          {"h5", 0.83},     {"h6", 0.67},     {"rt", 0.5}};
  for (const auto& [element, factor] : kFactors) {
    if (name == element) rule = {FontRule::kFactor, factor};
  }
  // The page's sheet sets its paragraphs and tables to the body's size.
  if (name == "p" || name == "table") rule = {FontRule::kBody, 0};
  if (tag == nullptr) return rule;
  std::string value;
  if (name == "font" && TagAttributeValue(*tag, "size", value)) {
    // "+n" and "-n" count from 3; the browser holds the step to 1..7.
    std::string_view v = value;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n')) v.remove_prefix(1);
    const int sign = !v.empty() && (v.front() == '+' || v.front() == '-') ? (v.front() == '+' ? 1 : -1) : 0;
    if (sign != 0) v.remove_prefix(1);
    int step = 0;
    size_t digits = 0;
    for (; digits < v.size() && v[digits] >= '0' && v[digits] <= '9' && step < 100; ++digits) {
      step = step * 10 + (v[digits] - '0');
    }
    if (digits > 0) {
      step = sign == 0 ? step : 3 + sign * step;
      rule = {FontRule::kPixels, kLegacyFontSizes[std::clamp(step, 1, 7) - 1]};
    }
  }
  if (TagAttributeValue(*tag, "style", value)) {
    if (const std::optional<CssFontSize> size = StyleFontSize(value)) {
      rule = {size->relative ? FontRule::kFactor : FontRule::kPixels, size->value};
    }
  }
  return rule;
}

double FontPx(const FontRule& rule, double parentPx, double bodyPx) {
  switch (rule.kind) {
    case FontRule::kInherit: return parentPx;
    case FontRule::kFactor: return parentPx * rule.value;
    case FontRule::kPixels: return rule.value;
    case FontRule::kBody: return bodyPx;
  }
  return parentPx;
}

constexpr size_t kNone = static_cast<size_t>(-1);

class NestingWalk {
 public:
  NestingWalk(const NestingBounds& bounds, std::string& out) : bounds_(bounds), out_(out) {}

  void Token(std::string_view token);
  // Closes what the entry left open.
  void Finish();

 private:
  struct Element {
    std::string name;
    uint16_t flags = 0;
    FontRule font;
    double fontPx = 0;
    size_t markersBelow = 0;  // marker elements open below it
    // A formatting element: its tag as written after the name (three alike
    // at most are opened again), its place in the browser's list of them,
    // and whether it is in that list.
    std::string key;
    uint64_t seq = 0;
    bool listed = false;
  };
  // What a start tag does before its element is opened: the elements left
  // open ([0, keep)) and those the browser adds (a table's section, a row).
  struct Plan {
    bool ignored = false;
    size_t keep = 0;
    std::vector<std::string_view> implied;
    size_t link = kNone;  // a link the start of another ends
  };

  double ParentPx() const { return open_.empty() ? bounds_.bodyFontPx : open_.back().fontPx; }
  size_t MarkersIn(size_t keep) const {
    if (keep == 0) return 0;
    const Element& e = open_[keep - 1];
    return e.markersBelow + ((e.flags & kMarker) ? 1 : 0);
  }
  // The depth once [keep, end) is closed: the formatting elements among
  // them stay pending unless a marker closes with them.
  size_t DepthAfter(size_t keep) const;
  void Close(size_t keep);
  void Push(std::string_view name, uint16_t flags, const FontRule& font, std::string_view key);
  void Reconstruct();
  size_t Find(std::string_view name, uint16_t boundaries, size_t from) const;
  bool HasBlockAbove(size_t at, size_t top) const {
    for (size_t k = at + 1; k < top; ++k) {
      if (open_[k].flags & kSpecial) return true;
    }
    return false;
  }
  size_t NearestTablePart(size_t from) const;
  bool ButtonScopeP(size_t from, size_t& at) const { return (at = Find("p", kScope | kButton, from)) != kNone; }
  Plan PlanStart(std::string_view name, uint16_t flags) const;
  void StartTag(std::string_view token, std::string_view name, uint16_t flags);
  void EndTag(std::string_view token, const std::string& name, uint16_t flags);
  void Copy(std::string_view token) { out_.append(token); }

  static constexpr uint16_t kButton = 1 << 15;  // a boundary of button scope (the button)

  const NestingBounds& bounds_;
  std::string& out_;
  std::vector<Element> open_;
  std::vector<Element> pending_;  // formatting elements a block closed, to be opened again
  std::vector<std::string> phantoms_;  // start tags left out, innermost last
  std::unordered_map<std::string, size_t> phantomCount_;
  std::string rawUntil_;  // inside a comment ("-->") or raw text (its element's name)
  uint64_t seq_ = 0;
  std::string lower_;  // the tag name being read, lower case
  ParsedTag tag_;
};

size_t NestingWalk::Find(std::string_view name, uint16_t boundaries, size_t from) const {
  for (size_t i = from; i-- > 0;) {
    const Element& e = open_[i];
    if (e.name == name) return i;
    if ((e.flags & boundaries) || ((boundaries & kButton) && e.name == "button")) return kNone;
  }
  return kNone;
}

size_t NestingWalk::NearestTablePart(size_t from) const {
  for (size_t i = from; i-- > 0;) {
    if (open_[i].flags & kTablePart) return i;
  }
  return kNone;
}

size_t NestingWalk::DepthAfter(size_t keep) const {
  const size_t markers = MarkersIn(keep);
  size_t depth = keep;
  for (const Element& p : pending_) depth += p.markersBelow <= markers ? 1 : 0;
  for (size_t i = keep; i < open_.size(); ++i) {
    depth += open_[i].listed && open_[i].markersBelow == markers ? 1 : 0;
  }
  return depth;
}

void NestingWalk::Close(size_t keep) {
  if (keep >= open_.size()) return;
  const size_t markers = MarkersIn(keep);
  for (size_t i = keep; i < open_.size(); ++i) {
    if (open_[i].listed && open_[i].markersBelow == markers) pending_.push_back(std::move(open_[i]));
  }
  open_.resize(keep);
  std::erase_if(pending_, [markers](const Element& p) { return p.markersBelow > markers; });
  if (!phantoms_.empty()) {
    // Left out inside what closed, they close with it.
    phantoms_.clear();
    phantomCount_.clear();
  }
}

void NestingWalk::Reconstruct() {
  const size_t markers = MarkersIn(open_.size());
  for (size_t i = 0; i < pending_.size();) {
    if (pending_[i].markersBelow != markers) {
      ++i;
      continue;
    }
    Element e = std::move(pending_[i]);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    e.fontPx = FontPx(e.font, ParentPx(), bounds_.bodyFontPx);
    open_.push_back(std::move(e));
  }
}

void NestingWalk::Push(std::string_view name, uint16_t flags, const FontRule& font, std::string_view key) {
  Element e;
  e.name.assign(name);
  e.flags = flags;
  e.font = font;
  e.fontPx = FontPx(font, ParentPx(), bounds_.bodyFontPx);
  e.markersBelow = MarkersIn(open_.size());
  if (flags & kFormatting) {
    // Three alike at most after the last marker: the earliest goes from the
    // list (an open one stays open).
    Element* earliest = nullptr;
    size_t alike = 0;
    auto consider = [&](Element& other) {
      if (!other.listed || other.markersBelow != e.markersBelow || other.name != e.name || other.key != key) return;
      ++alike;
      if (earliest == nullptr || other.seq < earliest->seq) earliest = &other;
    };
    for (Element& o : open_) consider(o);
    for (Element& p : pending_) consider(p);
    if (alike >= 3) {
      earliest->listed = false;
      std::erase_if(pending_, [](const Element& p) { return !p.listed; });
    }
    e.key.assign(key);
    e.seq = ++seq_;
    e.listed = true;
  }
  open_.push_back(std::move(e));
}

NestingWalk::Plan NestingWalk::PlanStart(std::string_view name, uint16_t flags) const {
  Plan plan;
  size_t keep = open_.size();
  if (flags & kTablePart) {
    if (name == "table") {
      // A table inside a table but outside its cells ends the first.
      const size_t part = NearestTablePart(keep);
      if (part != kNone && open_[part].name != "td" && open_[part].name != "th" && open_[part].name != "caption") {
        const size_t table = Find("table", 0, keep);
        if (table != kNone) keep = table;
      }
      plan.keep = keep;
      return plan;
    }
    // Down to the context the part belongs in; the cells, rows and sections
    // it ends close.
    for (;;) {
      const size_t part = NearestTablePart(keep);
      if (part == kNone) {
        plan.ignored = true;  // outside a table the body ignores it
        return plan;
      }
      const std::string_view context = open_[part].name;
      const bool cell = context == "td" || context == "th" || context == "caption";
      const bool row = context == "tr";
      const bool section = context == "tbody" || context == "thead" || context == "tfoot";
      if (cell || context == "colgroup") {
        keep = part;
        continue;
      }
      if (name == "td" || name == "th") {
        keep = part + 1;
        if (section) plan.implied = {"tr"};
        if (context == "table") plan.implied = {"tbody", "tr"};
        break;
      }
      if (name == "tr") {
        if (row) {
          keep = part;
          continue;
        }
        keep = part + 1;
        if (context == "table") plan.implied = {"tbody"};
        break;
      }
      // tbody, thead, tfoot, caption, colgroup: in the table itself.
      if (row || section) {
        keep = part;
        continue;
      }
      keep = part + 1;
      break;
    }
    plan.keep = keep;
    return plan;
  }
  if (name == "li" || name == "dd" || name == "dt") {
    for (size_t i = keep; i-- > 0;) {
      const Element& e = open_[i];
      if (name == "li" ? e.name == "li" : (e.name == "dd" || e.name == "dt")) {
        keep = i;
        break;
      }
      if ((e.flags & kSpecial) && e.name != "address" && e.name != "div" && e.name != "p") break;
    }
  }
  if (flags & kRubyPart) {
    const size_t ruby = Find("ruby", kScope, keep);
    if (ruby != kNone) {
      while (keep > ruby + 1) {
        const std::string_view top = open_[keep - 1].name;
        const bool implied = top == "rb" || top == "rp" || top == "rt" || top == "p" || top == "li" ||
                             top == "dd" || top == "dt" || (top == "rtc" && (name == "rb" || name == "rtc"));
        if (!implied) break;
        --keep;
      }
    }
  }
  size_t p = kNone;
  if ((flags & kClosesP) && ButtonScopeP(keep, p)) keep = p;
  if ((flags & kHeading) && keep > 0 && (open_[keep - 1].flags & kHeading)) --keep;
  if (name == "a") {
    // A link inside a link: the browser ends the first (where no block
    // stands inside it; else the block is moved out of it, as deep).
    for (size_t i = keep; i-- > 0;) {
      if (open_[i].flags & kMarker) break;
      if (open_[i].name != "a" || !open_[i].listed) continue;
      plan.link = i;
      if (!HasBlockAbove(i, keep)) keep = i;
      break;
    }
  }
  plan.keep = keep;
  return plan;
}

void NestingWalk::StartTag(std::string_view token, std::string_view name, uint16_t flags) {
  if (flags & kIgnored) return Copy(token);
  if (flags & kRawText) {
    rawUntil_.assign(name);
    return Copy(token);
  }
  const bool inline_ = !(flags & (kClosesP | kTablePart | kRubyPart));
  if (flags & kVoid) {
    size_t p = kNone;
    if ((flags & kClosesP) && ButtonScopeP(open_.size(), p)) Close(p);
    if (inline_) Reconstruct();
    return Copy(token);
  }
  if (!phantoms_.empty()) {
    // Inside a start tag left out: deeper still, left out too.
    phantoms_.emplace_back(name);
    ++phantomCount_[phantoms_.back()];
    return;
  }
  const Plan plan = PlanStart(name, flags);
  if (plan.ignored) return Copy(token);
  ParsedTag* tag = token.find('=') != std::string_view::npos && tag_.Parse(token) ? &tag_ : nullptr;
  const FontRule font = FontRuleOf(name, tag);
  // Its text's size where it would stand: after what closes, inside what
  // the browser adds (which keeps the size around it) and what it opens
  // again before an inline element (formatting a block closed).
  double parentPx = plan.keep == 0 ? bounds_.bodyFontPx : open_[plan.keep - 1].fontPx;
  if (inline_ && plan.keep == open_.size()) {
    const size_t markers = MarkersIn(open_.size());
    for (const Element& p : pending_) {
      if (p.markersBelow == markers) parentPx = FontPx(p.font, parentPx, bounds_.bodyFontPx);
    }
  }
  const double px = FontPx(font, parentPx, bounds_.bodyFontPx);
  const bool tooLarge = px > bounds_.largestFontPx && px > parentPx;
  if (tooLarge || DepthAfter(plan.keep) + plan.implied.size() + 1 > bounds_.deepest) {
    // Left out; its end tag goes with it.
    phantoms_.emplace_back(name);
    ++phantomCount_[phantoms_.back()];
    return;
  }
  if (plan.link != kNone) {
    // The link it ends is out of the browser's list.
    open_[plan.link].listed = false;
    const size_t markers = MarkersIn(open_.size());
    std::erase_if(pending_, [markers](const Element& p) { return p.name == "a" && p.markersBelow == markers; });
  }
  Close(plan.keep);
  for (std::string_view implied : plan.implied) Push(implied, FlagsOf(implied), {}, {});
  if (inline_) Reconstruct();
  std::string_view key;
  if (flags & kFormatting) key = token.substr(1 + name.size());
  Push(name, flags, font, key);
  Copy(token);
}

void NestingWalk::EndTag(std::string_view token, const std::string& name, uint16_t flags) {
  if (const auto counted = phantomCount_.find(name); counted != phantomCount_.end() && counted->second > 0) {
    // The end of a start tag left out: dropped with it, and what was left
    // out inside it closes with it.
    while (!phantoms_.empty()) {
      const bool match = phantoms_.back() == name;
      --phantomCount_[phantoms_.back()];
      phantoms_.pop_back();
      if (match) break;
    }
    return;
  }
  Copy(token);
  const size_t top = open_.size();
  size_t at = kNone;
  if (name == "p") {
    if (ButtonScopeP(top, at)) Close(at);
    return;
  }
  if (flags & kVoid) return;  // (</br> is a <br>: no element either)
  if (flags & kFormatting) {
    // The latest of its name after the last marker.
    size_t open = kNone;
    for (size_t i = top; i-- > 0;) {
      if (open_[i].flags & kMarker) break;
      if (open_[i].name == name && open_[i].listed) {
        open = i;
        break;
      }
    }
    const size_t markers = MarkersIn(top);
    const auto pending = std::find_if(pending_.rbegin(), pending_.rend(), [&](const Element& p) {
      return p.name == name && p.markersBelow == markers;
    });
    if (open == kNone && pending != pending_.rend()) {
      pending_.erase(std::next(pending).base());
      return;
    }
    if (open != kNone) {
      for (size_t k = open + 1; k < top; ++k) {
        if (open_[k].flags & kScope) return;  // out of reach: ignored
      }
      if (HasBlockAbove(open, top)) {
        // The browser moves the block out of it and a copy of it into the
        // block: as deep as before.
        open_[open].listed = false;
        return;
      }
      open_[open].listed = false;  // closed, not to be opened again
      Close(open);
      return;
    }
  }
  if (flags & kHeading) {
    for (size_t i = top; i-- > 0 && !(open_[i].flags & kScope);) {
      if (open_[i].flags & kHeading) {
        Close(i);
        return;
      }
    }
    return;
  }
  if (flags & kTablePart) {
    at = Find(name, 0, top);
    // Table scope: only a table (or what holds one) bounds it.
    for (size_t i = top; i-- > 0;) {
      if (open_[i].name == name) break;
      if (open_[i].name == "table") {
        at = kNone;
        break;
      }
    }
    if (at != kNone) Close(at);
    return;
  }
  if (flags & kSpecial) {
    if (name == "li") {
      for (size_t i = top; i-- > 0;) {
        if (open_[i].name == "li") {
          at = i;
          break;
        }
        if ((open_[i].flags & kScope) || open_[i].name == "ol" || open_[i].name == "ul") break;
      }
    } else {
      at = Find(name, kScope, top);
    }
    if (at != kNone) Close(at);
    return;
  }
  // Any other element: the nearest of its name, unless a special one stands
  // before it.
  for (size_t i = top; i-- > 0;) {
    if (open_[i].name == name) {
      Close(i);
      return;
    }
    if (open_[i].flags & kSpecial) return;
  }
}

void NestingWalk::Token(std::string_view token) {
  if (!rawUntil_.empty()) {
    Copy(token);
    if (rawUntil_ == "-->") {
      if (token.find("-->") != std::string_view::npos) rawUntil_.clear();
      return;
    }
    bool closing = false;
    std::string_view name;
    if (ReadTagName(token, closing, name) && closing) {
      AssignLower(name, lower_);
      if (lower_ == rawUntil_ && rawUntil_ != "plaintext") rawUntil_.clear();
    }
    return;
  }
  if (token.starts_with("<!--")) {
    // "<!-->" and "<!--->" close themselves, as the browser reads them.
    if (token.find("-->", 2) == std::string_view::npos) rawUntil_ = "-->";
    return Copy(token);
  }
  bool closing = false;
  std::string_view name;
  if (token.front() != '<') {
    Reconstruct();
    return Copy(token);
  }
  if (!ReadTagName(token, closing, name)) {
    if (token.size() >= 3 && token.back() == '>' && (token[1] == '!' || token[1] == '?')) return Copy(token);
    // A "<" that begins no tag is text, as the gate writes it: left bare,
    // it could begin one with what follows a start tag left out.
    Reconstruct();
    out_ += "&lt;";
    return Copy(token.substr(1));
  }
  AssignLower(name, lower_);
  const uint16_t flags = FlagsOf(lower_);
  if (closing) return EndTag(token, lower_, flags);
  StartTag(token, lower_, flags);
}

void NestingWalk::Finish() {
  // A comment or raw text left open would hold what follows, the closing
  // tags and the next entries.
  if (rawUntil_ == "-->") {
    out_ += "-->";
  } else if (!rawUntil_.empty() && rawUntil_ != "plaintext") {
    out_ += "</";
    out_ += rawUntil_;
    out_ += '>';
  }
  for (size_t i = open_.size(); i-- > 0;) {
    out_ += "</";
    out_ += open_[i].name;
    out_ += '>';
  }
  // Those a block closed would be opened again in the next entry: their
  // end tags take them from the browser's list.
  for (const Element& p : pending_) {
    out_ += "</";
    out_ += p.name;
    out_ += '>';
  }
}

}  // namespace

NestingBounds PageNestingBounds(double bodyFontPx) {
  return {.deepest = 64, .bodyFontPx = bodyFontPx, .largestFontPx = std::max(48.0, 3 * bodyFontPx)};
}

void AppendNestingBounded(std::string_view html, const NestingBounds& bounds, std::string& out) {
  NestingWalk walk(bounds, out);
  TagPieceCursor pieces(html);
  std::string_view token;
  while (pieces.Next(token)) walk.Token(token);
  walk.Finish();
}
