// The pages and files a click on a dictionary's link opens, through the
// window (offscreen), beside a local HTTP server that counts what it is
// asked for: the Royal FJ verb table and the Petit Royal conjugation page
// show in the tab, made through the allow-list with the content policy of
// every page, whatever the product's own page and sheet hold; a
// Britannica set's own files open with the desktop by their kind, never in
// the tab; a target that is no regular file at the click is refused with
// a message.
#include <QApplication>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "readers/base/linked_page.h"
#include "readers/eb/eb_book_creation.h"
#include "readers/formats/petitroyal/petitroyal.h"
#include "readers/formats/royalfj/royalfj.h"
#include "tests/fixtures/fifo.h"
#include "tests/fixtures/logovista_book.h"
#include "tests/fixtures/petitroyal_fixture.h"
#include "tests/fixtures/royalfj_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/hostile_markup.h"
#include "tests/support/qt_http_server.h"
#include "tests/support/qt_live_dom.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"
#include "viewer/forms/body_browser.h"
#include "viewer/forms/main_form.h"

namespace {

namespace fs = std::filesystem;
using window_test::MarkedWord;
using window_test::WaitUntil;

constexpr uint32_t kRoyalId = 0x51, kPetitId = 0x52, kSetId = 0x53;
constexpr char kRoyalCode[] = "00000000000000000000000000000051";
constexpr char kPetitCode[] = "00000000000000000000000000000052";
constexpr char kSetCode[] = "00000000000000000000000000000053";

// What a page of the product's own that means harm holds: a script, a
// picture, a sheet and a refresh of the server's, and a link over the
// whole window.
std::string HostileMarkup(const std::string& host) {
  return "<script>fetch('" + host + "/script')</script><img src=\"" + host + "/picture.png\">" +
         "<link rel=\"stylesheet\" href=\"" + host + "/sheet.css\"><meta http-equiv=\"refresh\" content=\"0; url=" +
         host + "/refresh\"><a href=\"" + host + "/cover\" style=\"position:fixed;top:0;left:0;width:100%;"
         "height:100%\">cover</a><div style=\"background:url(" + host + "/background.png)\">bg</div>";
}

// The largest text of a page of the browser's medium text (16 px): three
// times it. The deepest a made page nests: 64 levels of its body, inside
// the page's html and body. A link's own box holds a few pixels around its
// text.
constexpr double kLargestFont = 48;
constexpr int kDeepestPage = 66;
constexpr int kLinkSlack = 6;

// A Royal FJ jump whose call stands in an attribute value: the allow-list
// keeps the value as written, and the renderer makes the span a link.
constexpr char kJumpInAValue[] = "<span class=\"jump\" title='onClick=\"jump('>";

// What makes a made page's links or text far larger than their text, or
// its body too deep to show: the corpus's size pieces (each a web link of
// the host around "x", which no made page keeps), the same content inside
// a jump, and 200,000 nested blocks.
std::vector<hostile::Piece> MadePagePieces(const std::string& host) {
  std::vector<hostile::Piece> pieces = hostile::SizePieces(host);
  const size_t sizes = pieces.size();
  for (size_t k = 0; k < sizes; ++k) {
    const std::string& link = pieces[k].markup;
    const size_t open = link.find('>') + 1;
    pieces.push_back({pieces[k].name + " in a jump",
                      kJumpInAValue + link.substr(open, link.rfind("</a>") - open) + "</span>"});
  }
  pieces.push_back(hostile::DeepPieces(200000).front());  // <div>
  return pieces;
}
// The pieces, each followed by its marked word of the road.
std::string MarkedPieces(const std::vector<hostile::Piece>& pieces, int road) {
  std::string markup;
  for (size_t k = 0; k < pieces.size(); ++k) markup += pieces[k].markup + MarkedWord(road, static_cast<int>(k));
  return markup;
}

class MainFormPagesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listening());
    form_ = std::make_unique<TVocabrineMainForm>(registry_);
    form_->FormCreate();
    QCoreApplication::processEvents();
    form_->resize(1000, 700);
    form_->show();
    boxes_.shown.clear();
  }

  std::string Path(const std::string& name) const { return sandbox_.dir().Path(name); }

  // A Royal FJ installation of one entry whose head page offers the verb
  // table 01234, and that table's page as the product holds it (its table,
  // then `product`, by default markup that means harm).
  void AddRoyal(std::optional<std::string> product = std::nullopt) {
    namespace fj = fixtures::royalfj;
    fj::Installation inst;
    inst.items.push_back({"A-00001", fj::BodyPage(fj::Span("midasi", "aller") + " " + fj::Yakugo(fj::Sjis("行く"))),
                          fj::HeadPage("aller") + fj::VerbButton("01234")});
    const std::string contents = fj::WriteInstallation(Path("royal"), inst);
    sandbox_.dir().Write("royal/Royal/Contents/fr/conju/0/01234.htm",
                         fj::Sjis("<html><head><title>aller</title></head><body class=\"conju\">"
                                  "<table><tr><td>je vais</td><td>nous allons</td></tr></table>") +
                             product.value_or(HostileMarkup(server_.host())) + "</body></html>");
    sandbox_.dir().Write("royal-work/divmap.dat", fj::DivMapRecord(0, "A-00001"));
    registry_.Set(kRoyalId, std::make_unique<CVRRoyalFJ>("Royal", contents, kRoyalCode, kRoyalId, Path("royal-work")));
  }

  // The sample Petit Royal database, its conjugation table "12" holding the
  // same, and a sheet of the installation that asks for the server too.
  void AddPetit(std::optional<std::string> product = std::nullopt) {
    namespace pr = fixtures::petitroyal;
    pr::Database db = pr::SampleDatabase();
    db.conjuItems = {{"12", "aller", "<table><tr><td>je vais</td><td>tu vas</td></tr></table>" +
                                         product.value_or(HostileMarkup(server_.host()))}};
    pr::WriteInstallation(Path("petit"), db);
    sandbox_.dir().Write("petit/css/conju.css", "@import url(" + server_.host() + "/import.css);\n"
                                                "td { color: #336699; background: url(" + server_.host() +
                                                "/cell.png); padding: 2px; }\n"
                                                "a { position: fixed; top: 0; left: 0; }\n");
    fs::create_directories(Path("petit-work"));
    registry_.Set(kPetitId,
                  std::make_unique<CVRPetitRoyal>("Petit Royal", Path("petit"), kPetitCode, kPetitId, Path("petit-work")));
  }

  // An encyclopedia set whose one generated article links files of its data
  // folder: pages in two letter cases, a picture that is a page, a
  // document; returns the data folder.
  std::string AddSet(const std::string& links) {
    const logovista_fixture::SampleSet set = logovista_fixture::MakeSampleSet(1, "<p>" + links + "</p>");
    const std::string bri = logovista_fixture::WriteSampleSet(Path("set"), set);
    fs::create_directories(Path("set-work"));
    registry_.Set(kSetId, OpenLogoVistaBook("Set", bri, Path("set-work"), kSetCode, kSetId));
    setEntry_ = set.entryPositions.back();
    return Path("set/data");
  }

  BodyBrowser* Show(uint32_t dicId, uint32_t entry, const QString& text) {
    form_->GetCurrentBrowser(true);  // the first tab
    form_->ShowEntries({{dicId, entry, {0}}}, false);
    BodyBrowser* browser = form_->GetCurrentBrowser(false);
    EXPECT_NE(browser, nullptr);
    if (!browser) return nullptr;
    EXPECT_TRUE(window_test::Shows(browser, text)) << text.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !browser->IsLoading(); }));
    return browser;
  }
  static QWebEnginePage& PageOf(BodyBrowser* browser) {
    return *qobject_cast<QWebEngineView*>(browser->view())->page();
  }
  // A click on the link of that text, as the user's mouse gives it; false
  // when the page has no such link.
  static bool Click(BodyBrowser* browser, const QString& text) {
    const std::optional<QPoint> at = window_test::LinkCentre(PageOf(browser), text);
    if (!at) return false;
    WaitUntil([] { return false; }, 200);  // the scroll shown
    QWidget* view = browser->view();
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, *at, target->mapToGlobal(*at), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(target, &e);
    }
    return true;
  }
  // The tab after a click that leads to the page named `ending`: shown,
  // given time to do what it would by itself.
  static void ExpectShown(BodyBrowser* browser, const QString& ending, const QString& text) {
    EXPECT_TRUE(WaitUntil([&] { return browser->url().toLocalFile().endsWith(ending) && !browser->IsLoading(); }))
        << browser->url().toString().toStdString();
    EXPECT_TRUE(window_test::Shows(browser, text)) << text.toStdString();
    WaitUntil([] { return false; }, 1500);
  }
  static std::string Script(BodyBrowser* browser, const char* script) {
    const std::optional<QVariant> v = window_test::RunViewerScript(PageOf(browser), QString::fromUtf8(script));
    return v ? v->toString().toStdString() : "?";
  }
  static void ExpectInert(BodyBrowser* browser) {
    for (const window_test::LiveFinding& f : window_test::LiveDom(PageOf(browser))) ADD_FAILURE() << f.what;
  }

  test_support::SettingsSandbox sandbox_;
  window_test::MessageBoxRecorder boxes_;
  window_test::ShellRecorder shell_;
  window_test::LocalHttpServer server_;
  DictionaryRegistry registry_;
  std::unique_ptr<TVocabrineMainForm> form_;
  uint32_t setEntry_ = 0;
};

