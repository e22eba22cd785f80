// Hostile entry markup on a real body page: composed by the viewer's page
// composer, shown by a body browser with the viewer's settings, next to a
// local HTTP server that counts what it is asked for. With the three
// defences (the readers' allow-list, the page's content policy, only a click
// leaving the page) nothing is fetched and no navigation reaches the
// dispatcher; each defence is also tried alone, the other two undone.
#include "viewer/forms/body_browser.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/hostile_markup.h"
#include "tests/support/qt_http_server.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"
#include "viewer/page_composer.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kDicId = 1;

// One entry whose HTML the test sets.
class EntryDictionary : public CVRDictionary {
 public:
  EntryDictionary() : CVRDictionary("entry", kCode, kDicId, "") {}
  void GetHTML(uint32_t, const std::vector<uint32_t>&, bool, int, std::string&, std::string& out) override {
    out += html;
  }
  std::string html;
};

// What one page did once shown.
struct Shown {
  std::vector<std::string> requests;  // paths the server was asked for
  std::vector<std::string> dispatched;  // navigations that reached the dispatcher
  QString text;                       // the page's text
};

enum class Markup { kRaw, kThroughAReader };
enum class Policy { kOn, kUndone };
enum class RemoteAccess { kViewerSetting, kOn };  // kOn: as if the browser setting were lost

class BodyPageDefenceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listening());
    std::filesystem::create_directories(GetPreferencePathUtf8(kPrefPages));
    std::filesystem::create_directories(GetPreferencePathUtf8(kPrefTemp));
    auto owned = std::make_unique<EntryDictionary>();
    dic_ = owned.get();
    registry_.Set(kDicId, std::move(owned));
    profile_ = BodyBrowser::CreateBodyProfile(&profileOwner_);
  }

  // The pieces, each followed by its word, as the entry's markup: raw, or
  // as a reader (LDOCE5, inside an inflection list, whose tags it copies)
  // writes them.
  std::string Entry(const std::vector<hostile::Piece>& pieces, Markup markup) {
    std::string xml;
    for (const hostile::Piece& p : pieces) xml += p.markup + hostile::kKeptText + " ";
    if (markup == Markup::kRaw) return xml;
    CVRIDM_LDOCE5 title(4, "LDOCE5", "/nowhere/ldoce5.data", kCode, kDicId, "");
    std::string html;
    title.XMLToHTML("<Head><PLURALFORM>" + xml + "</PLURALFORM>", html);
    return html;
  }

  // The page the composer writes for the entry, its content policy taken
  // out when undone.
  QUrl Page(const std::string& entryHtml, Policy policy) {
    dic_->html = entryHtml;
    const ComposedPage page = composer_.Compose({{kDicId, 0, {0}}}, PageComposerSettings{});
    EXPECT_TRUE(page.written) << page.error;
    EXPECT_NE(page.html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                             "img-src file: data:; media-src file:; style-src 'unsafe-inline'; script-src 'none'; "
                             "object-src 'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; "
                             "form-action 'none'; base-uri 'none'\" />"),
              std::string::npos);
    if (policy == Policy::kUndone) {
      std::string html = page.html;
      const size_t at = html.find("<meta http-equiv=\"Content-Security-Policy\"");
      if (at != std::string::npos) html.erase(at, html.find("/>", at) + 2 - at);
      sandbox_.WritePref("h/" + page.pageFile, html);
    }
    return QUrl::fromLocalFile(QString::fromStdString(page.pagePath));
  }

  // Shows the page, gives it time to load, refresh and submit what it
  // would, and reports. The dispatcher here takes every navigation but the
  // page itself over (as an entry or web link is), so none goes ahead.
  // click: where to click once the page is shown.
  Shown Show(const QUrl& page, RemoteAccess remote, std::optional<QPoint> click = std::nullopt) {
    Shown shown;
    BodyBrowserEvents events;
    events.beforeNavigate = [&](BodyBrowser&, const QUrl& url, bool) {
      if (url == page) return false;
      shown.dispatched.push_back(url.toString().toStdString());
      return true;
    };
    BodyBrowser browser(profile_, events);
    browser.resize(800, 600);
    browser.show();
    auto* view = qobject_cast<QWebEngineView*>(browser.view());
    view->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                           remote == RemoteAccess::kOn);
    server_.paths.clear();
    browser.Navigate(page);
    EXPECT_TRUE(window_test::WaitUntil([&] { return browser.HasDocument() && !browser.IsLoading(); }));
    window_test::WaitUntil([] { return false; }, 1500);
    if (click) {
      QWidget* target = view->focusProxy() ? view->focusProxy() : view;
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, *click, target->mapToGlobal(*click), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
      }
      window_test::WaitUntil([&] { return !shown.dispatched.empty(); }, 3000);
    }
    auto text = std::make_shared<std::optional<QString>>();
    browser.ToPlainText([text](const QString& t) { *text = t; });
    EXPECT_TRUE(window_test::WaitUntil([&] { return text->has_value(); }));
    shown.text = text->value_or(QString());
    shown.requests = server_.paths;
    return shown;
  }

  std::vector<hostile::Piece> Corpus() const { return hostile::Corpus(server_.host()); }
  // The pieces that load something (all but the refreshes, which would
  // leave the page before the others had their turn).
  std::vector<hostile::Piece> Loads() const {
    std::vector<hostile::Piece> loads;
    for (const hostile::Piece& p : Corpus()) {
      if (p.name.find("refresh") == std::string::npos) loads.push_back(p);
    }
    return loads;
  }
  std::vector<hostile::Piece> Refreshes() const {
    std::vector<hostile::Piece> refreshes;
    for (const hostile::Piece& p : Corpus()) {
      if (p.name.find("refresh") != std::string::npos) refreshes.push_back(p);
    }
    return refreshes;
  }

  test_support::SettingsSandbox sandbox_;
  window_test::LocalHttpServer server_;
  DictionaryRegistry registry_;
  EntryDictionary* dic_ = nullptr;
  BodyPageComposer composer_{registry_, GetPreferencePathUtf8(kPrefPages)};
  QObject profileOwner_;
  QObject* profile_ = nullptr;
};

