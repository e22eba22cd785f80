// Test support of the IDM title renderers: golden tables checked in the
// three modes (shown, plain text, index marks), a title's renderer run in a
// mode as its callers run it, and a sink that captures what the keyword
// harvest takes from a page.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readers/idm/idm_dictionary.h"
#include "readers/idm/idm_keywords.h"
#include "readers/idm/render/idm_rules.h"

namespace idm_test {

// The index-mark spans a page carries in index-marker mode, and the
// headword of an entry that cannot be read, written out here by hand: the
// tests compare against these, so a wrong constant in the readers fails.
inline const std::string kKeyOpen = "<span style=\"color: red; font-weight: bold; \">[KEY]</span>";
inline const std::string kKeyClose = "<span style=\"color: red; font-weight: bold; \">[/KEY]</span>";
inline const std::string kDrvOpen = "<span style=\"color: aqua; font-weight: bold; \">[DRV]</span>";
inline const std::string kDrvClose = "<span style=\"color: aqua; font-weight: bold; \">[/DRV]</span>";
inline const std::string kInfOpen = "<span style=\"color: orange; font-weight: bold; \">[INF]</span>";
inline const std::string kInfClose = "<span style=\"color: orange; font-weight: bold; \">[/INF]</span>";
inline const std::string kHeadwordError = "IDM: error";

// One entry and what it renders to; a missing plain or marker text is the
// normal one.
struct GoldenRow {
  std::string xml;
  std::string normal;
  std::optional<std::string> plain{};
  std::optional<std::string> marker{};
};

using Renderer = std::function<std::string(std::string_view xml, IdmMode mode)>;

inline const char* ModeName(IdmMode m) {
  return m == IdmMode::kNormal ? "normal" : m == IdmMode::kPlainText ? "plain" : "marker";
}

inline void ExpectGolden(const Renderer& render, const std::vector<GoldenRow>& rows) {
  for (const GoldenRow& row : rows) {
    const std::pair<IdmMode, std::string> expected[] = {
        {IdmMode::kNormal, row.normal},
        {IdmMode::kPlainText, row.plain.value_or(row.normal)},
        {IdmMode::kIndexMarker, row.marker.value_or(row.normal)},
    };
    for (const auto& [mode, html] : expected) {
      EXPECT_EQ(render(row.xml, mode), html) << ModeName(mode) << ": " << row.xml;
    }
  }
}

// The rows one by one, then all of them joined as one entry.
inline void ExpectGoldenJoined(const Renderer& render, const std::vector<GoldenRow>& rows) {
  ExpectGolden(render, rows);
  GoldenRow all{"", "", "", ""};
  for (const GoldenRow& r : rows) {
    all.xml += r.xml;
    all.normal += r.normal;
    *all.plain += r.plain.value_or(r.normal);
    *all.marker += r.marker.value_or(r.normal);
  }
  ExpectGolden(render, {all});
}

// An element around a word, the same in every mode: "<name>w</name>" gives
// open, "w", close.
inline GoldenRow Pair(const std::string& name, const std::string& open, const std::string& close) {
  return {"<" + name + ">w</" + name + ">", open + "w" + close};
}

// A tag as a page shows it as text: & " < > as entities.
inline std::string EscapedTag(std::string_view tag) {
  std::string s;
  for (char c : tag) {
    switch (c) {
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '&': s += "&amp;"; break;
      case '"': s += "&quot;"; break;
      default: s += c;
    }
  }
  return s;
}

// A tag as a title's fallback shows it: its red opening, the escaped tag,
// its closing ("</span>" unless the title closes otherwise).
inline std::string RedTag(std::string_view redOpen, std::string_view tag,
                          std::string_view redClose = "</span>") {
  return std::string(redOpen) + EscapedTag(tag) + std::string(redClose);
}

// A fixture's tag forms (joined) hold a tag for every row of a table: the
// key of a row that tests the token; for a row of a tag name, "<" and the
// name followed by a blank or ">" in a tag that does not close itself, or,
// for a name ending in "/", a self-closing tag of that name.
inline void ExpectFormsForEveryRow(const std::vector<IdmRule>& rows, const std::string& forms) {
  for (const IdmRule& row : rows) {
    const std::string key(row.key);
    if (row.match == IdmMatch::kTokenPrefix || row.match == IdmMatch::kToken) {
      EXPECT_NE(forms.find(key), std::string::npos) << key;
      continue;
    }
    ASSERT_EQ(row.match, IdmMatch::kName) << key;
    const bool selfClosing = key.ends_with('/');
    const std::string open = "<" + (selfClosing ? key.substr(0, key.size() - 1) : key);
    bool found = false;
    for (size_t at = forms.find(open); at != std::string::npos && !found; at = forms.find(open, at + 1)) {
      const std::string tag = forms.substr(at, forms.find('>', at) - at + 1);
      const char next = at + open.size() < forms.size() ? forms[at + open.size()] : '\0';
      found = selfClosing ? tag.ends_with("/>") && (next == ' ' || next == '/')
                          : (next == ' ' || next == '>') && !tag.ends_with("/>");
    }
    EXPECT_TRUE(found) << key;
  }
}

// The sound link and the image tag a page writes for a temp media file of
// the dictionary `code`, `name` being its marker and file name. A sound the
// viewer plays itself (.mp3, .wav) carries the marker comment; another
// shows its label in red.
inline std::string TempSoundLink(std::string_view code, const std::string& name,
                                 const std::string& label = "[音声]") {
  const bool playable = name.ends_with(".mp3") || name.ends_with(".wav");
  return std::string("<span style=\"font-variant:normal; font-style:normal; font-weight:normal;\">") +
         (playable ? "<!-- VR_SUPPORTED_SOUND -->" : "") + "<a href=\"../temp/vrd_" + std::string(code) +
         name + "\">" + (playable ? label : "<font color=\"#FF0000\">" + label + "</font>") +
         "</a></span>";
}
inline std::string TempImageTag(std::string_view code, const std::string& name) {
  return "<img src=\"../temp/vrd_" + std::string(code) + name + "\" style=\"max-width:100%; \" />";
}

// A title's XMLToHTML in a mode, with the flags its callers raise.
inline std::string RenderTitle(CVRIDM& title, std::string_view xml, IdmMode mode) {
  title.plainTextMode = mode == IdmMode::kPlainText;
  title.indexMarkerMode = mode == IdmMode::kIndexMarker;
  std::string html;
  title.XMLToHTML(xml, html);
  title.plainTextMode = title.indexMarkerMode = false;
  return html;
}

// Collects (text, derived) for each text the harvest hands on.
struct HarvestCapture {
  std::vector<std::pair<std::string, bool>> texts;
  IdmHarvestSink sink() {
    return [this](std::string& text, bool derived) { texts.emplace_back(text, derived); };
  }
};

}  // namespace idm_test