// Each defence of a made page alone, in a body browser whose refusal of
// remote loads is undone: the reader's page without its content policy
// (the allow-list alone) holds nothing live and fetches nothing; the
// product's page as it stands under the content policy (the policy alone)
// fetches nothing; and with neither, the same page fetches from the server.
TEST(MadePageDefences, EachAloneFetchesNothing) {
  test_support::SettingsSandbox sandbox;
  window_test::LocalHttpServer server;
  ASSERT_TRUE(server.listening());
  const std::string product = "<table><tr><td>je vais</td></tr></table>" + HostileMarkup(server.host());
  fixtures::ScopedTempDir dir("vr_made_pages");
  const std::string contents = fixtures::royalfj::WriteInstallation(dir.Path("royal"), {});
  dir.Write("royal/Royal/Contents/fr/conju/0/01234.htm", "<html><body class=\"c\">" + product + "</body></html>");
  fs::create_directories(dir.Path("work"));
  CVRRoyalFJ royal("Royal", contents, kRoyalCode, kRoyalId, dir.Path("work"));
  std::string filtered = royal.ReadMediaBytes(MediaRef{kRoyalCode, kRoyalFJVerbTableMark, "01234", ".html"}).value_or("");
  ASSERT_NE(filtered.find("je vais"), std::string::npos);
  const size_t policy = filtered.find("<meta http-equiv=\"Content-Security-Policy\"");
  if (policy != std::string::npos) filtered.erase(policy, filtered.find("/>", policy) + 2 - policy);
  std::string underPolicy;
  AppendLinkedPage("aller", "", product, underPolicy);

  QObject profileOwner;
  QObject* profile = BodyBrowser::CreateBodyProfile(&profileOwner);
  struct Shown {
    std::vector<std::string> requests;
    std::vector<window_test::LiveFinding> live;
    QString text;
  };
  auto show = [&](const std::string& name, const std::string& html) {
    const QUrl page = QUrl::fromLocalFile(QString::fromStdString(dir.Write(name, html)));
    BodyBrowserEvents events;
    // Only the page itself goes ahead.
    events.beforeNavigate = [&](BodyBrowser&, const QUrl& url, bool) { return url != page; };
    BodyBrowser browser(profile, events);
    browser.resize(800, 600);
    browser.show();
    auto* view = qobject_cast<QWebEngineView*>(browser.view());
    view->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    server.paths.clear();
    browser.Navigate(page);
    EXPECT_TRUE(WaitUntil([&] { return browser.HasDocument() && !browser.IsLoading(); }));
    WaitUntil([] { return false; }, 1500);
    Shown shown;
    shown.live = window_test::LiveDom(*view->page());
    EXPECT_TRUE(window_test::Shows(&browser, QStringLiteral("je vais"))) << name;
    shown.requests = server.paths;
    return shown;
  };
  const Shown allowListAlone = show("filtered.html", filtered);
  EXPECT_EQ(allowListAlone.requests, std::vector<std::string>{});
  for (const window_test::LiveFinding& f : allowListAlone.live) ADD_FAILURE() << f.what;
  EXPECT_EQ(show("policy.html", underPolicy).requests, std::vector<std::string>{});
  const Shown neither = show("neither.html", "<html><body>" + product + "</body></html>");
  EXPECT_FALSE(neither.requests.empty());
  EXPECT_FALSE(neither.live.empty());
}

