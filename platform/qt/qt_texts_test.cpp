/*
 * Compares the captions of Qt's standard buttons before and after the Japanese translator goes in.
 */
#include "platform/qt/qt_texts.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "tests/support/qt_window_test_support.h"

// The buttons Qt makes itself speak the interface's language.
TEST(QtTexts, StandardButtonsAreJapanese) {
  // Made before the install: it proves that the captions start out English, so the Japanese ones
  // below come from the call.
  QDialogButtonBox before(QDialogButtonBox::Cancel);
  ASSERT_EQ(before.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
  ASSERT_TRUE(platform::InstallJapaneseQtTexts(*QCoreApplication::instance()));
  QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
  // Only the start is compared, as Qt's translation may add a mnemonic such as "(&Y)".
  EXPECT_TRUE(box.button(QDialogButtonBox::Yes)->text().startsWith(QStringLiteral("はい")))
      << box.button(QDialogButtonBox::Yes)->text().toStdString();
  EXPECT_TRUE(box.button(QDialogButtonBox::No)->text().startsWith(QStringLiteral("いいえ")))
      << box.button(QDialogButtonBox::No)->text().toStdString();
}
