/*
 * Drives the preferences dialog as a user would and checks what reaches the registry, the main
 * window and the next opening of the dialog. A test that goes through the menu first queues its
 * steps with OnDialog, then triggers menuOpenPref; the steps run inside the dialog's modal loop
 * and have to end by closing it, because trigger() returns only after that. Message boxes shown on
 * the way are collected in boxes_ and checked afterwards. The test of the incremental search
 * length builds the dialog by itself, without a main window.
 */
#include "viewer/forms/pref_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "platform/registry.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/qt_window_test_support.h"
#include "viewer/forms/main_form.h"

namespace {

// Runs `act` on the preferences dialog once the main window has opened it.
void OnDialog(const std::function<void(TPrefForm&)>& act) {
  // The zero timer fires only when an event loop runs next, which is the dialog's modal loop, so
  // OnDialog must be called before the menu action is triggered. The function is copied into the
  // timer's lambda because OnDialog has returned by the time it runs.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("PrefForm") && w->isVisible()) dialog = static_cast<QDialog*>(w);
    }
    // A failure here leaves only the timer's lambda; the test body itself goes on.
    ASSERT_NE(dialog, nullptr);
    // TPrefForm declares no Q_OBJECT, so qobject_cast can go no further than QDialog, and this
    // cast relies on the dialog found being the preferences dialog.
    act(*static_cast<TPrefForm*>(dialog));
  });
}

class PrefFormTest : public testing::Test {
 protected:
  std::unique_ptr<TVocabrineMainForm> Open() {
    auto form = std::make_unique<TVocabrineMainForm>(registry_);
    form->FormCreate();
    QCoreApplication::processEvents();  // what the window tells once it is up
    return form;
  }

  // The sandbox is declared first, so it is set up before the other members and torn down after
  // them. The window from Open() is a local of the test and is gone before any of these members.
  test_support::SettingsSandbox sandbox_;
  window_test::MessageBoxRecorder boxes_;
  DictionaryRegistry registry_;
};