TEST_F(MainFormPagesTest, TheVerbTableAndTheConjugationPageShowInTheTabAndFetchNothing) {
  AddRoyal();
  AddPetit();
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);

  BodyBrowser* browser = Show(kRoyalId, 0, QStringLiteral("行く"));
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(Click(browser, QStringLiteral("活用表")));
  ExpectShown(browser, QStringLiteral("/temp/vrd_") + kRoyalCode + "_V01234.html", QStringLiteral("nous allons"));
  EXPECT_EQ(browser->url().toLocalFile().toStdString(), temp + "/vrd_" + kRoyalCode + "_V01234.html");
  ExpectInert(browser);
  EXPECT_EQ(Script(browser, "document.title"), "aller");
  // What the page meant to cover the window with is text in its place.
  EXPECT_EQ(Script(browser, "String(document.querySelectorAll('a, img, script, link, meta[http-equiv=refresh]').length)"),
            "0");

  browser = Show(kPetitId, 3, QStringLiteral("徒歩で行く"));
  ASSERT_TRUE(Click(browser, QStringLiteral("活用表")));
  ExpectShown(browser, QStringLiteral("/temp/vrd_") + kPetitCode + "_KAT12.html", QStringLiteral("tu vas"));
  ExpectInert(browser);
  // The sheet's safe rule styles the table; nothing of it loads.
  EXPECT_EQ(Script(browser, "getComputedStyle(document.querySelector('td')).color"), "rgb(51, 102, 153)");
  EXPECT_EQ(Script(browser, "getComputedStyle(document.querySelector('td')).paddingLeft"), "2px");

  EXPECT_EQ(server_.paths, std::vector<std::string>{});
  EXPECT_TRUE(shell_.requests.empty());
  EXPECT_TRUE(boxes_.shown.empty());
  // Back to the entry: the tab's history holds the viewer's pages only.
  browser->Back();
  EXPECT_TRUE(window_test::Shows(browser, QStringLiteral("徒歩で行く")));
}

