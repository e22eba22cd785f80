#include "platform/qt/message_box.h"

#include <gtest/gtest.h>

#include "tests/support/qt_window_test_support.h"

namespace {

// Titles and file names reach messages from dictionary files: the box shows
// their markup as the characters it is made of.
TEST(MessageBox, ATextWithMarkupIsShownAsWritten) {
  const QString texts[] = {
      QStringLiteral("辞書「<b>太字</b>」を開けませんでした。"),
      QStringLiteral("<img src=\"file:///etc/passwd\">"),
      QStringLiteral("<p>段落</p>\n/home/a/&lt;i&gt;.html"),
  };
  for (const QString& text : texts) {
    const auto shown = window_test::AnswerRealMessageBox([&] {
      platform::ShowMessageBox(nullptr, text, QStringLiteral("Vocabrine"), QMessageBox::Warning);
    });
    ASSERT_TRUE(shown) << text.toStdString();
    EXPECT_EQ(shown->text, text);
    EXPECT_EQ(shown->format, Qt::PlainText) << text.toStdString();
  }
  // A question too, answered with its No.
  std::optional<QMessageBox::StandardButton> answer;
  const auto shown = window_test::AnswerRealMessageBox([&] {
    answer = platform::ShowMessageBox(nullptr, QStringLiteral("<u>消しますか</u>"), QStringLiteral("Vocabrine"),
                                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
  });
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->format, Qt::PlainText);
  EXPECT_EQ(answer, QMessageBox::No);
}

}  // namespace
