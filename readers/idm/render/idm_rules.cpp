#include "readers/idm/render/idm_rules.h"

#include <algorithm>

#include "common/html_escape.h"
#include "common/markup.h"
#include "dictionary/media_links.h"
#include "readers/idm/render/idm_attribute.h"
#include "readers/idm/render/markup_safety.h"

namespace {

constexpr std::string_view kRedSpanOpen = "<span style=\"color:#FF0000;\" >";
constexpr std::string_view kRedSpanClose = "</span>";

}  // namespace

IdmRuleTable::IdmRuleTable(std::vector<IdmRule> rules, IdmFallback fallback)
    : rules_(std::move(rules)), fallback_(fallback) {
  for (uint32_t i = 0; i < rules_.size(); ++i) {
    if (rules_[i].match == IdmMatch::kName) {
      byName_[rules_[i].key].push_back(i);
    } else {
      prefixRows_.push_back(i);
    }
  }
}

bool IdmRuleTable::Matches(const IdmRule& r, std::string_view name, std::string_view token,
                           uint32_t flags) const {
  switch (r.match) {
    case IdmMatch::kName:
      break;  // found by its name
    case IdmMatch::kNamePrefix:
      if (!name.starts_with(r.key)) return false;
      break;
    case IdmMatch::kTokenPrefix:
      if (!token.starts_with(r.key)) return false;
      break;
  }
  if ((flags & r.requireFlags) != r.requireFlags || (flags & r.forbidFlags) != 0) return false;
  return r.contains.empty() || token.find(r.contains) != std::string_view::npos;
}

const IdmRule* IdmRuleTable::Find(std::string_view name, std::string_view token,
                                  uint32_t flags) const {
  static const std::vector<uint32_t> kNone;
  const auto it = byName_.find(name);
  const std::vector<uint32_t>& named = it == byName_.end() ? kNone : it->second;
  // The two lists in table order, merged: the first row that matches wins.
  size_t i = 0, j = 0;
  while (i < named.size() || j < prefixRows_.size()) {
    const bool takeNamed = j >= prefixRows_.size() || (i < named.size() && named[i] < prefixRows_[j]);
    const uint32_t row = takeNamed ? named[i++] : prefixRows_[j++];
    if (Matches(rules_[row], name, token, flags)) return &rules_[row];
  }
  return nullptr;
}

IdmRenderCall::IdmRenderCall(const IdmRuleTable& t, std::string& page, IdmMode m,
                             std::string_view c)
    : table(t), out(page), mode(m), code(c) {}

void IdmRenderCall::Run(std::string_view entryXml) {
  tokens.clear();
  TokenizeMarkupViews(entryXml, tokens);
  cursor = IdmTokenCursor(tokens);
  for (; !cursor.AtEnd(); cursor.Next()) {
    const std::string_view t = cursor.current();
    if (!GetTagName(t, name, false)) {
      // Text is copied as the entry has it (its references stay). The one
      // text token that can begin with "<" is a tag cut off at the end of
      // the entry: it is shown, not left open in the page.
      if (t.front() == '<') {
        scratch.clear();
        AppendEscapedHtml(t, scratch);
        out.Append(scratch);
      } else {
        out.Append(t);
      }
      continue;
    }
    token = t;
    if (const IdmRule* rule = table.Find(name, token, flags)) {
      Do(rule->action);
    } else {
      Fallback();
    }
  }
}

void IdmRenderCall::Fallback() {
  switch (table.fallback()) {
    case IdmFallback::kRedEscaped:
      scratch.assign(kRedSpanOpen);
      AppendEscapedHtml(token, scratch);
      scratch.append(kRedSpanClose);
      out.Append(scratch);
      break;
    case IdmFallback::kEscaped:
      scratch.clear();
      AppendEscapedHtml(token, scratch);
      out.Append(scratch);
      break;
    case IdmFallback::kDrop:
      break;
  }
}

void IdmRenderCall::Mark(IdmMarker marker) {
  if (mode == IdmMode::kIndexMarker) out.Append(IdmMarkerText(marker));
}

void IdmRenderCall::Media(IdmMediaKind kind, std::string_view mediaName, const char* label) {
  if (mode == IdmMode::kPlainText || kind == IdmMediaKind::kNone) return;
  const std::string codeText(code);
  const std::string nameText(mediaName);
  scratch.clear();
  if (kind == IdmMediaKind::kSound) {
    AppendTempSoundLink(codeText, nameText.c_str(), scratch, label);
  } else {
    AppendTempImageTag(codeText, nameText.c_str(), scratch);
  }
  out.Append(scratch);
}

void IdmRenderCall::Do(const IdmAction& a) {
  if (a.popPending >= 0 && static_cast<size_t>(a.popPending) < kIdmPendingSlots) {
    auto& slot = pending[a.popPending];
    if (!slot.empty()) {
      out.Append(slot.back());
      slot.pop_back();
    }
  }
  if (!a.switchTo.empty()) out.SwitchTo(out.Buffer(a.switchTo));
  Mark(a.markBefore);
  if (a.copyTag) {
    scratch.clear();
    AppendFilteredTag(token, scratch);
    out.Append(scratch);
  }
  const std::string_view text = mode == IdmMode::kPlainText && a.plainText != kSameAsNormal
                                    ? a.plainText
                                : mode == IdmMode::kIndexMarker && a.markerText != kSameAsNormal
                                    ? a.markerText
                                    : a.text;
  out.Append(text);
  Mark(a.markAfter);
  if (a.media.kind != IdmMediaKind::kNone) {
    std::string value;
    if (GetAttribute(token, a.media.attribute, value)) {
      std::string mediaName(a.media.marker);
      mediaName.append(value).append(a.media.suffix);
      Media(a.media.kind, mediaName, a.media.label);
    }
  }
  if (a.pushPending >= 0 && static_cast<size_t>(a.pushPending) < kIdmPendingSlots) {
    pending[a.pushPending].emplace_back(a.pendingText);
  }
  flags = (flags | a.setFlags) & ~a.clearFlags;
  if (a.returnToMain) out.SwitchToMain();
  if (a.custom) a.custom(*this);
  if (a.skipToClose) {
    const std::string tagName = name;  // the name of the element being skipped
    if (a.closeText.empty()) cursor.SkipToClose(tagName);
    else cursor.SkipTo(a.closeText);
  }
}