TEST_F(PrefFormTest, ValuesRoundTripThroughTheDialog) {
  auto form = Open();
  // Open() lets pending events run, so boxes from the start are dropped here and do not count in
  // the checks below.
  boxes_.shown.clear();
  OnDialog([](TPrefForm& d) {
    // The defaults, as a first start shows them.
    EXPECT_EQ(d.NumHistories->text(), QStringLiteral("100"));
    EXPECT_EQ(d.VersionCheckInterval->text(), QStringLiteral("30"));
    EXPECT_EQ(d.LatinFontName->currentText(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(d.InputFontSize->currentText(), QStringLiteral("9"));
    EXPECT_EQ(d.ISMUpDown->value(), 4);
    EXPECT_TRUE(d.UseSmallLetterForEachWordList->isChecked());
    EXPECT_EQ(d.ColorOf(d.WordColoringColor), 0x0000FFu);
    EXPECT_EQ(d.BodyFontLabel->text(), QStringLiteral("Noto Sans CJK JP : 10"));
    // 1500 histories and 120 for the version check lie above the limits. They are stored as 999
    // and 90 without a message, unlike the fields that ABadFieldKeepsTheDialogOpenAndSavesNothing
    // has refused.
    d.NumHistories->setText(QStringLiteral("1500"));
    d.NumInputs->setText(QStringLiteral("20"));
    d.VersionCheckInterval->setText(QStringLiteral("120"));
    d.LatinFontName->setEditText(QStringLiteral("指定しない"));
    d.InputFontSize->setCurrentIndex(d.InputFontSize->findText(QStringLiteral("14")));
    d.IgnoreFocusForInput->setChecked(true);
    d.UseSmallLetterForEachWordList->setChecked(false);
    d.ISMUpDown->setValue(7);
    d.SetColor(d.BackgroundColor, 0xF0E0D0);
    d.SetBodyFont(QFont(QStringLiteral("Noto Serif CJK JP"), 12));
    d.OKButton->click();
  });
  TestControls(*form).menuOpenPref->trigger();
  EXPECT_TRUE(boxes_.shown.empty());

  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(platform::kViewerRegistryKey));
  EXPECT_EQ(reg.ReadInteger("num_histories"), 999);  // capped
  EXPECT_EQ(reg.ReadInteger("num_inputs"), 20);
  EXPECT_EQ(reg.ReadInteger("version_check"), 90);   // capped
  EXPECT_EQ(reg.ReadInteger("input_font_size"), 14);
  EXPECT_EQ(reg.ReadInteger("incremental_search_min"), 7);
  EXPECT_EQ(reg.ReadString("latin_font_name"), "指定しない");
  EXPECT_EQ(reg.ReadString("body_font_name"), "Noto Serif CJK JP");
  EXPECT_EQ(reg.ReadInteger("body_font_size"), 12);
  EXPECT_TRUE(reg.ReadBool("ignore_focus"));
  EXPECT_FALSE(reg.ReadBool("use_small_letter", true));
  // The window takes two of them at once.
  EXPECT_TRUE(form->ignoreFocus);
  EXPECT_EQ(form->incrementalSearchMin, 7);
  // With ignoreFocus on, plain Ctrl+C belongs to CopyBody, and EditCopy1 answers to Shift+Ctrl+C.
  EXPECT_EQ(TestControls(*form).CopyBody->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
  EXPECT_EQ(TestControls(*form).EditCopy1->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+C")));

  // Opened again, the dialog shows what was stored; Cancel changes nothing.
  OnDialog([](TPrefForm& d) {
    EXPECT_EQ(d.NumHistories->text(), QStringLiteral("999"));
    EXPECT_EQ(d.VersionCheckInterval->text(), QStringLiteral("90"));
    EXPECT_EQ(d.LatinFontName->currentText(), QStringLiteral("指定しない"));
    EXPECT_EQ(d.InputFontSize->currentText(), QStringLiteral("14"));
    EXPECT_TRUE(d.IgnoreFocusForInput->isChecked());
    EXPECT_FALSE(d.UseSmallLetterForEachWordList->isChecked());
    EXPECT_EQ(d.ISMUpDown->value(), 7);
    EXPECT_EQ(d.ColorOf(d.BackgroundColor), 0xF0E0D0u);
    EXPECT_EQ(d.BodyFontLabel->text(), QStringLiteral("Noto Serif CJK JP : 12"));
    d.NumInputs->setText(QStringLiteral("5"));
    d.CancelButton->click();
  });
  TestControls(*form).menuOpenPref->trigger();
  EXPECT_EQ(reg.ReadInteger("num_inputs"), 20);
}

TEST_F(PrefFormTest, ABadFieldKeepsTheDialogOpenAndSavesNothing) {
  auto form = Open();
  boxes_.shown.clear();
  // Set by reference from the queued steps; the variable is still alive then, since trigger()
  // blocks until the dialog closes.
  bool stillOpen = false;
  OnDialog([&](TPrefForm& d) {
    d.NumHistories->setText(QStringLiteral("50"));
    d.NumInputs->setText(QString());  // left empty
    d.OKButton->click();
    stillOpen = d.isVisible();
    // The empty field is mended below and the size is now the only bad one, so the second click
    // must give the message about the range 6 to 96.
    d.InputFontSize->setEditText(QStringLiteral("3"));
    d.NumInputs->setText(QStringLiteral("10"));
    d.OKButton->click();
    stillOpen = stillOpen && d.isVisible();
    // Both clicks on OK left the dialog open, so without Cancel the trigger() call would not
    // return.
    d.CancelButton->click();
  });
  TestControls(*form).menuOpenPref->trigger();
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[0].first, QStringLiteral("数字を入力してください"));
  EXPECT_TRUE(boxes_.shown[1].first.contains(QStringLiteral("6から96")));
  platform::Registry reg;
  // The 50 typed for the histories was valid by itself, yet it must not be stored. A key that does
  // not exist passes as well.
  EXPECT_FALSE(reg.OpenKeyReadOnly(platform::kViewerRegistryKey) && reg.ValueExists("num_histories"));
}

// A save that fails is told; the window still takes what was chosen.
TEST_F(PrefFormTest, AFailedSaveIsTold) {
  auto form = Open();
  boxes_.shown.clear();
  {
    // Opening the key for writing first makes sure that the table exists, as CREATE TRIGGER fails
    // without it. The block ends this Registry object before SQLite opens the file directly.
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
  }
  // The store refuses one of the values.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(platform::RegistryDatabasePath().c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON reg_values WHEN NEW.name = 'num_inputs' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The trigger is part of the database's schema, so it still refuses num_inputs after this
  // connection is closed.
  sqlite3_close(db);
  OnDialog([](TPrefForm& d) {
    // 6 differs from the default of 4, so the last check proves that the window took the new value
    // although the save failed.
    d.ISMUpDown->setValue(6);
    d.OKButton->click();
  });
  TestControls(*form).menuOpenPref->trigger();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_TRUE(boxes_.shown[0].first.startsWith(QStringLiteral("設定を保存できませんでした")));
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("Vocabrine"));
  EXPECT_EQ(form->incrementalSearchMin, 6);
}

TEST_F(PrefFormTest, IncrementalSearchLengthStaysFromOneToTen) {
  TPrefForm d(nullptr);
  const struct {
    // The last input does not fit in 32 bits (the largest int is 2147483647) and must still end at
    // 10, not fall back to 1 as an unreadable number might.
    const char* typed;
    const char* shown;
  } cases[] = {{"0", "1"}, {"12", "10"}, {"5", "5"}, {"10", "10"}, {"99999999999", "10"}};
  for (const auto& c : cases) {
    d.IncrementalSearchMin->setText(QString::fromLatin1(c.typed));
    d.IncrementalSearchMinChange();
    EXPECT_EQ(d.IncrementalSearchMin->text(), QString::fromLatin1(c.shown)) << c.typed;
  }
  d.ISMUpDown->setValue(10);
  d.ISMUpDown->stepUp();
  EXPECT_EQ(d.ISMUpDown->value(), 10);
  d.ISMUpDown->setValue(1);
  d.ISMUpDown->stepDown();
  EXPECT_EQ(d.ISMUpDown->value(), 1);

  d.SetListFont(QFont(QStringLiteral("Noto Sans CJK JP"), 10));
  EXPECT_EQ(d.ListFontLabel->text(), QStringLiteral("Noto Sans CJK JP : 10"));
}

}  // namespace
