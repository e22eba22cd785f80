#include "viewer/forms/body_tabs.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "viewer/forms/body_browser.h"
#include "viewer/caption_text.h"
#include "viewer/forms/body_find_bar.h"

BodyTabs::BodyTabs(std::function<BodyBrowser*()> currentBrowser, QWidget* parent) : QWidget(parent) {
  setMinimumSize(100, 100);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pages = new QTabWidget(this);
  pages->setObjectName(QStringLiteral("BodyPageControl"));
  pages->setDocumentMode(true);
  column->addWidget(pages, 1);
  findBar = new BodyFindBar(std::move(currentBrowser), this);
  column->addWidget(findBar);
}

void BodyTabs::ShowTitleOf(BodyBrowser& browser) {
  // A page without a title has its address as title: the name stays.
  const QString title = browser.title();
  const QUrl url = browser.url();
  const int tab = pages->indexOf(&browser);
  // A page of the window's own counts too (back and forward return to them).
  if (tab < 0 || title.isEmpty() || title == url.toString() ||
      title == url.toString(QUrl::RemoveScheme))
    return;
  // As the composer gives it: no mnemonic.
  const QString caption = QString::fromStdU16String(AsCaptionText(title.toStdU16String()));
  pages->setTabText(tab, caption.left(10));
}