// A verb table and a conjugation page whose product pages nest 40 <big> in
// a link, box a link's content far past its text, and nest 200,000 blocks:
// in the tab, the page nests no deeper than an entry page, no text is
// larger than an entry page allows, and every link (the jumps of the verb
// table) lies only under its text; every piece's word still shows.
TEST_F(MainFormPagesTest, MadePagesNestAndSizeAsEntryPagesAndKeepLinksToTheirText) {
  const std::vector<hostile::Piece> pieces = MadePagePieces(server_.host());
  const size_t jumps = hostile::SizePieces(server_.host()).size();
  AddRoyal(MarkedPieces(pieces, 0));
  AddPetit(MarkedPieces(pieces, 1));
  const struct {
    uint32_t dic;
    uint32_t entry;
    const char* entryText;
    std::string page;
    size_t links;  // the jumps the page keeps as links
  } roads[] = {
      {kRoyalId, 0, "行く", std::string("/temp/vrd_") + kRoyalCode + "_V01234.html", jumps},
      {kPetitId, 3, "徒歩で行く", std::string("/temp/vrd_") + kPetitCode + "_KAT12.html", 0},
  };
  for (int road = 0; road < 2; ++road) {
    SCOPED_TRACE(road);
    BodyBrowser* browser = Show(roads[road].dic, roads[road].entry, QString::fromUtf8(roads[road].entryText));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(Click(browser, QStringLiteral("活用表")));
    ExpectShown(browser, QString::fromStdString(roads[road].page), QString::fromStdString(MarkedWord(road, 0)));
    QWebEnginePage& page = PageOf(browser);
    EXPECT_LE(window_test::DomDepth(page), kDeepestPage);
    EXPECT_EQ(Script(browser, "String(document.querySelectorAll('a[href]').length)"),
              std::to_string(roads[road].links));
    std::set<int> seen;
    for (const window_test::SizeFinding& f : window_test::SizesByWord(page, kLinkSlack)) {
      if (f.path != road || f.piece < 0 || f.piece >= static_cast<int>(pieces.size())) continue;
      seen.insert(f.piece);
      const std::string& piece = pieces[f.piece].name;
      EXPECT_EQ(f.offText, 0) << piece << ": the link lies under blank space";
      EXPECT_LE(f.font, kLargestFont) << piece;
    }
    EXPECT_EQ(seen.size(), pieces.size()) << "a piece's word is missing";
    ExpectInert(browser);
  }
  EXPECT_EQ(server_.paths, std::vector<std::string>{});
}