const QString kKept = QString::fromLatin1(hostile::kKeptText);

// The road as the viewer takes it: a reader's page, the composer's policy,
// the viewer's browser settings.
TEST_F(BodyPageDefenceTest, AHostileEntryFetchesNothingAndGoesNowhere) {
  for (const auto& pieces : {Loads(), Refreshes()}) {
    const Shown s = Show(Page(Entry(pieces, Markup::kThroughAReader), Policy::kOn), RemoteAccess::kViewerSetting);
    EXPECT_EQ(s.requests, std::vector<std::string>{});
    EXPECT_EQ(s.dispatched, std::vector<std::string>{});
    EXPECT_TRUE(s.text.contains(kKept)) << s.text.toStdString();
  }
}

// Without any of the three (the browser's remote access on as well), the
// same markup does reach the server and the dispatcher: what the other
// tests see is the defences' doing. Only a click leaving the page stays on
// here, so the refresh is refused; the loads show the server is seen.
TEST_F(BodyPageDefenceTest, UndefendedMarkupReachesTheServer) {
  const Shown s = Show(Page(Entry(Loads(), Markup::kRaw), Policy::kUndone), RemoteAccess::kOn);
  EXPECT_FALSE(s.requests.empty());
}

// Each defence alone, the other two undone (for the navigation rule: its
// effect is seen where the other two are undone; the undone rule is tried
// by hand).
TEST_F(BodyPageDefenceTest, TheAllowListAloneLeavesNothingToFetchOrFollow) {
  for (const auto& pieces : {Loads(), Refreshes()}) {
    const Shown s = Show(Page(Entry(pieces, Markup::kThroughAReader), Policy::kUndone), RemoteAccess::kOn);
    EXPECT_EQ(s.requests, std::vector<std::string>{});
    EXPECT_EQ(s.dispatched, std::vector<std::string>{});
    EXPECT_TRUE(s.text.contains(kKept));
  }
}

TEST_F(BodyPageDefenceTest, TheContentPolicyAloneFetchesNothing) {
  const Shown s = Show(Page(Entry(Loads(), Markup::kRaw), Policy::kOn), RemoteAccess::kOn);
  EXPECT_EQ(s.requests, std::vector<std::string>{});
  EXPECT_EQ(s.dispatched, std::vector<std::string>{});
  EXPECT_TRUE(s.text.contains(kKept));
}

