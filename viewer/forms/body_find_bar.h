// The find bar over the body: finds text in the page of the current tab.
#pragma once

#include <QWidget>

#include <functional>

class BodyBrowser;
class QKeyEvent;
class QLabel;
class QLineEdit;

class BodyFindBar : public QWidget {
 public:
  // currentBrowser: the browser of the current tab, or none.
  BodyFindBar(std::function<BodyBrowser*()> currentBrowser, QWidget* parent);

  // Shows the bar with its text selected for typing over.
  void Open();
  // Hides the bar and the page's marks.
  void Close();
  // Finds the bar's text in the page, forward or backward.
  void Find(bool backward);

  QLineEdit* input = nullptr;
  QLabel* status = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<BodyBrowser*()> currentBrowser_;
};
