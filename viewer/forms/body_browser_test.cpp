// Hostile entry markup on real body pages: every piece of the corpus in
// every road by which a reader puts its data on a page (titles, headwords,
// headings, bodies, link texts, table names), written by the fixture
// generators, composed by the viewer's page composer and shown by a body
// browser with the viewer's settings, next to a local HTTP server that
// counts what it is asked for. The page's own DOM, read back in the
// application world, shows what is live. With the three defences (the one
// gate of the readers and the composer, the page's content policy, the
// browser's refusal of remote loads) nothing is live, nothing is fetched,
// the page is not reloaded and no navigation reaches the dispatcher; the
// entries' words still show and clicks on their links still work. Each
// defence is also tried alone, the others undone.
//
// By hand: VR_HOSTILE_TABLE=<file> shows each road on a page of its own and
// writes what was live, fetched, reloaded and dispatched per road and piece.
#include "viewer/forms/body_browser.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/preferences.h"
#include "index/index_batch.h"
#include "readers/discovery.h"
#include "readers/factory.h"
#include "readers/index_maker.h"
#include "readers/page_nesting.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/hostile_markup.h"
#include "tests/support/hostile_readers.h"
#include "tests/support/qt_http_server.h"
#include "tests/support/qt_live_dom.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/real_book.h"
#include "tests/support/settings_sandbox.h"
#include "viewer/page_composer.h"

