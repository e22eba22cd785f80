#include "viewer/forms/body_browser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

// Whether a navigation of the main frame is one the viewer itself asked for
// (a page it shows: an address set, back or forward, its refresh) or a link
// the user clicked. What a page starts by itself (a redirect, a refresh its
// markup asks for, a form it submits) is none of these.
bool StartedByTheViewerOrAClick(QWebEnginePage::NavigationType type) {
  switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
    case QWebEnginePage::NavigationTypeTyped:
    case QWebEnginePage::NavigationTypeBackForward:
    case QWebEnginePage::NavigationTypeReload:
      return true;
    default:
      return false;
  }
}

// The page of a body browser: every navigation of the main frame that the
// viewer or a click started goes through the window's link dispatcher
// first; any other goes nowhere and never reaches the dispatcher (which
// could hand it to another program). Frames never load.
class BodyPage : public QWebEnginePage {
 public:
  BodyPage(QWebEngineProfile* profile, BodyBrowser& browser, const BodyBrowserEvents& events, QObject* parent)
      : QWebEnginePage(profile, parent), browser_(browser), events_(events) {
    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // An address of another scheme would go to whatever program is
    // registered for it; the window's dispatcher decides on links instead.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    // The browser's own empty page is no link to dispatch.
    if (isMainFrame && browser_.clearing() && BodyBrowser::IsEmptyPage(url))
      return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    // Nor is a page of the window's own (ShowMessagePage) that back or
    // forward return to: no other such page reaches the history.
    if (isMainFrame && type == NavigationTypeBackForward && BodyBrowser::IsEmptyPage(url)) {
      const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
      if (accepted) browser_.NavigationStarted(url, false);
      return accepted;
    }
    if (!isMainFrame || !StartedByTheViewerOrAClick(type)) return false;
    // A reload goes ahead only when the viewer asked for it (Refresh),
    // whatever else may ask: the page, in a form some engine reports as one.
    if (type == NavigationTypeReload && !browser_.TakeOwnReload()) return false;
    if (events_.beforeNavigate &&
        events_.beforeNavigate(browser_, url, type == NavigationTypeLinkClicked))
      return false;
    const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (accepted && isMainFrame) browser_.NavigationStarted(url, type == NavigationTypeReload);
    return accepted;
  }

 private:
  BodyBrowser& browser_;
  const BodyBrowserEvents& events_;
};

}  // namespace

QObject* BodyBrowser::CreateBodyProfile(QObject* parent) {
  // A profile without a storage name keeps nothing on disk.
  auto* profile = new QWebEngineProfile(parent);
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  return profile;
}

BodyBrowser::BodyBrowser(QObject* profile, BodyBrowserEvents events, QWidget* parent)
    : QWidget(parent), events_(std::move(events)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  auto* webProfile = qobject_cast<QWebEngineProfile*>(profile);
  view_->setPage(new BodyPage(webProfile ? webProfile : QWebEngineProfile::defaultProfile(), *this, events_, view_));
  layout->addWidget(view_);

  QWebEnginePage* page = view_->page();
  // This Qt reports a local file that loaded as a failure (with the HTTP
  // status 200); whatever the flag, the page is there.
  // The load's own address, not the view's: the end of a load that a newer
  // navigation overtook can arrive after that navigation has begun.
  QObject::connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& load) {
    if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    // Only the empty page's own end ends a clearing: the end of a load it
    // overtook (the reload of a refresh, say) can arrive first, while the
    // earlier page is still the one shown.
    if (IsEmptyPage(load.url())) {
      if (clearing_ || load.url() == acceptedUrl_) {
        clearing_ = false;
        hasDocument_ = false;
        ReportCommandState();
      }
      return;
    }
    if (clearing_) return;
    hasDocument_ = true;
    ReportCommandState();
    if (events_.navigateComplete) events_.navigateComplete(*this, load.url());
  });
  QObject::connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl&) { ReportCommandState(); });
  QObject::connect(page, &QWebEnginePage::titleChanged, this, [this] {
    if (events_.titleChanged && !clearing_) events_.titleChanged(*this);
  });
  QObject::connect(page, &QWebEnginePage::selectionChanged, this, [this] {
    if (events_.selectionChanged) events_.selectionChanged(*this);
  });
}

BodyBrowser::~BodyBrowser() = default;

void BodyBrowser::ReportCommandState() {
  const bool back = CanGoBack();
  const bool forward = CanGoForward();
  if (!events_.commandStateChange) return;
  if (forward != couldGoForward_) {
    couldGoForward_ = forward;
    events_.commandStateChange(*this, kBrowserCommandForward, forward);
  }
  if (back != couldGoBack_) {
    couldGoBack_ = back;
    events_.commandStateChange(*this, kBrowserCommandBack, back);
  }
}

bool BodyBrowser::IsEmptyPage(const QUrl& url) { return url.scheme() == QLatin1String("data"); }

