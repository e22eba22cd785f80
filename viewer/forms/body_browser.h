// The browser of one body tab: an embedded web view that shows the entry
// pages (local files of the page folder). Page scripts are off (dictionary
// data reaches the pages unescaped in places) and local file access is on.
//
// This header names no web engine type, so that only body_browser.cpp pays
// for the engine's headers.
#pragma once

#include <QPoint>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <functional>

class QObject;
class QWebEngineView;
class QWebEngineProfile;

class BodyBrowser;

// What a body browser reports to the window that holds it.
struct BodyBrowserEvents {
  // Before every navigation of the main frame that the viewer itself asked
  // for or the user started with a click (no other navigation goes ahead);
  // true cancels it. linkClicked is true for a link the user followed.
  std::function<bool(BodyBrowser& browser, const QUrl& url, bool linkClicked)> beforeNavigate;
  // A page has been loaded (or failed to load).
  std::function<void(BodyBrowser& browser, const QUrl& url)> navigateComplete;
  // Command 1: going forward became possible or not; command 2: back.
  std::function<void(BodyBrowser& browser, int command, bool enable)> commandStateChange;
  // The selection of the page changed.
  std::function<void(BodyBrowser& browser)> selectionChanged;
  // The title of the page shown changed.
  std::function<void(BodyBrowser& browser)> titleChanged;
};

inline constexpr int kBrowserCommandForward = 1;
inline constexpr int kBrowserCommandBack = 2;

class BodyBrowser : public QWidget {
 public:
  // profile: the window's web profile (CreateBodyProfile), shared by its tabs.
  BodyBrowser(QObject* profile, BodyBrowserEvents events, QWidget* parent = nullptr);
  ~BodyBrowser() override;

  // An off-the-record web profile for the body pages of one window: nothing
  // is kept on disk.
  static QObject* CreateBodyProfile(QObject* parent);

  void Navigate(const QUrl& url);
  // Shows an empty page (no document: the page commands are off until the
  // next page), as after a search that found nothing.
  void Clear();
  // The same with a page of the window's own in place of the empty one (a
  // search that found nothing says so): shown from memory, no document.
  void ShowMessagePage(const QString& html);
  // Shows the page of the window's own (a whole document) in place of what
  // the page at `page` shows, which keeps its place in the history (as back
  // and forward go to it); the page's commands then act on that text.
  // Nothing when another page is shown by then.
  void CoverPage(const QUrl& page, const QString& html);
  // Told by the page: the empty page of Clear is on its way.
  bool clearing() const { return clearing_; }
  // The address of the empty page of Clear.
  static bool IsEmptyPage(const QUrl& url);
  QUrl url() const;
  // True once a page has been shown in this browser.
  bool HasDocument() const { return hasDocument_; }
  // A page asked for, or the refresh of one, is on its way.
  bool IsLoading() const;
  bool HasSelection() const;
  QString SelectedText() const;
  bool CanGoBack() const;
  bool CanGoForward() const;
  void Back();
  void Forward();
  void Copy();
  void SelectAll();
  // The print dialog, then the page to the chosen printer.
  void Print(QWidget* dialogParent);
  // Finds the next (or previous) occurrence of text in the page and marks
  // it; done receives whether it was found. An empty text clears the mark.
  void FindText(const QString& text, bool backward, std::function<void(bool found)> done = {});
  // The page's text, when it is ready.
  void ToPlainText(std::function<void(const QString&)> done) const;
  // Scrolls the page by a distance, or to a position (pixels of the page).
  void ScrollBy(int dx, int dy);
  void ScrollTo(int x, int y);
  // The page's scroll position as last reported.
  QPoint ScrollPosition() const;
  // Loads the page shown once more from its file, unless what is shown now
  // is itself such a reload (each navigation is refreshed once); `loaded` is
  // the address whose load has just ended.
  void Refresh(const QUrl& loaded);
  // Told by the page when a navigation of its main frame goes ahead.
  void NavigationStarted(const QUrl& url, bool reload);
  // Asked by the page of a reload about to start: true, once, for the one
  // Refresh has asked for; any other reload gets false and goes nowhere.
  bool TakeOwnReload();
  QString title() const;
  QWidget* view() const;

 private:
  void ReportCommandState();

  QWebEngineView* view_ = nullptr;
  BodyBrowserEvents events_;
  bool hasDocument_ = false;
  bool couldGoBack_ = false;
  bool couldGoForward_ = false;
  bool clearing_ = false;        // the empty page of Clear is on its way
  bool refreshing_ = false;      // the reload of a refresh is on its way
  bool refreshPending_ = false;  // a refresh waits for the load's event to pass
  uint64_t navigations_ = 0;     // navigations asked for or started, refreshes not counted
  uint64_t acceptedAt_ = 0;      // navigations_ when the latest navigation went ahead
  uint64_t refreshedAt_ = 0;     // acceptedAt_ of the latest navigation refreshed
  bool ownReloadAsked_ = false;  // the reload of Refresh has not started yet
  QUrl acceptedUrl_;             // where it went
};