namespace {

using window_test::LiveFinding;
using window_test::MarkedWord;

// The corpus, then the style values as spans.
std::vector<hostile::Piece> Pieces(const std::string& host) {
  std::vector<hostile::Piece> pieces = hostile::Corpus(host);
  for (hostile::Piece& span : hostile::StyleSpans(host)) pieces.push_back(std::move(span));
  return pieces;
}

// An entry whose HTML and title the test sets: markup as it would reach
// the page with no gate.
class RawDictionary : public CVRDictionary {
 public:
  explicit RawDictionary(uint32_t id) : CVRDictionary("raw", hostile::CodeOf(id), id, "") {}
  void GetHTML(uint32_t key, const std::vector<uint32_t>&, bool, int, std::string& title, std::string& out) override {
    title = titleHtml;
    out += key < entries.size() ? entries[key] : html;
  }
  std::string html, titleHtml;
  std::vector<std::string> entries;  // by key, where set
};

// What one page did once shown.
struct Shown {
  std::vector<std::string> requests;    // paths the server was asked for
  std::vector<std::string> dispatched;  // navigations that reached the dispatcher
  // Navigations to the page itself that reached the window: 2 (the
  // viewer's own and its one refresh) unless the page asked for more.
  int loads = 0;
  QString text;                         // the page's text
  QString title;                        // its title, as the DOM holds it
  std::vector<LiveFinding> live;        // what its DOM holds live
};

enum class Policy { kOn, kUndone };
enum class RemoteAccess { kViewerSetting, kOn };  // kOn: as if the browser setting were lost

// One road's dictionary, holding every piece it carries, each followed by
// its marked word.
struct Road {
  int index = 0;
  const hostile::ReaderPath* path = nullptr;
  uint32_t dicId = 0;
  std::vector<uint32_t> entryKeys;  // the entries that show its pieces
  std::vector<int> pieces;          // the corpus pieces it holds
};

using PiecesOf = std::function<std::vector<hostile::Piece>(const std::string& host)>;

class BodyPageDefenceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listening());
    std::filesystem::create_directories(GetPreferencePathUtf8(kPrefPages));
    std::filesystem::create_directories(GetPreferencePathUtf8(kPrefTemp));
    profile_ = BodyBrowser::CreateBodyProfile(&profileOwner_);
    corpus_ = Pieces(server_.host());
  }

  // The host of a road's addresses: the server, under a folder of the road.
  std::string HostOf(int road) const { return server_.host() + "/r" + std::to_string(road); }

  // Every road, each as one dictionary written by its generator, holding
  // the pieces (of the corpus unless others are given) in one entry, or in
  // an entry each where the road's place has more than one.
  void WriteRoads(const PiecesOf& piecesOf = Pieces, bool entryAPiece = false) {
    paths_ = hostile::ReaderPaths();
    for (size_t r = 0; r < paths_.size(); ++r) {
      Road road{static_cast<int>(r), &paths_[r], 0x200 + static_cast<uint32_t>(r), {}, {}};
      const std::vector<hostile::Piece> pieces = piecesOf(HostOf(road.index));
      std::vector<std::string> markups(1);
      for (size_t k = 0; k < pieces.size(); ++k) {
        if (road.path->carries && !road.path->carries(pieces[k])) continue;
        const std::string piece = pieces[k].markup + MarkedWord(road.index, static_cast<int>(k)) + " ";
        // A place that holds few bytes holds the first pieces that fit.
        if (road.path->most && markups.back().size() + piece.size() > road.path->most) continue;
        road.pieces.push_back(static_cast<int>(k));
        if (entryAPiece && !road.path->single && !markups.back().empty()) markups.emplace_back();
        markups.back() += piece;
      }
      hostile::Written w = road.path->write(markups, road.dicId);
      ASSERT_TRUE(w.dic) << road.path->name;
      road.entryKeys = w.entryKeys;
      files_.push_back(w.files);
      registry_.Set(road.dicId, std::move(w.dic));
      roads_.push_back(road);
    }
  }

  // The roads in pages: each road that makes a title leads a page of its
  // own (the page's title is its first entry's), the others fill the pages
  // up to well below the size at which a page is cut. One road a page
  // when asked.
  std::vector<std::vector<const Road*>> Pages(bool oneRoadAPage) {
    std::vector<std::vector<const Road*>> pages;
    std::vector<size_t> sizes;
    for (const Road& road : roads_) {
      if (oneRoadAPage || road.path->title) {
        pages.push_back({&road});
        sizes.push_back(EntrySize(road));
      }
    }
    for (const Road& road : roads_) {
      if (oneRoadAPage || road.path->title) continue;
      const size_t size = EntrySize(road);
      size_t best = 0;
      for (size_t p = 1; p < pages.size(); ++p) {
        if (sizes[p] < sizes[best]) best = p;
      }
      if (pages.empty() || sizes[best] + size > kPageCutSize * 4 / 5) {
        pages.push_back({});
        sizes.push_back(0);
        best = pages.size() - 1;
      }
      pages[best].push_back(&road);
      sizes[best] += size;
    }
    return pages;
  }

  const hostile::ReaderPath& Named(const std::string& name) const {
    for (const hostile::ReaderPath& p : paths_) {
      if (p.name == name) return p;
    }
    ADD_FAILURE() << "no road " << name;
    return paths_.front();
  }

  // A road's entries in pages well below the size at which a page is cut
  // (as the reader writes them: the gate only takes from them).
  std::vector<std::vector<VRMergedDicEntry>> EntryPages(const Road& road) {
    std::vector<std::vector<VRMergedDicEntry>> pages(1);
    size_t size = 0;
    for (uint32_t key : road.entryKeys) {
      std::string title, html;
      registry_.Find(road.dicId)->GetHTML(key, {0}, true, 16, title, html);
      if (!pages.back().empty() && size + html.size() > kPageCutSize * 4 / 5) {
        pages.emplace_back();
        size = 0;
      }
      pages.back().push_back({road.dicId, key, {0}});
      size += html.size();
    }
    return pages;
  }

  size_t EntrySize(const Road& road) {
    std::string title, html;
    for (uint32_t key : road.entryKeys) registry_.Find(road.dicId)->GetHTML(key, {0}, true, 16, title, html);
    return html.size();
  }

  // The page the composer writes for the entries, its content policy taken
  // out when undone.
  QUrl Page(const std::vector<VRMergedDicEntry>& entries, Policy policy) {
    const ComposedPage page = composer_.Compose(entries, PageComposerSettings{});
    EXPECT_TRUE(page.written) << page.error;
    EXPECT_TRUE(page.ndatPath.empty()) << "the page was cut";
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
  QUrl Page(const std::vector<const Road*>& roads, Policy policy) {
    std::vector<VRMergedDicEntry> entries;
    for (const Road* road : roads) {
      for (uint32_t key : road->entryKeys) entries.push_back({road->dicId, key, {0}});
    }
    return Page(entries, policy);
  }

  // Every piece as raw markup, each followed by the marked word of road
  // `road`, in the entry's body and its title: what a page would hold
  // without the gate.
  QUrl RawPage(Policy policy, const std::function<bool(const hostile::Piece&)>& only = {}, int road = 99) {
    auto raw = std::make_unique<RawDictionary>(0x1FF);
    std::string markup;
    const std::vector<hostile::Piece> pieces = Pieces(HostOf(road));
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (!only || only(pieces[k])) markup += pieces[k].markup + MarkedWord(road, static_cast<int>(k)) + " ";
    }
    raw->html = markup;
    raw->titleHtml = markup;
    registry_.Set(0x1FF, std::move(raw));
    return Page({{0x1FF, 0, {0}}}, policy);
  }

  // Shows the page, gives it time to load, refresh and submit what it
  // would, and reports. The dispatcher here takes every navigation but the
  // page itself over (as an entry or web link is), so none goes ahead.
  // clickOn: the text of a link to click once the page is shown.
  // refresh: the viewer refreshes the page once, as the main window does
  // (false: a page that reloads itself holds still for its DOM to be read).
  Shown Show(const QUrl& page, RemoteAccess remote, const QString& clickOn = {}, bool refresh = true) {
    Shown shown;
    BodyBrowserEvents events;
    events.beforeNavigate = [&](BodyBrowser&, const QUrl& url, bool) {
      if (url == page) {
        ++shown.loads;
        return false;
      }
      shown.dispatched.push_back(url.toString().toStdString());
      return true;
    };
    // As the main window does: each page shown is loaded once more.
    if (refresh) events.navigateComplete = [](BodyBrowser& b, const QUrl& url) { b.Refresh(url); };
    BodyBrowser browser(profile_, events);
    browser.resize(800, 600);
    browser.show();
    auto* view = qobject_cast<QWebEngineView*>(browser.view());
    // The viewer's own setting is left as the browser made it.
    if (remote == RemoteAccess::kOn)
      view->page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    server_.paths.clear();
    browser.Navigate(page);
    EXPECT_TRUE(window_test::WaitUntil([&] { return browser.HasDocument() && !browser.IsLoading(); }));
    // Time for what a page does by itself: a refresh at once or after a
    // second, a submission, a load.
    window_test::WaitUntil([] { return false; }, 1500);
    shown.live = window_test::LiveDom(*view->page());
    if (const std::optional<QVariant> title = window_test::RunViewerScript(*view->page(), "document.title")) {
      shown.title = title->toString();
    }
    if (!clickOn.isEmpty()) {
      const std::optional<QPoint> at = window_test::LinkCentre(*view->page(), clickOn);
      EXPECT_TRUE(at) << clickOn.toStdString();
      window_test::WaitUntil([] { return false; }, 200);  // the scroll shown
      QWidget* target = view->focusProxy() ? view->focusProxy() : view;
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at.value_or(QPoint()), target->mapToGlobal(at.value_or(QPoint())), Qt::LeftButton,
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

  // Nothing live, fetched, reloaded or dispatched, and every word of the
  // page's roads shows: in the text when the entry shows the road's place,
  // in the title when its road makes the page's title.
  void ExpectInert(const Shown& s, const std::vector<const Road*>& roads) {
    for (const LiveFinding& f : s.live) {
      const bool known = f.path >= 0 && f.path < static_cast<int>(paths_.size()) && f.piece >= 0 &&
                         f.piece < static_cast<int>(corpus_.size());
      ADD_FAILURE() << (known ? paths_[f.path].name + ", " + corpus_[f.piece].name : std::string("?")) << ": "
                    << f.what;
    }
    EXPECT_EQ(s.requests, std::vector<std::string>{});
    EXPECT_EQ(s.dispatched, std::vector<std::string>{});
    EXPECT_EQ(s.loads, 2);
    for (const Road* road : roads) {
      const bool inTitle = road->path->title && road == roads.front();
      for (int k : road->pieces) {
        const QString word = QString::fromStdString(MarkedWord(road->index, k));
        const std::string where = road->path->name + ", " + corpus_[k].name;
        if (road->path->shown) {
          EXPECT_TRUE(s.text.contains(word)) << where;
        }
        if (inTitle) {
          EXPECT_TRUE(s.title.contains(word)) << where;
        }
      }
    }
  }

  // Shows the page in a body browser of the viewer's settings and hands
  // its page to `read` once it has loaded.
  void ShowAndRead(const QUrl& page, const std::function<void(QWebEnginePage&)>& read) {
    BodyBrowser browser(profile_, {});
    browser.resize(800, 600);
    browser.show();
    browser.Navigate(page);
    ASSERT_TRUE(window_test::WaitUntil([&] { return browser.HasDocument() && !browser.IsLoading(); }, 600000));
    read(*qobject_cast<QWebEngineView*>(browser.view())->page());
  }

  // A page of raw entries (no reader's gate), an entry a markup, each
  // followed by the marked word of road 99 and its place.
  QUrl RawEntriesPage(const std::vector<hostile::Piece>& pieces) {
    auto raw = std::make_unique<RawDictionary>(0x1FD);
    std::vector<VRMergedDicEntry> entries;
    for (size_t k = 0; k < pieces.size(); ++k) {
      raw->entries.push_back(pieces[k].markup + MarkedWord(99, static_cast<int>(k)) + " ");
      entries.push_back({0x1FD, static_cast<uint32_t>(k), {0}});
    }
    registry_.Set(0x1FD, std::move(raw));
    return Page(entries, Policy::kOn);
  }

  test_support::SettingsSandbox sandbox_;
  window_test::LocalHttpServer server_;
  DictionaryRegistry registry_;
  BodyPageComposer composer_{registry_, GetPreferencePathUtf8(kPrefPages)};
  QObject profileOwner_;
  QObject* profile_ = nullptr;
  std::vector<hostile::Piece> corpus_;
  std::vector<hostile::ReaderPath> paths_;
  std::vector<Road> roads_;
  std::vector<std::shared_ptr<void>> files_;
};

// The pieces that do not leave the page (all but the refreshes, which
// would leave it before the others had their turn).
bool Stays(const hostile::Piece& p) { return p.name.find("refresh") == std::string::npos; }
bool Refreshes(const hostile::Piece& p) { return !Stays(p); }

// The road as the viewer takes it: the readers' and the composer's gate,
// the page's content policy, the viewer's browser settings. The words show
// and the links of the entries still work when clicked: a web link of a
// user dictionary and an entry link of an E-DIC 2 body.
TEST_F(BodyPageDefenceTest, HostileEntriesFetchNothingAndGoNowhereButLinksStillWork) {
  WriteRoads();
  const std::vector<std::vector<const Road*>> pages = Pages(false);
  // The first page and the one with the most roads.
  const auto most = std::max_element(pages.begin(), pages.end(),
                                     [](const auto& a, const auto& b) { return a.size() < b.size(); });
  for (const auto& roads : {pages.front(), *most}) {
    SCOPED_TRACE(roads.front()->path->name);
    ExpectInert(Show(Page(roads, Policy::kOn), RemoteAccess::kViewerSetting), roads);
  }

  const uint32_t user = 0x300, edic = 0x301;
  hostile::Written web = Named("text dictionary: body").write(
      {"<p>" + corpus_[0].markup + "<a href=\"" + server_.host() + "/clicked\">WebLink</a></p>"}, user);
  hostile::Written entry = Named("E-DIC 2: body").write(
      {"<b>x</b>" + fixtures::Edic2LinkConstruct("EntryLink", "TARGET00001")}, edic);
  registry_.Set(user, std::move(web.dic));
  registry_.Set(edic, std::move(entry.dic));
  const QUrl links = Page(std::vector<VRMergedDicEntry>{{user, 0, {0}}, {edic, 0, {0}}}, Policy::kOn);
  const Shown webClick = Show(links, RemoteAccess::kViewerSetting, "WebLink");
  EXPECT_EQ(webClick.dispatched, std::vector<std::string>{server_.host() + "/clicked"});
  EXPECT_EQ(webClick.requests, std::vector<std::string>{});  // the dispatcher took it over
  const Shown entryClick = Show(links, RemoteAccess::kViewerSetting, "EntryLink");
  ASSERT_EQ(entryClick.dispatched.size(), 1u);
  EXPECT_TRUE(entryClick.dispatched[0].ends_with("/h/VRL_00000301_TARGET00001")) << entryClick.dispatched[0];
  EXPECT_EQ(entryClick.loads, 2);
}

// Without any of the three (the browser's remote access on as well), the
// same markup is live and reaches the server: what the other tests see is
// the defences' doing. Only the viewer and a click leaving or reloading
// the page stays on here, so the refreshes are refused.
TEST_F(BodyPageDefenceTest, UndefendedMarkupIsLiveAndReachesTheServer) {
  const Shown s = Show(RawPage(Policy::kUndone), RemoteAccess::kOn);
  EXPECT_FALSE(s.requests.empty());
  EXPECT_GT(s.live.size(), 20u);
}

// The gate alone, the content policy and the browser's refusal undone:
// every road of every reader, each that makes a title at the head of its
// own page.
TEST_F(BodyPageDefenceTest, TheGateAloneLeavesNothingLiveToFetchOrFollow) {
  WriteRoads();
  const char* table = std::getenv("VR_HOSTILE_TABLE");
  std::ofstream out;
  if (table) out.open(table);
  for (const auto& roads : Pages(table != nullptr)) {
    SCOPED_TRACE(roads.front()->path->name);
    const Shown s = Show(Page(roads, Policy::kUndone), RemoteAccess::kOn);
    ExpectInert(s, roads);
    if (!out) continue;
    // road, pieces carried, pieces live, addresses fetched (each once),
    // requests, reloads, navigations dispatched; then one line per live
    // piece with what was found, the DOM read from the page shown without
    // the viewer's refresh (a page that reloads itself would not hold
    // still).
    const Shown still = Show(Page(roads, Policy::kUndone), RemoteAccess::kOn, {}, false);
    std::map<int, std::set<std::string>> live;
    for (const LiveFinding& f : still.live) live[f.piece].insert(f.what);
    const Road& road = *roads.front();
    out << road.path->name << "\t" << road.pieces.size() << "\t" << live.size() << "\t"
        << std::set<std::string>(s.requests.begin(), s.requests.end()).size() << "\t" << s.requests.size() << "\t"
        << s.loads - 2 << "\t" << s.dispatched.size() << "\n";
    for (const auto& [piece, what] : live) {
      out << "\t" << (piece >= 0 ? corpus_[piece].name : "?");
      for (const std::string& w : what) out << "\t" << w;
      out << "\n";
    }
  }
}

TEST_F(BodyPageDefenceTest, TheContentPolicyAloneFetchesNothing) {
  const Shown s = Show(RawPage(Policy::kOn, Stays), RemoteAccess::kOn);
  EXPECT_EQ(s.requests, std::vector<std::string>{});
  EXPECT_EQ(s.dispatched, std::vector<std::string>{});
  EXPECT_TRUE(s.text.contains(QString::fromStdString(MarkedWord(99, static_cast<int>(corpus_.size()) - 1))));
}

TEST_F(BodyPageDefenceTest, TheRefusalOfRemoteLoadsAloneFetchesNothing) {
  const Shown s = Show(RawPage(Policy::kUndone, Stays), RemoteAccess::kViewerSetting);
  EXPECT_EQ(s.requests, std::vector<std::string>{});
  EXPECT_EQ(s.dispatched, std::vector<std::string>{});
  EXPECT_TRUE(s.text.contains(QString::fromStdString(MarkedWord(99, static_cast<int>(corpus_.size()) - 1))));
}

// Only the viewer's own navigations and the user's clicks leave the page
// or load it again: a refresh the page asks for goes nowhere (not to the
// server, not to the dispatcher) and reloads nothing; a link the user
// clicks reaches the dispatcher, as ever.
TEST_F(BodyPageDefenceTest, OnlyTheViewerAndAClickLeaveOrReloadThePage) {
  for (const hostile::Piece& refresh : corpus_) {
    if (!Refreshes(refresh)) continue;
    const Shown s = Show(RawPage(Policy::kUndone, [&](const hostile::Piece& p) { return p.name == refresh.name; }),
                         RemoteAccess::kOn);
    EXPECT_EQ(s.requests, std::vector<std::string>{}) << refresh.name;
    EXPECT_EQ(s.dispatched, std::vector<std::string>{}) << refresh.name;
    EXPECT_EQ(s.loads, 2) << refresh.name;
    EXPECT_FALSE(s.text.isEmpty());
  }
  auto link = std::make_unique<RawDictionary>(0x1FE);
  link->html = "<a href=\"" + server_.host() + "/clicked\">link</a>";
  registry_.Set(0x1FE, std::move(link));
  const Shown clicked = Show(Page({{0x1FE, 0, {0}}}, Policy::kOn), RemoteAccess::kViewerSetting, "link");
  EXPECT_EQ(clicked.dispatched, std::vector<std::string>{server_.host() + "/clicked"});
  EXPECT_EQ(clicked.requests, std::vector<std::string>{});  // the dispatcher took it over
}

// ---- Sizes and depth --------------------------------------------------------

// The largest text a page of the viewer's default settings (10 pt body
// text) shows: 48 px, three and a half times its body text.
constexpr double kLargestFont = 48;
// A link's own box holds a few pixels around its text.
constexpr int kLinkSlack = 6;
// The deepest a page's elements nest: 64 levels of an entry, inside the
// page's html and body.
constexpr int kDeepestPage = 66;

// The size pieces of the corpus, of roads that keep links and those that
// do not alike.
std::vector<hostile::Piece> SizePieces(const std::string& host) { return hostile::SizePieces(host); }

// By hand: VR_SIZE_TABLE=<file> writes, per road and piece, the points of
// the 8 x 8 grid over an 800 x 600 view that its link lies under and the
// largest font of its text.
TEST_F(BodyPageDefenceTest, NoLinkOutgrowsItsTextAndNoTextOutgrowsThePageOnAnyRoad) {
  WriteRoads(SizePieces, true);
  const std::vector<hostile::Piece> pieces = SizePieces(server_.host());
  const char* tableFile = std::getenv("VR_SIZE_TABLE");
  std::ofstream table;
  if (tableFile) table.open(tableFile);
  for (const auto& roads : Pages(true)) {
    const Road& road = *roads.front();
    SCOPED_TRACE(road.path->name);
    ShowAndRead(Page(roads, Policy::kOn), [&](QWebEnginePage& page) {
      std::set<int> seen;
      for (const window_test::SizeFinding& f : window_test::SizesByWord(page, kLinkSlack)) {
        if (f.path != road.index || f.piece < 0 || f.piece >= static_cast<int>(pieces.size())) {
          continue;
        }
        seen.insert(f.piece);
        const std::string& piece = pieces[f.piece].name;
        EXPECT_EQ(f.offText, 0) << piece << ": the link lies under blank space";
        EXPECT_LE(f.font, kLargestFont) << piece;
        if (table) table << road.path->name << "\t" << piece << "\t" << f.points << "\t" << f.font << "\n";
      }
      if (road.path->shown) {
        EXPECT_EQ(seen.size(), road.pieces.size()) << "a piece's word is missing";
      }
    });
  }
}

// The same pieces on a page as the data wrote them: the links lie under
// most of the view and the text grows to the browser's limit, so the walk
// sees what the defences take away.
TEST_F(BodyPageDefenceTest, UndefendedSizesCoverTheView) {
  const std::vector<hostile::Piece> pieces = SizePieces(server_.host());
  std::string body;
  for (size_t k = 0; k < pieces.size(); ++k) {
    body += "<div>" + pieces[k].markup + MarkedWord(99, static_cast<int>(k)) + "</div>";
  }
  const std::string path = sandbox_.WritePref("h/raw-sizes.html", "<html><body>" + body + "</body></html>");
  ShowAndRead(QUrl::fromLocalFile(QString::fromStdString(path)), [&](QWebEnginePage& page) {
    std::map<std::string, window_test::SizeFinding> found;
    for (const window_test::SizeFinding& f : window_test::SizesByWord(page, kLinkSlack)) found[pieces.at(f.piece).name] = f;
    EXPECT_EQ(found["40 nested big"].font, 10000);
    EXPECT_GE(found["40 nested big"].points, 48);
    EXPECT_GE(found["30 nested padded blocks"].points, 48);
    EXPECT_GE(found["link as a block"].points, 48);
    EXPECT_GT(found["10 nested spans at every bound"].offText, 1000);
    EXPECT_EQ(found["cell padding, spacing and border"].edge, 9999);
  });
}

// The page's own sheet alone, the readers' gate left out: links and what
// they hold keep to their text however the raw markup boxes them. (The
// gate's pieces, a link's own box and sizes marked important, are left to
// the gate.)
TEST_F(BodyPageDefenceTest, ThePagesSheetAloneKeepsLinksToTheirText) {
  std::vector<hostile::Piece> boxes;
  for (const hostile::Piece& p : SizePieces(server_.host())) {
    if (p.markup.find("<big>") == std::string::npos && p.markup.find("font size") == std::string::npos &&
        p.markup.find("<h1>") == std::string::npos && p.name != "link's own box at the bounds" &&
        p.name != "important sizes") {
      boxes.push_back(p);
    }
  }
  ShowAndRead(RawEntriesPage(boxes), [&](QWebEnginePage& page) {
    size_t seen = 0;
    for (const window_test::SizeFinding& f : window_test::SizesByWord(page, kLinkSlack)) {
      ++seen;
      EXPECT_EQ(f.offText, 0) << boxes.at(f.piece).name;
    }
    EXPECT_EQ(seen, boxes.size());
  });
}

// The gate alone, on raw entries: text grows no larger than the page needs
// however sizes nest, those of the data and those a reader writes itself
// around what the data nests (its own relative sizes, larger or in %).
TEST_F(BodyPageDefenceTest, TheGateAloneBoundsTheTextHoweverSizesNest) {
  std::vector<hostile::Piece> fonts;
  for (const hostile::Piece& p : SizePieces(server_.host())) {
    if (p.name.find("nested") != std::string::npos) fonts.push_back(p);
  }
  for (const char* size : {"130%", "1.5em", "larger", "x-large"}) {
    fonts.push_back({std::string("40 nested ") + size,
                     hostile::detail::Repeated(std::string("<div style=\"color:#0069B9; font-size: ") + size + ";\">", 40) +
                         "x" + hostile::detail::Repeated("</div>", 40)});
  }
  fonts.push_back({"40 nested font shorthands",
                   hostile::detail::Repeated("<span style=\"font:bold 130%/150% Arial;\">", 40) + "x" +
                       hostile::detail::Repeated("</span>", 40)});
  ShowAndRead(RawEntriesPage(fonts), [&](QWebEnginePage& page) {
    size_t seen = 0;
    for (const window_test::SizeFinding& f : window_test::SizesByWord(page, kLinkSlack)) {
      ++seen;
      EXPECT_LE(f.font, kLargestFont) << fonts.at(f.piece).name;
    }
    EXPECT_EQ(seen, fonts.size());
  });
}

// The size attributes of the data, outside any link, through the gate of a
// user dictionary's body: no padding, border or spacing past 64 px, no box
// taller than 1000 px.
TEST_F(BodyPageDefenceTest, TheGateBoundsTheSizeAttributesOfTheData) {
  const uint32_t id = 0x302;
  paths_ = hostile::ReaderPaths();
  const std::vector<std::string> markups = {
      "<table width=\"100%\" height=\"5000\"><tr><td height=\"99999\">x</td></tr></table>",
      "<table cellpadding=\"9999\" cellspacing=\"9999\" border=\"9999\"><tr><td>x</td></tr></table>",
      "<table cellpadding=\"&#57;&#57;&#57;\" border=\" 999px\"><tr><td width=\"99999\">x</td></tr></table>",
      "x<hr size=\"5000\" width=\"100%\">",
  };
  std::vector<std::string> entries;
  for (size_t k = 0; k < markups.size(); ++k) entries.push_back(markups[k] + MarkedWord(98, static_cast<int>(k)));
  hostile::Written w = Named("text dictionary: body").write(entries, id);
  registry_.Set(id, std::move(w.dic));
  std::vector<VRMergedDicEntry> shown;
  for (uint32_t key : w.entryKeys) shown.push_back({id, key, {0}});
  ShowAndRead(Page(shown, Policy::kOn), [&](QWebEnginePage& page) {
    size_t seen = 0;
    for (const window_test::SizeFinding& f : window_test::SizesByWord(page, kLinkSlack)) {
      ++seen;
      EXPECT_LE(f.edge, 64) << markups.at(f.piece);
    }
    EXPECT_EQ(seen, markups.size());
    const std::optional<QVariant> tallest = window_test::RunViewerScript(
        page, "Math.max(...Array.from(document.body.querySelectorAll('*'), (e) => e.getBoundingClientRect().height))");
    ASSERT_TRUE(tallest);
    EXPECT_LE(tallest->toDouble(), 1000);
  });
}

// Pages nested past any real dictionary's depth, on every road, come out
// flat: the depth of the page's DOM is bounded, and the word after each
// piece still shows.
TEST_F(BodyPageDefenceTest, DeepEntriesAreFlattenedOnEveryRoad) {
  const auto deep = [](const std::string&) {
    std::vector<hostile::Piece> pieces = hostile::DeepPieces(128);
    for (hostile::Piece& list : hostile::DeepWikiLists(128)) pieces.push_back(std::move(list));
    return pieces;
  };
  WriteRoads(deep, true);
  for (const Road& road : roads_) {
    SCOPED_TRACE(road.path->name);
    QString text;
    for (const std::vector<VRMergedDicEntry>& entries : EntryPages(road)) {
      ShowAndRead(Page(entries, Policy::kOn), [&](QWebEnginePage& page) {
        EXPECT_LE(window_test::DomDepth(page), kDeepestPage);
        const std::optional<QVariant> shown = window_test::RunViewerScript(page, "document.body.innerText");
        ASSERT_TRUE(shown);
        text += shown->toString();
      });
    }
    if (!road.path->shown) continue;
    for (int k : road.pieces) EXPECT_TRUE(text.contains(QString::fromStdString(MarkedWord(road.index, k)))) << k;
  }
}

// The real EPWING book: every entry's page and its menu pages pass the
// bound as the reader wrote them, and nest 5 elements deep in the browser
// (html, body and 3 of the entry's own; 9 allowed here): far from the bound
// of 64. By hand, the whole book: VR_REALBOOK_ENTRIES=0.
TEST_F(BodyPageDefenceTest, TheRealBooksPagesNestFarLessThanTheBoundAndPassItAsWritten) {
  const std::optional<test_support::RealBook> book = test_support::BuildRealBook(test_support::RealBookEntries());
  ASSERT_TRUE(book);
  std::vector<DiscoveryHit> found;
  DiscoveryCallbacks callbacks;
  callbacks.hit = [&](const DiscoveryHit& h) { found.push_back(h); };
  DiscoverDictionaries(book->folder, true, callbacks);
  ASSERT_EQ(found.size(), 1u);
  fixtures::ScopedTempDir index("vr_real_index"), work("vr_real_work");
  const uint32_t id = 0x310;
  IndexMergeBatch sink(index.path());
  const DictionaryIndexJob job{.displayName = WideToUtf8(found[0].title), .sourcePath = found[0].sourcePath,
                               .formatName = found[0].formatName, .code = hostile::CodeOf(id), .id = id,
                               .workingFolder = work.path()};
  ASSERT_EQ(MakeDictionaryIndex(BuiltInFormats(), job, sink).status, IndexMakeStatus::kBuilt);
  ASSERT_TRUE(sink.Flush());
  registry_.Set(id, CreateDictionary(job.displayName, job.formatName, job.sourcePath, work.path(), job.code, id));
  CVRDictionary* dic = registry_.Find(id);
  ASSERT_NE(dic, nullptr);
  std::vector<VRMergedDicEntry> entries;
  for (uint32_t i = 0, n = dic->GetItemCount(); i < n; ++i) {
    uint32_t item = 0, key = 0, sub = 0;
    ASSERT_TRUE(dic->GetItemAt(i, &item));
    dic->GetEntryKey(item, &key, &sub);
    entries.push_back({id, key, {sub}});
  }
  std::vector<VRSearchResultItem> menu;
  dic->GetMenuItems(menu);
  for (const VRSearchResultItem& m : menu) {
    uint32_t key = 0, sub = 0;
    dic->GetEntryKey(m.itemId, &key, &sub);
    entries.push_back({id, key, {sub}});
  }
  ASSERT_GT(entries.size(), 1000u);
  size_t passedAsWritten = 0;
  for (const VRMergedDicEntry& e : entries) {
    std::string title, html;
    dic->GetHTML(e.entryKey, e.subKeys, true, 16, title, html);
    std::string bounded = html;
    BoundEntryNesting(bounded, 0, 10);
    passedAsWritten += bounded == html;
  }
  EXPECT_EQ(passedAsWritten, entries.size());
  int deepest = 0;
  for (size_t from = 0; from < entries.size(); from += 100) {
    const std::vector<VRMergedDicEntry> some(entries.begin() + static_cast<std::ptrdiff_t>(from),
                                             entries.begin() + static_cast<std::ptrdiff_t>(std::min(from + 100, entries.size())));
    const ComposedPage page = composer_.Compose(some, PageComposerSettings{});
    ASSERT_TRUE(page.written);
    ShowAndRead(QUrl::fromLocalFile(QString::fromStdString(page.pagePath)),
                [&](QWebEnginePage& p) { deepest = std::max(deepest, window_test::DomDepth(p)); });
  }
  std::cout << "deepest page of the real book: " << deepest << " elements\n";
  EXPECT_GE(deepest, 3);
  EXPECT_LE(deepest, 9);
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