void BodyBrowser::Navigate(const QUrl& url) {
  ++navigations_;
  ownReloadAsked_ = false;
  clearing_ = false;  // the empty page, if on its way, is overtaken
  view_->setUrl(url);
}
void BodyBrowser::Clear() { ShowMessagePage(QString()); }
void BodyBrowser::ShowMessagePage(const QString& html) {
  acceptedAt_ = ++navigations_;
  acceptedUrl_ = QUrl();
  refreshing_ = false;  // a refresh under way is overtaken
  ownReloadAsked_ = false;
  clearing_ = true;
  hasDocument_ = false;
  view_->setHtml(html);
}
void BodyBrowser::CoverPage(const QUrl& page, const QString& html) {
  // The viewer's own script (page scripts stay off): the document read from
  // the text takes the place of the page's, as a whole, unless another page
  // has come in the meantime. The texts reach the script as JSON strings,
  // which no character of theirs can end.
  const QByteArray texts =
      QJsonDocument(QJsonArray{page.toString(QUrl::FullyEncoded), html}).toJson(QJsonDocument::Compact);
  view_->page()->runJavaScript(
      QStringLiteral("(function(t){ const bare = (u) => { const a = new URL(u); a.hash = ''; return a.href; };"
                     " if (bare(document.URL) !== bare(t[0]) || !document.documentElement) return;"
                     " const page = new DOMParser().parseFromString(t[1], 'text/html');"
                     " document.replaceChild(document.adoptNode(page.documentElement), document.documentElement);"
                     " })(%1);")
          .arg(QString::fromUtf8(texts)),
      QWebEngineScript::ApplicationWorld);
}
QUrl BodyBrowser::url() const { return view_->url(); }
bool BodyBrowser::HasSelection() const { return view_->page()->hasSelection(); }
QString BodyBrowser::SelectedText() const { return view_->page()->selectedText(); }
bool BodyBrowser::CanGoBack() const { return view_->history()->canGoBack(); }
bool BodyBrowser::CanGoForward() const { return view_->history()->canGoForward(); }
void BodyBrowser::Back() {
  ++navigations_;
  ownReloadAsked_ = false;
  clearing_ = false;
  view_->back();
}
void BodyBrowser::Forward() {
  ++navigations_;
  ownReloadAsked_ = false;
  clearing_ = false;
  view_->forward();
}
bool BodyBrowser::IsLoading() const {
  // The page's own flag rises only once its load has begun, which for the
  // empty page of Clear is later than the call.
  return clearing_ || view_->page()->isLoading() || acceptedAt_ != navigations_ || refreshPending_ || refreshing_;
}
void BodyBrowser::Copy() { view_->page()->triggerAction(QWebEnginePage::Copy); }
void BodyBrowser::SelectAll() {
  // The page selects only while it has the focus; the body then holds it,
  // and the copy shortcut follows it there.
  view_->setFocus();
  view_->page()->triggerAction(QWebEnginePage::SelectAll);
}
QString BodyBrowser::title() const { return view_->title(); }
QWidget* BodyBrowser::view() const { return view_; }

void BodyBrowser::Print(QWidget* dialogParent) {
  // The printer must live until the page has been printed.
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), dialogParent);
  if (dialog.exec() != QDialog::Accepted) return;
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(view_, &QWebEngineView::printFinished, this, [printer, connection](bool) {
    QObject::disconnect(*connection);
  });
  view_->print(printer.get());
}

void BodyBrowser::FindText(const QString& text, bool backward, std::function<void(bool found)> done) {
  QWebEnginePage::FindFlags flags;
  if (backward) flags |= QWebEnginePage::FindBackward;
  view_->page()->findText(text, flags, [done](const QWebEngineFindTextResult& result) {
    if (done) done(result.numberOfMatches() > 0);
  });
}

void BodyBrowser::ScrollBy(int dx, int dy) {
  // The viewer's own script: page scripts stay off.
  view_->page()->runJavaScript(QStringLiteral("window.scrollBy(%1, %2);").arg(dx).arg(dy),
                               QWebEngineScript::ApplicationWorld);
}

void BodyBrowser::ScrollTo(int x, int y) {
  view_->page()->runJavaScript(QStringLiteral("window.scrollTo(%1, %2);").arg(x).arg(y),
                               QWebEngineScript::ApplicationWorld);
}

QPoint BodyBrowser::ScrollPosition() const { return view_->page()->scrollPosition().toPoint(); }

void BodyBrowser::NavigationStarted(const QUrl& url, bool reload) {
  if (reload) return;
  acceptedAt_ = ++navigations_;
  acceptedUrl_ = url;
  refreshing_ = false;
  ownReloadAsked_ = false;
}

bool BodyBrowser::TakeOwnReload() {
  const bool asked = ownReloadAsked_;
  ownReloadAsked_ = false;
  return asked;
}

void BodyBrowser::Refresh(const QUrl& loaded) {
  // The end of a load that a newer navigation overtook (a refresh's reload
  // still under way) is not that navigation's end: a reload now would
  // reload the old page and cancel the new one.
  if (loaded != acceptedUrl_) return;
  if (refreshing_) {
    refreshing_ = false;  // this was the refresh
    return;
  }
  // Not when something newer has been asked for, and once only: a load of
  // the same page ends again when a navigation the page itself asked for is
  // refused (it stops), and that asks for no second refresh.
  if (acceptedAt_ != navigations_ || refreshedAt_ == acceptedAt_) return;
  // Once the load's own event has passed, and only when nothing else has
  // been asked of the browser since: a reload then would cancel that.
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this, asked = navigations_] {
    refreshPending_ = false;
    if (asked != navigations_ || view_->page()->isLoading()) return;
    refreshing_ = true;
    refreshedAt_ = acceptedAt_;
    ownReloadAsked_ = true;
    view_->reload();
  });
}

void BodyBrowser::ToPlainText(std::function<void(const QString&)> done) const {
  view_->page()->toPlainText([done](const QString& text) {
    if (done) done(text);
  });
}
