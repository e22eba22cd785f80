// Styles of entry data on a real body page, read back from the live page:
// the ways of writing url() that the browser decodes, and a web link that
// covers the page. Through the readers' allow-list none of them is live in
// the page's computed styles, and a click on blank space follows no link;
// as the data wrote them they are, which shows the page is read right.
#include <QApplication>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "readers/base/markup_filter.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"
#include "viewer/forms/body_browser.h"
#include "viewer/page_composer.h"

namespace {

using namespace std::string_literals;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kDicId = 1;

class EntryDictionary : public CVRDictionary {
 public:
  EntryDictionary() : CVRDictionary("entry", kCode, kDicId, "") {}
  void GetHTML(uint32_t, const std::vector<uint32_t>&, bool, int, std::string&, std::string& out) override {
    out += html;
  }
  std::string html;
};

// Every element of the body whose computed style is positioned or names a
// url(), one line each: "SPAN background-image url(...)". Run in the
// application world: the page's own scripts stay off.
const QString kLiveStyles = QStringLiteral(R"((function () {
  var found = [];
  var all = document.body.querySelectorAll('*');
  for (var i = 0; i < all.length; ++i) {
    var style = getComputedStyle(all[i]);
    if (style.position !== 'static') found.push(all[i].tagName + ' position ' + style.position);
    for (var k = 0; k < style.length; ++k) {
      var value = style.getPropertyValue(style[k]);
      if (value.indexOf('url(') >= 0) found.push(all[i].tagName + ' ' + style[k] + ' ' + value);
    }
  }
  return found.join('\n');
})())");

// The pieces, each a span with its own word, and a web link over the page.
const std::string kPieces[] = {
    "<span style=\"background-image:url&lpar;x.png&rpar;\">lpar</span>",
    "<span style=\"color:red;background-image:u&#114l(x.png)\">numeric</span>",
    "<span style=\"background-image:u&bsol;72l(x.png)\">bsol</span>",
    "<span style=\"color:red;\0;background-image:url(x.png)\">nul</span>"s,
};
const std::string kCoveringLink =
    "<a href=\"http://example.com/covered\" style=\"position:fixed;top:0;left:0;width:100%;height:100%\">link</a>";

class BodyPageStyleTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(GetPreferencePathUtf8(kPrefPages));
    auto owned = std::make_unique<EntryDictionary>();
    dic_ = owned.get();
    registry_.Set(kDicId, std::move(owned));
    profile_ = BodyBrowser::CreateBodyProfile(&profileOwner_);
  }

  // The entry as the data wrote it, or through the allow-list as a reader
  // copies it (the link with its web address, as Britannica keeps one).
  static std::string Entry(bool filtered) {
    std::string html;
    for (const std::string& piece : kPieces) {
      if (filtered) {
        AppendFilteredMarkup(piece, html);
      } else {
        html += piece;
      }
      html += ' ';
    }
    const std::string tag = kCoveringLink.substr(0, kCoveringLink.find('>') + 1);
    if (filtered) {
      AppendAllowedTagWithLink(tag, WebAddressOf(tag), html);
      html += kCoveringLink.substr(tag.size());
    } else {
      html += kCoveringLink;
    }
    return html;
  }

  struct Shown {
    std::string liveStyles;
    std::vector<std::string> dispatched;  // navigations a click on blank space started
    QString text;
  };

  Shown Show(const std::string& entryHtml) {
    dic_->html = entryHtml;
    const ComposedPage page = composer_.Compose({{kDicId, 0, {0}}}, PageComposerSettings{});
    EXPECT_TRUE(page.written) << page.error;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(page.pagePath));
    Shown shown;
    BodyBrowserEvents events;
    events.beforeNavigate = [&](BodyBrowser&, const QUrl& to, bool) {
      if (to == url) return false;
      shown.dispatched.push_back(to.toString().toStdString());
      return true;
    };
    BodyBrowser browser(profile_, events);
    browser.resize(800, 600);
    browser.show();
    browser.Navigate(url);
    EXPECT_TRUE(window_test::WaitUntil([&] { return browser.HasDocument() && !browser.IsLoading(); }));
    auto* view = qobject_cast<QWebEngineView*>(browser.view());
    auto live = std::make_shared<std::optional<QString>>();
    view->page()->runJavaScript(kLiveStyles, QWebEngineScript::ApplicationWorld,
                                [live](const QVariant& v) { *live = v.toString(); });
    EXPECT_TRUE(window_test::WaitUntil([&] { return live->has_value(); }));
    shown.liveStyles = live->value_or(QString()).toStdString();
    // Blank space, far from every word of the entry.
    const QPoint blank(700, 500);
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, blank, target->mapToGlobal(blank), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(target, &e);
    }
    window_test::WaitUntil([&] { return !shown.dispatched.empty(); }, 2000);
    auto text = std::make_shared<std::optional<QString>>();
    browser.ToPlainText([text](const QString& t) { *text = t; });
    EXPECT_TRUE(window_test::WaitUntil([&] { return text->has_value(); }));
    shown.text = text->value_or(QString());
    return shown;
  }

  test_support::SettingsSandbox sandbox_;
  DictionaryRegistry registry_;
  EntryDictionary* dic_ = nullptr;
  BodyPageComposer composer_{registry_, GetPreferencePathUtf8(kPrefPages)};
  QObject profileOwner_;
  QObject* profile_ = nullptr;
};

TEST_F(BodyPageStyleTest, FilteredStylesAreNotLiveInThePage) {
  const Shown s = Show(Entry(true));
  EXPECT_EQ(s.liveStyles, "");
  EXPECT_EQ(s.dispatched, std::vector<std::string>{});
  for (const char* word : {"lpar", "numeric", "bsol", "nul", "link"}) {
    EXPECT_TRUE(s.text.contains(QString::fromLatin1(word))) << word << " in " << s.text.toStdString();
  }
}

// The same entry as the data wrote it: each piece is live, and the link
// takes the click on blank space.
TEST_F(BodyPageStyleTest, UnfilteredStylesAreLiveInThePage) {
  const Shown s = Show(Entry(false));
  const std::string picture = "SPAN background-image url(\"" +
      QUrl::fromLocalFile(QString::fromStdString(GetPreferencePathUtf8(kPrefPages) + "/x.png")).toString(QUrl::FullyEncoded).toStdString() +
      "\")\n";
  EXPECT_EQ(s.liveStyles, picture + picture + picture + picture + "A position fixed");
  EXPECT_EQ(s.dispatched, std::vector<std::string>{"http://example.com/covered"});
}

}  // namespace