TEST_F(BodyPageDefenceTest, OnlyAClickLeavesThePage) {
  // A refresh the page asks for goes nowhere: not to the server, not to the
  // dispatcher.
  for (const hostile::Piece& refresh : Refreshes()) {
    const Shown s = Show(Page(Entry({refresh}, Markup::kRaw), Policy::kUndone), RemoteAccess::kOn);
    EXPECT_EQ(s.requests, std::vector<std::string>{}) << refresh.name;
    EXPECT_EQ(s.dispatched, std::vector<std::string>{}) << refresh.name;
    EXPECT_TRUE(s.text.contains(kKept));
  }
  // A link the user clicks reaches the dispatcher, as ever.
  const std::string link = "<a href=\"" + server_.host() +
                           "/clicked\" style=\"display:block; width:400px; height:300px\">link</a>";
  const Shown clicked = Show(Page(link, Policy::kOn), RemoteAccess::kViewerSetting, QPoint(60, 60));
  ASSERT_EQ(clicked.dispatched.size(), 1u);
  EXPECT_EQ(clicked.dispatched[0], server_.host() + "/clicked");
  EXPECT_EQ(clicked.requests, std::vector<std::string>{});  // the dispatcher took it over
}

// A refresh a page asks for, with or without an address, neither reloads
// the page nor reaches the dispatcher, and neither does any other reload
// the viewer did not ask for; the viewer's own refresh of each page it
// shows (the window asks for it when a load ends) still happens, once: two
// loads in all, both seen by the dispatcher, over three seconds.
TEST(BodyBrowserRefresh, OnlyTheViewersOwnReloadHappens) {
  fixtures::ScopedTempDir dir("vr_refresh");
  dir.Write("other.html", "<html><body><p>other page</p></body></html>");
  const struct {
    const char* name;
    const char* head;
  } cases[] = {
      {"refresh without an address", "<meta http-equiv=\"refresh\" content=\"0\">"},
      {"refresh to another page", "<meta http-equiv=\"refresh\" content=\"0; url=other.html\">"},
      {"refresh to the page itself", "<meta http-equiv=\"refresh\" content=\"0; url=page.html\">"},
  };
  QObject profileOwner;
  QObject* profile = BodyBrowser::CreateBodyProfile(&profileOwner);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QUrl page = QUrl::fromLocalFile(QString::fromStdString(
        dir.Write("page.html", std::string("<html><head>") + c.head + "</head><body><p>entry text</p></body></html>")));
    std::vector<std::string> dispatched;
    BodyBrowserEvents events;
    events.beforeNavigate = [&](BodyBrowser&, const QUrl& url, bool) {
      dispatched.push_back(url.toString().toStdString());
      return false;
    };
    events.navigateComplete = [](BodyBrowser& b, const QUrl& url) { b.Refresh(url); };
    BodyBrowser browser(profile, events);
    browser.resize(400, 300);
    browser.show();
    // Loads that showed a page; a navigation refused on its way starts
    // and stops without one.
    int loads = 0;
    auto* view = qobject_cast<QWebEngineView*>(browser.view());
    QObject::connect(view->page(), &QWebEnginePage::loadingChanged, [&loads](const QWebEngineLoadingInfo& load) {
      if (load.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
          load.status() == QWebEngineLoadingInfo::LoadFailedStatus)
        ++loads;
    });
    browser.Navigate(page);
    ASSERT_TRUE(window_test::WaitUntil([&] { return browser.HasDocument() && !browser.IsLoading(); }));
    window_test::WaitUntil([] { return false; }, 2000);
    // A reload that Refresh did not ask for, as a page's own would come.
    view->reload();
    window_test::WaitUntil([] { return false; }, 1000);
    EXPECT_EQ(loads, 2);
    const std::string shown = page.toString().toStdString();
    EXPECT_EQ(dispatched, (std::vector<std::string>{shown, shown}));
    EXPECT_EQ(browser.url(), page);
    EXPECT_FALSE(browser.IsLoading());
    auto text = std::make_shared<std::optional<QString>>();
    browser.ToPlainText([text](const QString& t) { *text = t; });
    ASSERT_TRUE(window_test::WaitUntil([&] { return text->has_value(); }));
    EXPECT_TRUE((*text)->contains(QStringLiteral("entry text")));
  }
}

}  // namespace
