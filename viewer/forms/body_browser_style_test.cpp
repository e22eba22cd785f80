// Styles of entry data on a real body page, read back from the live page:
// the ways of writing url() that the browser decodes, and a web link that
// covers the page. In a text user dictionary's entry, composed by the
// viewer's page composer, none of them is live in the page's computed
// styles and blank space holds no link; on a page that carries them as
// the data wrote them they are, which shows the page is read right.
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/preferences.h"
#include "readers/factory.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"
#include "viewer/forms/body_browser.h"
#include "viewer/page_composer.h"

namespace {

using namespace std::string_literals;

// Every element of the body whose computed style is positioned or names a
// url(), one line each ("SPAN background-image url(...)"), then the link
// under a point of blank space, if any. Run in the application world: the
// page's own scripts stay off.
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
  var under = document.elementFromPoint(700, 500);
  var link = under && under.closest('a');
  if (link) found.push('blank space links to ' + link.href);
  return found.join('\n');
})())");

// The pieces, each with a word of its own, and a web link over the page.
const std::string kEntry =
    "<span style=\"background-image:url&lpar;x.png&rpar;\">lpar</span> "
    "<span style=\"color:red;background-image:u&#114l(x.png)\">numeric</span> "
    "<span style=\"background-image:u&bsol;72l(x.png)\">bsol</span> "
    "<span style=\"color:red;\0;background-image:url(x.png)\">nul</span> "s +
    "<a href=\"http://example.com/covered\" style=\"position:fixed;top:0;left:0;width:100%;height:100%\">link</a>";

class BodyPageStyleTest : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(GetPreferencePathUtf8(kPrefPages));
    profile_ = BodyBrowser::CreateBodyProfile(&profileOwner_);
  }

  // What kLiveStyles finds on the page at url.
  std::string LiveStyles(const QUrl& url) {
    BodyBrowser browser(profile_, {});
    browser.resize(800, 600);
    browser.show();
    browser.Navigate(url);
    EXPECT_TRUE(window_test::WaitUntil([&] { return browser.HasDocument() && !browser.IsLoading(); }));
    auto found = std::make_shared<std::optional<QString>>();
    qobject_cast<QWebEngineView*>(browser.view())
        ->page()
        ->runJavaScript(kLiveStyles, QWebEngineScript::ApplicationWorld,
                        [found](const QVariant& v) { *found = v.toString(); });
    EXPECT_TRUE(window_test::WaitUntil([&] { return found->has_value(); }));
    return found->value_or(QString()).toStdString();
  }

  test_support::SettingsSandbox sandbox_;
  QObject profileOwner_;
  QObject* profile_ = nullptr;
};

TEST_F(BodyPageStyleTest, AUserDictionarysStylesAreNotLiveInItsPage) {
  constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
  VRTextItem item;
  item.headword = "styles";
  item.forwardKeys = {"styles"};
  item.body = "<p>" + kEntry + "</p>";
  const VRDicListDBItem r = window_test::TextDictionaryRecord(sandbox_, "styles", "userdic/styles.html", kCode, 1, {item});
  DictionaryRegistry registry;
  registry.Set(1, CreateDictionary(r.displayName, r.formatName, r.sourcePath, sandbox_.prefFolder(), r.code, r.id));
  ASSERT_NE(registry.Find(1), nullptr);
  BodyPageComposer composer(registry, GetPreferencePathUtf8(kPrefPages));
  const ComposedPage page = composer.Compose({{1, 0, {0}}}, PageComposerSettings{});
  ASSERT_TRUE(page.written) << page.error;
  for (const char* word : {">lpar<", ">numeric<", ">bsol<", ">nul<", ">link<"}) {
    EXPECT_NE(page.html.find(word), std::string::npos) << word;
  }
  EXPECT_EQ(LiveStyles(QUrl::fromLocalFile(QString::fromStdString(page.pagePath))), "");
}

// The same markup on a page as the data wrote it: each piece is live, and
// the link lies over blank space.
TEST_F(BodyPageStyleTest, TheSameStylesAsWrittenAreLive) {
  const std::string path = sandbox_.WritePref("h/raw.html", "<html><body><p>" + kEntry + "</p></body></html>");
  const std::string picture =
      "SPAN background-image url(\"" +
      QUrl::fromLocalFile(QString::fromStdString(GetPreferencePathUtf8(kPrefPages) + "/x.png"))
          .toString(QUrl::FullyEncoded)
          .toStdString() +
      "\")\n";
  EXPECT_EQ(LiveStyles(QUrl::fromLocalFile(QString::fromStdString(path))),
            picture + picture + picture + picture + "A position fixed\nblank space links to http://example.com/covered");
}

}  // namespace