TEST_F(MainFormPagesTest, ASetsOwnFilesOpenWithTheDesktopNeverInTheTab) {
  const std::string data = AddSet(
      "<a href=\"lved.path/evil.HTML\">Upper</a> <a href=\"lved.path/evil.svg\">Svg</a> "
      "<a href=\"lved.path/evil.xhtml\">Xhtml</a> <a href=\"lved.path/doc/manual.PDF\">Pdf</a> "
      "<a href=\"lved.path/run.desktop\">Launcher</a>");
  const std::string page = "<html><body>" + HostileMarkup(server_.host()) + "</body></html>";
  sandbox_.dir().Write("set/data/evil.HTML", page);
  sandbox_.dir().Write("set/data/evil.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>" +
                                                  HostileMarkup(server_.host()) + "</body></html>");
  sandbox_.dir().Write("set/data/evil.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><image href=\"" +
                                                server_.host() + "/svg.png\" width=\"10\" height=\"10\"/></svg>");
  sandbox_.dir().Write("set/data/doc/manual.PDF", "%PDF-1.4");
  sandbox_.dir().Write("set/data/run.desktop", "[Desktop Entry]\nExec=false\n");

  BodyBrowser* browser = Show(kSetId, setEntry_, QStringLiteral("Pdf"));
  ASSERT_NE(browser, nullptr);
  const QUrl article = browser->url();
  // A page of the set is no link at all: its text stays.
  EXPECT_FALSE(Click(browser, QStringLiteral("Upper")));
  for (const char* link : {"Svg", "Xhtml", "Pdf"}) {
    ASSERT_TRUE(Click(browser, QString::fromLatin1(link))) << link;
  }
  ASSERT_TRUE(WaitUntil([&] { return shell_.requests.size() == 3; }, 5000));
  const std::string opened[] = {data + "/evil.svg", data + "/evil.xhtml", data + "/doc/manual.PDF"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shell_.requests[i].kind, platform::ShellRequest::kOpenFile);
    EXPECT_EQ(shell_.requests[i].target, opened[i]);
  }
  // A launcher opens nowhere, and the user is told.
  ASSERT_TRUE(Click(browser, QStringLiteral("Launcher")));
  ASSERT_TRUE(WaitUntil([&] { return !boxes_.shown.empty(); }, 5000));
  EXPECT_EQ(boxes_.shown[0].first.toStdString(), "「" + data + "/run.desktop」は開くことのできない種類のファイルです。");
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("Vocabrine"));
  WaitUntil([] { return false; }, 1000);
  EXPECT_EQ(shell_.requests.size(), 3u);
  EXPECT_EQ(browser->url(), article);
  EXPECT_EQ(server_.paths, std::vector<std::string>{});
}

// A file that became a named pipe, a folder or a device between the page
// and the click: refused, the user told, the tab as it was, the desktop
// not asked; the window still closes.
TEST_F(MainFormPagesTest, ATargetThatIsNoRegularFileIsRefusedWithAMessage) {
  fixtures::HangGuard guard(60);
  const std::string data = AddSet("<a href=\"lved.path/doc/late.pdf\">Late</a>");
  sandbox_.dir().Write("set/data/doc/late.pdf", "%PDF-1.4");
  AddRoyal();
  BodyBrowser* browser = Show(kSetId, setEntry_, QStringLiteral("Late"));
  ASSERT_NE(browser, nullptr);
  const QUrl article = browser->url();
  ASSERT_TRUE(fixtures::MakeFifo(data + "/doc/late.pdf"));
  ASSERT_TRUE(Click(browser, QStringLiteral("Late")));
  ASSERT_TRUE(WaitUntil([&] { return !boxes_.shown.empty(); }, 5000));
  EXPECT_EQ(boxes_.shown[0].first.toStdString(), "「" + data + "/doc/late.pdf」は通常のファイルではないため、開けません。");
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("Vocabrine"));

  // The verb table's page in the temp folder, a folder by the time of the click.
  browser = Show(kRoyalId, 0, QStringLiteral("行く"));
  const QUrl entry = browser->url();
  const std::string table = GetPreferencePathUtf8(kPrefTemp) + "/vrd_" + kRoyalCode + "_V01234.html";
  fs::create_directories(table);
  ASSERT_TRUE(Click(browser, QStringLiteral("活用表")));
  ASSERT_TRUE(WaitUntil([&] { return boxes_.shown.size() == 2; }, 5000));
  EXPECT_EQ(boxes_.shown[1].first.toStdString(), "「" + table + "」は通常のファイルではないため、開けません。");
  // A device, as a link would name it.
  EXPECT_TRUE(form_->WebBrowserBeforeNavigate2(*browser, QUrl::fromLocalFile(QStringLiteral("/dev/zero")), true));
  ASSERT_TRUE(WaitUntil([&] { return boxes_.shown.size() == 3; }, 5000));
  EXPECT_EQ(boxes_.shown[2].first, QStringLiteral("「/dev/zero」は通常のファイルではないため、開けません。"));

  WaitUntil([] { return false; }, 1000);
  EXPECT_EQ(browser->url(), entry);
  EXPECT_TRUE(fs::is_directory(table));
  EXPECT_TRUE(shell_.requests.empty());
  form_->close();
  form_.reset();
}

}  // namespace
