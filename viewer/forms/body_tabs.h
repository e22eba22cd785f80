// The body of the viewer's main window: the tabs of entry pages, each a
// body browser, with the find bar below them.
#pragma once

#include <QWidget>

#include <functional>

class BodyBrowser;
class BodyFindBar;
class QTabWidget;

class BodyTabs : public QWidget {
 public:
  // currentBrowser: the browser of the current tab, or none (the find bar
  // searches it).
  BodyTabs(std::function<BodyBrowser*()> currentBrowser, QWidget* parent);

  // Names the browser's tab after the page it shows, also after back and
  // forward; a page without a title of its own leaves the name.
  void ShowTitleOf(BodyBrowser& browser);

  QTabWidget* pages = nullptr;
  BodyFindBar* findBar = nullptr;
};
