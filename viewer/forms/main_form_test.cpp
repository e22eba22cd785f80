#include "viewer/forms/main_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "dictionary/dic_list.h"
#include "index/index_merge.h"
#include "index/index_sink.h"
#include "platform/atomic_file.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/window_bus.h"
#include "platform/qt/window_placement.h"
#include "platform/registry.h"
#include "readers/factory.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "userdic/user_dic_info.h"
#include "tests/support/search_test_support.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/qt_window_test_support.h"
#include "viewer/copy_data.h"
#include "viewer/tool_files.h"
#include "viewer/forms/body_browser.h"
#include "viewer/forms/result_list_view.h"
#include "viewer/forms/tools_form.h"
#include "viewer/forms/user_dic_editor_form.h"
#include "viewer/window_settings.h"

namespace {

namespace fs = std::filesystem;
using window_test::WaitUntil;

const QString kNoDictionaries = QStringLiteral("Vocashelfを使って辞書を登録しインデックスを作成してください");

class MainFormTest : public testing::Test {
 protected:
  void RegisterSampleDictionary() { window_test::RegisterSampleDictionary(sandbox_); }

  std::unique_ptr<TVocabrineMainForm> Open() {
    auto form = std::make_unique<TVocabrineMainForm>(registry_);
    form->FormCreate();
    return form;
  }

  // A window closed as the user closes it, then gone.
  static void Close(std::unique_ptr<TVocabrineMainForm>& form) {
    form->close();
    form.reset();
  }

  test_support::SettingsSandbox sandbox_;
  window_test::MessageBoxRecorder boxes_;
  DictionaryRegistry registry_;
};

TEST_F(MainFormTest, WithoutDictionariesTheWindowOpensAndTellsWhatToDo) {
  auto form = Open();
  EXPECT_TRUE(boxes_.shown.empty());  // told once the window is up, not while it is made
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(registry_.empty());
  EXPECT_TRUE(fs::is_directory(sandbox_.prefFolder() + "/temp"));
  EXPECT_TRUE(fs::is_directory(sandbox_.prefFolder() + "/h"));
  EXPECT_EQ(QDir::currentPath().toStdString(), sandbox_.prefFolder());

  // The start state of the search panel.
  EXPECT_FALSE(form->customSearchMode);
  EXPECT_TRUE(TestControls(*form).menuNormalSearch->isChecked());
  EXPECT_TRUE(TestControls(*form).NormalModePanel->isVisibleTo(form.get()));
  EXPECT_FALSE(TestControls(*form).CustomModePanel->isVisibleTo(form.get()));
  EXPECT_TRUE(TestControls(*form).NormalForward->isChecked());
  EXPECT_TRUE(TestControls(*form).NormalLetterCorrection->isChecked());
  EXPECT_FALSE(TestControls(*form).NormalExact->isChecked());
  EXPECT_TRUE(TestControls(*form).UseForwardIndex->isChecked());
  EXPECT_TRUE(TestControls(*form).MultiWordPhrase->isChecked());
  EXPECT_EQ(TestControls(*form).NormalMultiWords->text(), QStringLiteral("成句"));
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("-"));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(form->customFields[i].selector->currentIndex(), i);
    EXPECT_EQ(form->customFields[i].countLabel->text(), QStringLiteral("-"));
  }
  EXPECT_FALSE(form->customFields[4].operatorButton->isVisibleTo(TestControls(*form).CustomModePanel));  // full text
  EXPECT_EQ(form->customFields[3].operatorButton->text(), QStringLiteral("キ"));
  EXPECT_EQ(TestControls(*form).CustomFormula->text(), QStringLiteral("A&B&C&D&E"));
  EXPECT_EQ(form->lastFocusedInput, form->customFields[0].input);
  EXPECT_EQ(form->numCustomFields, 5);
  EXPECT_EQ(TestControls(*form).ListPageControl->currentIndex(), 0);
  EXPECT_TRUE(TestControls(*form).menuListAbc->isChecked());
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 0);  // no tab until a page is shown
  EXPECT_EQ(form->windowTitle(), QStringLiteral("すべての辞書"));
  EXPECT_TRUE(TestControls(*form).CBSNone->isChecked());

  // Commands that need a page, a second tab or a result are off.
  for (QAction* a : {TestControls(*form).Back, TestControls(*form).Forward, TestControls(*form).GotoPrevItem, TestControls(*form).GotoNextItem, TestControls(*form).CloseCurrentTab,
                     TestControls(*form).CloseOtherTabs, TestControls(*form).CopyBody, TestControls(*form).SelectAllBody, TestControls(*form).PrintBody, TestControls(*form).TextSearch})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  EXPECT_EQ(TestControls(*form).EditCopy1->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
  EXPECT_EQ(TestControls(*form).CopyBody->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+C")));
  EXPECT_EQ(TestControls(*form).menuCustomSearch->shortcut(), QKeySequence(QStringLiteral("Ctrl+]")));
  EXPECT_EQ(TestControls(*form).CloseOtherTabs->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+W")));

  // The search runs into nothing without a dictionary to search.
  TestControls(*form).NormalInput->setText(QStringLiteral("word"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_TRUE(form->searchDictionaryIds.empty());
  EXPECT_FALSE(TestControls(*form).NowSearchingPanel->isVisible());

  ASSERT_TRUE(WaitUntil([&] { return !boxes_.shown.empty(); }, 5000));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].first, kNoDictionaries);
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("辞書が見つかりません"));

  // The user dictionary editor needs a text user dictionary.
  boxes_.shown.clear();
  TestControls(*form).menuOpenUserDicEditor->trigger();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("ユーザー辞書がありません"));
}

// A window whose socket cannot be made (here the runtime folder is taken by
// a file) is found by no other start, but still has its settings slot.
TEST_F(MainFormTest, AWindowThatCannotListenStillSavesItsSettings) {
  sandbox_.dir().Write("run/quillmarsh", "not a folder");
  auto form = Open();
  EXPECT_TRUE(form->windowId().isEmpty());
  std::string key;
  ASSERT_TRUE(form->GetWindowSettingsKey(key));
  EXPECT_EQ(key, *WindowSettingsKey(1));
  Close(form);
  platform::Registry reg;
  EXPECT_TRUE(reg.KeyExists(key + kMainFormSubkey));
}

TEST_F(MainFormTest, WithADictionaryItIsOpenedAndSearchedInSilence) {
  RegisterSampleDictionary();
  auto form = Open();
  EXPECT_TRUE(boxes_.shown.empty());
  ASSERT_EQ(registry_.size(), 1u);
  ASSERT_NE(registry_.Find(7), nullptr);
  EXPECT_EQ(registry_.Find(7)->displayName, "サンプル");
  ASSERT_EQ(form->dicList.size(), 1u);
  std::vector<uint32_t> ids;
  form->GetSearchDictionaryIds(ids);
  EXPECT_EQ(ids, std::vector<uint32_t>{7});
  TestControls(*form).menuOpenUserDicEditor->trigger();
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_NE(form->searchEngine, nullptr);
  EXPECT_EQ(form->searchEngine->irregularFormsFile,
            (QCoreApplication::applicationDirPath() + QStringLiteral("/res/001.dat")).toStdString());
}

// Without a stored place a window and its tool window stand side by side
// on the screen, level, the tool window no higher than the window; a second
// window and its own tool window stand a step lower and to the right.
TEST_F(MainFormTest, AFirstWindowAndItsToolWindowStandSideBySideOnTheScreen) {
  auto first = Open();
  auto second = Open();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  std::vector<std::pair<QRect, QRect>> pairs;
  for (TVocabrineMainForm* form : {first.get(), second.get()}) {
    QWidget& tools = *ToolsFormOf(form->toolWindow());
    ASSERT_TRUE(tools.isVisible());
    const QRect main = form->frameGeometry(), side = tools.frameGeometry();
    EXPECT_TRUE(screen.contains(main)) << main.x() << "," << main.y();
    EXPECT_TRUE(screen.contains(side)) << side.x() << "," << side.y();
    EXPECT_EQ(side.top(), main.top());
    EXPECT_EQ(side.bottom(), main.bottom());
    // Beside it where the screen is wide enough (the test screen may not
    // be), else over its right part at the screen's edge.
    if (screen.width() >= main.width() + side.width() + 8) EXPECT_GT(side.left(), main.right());
    else EXPECT_GE(side.right(), screen.right() - 16);  // what a frame would add is estimated
    pairs.emplace_back(main, side);
  }
  EXPECT_EQ(pairs[1].first.topLeft(), pairs[0].first.topLeft() + QPoint(32, 32));
  EXPECT_EQ(pairs[1].second.top(), pairs[0].second.top() + 32);
  // A stored place is kept: the next start of the first window stands where
  // it was left.
  first->move(first->pos() + QPoint(-40, 10));
  const QRect left = first->frameGeometry();
  Close(second);
  Close(first);
  first = Open();
  EXPECT_EQ(first->frameGeometry().topLeft(), left.topLeft());
}

TEST_F(MainFormTest, TwoWindowsKeepTheirOwnSettings) {
  auto first = Open();
  auto second = Open();
  EXPECT_EQ(first->bus().FindWindows().size(), 2);

  // The first: stacked lists, by-word page, custom mode with two fields.
  first->ChangeLayoutClick();
  TestControls(*first).menuListEachWord->trigger();
  TestControls(*first).menuCustomSearch->trigger();
  TestControls(*first).CustomMinus->click();
  TestControls(*first).CustomMinus->click();
  TestControls(*first).CustomMinus->click();
  TestControls(*first).CustomUseFormula->click();
  TestControls(*first).CustomFormula->setText(QStringLiteral("A|B"));
  first->customFields[1].selector->setCurrentIndex(3);
  first->CustomIndexSelectorChanged(first->customFields[1].selector);
  first->customFields[0].operatorButton->setChecked(true);
  TestControls(*first).CBSAlways->trigger();
  TestControls(*first).menuIncrementalSearch->trigger();
  // The second: exact match, Or, keyword index, clipboard on activation.
  TestControls(*second).NormalExact->click();
  TestControls(*second).NormalKeyword->click();
  TestControls(*second).MultiWordOr->trigger();
  TestControls(*second).CBSOnActivate->trigger();
  TestControls(*second).menuSoundAutoPlay->trigger();

  // The second closes while the first is open: it writes Forms_1; then the
  // first, alone, writes Forms_0.
  Close(second);
  Close(first);
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(*WindowSettingsKey(2) + kMainFormSubkey));
  EXPECT_TRUE(reg.ReadBool("n_exact"));
  ASSERT_TRUE(reg.OpenKeyReadOnly(*WindowSettingsKey(1) + kMainFormSubkey));
  EXPECT_FALSE(reg.ReadBool("n_exact"));
  EXPECT_EQ(reg.ReadInteger("c_num_fields"), 2);

  // Reopened one beside the other, each finds its state again.
  auto firstAgain = Open();
  auto secondAgain = Open();
  EXPECT_TRUE(firstAgain->customSearchMode);
  EXPECT_TRUE(TestControls(*firstAgain).menuCustomSearch->isChecked());
  EXPECT_EQ(firstAgain->numCustomFields, 2);
  EXPECT_TRUE(TestControls(*firstAgain).CustomUseFormula->isChecked());
  EXPECT_TRUE(TestControls(*firstAgain).CustomFormula->isVisibleTo(TestControls(*firstAgain).CustomModePanel));
  EXPECT_EQ(TestControls(*firstAgain).CustomFormula->text(), QStringLiteral("A|B"));
  EXPECT_EQ(firstAgain->customFields[1].selector->currentIndex(), 3);
  EXPECT_EQ(firstAgain->customFields[1].operatorButton->text(), QStringLiteral("キ"));
  EXPECT_TRUE(firstAgain->customFields[0].operatorButton->isChecked());
  EXPECT_EQ(TestControls(*firstAgain).ListBodySplitter->orientation(), Qt::Vertical);
  EXPECT_EQ(TestControls(*firstAgain).ListPageControl->currentIndex(), 2);
  EXPECT_TRUE(TestControls(*firstAgain).menuListEachWord->isChecked());
  EXPECT_TRUE(TestControls(*firstAgain).CBSAlways->isChecked());
  EXPECT_FALSE(TestControls(*firstAgain).CBSNone->isChecked());
  EXPECT_TRUE(TestControls(*firstAgain).menuIncrementalSearch->isChecked());
  EXPECT_TRUE(firstAgain->windowTitle().startsWith(QStringLiteral("\u2206 ")));
  EXPECT_FALSE(TestControls(*firstAgain).NormalExact->isChecked());

  EXPECT_FALSE(secondAgain->customSearchMode);
  EXPECT_EQ(secondAgain->numCustomFields, 5);
  EXPECT_TRUE(TestControls(*secondAgain).NormalExact->isChecked());
  EXPECT_TRUE(TestControls(*secondAgain).Exact->isChecked());  // the action follows its button
  EXPECT_TRUE(TestControls(*secondAgain).NormalKeyword->isChecked());
  EXPECT_TRUE(TestControls(*secondAgain).UseKeywordIndex->isChecked());
  EXPECT_TRUE(TestControls(*secondAgain).MultiWordOr->isChecked());
  EXPECT_FALSE(TestControls(*secondAgain).MultiWordPhrase->isChecked());
  EXPECT_EQ(TestControls(*secondAgain).NormalMultiWords->text(), QStringLiteral("Or"));
  EXPECT_TRUE(TestControls(*secondAgain).CBSOnActivate->isChecked());
  EXPECT_TRUE(TestControls(*secondAgain).menuSoundAutoPlay->isChecked());
  EXPECT_EQ(TestControls(*secondAgain).ListBodySplitter->orientation(), Qt::Horizontal);
}

TEST_F(MainFormTest, PlacementAndListWidthAreRestoredWithinTheWindow) {
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(*WindowSettingsKey(1) + kMainFormSubkey, true));
    platform::WindowPlacement p;
    p.left = 10;
    p.top = 20;
    p.right = 610;
    p.bottom = 520;
    const auto bytes = platform::EncodeWindowPlacement(p);
    EXPECT_TRUE(reg.WriteBinaryData("form", bytes.data(), int(bytes.size())));
    EXPECT_TRUE(reg.WriteInteger("last_list_width", 550));  // leaves less than 100 of 600
  }
  auto form = Open();
  EXPECT_EQ(form->geometry(), QRect(10, 20, 600, 500));
  EXPECT_EQ(TestControls(*form).BottomPanel->width(), 600);
  EXPECT_EQ(form->lastListWidth, 200);
  EXPECT_EQ(TestControls(*form).ListBodySplitter->sizes().value(0), 200);
}

TEST_F(MainFormTest, OnlyTheLastWindowEmptiesTheTempFolder) {
  auto first = Open();
  auto second = Open();
  const std::string media = sandbox_.prefFolder() + "/temp/sound.wav";
  sandbox_.WritePref("temp/sound.wav", "RIFF");
  Close(second);
  EXPECT_TRUE(fs::exists(media));
  Close(first);
  EXPECT_FALSE(fs::exists(media));
}

TEST_F(MainFormTest, MinimisedWindowKeepsItsPreviousSave) {
  auto form = Open();
  TestControls(*form).NormalExact->click();
  Close(form);
  form = Open();
  EXPECT_TRUE(TestControls(*form).NormalExact->isChecked());
  TestControls(*form).NormalExact->click();
  form->showMinimized();
  Close(form);
  form = Open();
  EXPECT_TRUE(TestControls(*form).NormalExact->isChecked());
}

TEST_F(MainFormTest, StoredFieldCountsAndSelectorsOutOfRangeAreKeptInRange) {
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(*WindowSettingsKey(1) + kMainFormSubkey, true));
    MainFormSettings s;
    s.cNumFields = 9;
    s.cSel[0] = 7;
    s.cSel[1] = -2;
    EXPECT_TRUE(WriteMainFormSettings(reg, s));
  }
  auto form = Open();
  EXPECT_EQ(form->numCustomFields, 5);
  EXPECT_EQ(form->customFields[0].selector->currentIndex(), 4);
  EXPECT_EQ(form->customFields[1].selector->currentIndex(), 0);
  EXPECT_FALSE(form->customFields[0].operatorButton->isVisibleTo(TestControls(*form).CustomModePanel));  // full text
}

TEST_F(MainFormTest, SearchPanelHandlers) {
  auto form = Open();
  // Either mode item toggles the mode.
  TestControls(*form).menuNormalSearch->trigger();
  EXPECT_TRUE(form->customSearchMode);
  EXPECT_TRUE(TestControls(*form).menuCustomSearch->isChecked());
  EXPECT_FALSE(TestControls(*form).menuNormalSearch->isChecked());
  EXPECT_FALSE(TestControls(*form).UseForwardIndex->isEnabled());  // the normal options are off
  EXPECT_FALSE(TestControls(*form).MultiWordAnd->isEnabled());
  const int fiveRows = TestControls(*form).TopPanel->height();
  // Three rows, the focus in row C: "－" moves it to row A.
  TestControls(*form).CustomMinus->click();
  TestControls(*form).CustomMinus->click();
  EXPECT_LT(TestControls(*form).TopPanel->height(), fiveRows);
  EXPECT_TRUE(TestControls(*form).CustomPlus->isEnabled());
  form->CustomInputEnter(form->customFields[2].input);
  TestControls(*form).CustomMinus->click();
  EXPECT_EQ(form->numCustomFields, 2);
  EXPECT_EQ(form->lastFocusedInput, form->customFields[0].input);
  TestControls(*form).CustomMinus->click();
  EXPECT_EQ(form->numCustomFields, 1);
  EXPECT_FALSE(TestControls(*form).CustomMinus->isEnabled());
  // From the formula back to And: the formula input goes, the focus to row A.
  TestControls(*form).CustomUseFormula->click();
  EXPECT_TRUE(TestControls(*form).CustomFormula->isVisibleTo(TestControls(*form).CustomModePanel));
  form->CustomInputEnter(TestControls(*form).CustomFormula);
  EXPECT_EQ(form->GetSearchInput(false), TestControls(*form).CustomFormula);
  EXPECT_EQ(form->GetSearchInput(true), form->customFields[0].input);
  TestControls(*form).CustomAnd->click();
  EXPECT_FALSE(TestControls(*form).CustomFormula->isVisibleTo(TestControls(*form).CustomModePanel));
  EXPECT_EQ(form->lastFocusedInput, form->customFields[0].input);
  // A row's option follows its index kind.
  QComboBox* selector = form->customFields[0].selector;
  selector->setCurrentIndex(4);
  form->CustomIndexSelectorChanged(selector);
  EXPECT_FALSE(form->customFields[0].operatorButton->isVisibleTo(TestControls(*form).CustomModePanel));
  selector->setCurrentIndex(3);
  form->CustomIndexSelectorChanged(selector);
  EXPECT_TRUE(form->customFields[0].operatorButton->isVisibleTo(TestControls(*form).CustomModePanel));
  EXPECT_EQ(form->customFields[0].operatorButton->text(), QStringLiteral("キ"));

  TestControls(*form).menuCustomSearch->trigger();
  EXPECT_FALSE(form->customSearchMode);
  EXPECT_EQ(TestControls(*form).TopPanel->height(), TestControls(*form).NormalModePanel->height());
  // Buttons and actions keep each other in step.
  TestControls(*form).NormalExact->click();
  EXPECT_TRUE(TestControls(*form).Exact->isChecked());
  TestControls(*form).UseBackwardIndex->trigger();
  EXPECT_TRUE(TestControls(*form).NormalBackward->isChecked());
  TestControls(*form).UseForwardIndex->trigger();
  EXPECT_FALSE(TestControls(*form).NormalForward->isChecked());
  TestControls(*form).MultiWordAnd->trigger();
  EXPECT_EQ(TestControls(*form).NormalMultiWords->text(), QStringLiteral("And"));
  EXPECT_FALSE(TestControls(*form).MultiWordPhrase->isChecked());
  // The list pages from the menu.
  TestControls(*form).menuListEachDic->trigger();
  EXPECT_EQ(TestControls(*form).ListPageControl->currentIndex(), 1);
  EXPECT_EQ(form->GetActiveResultList(), TestControls(*form).EachDicList);
  TestControls(*form).ListPageControl->setCurrentIndex(2);
  EXPECT_TRUE(TestControls(*form).menuListEachWord->isChecked());
  EXPECT_FALSE(TestControls(*form).menuListEachDic->isChecked());
}

TEST_F(MainFormTest, LayoutSwitchFitsTheRememberedSize) {
  auto form = Open();
  // A remembered height that leaves less than 100 pixels below it gives way
  // to a third of the lower panel (250 and 200 would give 83).
  form->resize(form->width(), form->height() + 400 - TestControls(*form).BottomPanel->height());
  ASSERT_TRUE(WaitUntil([&] { return TestControls(*form).BottomPanel->height() == 400; }, 3000));
  form->lastListHeight = 350;
  form->ChangeLayoutClick();
  EXPECT_EQ(TestControls(*form).ListBodySplitter->orientation(), Qt::Vertical);
  EXPECT_EQ(form->lastListHeight, 133);
  EXPECT_EQ(TestControls(*form).ListBodySplitter->sizes().value(0), 133);
  // Back to the side: the width it had is used again; the height is kept.
  const int width = form->lastListWidth;
  form->ChangeLayoutClick();
  EXPECT_EQ(TestControls(*form).ListBodySplitter->orientation(), Qt::Horizontal);
  EXPECT_EQ(form->lastListHeight, 133);
  EXPECT_EQ(TestControls(*form).ListBodySplitter->sizes().value(0), width);
}

TEST_F(MainFormTest, MessagesFromOtherWindows) {
  auto form = Open();
  auto send = [&](uint32_t code, const std::string& data, const QString& sender) {
    platform::WindowMessage m;
    m.code = code;
    m.sender = sender;
    m.data = QByteArray(data.data(), qsizetype(data.size()));
    return form->Dispatch(m);
  };
  EXPECT_EQ(send(cdSearchText, SearchTextMessageData(u"辞書"), QStringLiteral("start-1")), 0);
  EXPECT_EQ(TestControls(*form).NormalInput->text(), QStringLiteral("辞書"));
  EXPECT_FALSE(form->externalSearch);  // only while that search runs
  // In custom mode the text goes to the input used last, the formula too.
  TestControls(*form).menuCustomSearch->trigger();
  TestControls(*form).CustomUseFormula->click();
  form->CustomInputEnter(TestControls(*form).CustomFormula);
  EXPECT_EQ(send(cdSearchText, SearchTextMessageData(u"A&B"), QStringLiteral("start-2")), 0);
  EXPECT_EQ(TestControls(*form).CustomFormula->text(), QStringLiteral("A&B"));
  EXPECT_EQ(send(99, "", QStringLiteral("x")), -1);

  // New settings: another window's notice re-reads ignore_focus; this
  // window's own does not (its dialog has set it already).
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
    EXPECT_TRUE(reg.WriteBool("ignore_focus", true));
    EXPECT_TRUE(reg.WriteInteger("incremental_search_min", 9));
  }
  EXPECT_EQ(send(cdSettingsChanged, "", form->windowId()), 0);
  EXPECT_FALSE(form->ignoreFocus);
  EXPECT_EQ(send(cdSettingsChanged, "", QStringLiteral("another")), 0);
  EXPECT_TRUE(form->ignoreFocus);
  EXPECT_EQ(form->incrementalSearchMin, 9);
  // Through the bus, to itself: handled directly.
  platform::WindowMessage m;
  m.code = cdSearchText;
  const std::string data = SearchTextMessageData(u"自分");
  m.data = QByteArray(data.data(), qsizetype(data.size()));
  EXPECT_EQ(form->bus().Send(form->windowId(), m), 0);
  EXPECT_EQ(TestControls(*form).CustomFormula->text(), QStringLiteral("自分"));
}

TEST_F(MainFormTest, ClipboardSearchTakesShortSingleLineTexts) {
  auto form = Open();
  const struct {
    QString text;
    bool searched;
  } cases[] = {
      {QString(255, QLatin1Char('a')), true},
      {QString(256, QLatin1Char('b')), false},
      {QStringLiteral("two\nlines"), true},
      {QStringLiteral("cr\r\nlf"), false},
      {QString(), true},  // empties the input and searches
  };
  TestControls(*form).NormalInput->setText(QStringLiteral("kept"));
  for (const auto& c : cases) {
    const QString before = TestControls(*form).NormalInput->text();
    platform::SetClipboardText(c.text);
    ASSERT_TRUE(WaitUntil([&] { return platform::ClipboardText().value_or(QStringLiteral("?")) == c.text; }, 3000));
    EXPECT_EQ(form->SearchClipboardText(), c.searched) << c.text.left(8).toStdString();
    EXPECT_EQ(TestControls(*form).NormalInput->text(), c.searched ? c.text : before);
  }
  // In custom mode with the formula last used, the text goes to field A.
  TestControls(*form).menuCustomSearch->trigger();
  TestControls(*form).CustomUseFormula->click();
  form->CustomInputEnter(TestControls(*form).CustomFormula);
  platform::SetClipboardText(QStringLiteral("field"));
  ASSERT_TRUE(WaitUntil([&] { return platform::ClipboardText() == QStringLiteral("field"); }, 3000));
  EXPECT_TRUE(form->SearchClipboardText());
  EXPECT_EQ(form->customFields[0].input->text(), QStringLiteral("field"));
  EXPECT_NE(TestControls(*form).CustomFormula->text(), QStringLiteral("field"));
}

TEST_F(MainFormTest, AClipboardWhoseTextCannotBeReadBeepsAndSearchesNothing) {
  auto form = Open();
  int beeps = 0;
  form->SetBeep([&] { ++beeps; });
  TestControls(*form).NormalInput->setText(QStringLiteral("kept"));
  // Text that claims to be UTF-8 and is not.
  auto* broken = new QMimeData;
  broken->setData(QStringLiteral("text/plain"), QByteArray("ab\xff\xfe\xc3"));
  QGuiApplication::clipboard()->setMimeData(broken, QClipboard::Clipboard);
  ASSERT_TRUE(WaitUntil([] { return platform::ReadClipboardText().state != platform::ClipboardRead::State::kNoText; },
                        3000));
  EXPECT_FALSE(form->SearchClipboardText());
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(TestControls(*form).NormalInput->text(), QStringLiteral("kept"));
  // No text at all: no search and no beep.
  QGuiApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Clipboard);
  ASSERT_TRUE(WaitUntil([] { return platform::ReadClipboardText().state == platform::ClipboardRead::State::kNoText; },
                        3000));
  EXPECT_FALSE(form->SearchClipboardText());
  EXPECT_EQ(beeps, 1);
  // Latin-1 and other text Qt reads, and a replacement character the text
  // really holds, are searched.
  platform::SetClipboardText(QStringLiteral("caf\u00e9 \ufffd"));
  ASSERT_TRUE(WaitUntil([] { return platform::ClipboardText().has_value(); }, 3000));
  EXPECT_TRUE(form->SearchClipboardText());
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(TestControls(*form).NormalInput->text(), QStringLiteral("caf\u00e9 \ufffd"));
}

// A small page in the preference folder.
QUrl WritePage(const test_support::SettingsSandbox& sandbox, const std::string& name, const std::string& text) {
  const std::string path = sandbox.WritePref(
      "h/" + name, "<html lang=\"ja\"><head><meta charset=\"utf-8\"></head><body><p>" + text + "</p></body></html>");
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

using window_test::Shows;

TEST_F(MainFormTest, BodyTabsOpenCloseAndKeepBackForwardOfTheCurrentTab) {
  auto form = Open();
  EXPECT_EQ(form->GetCurrentBrowser(false), nullptr);
  TestControls(*form).CopyBody->trigger();  // nothing to act on: nothing happens
  BodyBrowser* first = form->GetCurrentBrowser(true);  // the first page makes the first tab
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 1);
  EXPECT_FALSE(TestControls(*form).CloseCurrentTab->isEnabled());

  // Two pages in the first tab: back becomes possible there.
  first->Navigate(WritePage(sandbox_, "one.html", "一つ目の頁"));
  // Shown, and refreshed from its file (a refresh would drop a selection).
  ASSERT_TRUE(WaitUntil([&] { return first->HasDocument() && !first->IsLoading(); }));
  EXPECT_TRUE(Shows(first, QStringLiteral("一つ目の頁")));
  EXPECT_TRUE(TestControls(*form).SelectAllBody->isEnabled());
  EXPECT_TRUE(TestControls(*form).PrintBody->isEnabled());
  EXPECT_TRUE(TestControls(*form).TextSearch->isEnabled());
  EXPECT_FALSE(TestControls(*form).CopyBody->isEnabled());  // nothing selected
  TestControls(*form).SelectAllBody->trigger();
  EXPECT_TRUE(WaitUntil([&] { return TestControls(*form).CopyBody->isEnabled(); }, 10000));
  EXPECT_TRUE(first->SelectedText().contains(QStringLiteral("一つ目の頁")));
  EXPECT_TRUE(form->bodyFocused);  // and with it the copy shortcut
  EXPECT_EQ(TestControls(*form).CopyBody->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
  EXPECT_TRUE(TestControls(*form).EditCopy1->shortcut().isEmpty());
  first->Navigate(WritePage(sandbox_, "two.html", "二つ目"));
  ASSERT_TRUE(WaitUntil([&] { return TestControls(*form).Back->isEnabled(); }));
  EXPECT_FALSE(TestControls(*form).Forward->isEnabled());

  // A new tab is empty and has no history: back and forward follow it.
  TestControls(*form).menuNewTab->trigger();
  BodyBrowser* second = form->GetCurrentBrowser(false);
  EXPECT_NE(second, first);
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 2);
  EXPECT_FALSE(TestControls(*form).Back->isEnabled());
  EXPECT_FALSE(TestControls(*form).SelectAllBody->isEnabled());
  EXPECT_FALSE(TestControls(*form).TextSearch->isEnabled());
  EXPECT_TRUE(TestControls(*form).CloseCurrentTab->isEnabled());
  EXPECT_TRUE(TestControls(*form).CloseOtherTabs->isEnabled());
  TestControls(*form).BodyPageControl->setCurrentIndex(0);
  EXPECT_TRUE(TestControls(*form).Back->isEnabled());
  TestControls(*form).Back->trigger();
  ASSERT_TRUE(WaitUntil([&] { return TestControls(*form).Forward->isEnabled(); }));
  EXPECT_FALSE(TestControls(*form).Back->isEnabled());
  EXPECT_TRUE(Shows(first, QStringLiteral("一つ目の頁")));

  // Closing: the first of three while active leaves the former second.
  TestControls(*form).menuNewTab->trigger();
  ASSERT_EQ(TestControls(*form).BodyPageControl->count(), 3);
  BodyBrowser* third = form->GetCurrentBrowser(false);
  TestControls(*form).BodyPageControl->setCurrentIndex(0);
  TestControls(*form).CloseCurrentTab->trigger();
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 2);
  EXPECT_EQ(form->GetCurrentBrowser(false), second);
  EXPECT_EQ(TestControls(*form).BodyPageControl->currentIndex(), 0);
  TestControls(*form).BodyPageControl->setCurrentIndex(1);  // the last: the one before it becomes active
  TestControls(*form).menuCloseTab->trigger();
  EXPECT_EQ(form->GetCurrentBrowser(false), second);
  EXPECT_FALSE(TestControls(*form).CloseCurrentTab->isEnabled());
  (void)third;

  // All others from the middle of five.
  for (int i = 0; i < 4; ++i) TestControls(*form).menuNewTab->trigger();
  ASSERT_EQ(TestControls(*form).BodyPageControl->count(), 5);
  TestControls(*form).BodyPageControl->setCurrentIndex(2);
  BodyBrowser* middle = form->GetCurrentBrowser(false);
  TestControls(*form).CloseOtherTabs2->trigger();
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 1);
  EXPECT_EQ(form->GetCurrentBrowser(false), middle);
}

TEST_F(MainFormTest, PageScriptsDoNotRun) {
  auto form = Open();
  BodyBrowser* browser = form->GetCurrentBrowser(true);
  browser->Navigate(WritePage(sandbox_, "script.html",
                              "before<script>document.body.innerHTML='SCRIPT RAN';</script>after"));
  ASSERT_TRUE(WaitUntil([&] { return browser->HasDocument(); }));
  EXPECT_TRUE(Shows(browser, QStringLiteral("before")));
  EXPECT_FALSE(Shows(browser, QStringLiteral("SCRIPT RAN"), 500));
}

}  // namespace

// ---------------------------------------------------------------------------
// Searching, the result lists and the entry pages.

namespace {

// Two text user dictionaries: 7 "サンプル" (three entries) and 8 "第二" (one).
void RegisterTwoDictionaries(const test_support::SettingsSandbox& sandbox) {
  auto item = [](const char* head, std::vector<std::string> keys, std::vector<std::string> keywords, const char* body) {
    VRTextItem i;
    i.headword = head;
    i.forwardKeys = std::move(keys);
    i.keywordKeys = std::move(keywords);
    i.body = body;
    return i;
  };
  const std::string code7 = "0123456789ABCDEF0123456789ABCDE7";
  const std::string code8 = "0123456789ABCDEF0123456789ABCDE8";
  sandbox.WritePref("userdic/seven.html",
                    fixtures::TextDicFileBytes(
                        "サンプル", code7,
                        {item("辞書", {"辞書", "じしょ"}, {"dictionary"}, "<p>first entry about dictionaries</p>"),
                         item("辞典", {"辞典", "じてん"}, {"dictionary"}, "<p>second entry, a lexicon</p>"),
                         item("本", {"本", "ほん"}, {"book"}, "<p>third entry, a book</p>")}));
  sandbox.WritePref("userdic/eight.html",
                    fixtures::TextDicFileBytes("第二", code8,
                                               {item("辞書", {"辞書", "じしょ"}, {}, "<p>other dictionary's entry</p>")}));
  std::vector<VRDicListDBItem> list;
  for (auto [id, name, file, code] : {std::tuple{7u, "サンプル", "seven", code7}, std::tuple{8u, "第二", "eight", code8}}) {
    VRDicListDBItem r;
    r.status = "-";
    r.displayName = name;
    r.formatName = "VRText";
    r.sourcePath = sandbox.prefFolder() + "/userdic/" + file + ".html";
    r.code = code;
    r.id = id;
    r.useForwardIndex = r.useKeywordIndex = 1;
    list.push_back(r);
  }
  ASSERT_TRUE(WriteDicList(sandbox.prefFolder().c_str(), list));
}

// A registered dictionary whose file is gone is named once, in one box, when
// the window is up; the others open as usual. A later re-read of the list
// (which every open window makes at once) tells nothing more.
TEST_F(MainFormTest, ADictionaryWhoseFilesAreGoneIsNamedOnceAtStart) {
  RegisterTwoDictionaries(sandbox_);
  fs::remove(sandbox_.prefFolder() + "/userdic/eight.html");
  auto form = Open();
  EXPECT_TRUE(boxes_.shown.empty());  // not while the window is made
  ASSERT_TRUE(WaitUntil([&] { return !boxes_.shown.empty(); }, 5000));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("開けない辞書があります"));
  const QString text = boxes_.shown[0].first;
  EXPECT_TRUE(text.contains(QStringLiteral("・第二（") + QString::fromStdString(sandbox_.prefFolder()) +
                            QStringLiteral("/userdic/eight.html）")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("サンプル")));
  EXPECT_NE(registry_.Find(7), nullptr);
  EXPECT_EQ(registry_.Find(8), nullptr);

  std::vector<VRDicListDBItem> list;
  ReadDicList(sandbox_.prefFolder().c_str(), list);
  list[0].displayName = "サンプル改";
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));
  ASSERT_TRUE(WaitUntil([&] { return form->dicList.size() == 2 && form->dicList[0].displayName == "サンプル改"; }, 10000));
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes_.shown.size(), 1u);
}

// A first window shows its whole menu bar, ヘルプ included, and a list pane
// wide enough for headwords; no window is made smaller than 450 x 400.
TEST_F(MainFormTest, AFirstWindowShowsItsWholeMenuBar) {
  auto form = Open();
  EXPECT_EQ(form->minimumSize(), QSize(450, 400));
  QMenuBar* bar = form->menuBar();
  const QList<QAction*> menus = bar->actions();
  ASSERT_FALSE(menus.isEmpty());
  EXPECT_EQ(menus.last()->text(), QStringLiteral("ヘルプ(&H)"));
  const QRect help = bar->actionGeometry(menus.last());
  EXPECT_FALSE(help.isEmpty());
  EXPECT_LE(help.right(), bar->width());
  EXPECT_GE(TestControls(*form).ListBodySplitter->sizes().value(0), 200);
}

// What is pasted into a search input keeps no control characters: a tab or
// a line break becomes a space, so the query stays one line.
TEST_F(MainFormTest, PastedControlCharactersBecomeSpaces) {
  auto form = Open();
  platform::SetClipboardText(QStringLiteral("辞書\r\nじ\tしょ"));
  TestControls(*form).NormalInput->setText(QStringLiteral("[]"));
  TestControls(*form).NormalInput->setCursorPosition(1);
  TestControls(*form).NormalInput->paste();
  EXPECT_EQ(TestControls(*form).NormalInput->text(), QStringLiteral("[辞書  じ しょ]"));
  EXPECT_EQ(TestControls(*form).NormalInput->cursorPosition(), 9);
  form->customFields[2].input->clear();
  form->customFields[2].input->paste();
  EXPECT_EQ(form->customFields[2].input->text(), QStringLiteral("辞書  じ しょ"));
  // Set by the program (a clipboard search), a text stays as it is.
  TestControls(*form).NormalInput->setText(QStringLiteral("a\nb"));
  EXPECT_EQ(TestControls(*form).NormalInput->text(), QStringLiteral("a\nb"));
}

// Dictionaries that the manager registers while the window is open are
// searched without a restart.
TEST_F(MainFormTest, ADictionaryListChangedWhileOpenIsTaken) {
  auto form = Open();
  ASSERT_TRUE(registry_.empty());
  RegisterTwoDictionaries(sandbox_);
  ASSERT_TRUE(WaitUntil([&] { return registry_.size() == 2; }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return TestControls(*form).DicMenu->actions().size() >= 3; }, 5000));  // all, 7, 8
  TestControls(*form).NormalInput->setText(QStringLiteral("じ"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_GT(TestControls(*form).NormalCount->text().toInt(), 0);
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(window_test::Shows(browser, QStringLiteral("first entry about dictionaries")));
}

// A dictionary the manager removes while the window is open is closed and
// leaves the engine, the menu and the sets; a text user dictionary
// registered meanwhile reaches the user dictionary editor's list.
TEST_F(MainFormTest, ADictionaryRemovedWhileOpenIsClosedAndANewOneIsListed) {
  RegisterTwoDictionaries(sandbox_);
  auto form = Open();
  ASSERT_EQ(registry_.size(), 2u);
  TUserDicEditorForm* editor = UserDicEditorOf(form->userDicEditorWindow());
  ASSERT_EQ(editor->DicSelector->count(), 2);
  editor->DicSelector->setCurrentIndex(1);  // 第二, the one that goes
  editor->DicSelectorSelect();
  ASSERT_EQ(editor->WordList->count(), 1);
  auto menuTexts = [&] {
    QStringList texts;
    for (QAction* a : TestControls(*form).DicMenu->actions())
      if (!a->isSeparator()) texts << a->text();
    return texts.join(QLatin1Char('|'));
  };
  ASSERT_TRUE(menuTexts().contains(QStringLiteral("第二")));

  // The manager's new list: 第二 (8) gone, a new text dictionary (9).
  std::vector<VRDicListDBItem> list;
  ReadDicList(sandbox_.prefFolder().c_str(), list);
  ASSERT_EQ(list.size(), 2u);
  list.erase(list.begin() + 1);
  VRTextItem extra;
  extra.headword = "辞林";
  extra.forwardKeys = {"辞林", "じりん"};
  extra.body = "<p>the added one</p>";
  sandbox_.WritePref("userdic/nine.html",
                     fixtures::TextDicFileBytes("追加", "0123456789ABCDEF0123456789ABCDE9", {extra}));
  VRDicListDBItem added = list[0];
  added.displayName = "追加";
  added.sourcePath = sandbox_.prefFolder() + "/userdic/nine.html";
  added.code = "0123456789ABCDEF0123456789ABCDE9";
  added.id = 9;
  list.push_back(added);
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));

  ASSERT_TRUE(WaitUntil([&] { return registry_.Find(9) != nullptr; }, 10000));
  EXPECT_EQ(registry_.Find(8), nullptr);
  EXPECT_NE(registry_.Find(7), nullptr);
  EXPECT_FALSE(menuTexts().contains(QStringLiteral("第二")));
  EXPECT_TRUE(menuTexts().contains(QStringLiteral("追加")));
  // Searched in all dictionaries: サンプル's two じ entries and 追加's one.
  TestControls(*form).NormalInput->setText(QStringLiteral("じ"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("3"));
  std::vector<uint32_t> ids;
  form->GetSearchDictionaryIds(ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{7, 9}));
  // The editor lists what is open now; the one it showed went, so it shows
  // the first.
  ASSERT_EQ(editor->DicSelector->count(), 2);
  EXPECT_EQ(editor->DicSelector->itemText(0), QStringLiteral("サンプル"));
  EXPECT_EQ(editor->DicSelector->itemText(1), QStringLiteral("追加"));
  EXPECT_EQ(editor->DicSelector->currentIndex(), 0);
  EXPECT_EQ(editor->WordList->count(), 3);
  editor->DicSelector->setCurrentIndex(1);
  editor->DicSelectorSelect();
  ASSERT_EQ(editor->WordList->count(), 1);
  EXPECT_EQ(editor->WordList->item(0)->text(), QStringLiteral("辞林"));
}

// A binary user dictionary of the items in the sandbox's preference folder,
// its words in the index folder and its record "OK", as an index run of the
// manager leaves it. The record is not written.
VRDicListDBItem IndexBinaryDictionary(const test_support::SettingsSandbox& sandbox, uint32_t id,
                                      const std::string& title, const std::vector<VRTextItem>& items) {
  const std::string folder = sandbox.prefFolder() + "/books/" + std::to_string(id);
  fs::create_directories(folder);
  EXPECT_TRUE(fixtures::WriteBinaryDicFiles(folder, fixtures::BinaryDicFiles(title, items)));
  VRDicListDBItem r;
  r.status = "OK";
  r.displayName = title;
  r.formatName = "VRBinary";
  r.sourcePath = folder + "/data.vrb";
  r.code = "0123456789ABCDEF0123456789ABCD" + std::to_string(id);
  r.id = id;
  r.useForwardIndex = 1;
  std::unique_ptr<CVRDictionary> dic = CreateDictionary(r.displayName, r.formatName, r.sourcePath, "", r.code, r.id);
  EXPECT_NE(dic, nullptr) << title;
  fs::create_directories(sandbox.prefFolder() + "/index");
  if (dic) {
    EXPECT_TRUE(MakeIndexNow(*dic, sandbox.prefFolder() + "/index")) << title;
  }
  return r;
}

// 甲 (21: 辞書, 辞典) and 乙 (22: 辞書, under the title given) indexed and
// listed; their records.
std::pair<VRDicListDBItem, VRDicListDBItem> ListKouAndOtsu(const test_support::SettingsSandbox& sandbox,
                                                           const std::string& otsuTitle);

// Takes a dictionary's words out of the index files, as a removal does first.
void RemoveFromIndex(const test_support::SettingsSandbox& sandbox, uint32_t id) {
  for (char kind : {'f', 'b'}) EXPECT_TRUE(RemoveDictionaryFromIndex(sandbox.prefFolder() + "/index", id, kind));
}

VRTextItem Entry(const char* headword, const char* reading, const char* body) {
  VRTextItem item;
  item.headword = headword;
  item.forwardKeys = {headword, reading};
  item.body = body;
  return item;
}

// A left press at a row's x (row coordinates) of a list, as the mouse gives it.
void PressRow(QListView* list, int row, int x) {
  const QRect rect = list->visualRect(list->model()->index(row, 0));
  const QPointF at(rect.left() + x, rect.center().y());
  QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &release);
}

int Rows(QListView* list) { return list->model()->rowCount(); }

const std::vector<VRTextItem> kOtsuItems = {Entry("辞書", "じしょ", "<p>otsu jisho</p>")};

std::pair<VRDicListDBItem, VRDicListDBItem> ListKouAndOtsu(const test_support::SettingsSandbox& sandbox,
                                                           const std::string& otsuTitle) {
  const VRDicListDBItem kou = IndexBinaryDictionary(
      sandbox, 21, "甲", {Entry("辞書", "じしょ", "<p>kou jisho</p>"), Entry("辞典", "じてん", "<p>kou jiten</p>")});
  const VRDicListDBItem otsu = IndexBinaryDictionary(sandbox, 22, otsuTitle, kOtsuItems);
  EXPECT_TRUE(WriteDicList(sandbox.prefFolder().c_str(), {kou, otsu}));
  return {kou, otsu};
}

// The normal search for "じ", as the user runs it.
void SearchJi(MainFormControls& c) {
  c.NormalInput->setText(QStringLiteral("じ"));
  c.DoSearch->trigger();
}

}  // namespace

TEST_F(MainFormTest, SearchFillsTheListsAndShowsTheFirstEntry) {
  RegisterTwoDictionaries(sandbox_);
  auto form = Open();
  TestControls(*form).NormalInput->setText(QStringLiteral("じ"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("3"));
  ASSERT_EQ(form->searchWords, std::vector<std::u16string>{u"じ"});
  EXPECT_FALSE(TestControls(*form).NowSearchingPanel->isVisible());
  // Display order: by headword, one headword's hits in the order of the
  // chosen dictionaries.
  ASSERT_EQ(form->searchHits.size(), 3u);
  EXPECT_EQ(form->searchHits[0].dicId, 7u);
  EXPECT_EQ(form->searchHits[1].dicId, 8u);
  EXPECT_EQ(form->searchHits[1].headword, form->searchHits[0].headword);

  // The flat list is the active one: filled, its first row shown in a tab.
  EXPECT_EQ(Rows(TestControls(*form).AbcList), 3);
  EXPECT_EQ(Rows(TestControls(*form).EachDicList), 0);  // filled when its page is shown
  ASSERT_EQ(TestControls(*form).BodyPageControl->count(), 1);
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  EXPECT_TRUE(Shows(browser, QStringLiteral("first entry about dictionaries")));
  EXPECT_EQ(TestControls(*form).BodyPageControl->tabText(0), QStringLiteral("辞書"));
  EXPECT_TRUE(browser->url().toLocalFile().startsWith(QString::fromStdString(sandbox_.prefFolder() + "/h/")));

  // Several rows of the flat list make one page.
  TestControls(*form).AbcList->selectAll();
  form->AbcListClick();
  EXPECT_TRUE(Shows(browser, QStringLiteral("other dictionary's entry")));
  EXPECT_TRUE(Shows(browser, QStringLiteral("second entry, a lexicon")));

  // The next entry of the shown page's first entry, in the same tab.
  ASSERT_TRUE(WaitUntil([&] { return TestControls(*form).GotoNextItem->isEnabled(); }));
  TestControls(*form).menuListEachDic->trigger();
  EXPECT_EQ(Rows(TestControls(*form).EachDicList), 2);  // サンプル, 第二
  EXPECT_EQ(TestControls(*form).EachDicList->model()->index(0, 0).data().toString(), QStringLiteral("サンプル"));
  TestControls(*form).EachDicList->setCurrentIndex(TestControls(*form).EachDicList->model()->index(1, 0));
  form->TreeListClick(TestControls(*form).EachDicList);
  EXPECT_TRUE(Shows(browser, QStringLiteral("other dictionary's entry")));

  // The glyph of the first group opens it below itself; the selection
  // (the second group) stays and its page is shown again.
  PressRow(TestControls(*form).EachDicList, 0, 1);
  EXPECT_EQ(Rows(TestControls(*form).EachDicList), 4);
  EXPECT_TRUE(form->dicGroups[0].expanded);
  ASSERT_EQ(form->SelectedRows(TestControls(*form).EachDicList), std::vector<size_t>{3});
  EXPECT_EQ(TestControls(*form).EachDicList->model()->index(3, 0).data().toString(), QStringLiteral("第二"));
  // Right of the glyph the press selects the group and shows all its entries.
  PressRow(TestControls(*form).EachDicList, 0, 60);
  ASSERT_TRUE(WaitUntil([&] { return form->SelectedRows(TestControls(*form).EachDicList) == std::vector<size_t>{0}; }));
  EXPECT_TRUE(Shows(browser, QStringLiteral("second entry, a lexicon")));
  EXPECT_EQ(Rows(TestControls(*form).EachDicList), 4);
  // Left or Right on the one selected group closes it again.
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(TestControls(*form).EachDicList, &left);
  EXPECT_EQ(Rows(TestControls(*form).EachDicList), 2);

  // The by-word list groups one headword's hits; filled once.
  TestControls(*form).menuListEachWord->trigger();
  EXPECT_EQ(Rows(TestControls(*form).EachWordList), 2);
  TestControls(*form).menuListAbc->trigger();
  TestControls(*form).menuListEachWord->trigger();
  EXPECT_EQ(Rows(TestControls(*form).EachWordList), 2);
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 1);

  // Previous and next entry from the shown page (its first entry is
  // サンプル's first item), always in the same tab.
  TestControls(*form).menuListAbc->trigger();
  TestControls(*form).AbcList->setCurrentIndex(TestControls(*form).AbcList->model()->index(0, 0));
  form->AbcListClick();
  ASSERT_TRUE(Shows(browser, QStringLiteral("first entry about dictionaries")));
  TestControls(*form).GotoPrevItem->trigger();  // the first entry has none before it
  TestControls(*form).GotoNextItem->trigger();
  EXPECT_TRUE(Shows(browser, QStringLiteral("second entry, a lexicon")));
  TestControls(*form).GotoNextItem->trigger();
  EXPECT_TRUE(Shows(browser, QStringLiteral("third entry, a book")));
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 1);
  EXPECT_TRUE(boxes_.shown.empty());

  // A new search empties every list first.
  TestControls(*form).NormalInput->setText(QStringLiteral("ほん"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("1"));
  EXPECT_EQ(Rows(TestControls(*form).AbcList), 1);
  EXPECT_EQ(Rows(TestControls(*form).EachDicList), 0);
  EXPECT_EQ(Rows(TestControls(*form).EachWordList), 0);
}

// What the window shows after each search belongs to that search: no page
// of an earlier one, a count that tells of the lists, a tab named after the
// page it shows, and a word on why a full-text search found nothing.
TEST_F(MainFormTest, NoStaleDisplayAfterASearch) {
  RegisterTwoDictionaries(sandbox_);
  auto form = Open();
  TestControls(*form).NormalInput->setText(QStringLiteral("じ"));
  TestControls(*form).DoSearch->trigger();
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(Shows(browser, QStringLiteral("first entry about dictionaries")));
  const QString firstCaption = TestControls(*form).BodyPageControl->tabText(0);
  EXPECT_FALSE(firstCaption.isEmpty());

  // Back and forward name the tab after the page they show.
  TestControls(*form).GotoNextItem->trigger();
  ASSERT_TRUE(Shows(browser, QStringLiteral("second entry, a lexicon")));
  const QString secondCaption = TestControls(*form).BodyPageControl->tabText(0);
  EXPECT_NE(secondCaption, firstCaption);
  ASSERT_TRUE(WaitUntil([&] { return TestControls(*form).Back->isEnabled(); }));
  TestControls(*form).Back->trigger();
  ASSERT_TRUE(Shows(browser, QStringLiteral("first entry about dictionaries")));
  EXPECT_TRUE(WaitUntil([&] { return TestControls(*form).BodyPageControl->tabText(0) == firstCaption; }))
      << TestControls(*form).BodyPageControl->tabText(0).toStdString() << " / " << firstCaption.toStdString() << " / "
      << browser->title().toStdString();
  TestControls(*form).Forward->trigger();
  ASSERT_TRUE(Shows(browser, QStringLiteral("second entry, a lexicon")));
  EXPECT_TRUE(WaitUntil([&] { return TestControls(*form).BodyPageControl->tabText(0) == secondCaption; }));

  // Nothing found: the page goes, and with it the page commands; a page of
  // the window's own says that the query found nothing.
  TestControls(*form).NormalInput->setText(QStringLiteral("見つからない<語>"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("0"));
  EXPECT_TRUE(WaitUntil([&] { return !browser->HasDocument() && !browser->IsLoading(); }))
      << browser->HasDocument() << browser->IsLoading();
  EXPECT_TRUE(Shows(browser, QStringLiteral("「見つからない<語>」に一致する項目は見つかりませんでした。")));
  EXPECT_EQ(TestControls(*form).BodyPageControl->tabText(0), QStringLiteral("該当なし：見つからな"));
  form->UpdateActions();
  EXPECT_FALSE(TestControls(*form).CopyBody->isEnabled());
  EXPECT_FALSE(TestControls(*form).GotoNextItem->isEnabled());
  EXPECT_TRUE(boxes_.shown.empty());

  // A menu search shows its own count.
  auto* menuBook = new search_test::FakeDictionary(9);
  menuBook->menu = {{"まえがき", 1}, {"凡例", 2}};
  registry_.Set(9, std::unique_ptr<CVRDictionary>(menuBook));
  ToolsFormOf(form->toolWindow())->UpdateDicSetList();  // all dictionaries: 9 among them
  ToolsFormOf(form->toolWindow())->UpdateDicMenu();
  TestControls(*form).MenuSearch->trigger();
  EXPECT_EQ(Rows(TestControls(*form).AbcList), 2);
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("2"));

  // Full text over dictionaries without a full-text index.
  TestControls(*form).NormalFullText->click();
  TestControls(*form).NormalInput->setText(QStringLiteral("entry"));
  TestControls(*form).DoSearch->trigger();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].first, QStringLiteral("選択された辞書には全文検索インデックスがありません"));
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("Vocabrine"));
}

// What the manager does while the window is open reaches the count, the
// three lists and the pages as one: a removal, an index run, index files
// rewritten under an unchanged list; and a search that cannot run again is
// cleared. No tab goes on showing a page of a dictionary that went.
TEST_F(MainFormTest, CountListsAndPagesFollowTheManagersChanges) {
  const VRDicListDBItem kou = IndexBinaryDictionary(
      sandbox_, 21, "甲", {Entry("辞書", "じしょ", "<p>kou jisho</p>"), Entry("辞典", "じてん", "<p>kou jiten</p>")});
  const VRDicListDBItem otsu = IndexBinaryDictionary(sandbox_, 22, "乙", {Entry("辞書", "じしょ", "<p>otsu jisho</p>")});
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {kou, otsu}));
  auto form = Open();
  ASSERT_EQ(registry_.size(), 2u);
  MainFormControls& c = TestControls(*form);
  c.NormalInput->setText(QStringLiteral("じ"));
  c.DoSearch->trigger();
  ASSERT_EQ(c.NormalCount->text(), QStringLiteral("3"));
  // 乙's entry in the current tab and in a second one; the first tab current.
  const auto rowOf = [&](uint32_t dicId) {
    for (size_t i = 0; i < form->searchHits.size(); ++i)
      if (form->searchHits[i].dicId == dicId) return static_cast<int>(i);
    return -1;
  };
  const auto showRow = [&](int row) {
    c.AbcList->setCurrentIndex(c.AbcList->model()->index(row, 0));
    form->AbcListClick();
  };
  ASSERT_GE(rowOf(22), 0);
  BodyBrowser* first = form->GetCurrentBrowser(false);
  showRow(rowOf(22));
  ASSERT_TRUE(Shows(first, QStringLiteral("otsu jisho")));
  form->menuNewTabClick();
  BodyBrowser* second = form->GetCurrentBrowser(false);
  showRow(rowOf(22));
  ASSERT_TRUE(Shows(second, QStringLiteral("otsu jisho")));
  c.BodyPageControl->setCurrentIndex(0);
  const int historyRows = ToolsFormOf(form->toolWindow())->hisListBox->count();

  // 乙 removed: its words leave the index, then the list.
  RemoveFromIndex(sandbox_, 22);
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {kou}));
  // (The index change alone may be taken first.)
  ASSERT_TRUE(WaitUntil([&] { return !registry_.Find(22) && c.NormalCount->text() == QStringLiteral("2"); }, 10000))
      << c.NormalCount->text().toStdString();
  EXPECT_EQ(Rows(c.AbcList), 2);
  EXPECT_EQ(rowOf(22), -1);
  // The first tab shows the first row again, 甲's 辞書 in place of 乙's;
  // the second, which the search does not fill, has no page and says why.
  EXPECT_TRUE(Shows(first, QStringLiteral("kou jisho")));
  EXPECT_EQ(c.BodyPageControl->tabText(0), QStringLiteral("辞書"));
  EXPECT_TRUE(WaitUntil([&] { return !second->HasDocument() && !second->IsLoading(); }));
  EXPECT_EQ(c.BodyPageControl->tabText(1), QStringLiteral("削除：乙"));
  EXPECT_TRUE(Shows(second, QStringLiteral("辞書「乙」は削除されたため、この項目は表示できません。")));
  c.menuListEachDic->trigger();
  ASSERT_EQ(Rows(c.EachDicList), 1);
  EXPECT_EQ(c.EachDicList->model()->index(0, 0).data().toString(), QStringLiteral("甲"));
  c.menuListAbc->trigger();
  // What a refresh shows again is not what the user looked up.
  EXPECT_EQ(ToolsFormOf(form->toolWindow())->hisListBox->count(), historyRows);

  // An index run adds 丙.
  const VRDicListDBItem hei = IndexBinaryDictionary(sandbox_, 23, "丙", {Entry("辞書", "じしょ", "<p>hei jisho</p>")});
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {kou, hei}));
  ASSERT_TRUE(WaitUntil([&] { return c.NormalCount->text() == QStringLiteral("3"); }, 10000))
      << c.NormalCount->text().toStdString();
  EXPECT_EQ(Rows(c.AbcList), 3);
  EXPECT_GE(rowOf(23), 0);

  // The index files change alone (a rebuild taking 甲's words out first).
  RemoveFromIndex(sandbox_, 21);
  ASSERT_TRUE(WaitUntil([&] { return c.NormalCount->text() == QStringLiteral("1"); }, 10000))
      << c.NormalCount->text().toStdString();
  EXPECT_EQ(Rows(c.AbcList), 1);
  EXPECT_TRUE(Shows(first, QStringLiteral("hei jisho")));

  // A random entry cannot be drawn again: when 丙 goes, count, list and
  // page are cleared.
  c.RandomSearch->trigger();
  ASSERT_EQ(Rows(c.AbcList), 1);
  ASSERT_TRUE(Shows(first, QStringLiteral("hei jisho")));
  RemoveFromIndex(sandbox_, 23);
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {kou}));
  ASSERT_TRUE(WaitUntil([&] { return !registry_.Find(23) && Rows(c.AbcList) == 0; }, 10000));
  EXPECT_EQ(c.NormalCount->text(), QStringLiteral("-"));
  EXPECT_TRUE(form->searchHits.empty());
  EXPECT_TRUE(WaitUntil([&] { return !first->HasDocument() && !first->IsLoading(); }));
  EXPECT_TRUE(boxes_.shown.empty());
}

// An index run of the book being read: the manager marks it "not built"
// (the viewer closes it), rebuilds its words and marks it "OK" again. Once
// it is back, the row the user chose is chosen again and its entry shown
// in the current tab, in the flat list and in the by-dictionary list (a hit
// row of an opened group).
TEST_F(MainFormTest, TheEntryBeingReadStaysThroughAnIndexRunOfItsBook) {
  const auto [kou, otsu] = ListKouAndOtsu(sandbox_, "乙");
  auto form = Open();
  MainFormControls& c = TestControls(*form);
  SearchJi(c);
  ASSERT_EQ(c.NormalCount->text(), QStringLiteral("3"));
  QListWidget* history = ToolsFormOf(form->toolWindow())->hisListBox;
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  ASSERT_NE(browser, nullptr);
  auto indexRunOfOtsu = [&, &kou = kou, &otsu = otsu] {
    VRDicListDBItem building = otsu;
    building.status = kDicStatusNotBuilt;
    ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {kou, building}));
    ASSERT_TRUE(WaitUntil([&] { return !registry_.Find(22) && c.NormalCount->text() == QStringLiteral("2"); }, 10000));
    RemoveFromIndex(sandbox_, 22);
    IndexBinaryDictionary(sandbox_, 22, "乙", kOtsuItems);
    ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {kou, otsu}));
    ASSERT_TRUE(WaitUntil([&] { return registry_.Find(22) && c.NormalCount->text() == QStringLiteral("3"); }, 10000));
  };
  const auto hitOfRow = [&](QListView* list, int row) {
    return list->model()->index(row, 0).data(Qt::DisplayRole).toString();
  };

  // The flat list: 乙's 辞書 is the second row (甲's comes first).
  c.AbcList->setCurrentIndex(c.AbcList->model()->index(1, 0));
  form->AbcListClick();
  ASSERT_EQ(form->searchHits[1].dicId, 22u);
  ASSERT_TRUE(Shows(browser, QStringLiteral("otsu jisho")));
  int historyRows = history->count();
  indexRunOfOtsu();
  EXPECT_EQ(form->SelectedRows(c.AbcList), std::vector<size_t>{1});
  EXPECT_EQ(form->searchHits[1].dicId, 22u);
  EXPECT_TRUE(Shows(browser, QStringLiteral("otsu jisho")));
  EXPECT_EQ(c.BodyPageControl->tabText(0), QStringLiteral("辞書"));
  // What a refresh shows again is not what the user looked up.
  EXPECT_EQ(history->count(), historyRows);

  // The by-dictionary list: 乙's group opened, its hit row chosen.
  c.menuListEachDic->trigger();
  ASSERT_EQ(Rows(c.EachDicList), 2);
  ASSERT_EQ(hitOfRow(c.EachDicList, 1), QStringLiteral("乙"));
  PressRow(c.EachDicList, 1, 1);  // the glyph: the group opens
  ASSERT_TRUE(WaitUntil([&] { return Rows(c.EachDicList) == 3; }));
  c.EachDicList->setCurrentIndex(c.EachDicList->model()->index(2, 0));
  form->TreeListClick(c.EachDicList);
  ASSERT_TRUE(Shows(browser, QStringLiteral("otsu jisho")));
  historyRows = history->count();
  indexRunOfOtsu();
  EXPECT_EQ(Rows(c.EachDicList), 3);
  EXPECT_EQ(form->SelectedRows(c.EachDicList), std::vector<size_t>{2});
  EXPECT_TRUE(Shows(browser, QStringLiteral("otsu jisho")));
  EXPECT_EQ(history->count(), historyRows);
  EXPECT_TRUE(boxes_.shown.empty());
}

// While the only book with hits is being indexed, the tab that showed its
// entry says that the book cannot be used now (not that the query finds
// nothing); when the book is back, so is its entry.
TEST_F(MainFormTest, WhileItsBookIsIndexedTheTabSaysSo) {
  const VRDicListDBItem otsu = IndexBinaryDictionary(sandbox_, 22, "乙", kOtsuItems);
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {otsu}));
  auto form = Open();
  MainFormControls& c = TestControls(*form);
  SearchJi(c);
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(Shows(browser, QStringLiteral("otsu jisho")));
  VRDicListDBItem building = otsu;
  building.status = kDicStatusNotBuilt;
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {building}));
  ASSERT_TRUE(WaitUntil([&] { return !registry_.Find(22) && c.NormalCount->text() == QStringLiteral("0"); }, 10000));
  EXPECT_TRUE(Shows(browser, QStringLiteral("辞書「乙」は現在使用できないため、この項目は表示できません。")));
  EXPECT_EQ(c.BodyPageControl->tabText(0), QStringLiteral("使用不可：乙"));
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {otsu}));
  ASSERT_TRUE(WaitUntil([&] { return registry_.Find(22) && c.NormalCount->text() == QStringLiteral("1"); }, 10000));
  EXPECT_TRUE(Shows(browser, QStringLiteral("otsu jisho")));
  EXPECT_EQ(form->SelectedRows(c.AbcList), std::vector<size_t>{0});
  EXPECT_TRUE(boxes_.shown.empty());
}

// Back, forward and the history going to a page of a book removed while
// the window is open, and a tab that showed it: each says that the book
// was removed, and the pages of the books that stay show as before.
TEST_F(MainFormTest, BackForwardHistoryAndTabsIntoARemovedBookSaySo) {
  const VRDicListDBItem kou = ListKouAndOtsu(sandbox_, "乙&<b>").first;
  auto form = Open();
  MainFormControls& c = TestControls(*form);
  SearchJi(c);
  ASSERT_EQ(c.NormalCount->text(), QStringLiteral("3"));
  const auto showRow = [&](int row) {
    c.AbcList->setCurrentIndex(c.AbcList->model()->index(row, 0));
    form->AbcListClick();
  };
  // The first tab: 乙's 辞書, then 甲's 辞典; a second tab: 乙's 辞書.
  BodyBrowser* first = form->GetCurrentBrowser(false);
  ASSERT_EQ(form->searchHits[1].dicId, 22u);
  showRow(1);
  ASSERT_TRUE(Shows(first, QStringLiteral("otsu jisho")));
  const QString otsuPage = first->url().fileName();
  form->menuNewTabClick();
  BodyBrowser* second = form->GetCurrentBrowser(false);
  showRow(1);
  ASSERT_TRUE(Shows(second, QStringLiteral("otsu jisho")));
  c.BodyPageControl->setCurrentIndex(0);
  showRow(2);
  ASSERT_TRUE(Shows(first, QStringLiteral("kou jiten")));

  RemoveFromIndex(sandbox_, 22);
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), {kou}));
  ASSERT_TRUE(WaitUntil([&] { return !registry_.Find(22) && c.NormalCount->text() == QStringLiteral("2"); }, 10000));
  const QString said = QStringLiteral("辞書「乙&<b>」は削除されたため、この項目は表示できません。");
  // The tab that showed it; its caption names the book as written.
  EXPECT_TRUE(Shows(second, said));
  EXPECT_EQ(c.BodyPageControl->tabText(1), QStringLiteral("削除：乙&&<b>"));
  // The current tab still shows 甲's entry; back goes to 乙's page, which
  // says why; forward comes back.
  EXPECT_TRUE(Shows(first, QStringLiteral("kou jiten")));
  ASSERT_TRUE(WaitUntil([&] { return c.Back->isEnabled(); }));
  c.Back->trigger();
  EXPECT_TRUE(Shows(first, said));
  EXPECT_TRUE(WaitUntil([&] { return c.BodyPageControl->tabText(0) == QStringLiteral("削除：乙&&<b>"); }))
      << c.BodyPageControl->tabText(0).toStdString();
  ASSERT_TRUE(WaitUntil([&] { return c.Forward->isEnabled(); }));
  c.Forward->trigger();
  EXPECT_TRUE(Shows(first, QStringLiteral("kou jiten")));
  // The history row of 乙's page.
  TToolsForm* tools = ToolsFormOf(form->toolWindow());
  int row = -1;
  for (int i = 0; i < tools->hisListBox->count(); ++i)
    if (tools->hisListBox->item(i)->data(Qt::UserRole).toString() == otsuPage) row = i;
  ASSERT_GE(row, 0);
  tools->hisListBox->clearSelection();
  tools->hisListBox->item(row)->setSelected(true);
  tools->hisShowClick();
  EXPECT_TRUE(Shows(first, said));
  EXPECT_EQ(c.BodyPageControl->tabText(0), QStringLiteral("削除：乙&&<b>"));

  // The second tab goes on to 甲's entry: back passes the page that said
  // so (the window's own) and comes to 乙's page, which says so again;
  // forward returns the same way.
  c.BodyPageControl->setCurrentIndex(1);
  showRow(0);
  ASSERT_TRUE(Shows(second, QStringLiteral("kou jisho")));
  const auto step = [&](QAction* action, const QString& shown, const QString& caption) {
    ASSERT_TRUE(WaitUntil([&] { return action->isEnabled(); }));
    action->trigger();
    // The page that says so may already be the one shown: the step is
    // over when its navigation is, not when the text is there.
    ASSERT_TRUE(WaitUntil([&] { return !second->IsLoading(); }));
    EXPECT_TRUE(Shows(second, shown)) << shown.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return c.BodyPageControl->tabText(1) == caption; }))
        << c.BodyPageControl->tabText(1).toStdString();
  };
  const QString removed = QStringLiteral("削除：乙&&<b>");
  step(c.Back, said, removed);
  step(c.Back, said, removed);
  EXPECT_FALSE(second->CanGoBack());
  step(c.Forward, said, removed);
  step(c.Forward, QStringLiteral("kou jisho"), QStringLiteral("辞書"));
  EXPECT_TRUE(boxes_.shown.empty());
}

// A title is shown as written, and a retitle at once, wherever the window
// names a dictionary: the dictionary menu (an '&' is no accelerator mark),
// the window's caption, the by-dictionary list, the tool window's sets and
// the user dictionary editor. A title left empty is shown as its file name.
TEST_F(MainFormTest, TitlesAreShownAsWrittenAndARetitleAtOnce) {
  RegisterTwoDictionaries(sandbox_);
  std::vector<VRDicListDBItem> list;
  ReadDicList(sandbox_.prefFolder().c_str(), list);
  list[1].displayName = "";
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));
  auto form = Open();
  MainFormControls& c = TestControls(*form);
  c.NormalInput->setText(QStringLiteral("じしょ"));
  c.DoSearch->trigger();
  c.menuListEachDic->trigger();
  ASSERT_EQ(Rows(c.EachDicList), 2);
  auto menuItem = [&](uint32_t id) -> QAction* {
    for (QAction* a : c.DicMenu->actions())
      if (!a->isSeparator() && a->data().toInt() == int(id)) return a;
    return nullptr;
  };
  TToolsForm* tools = ToolsFormOf(form->toolWindow());
  TUserDicEditorForm* editor = UserDicEditorOf(form->userDicEditorWindow());
  auto names = [&](const QString& seven, const QString& eight) {
    SCOPED_TRACE(seven.toStdString());
    QAction* a7 = menuItem(7);
    QAction* a8 = menuItem(8);
    ASSERT_TRUE(a7 && a8);
    // The text Qt shows: each "&&" one ampersand, the one accelerator the
    // menu gives.
    EXPECT_EQ(a7->text(), QString(seven).replace(QStringLiteral("&"), QStringLiteral("&&")) + QStringLiteral("(&B)"));
    EXPECT_EQ(QKeySequence::mnemonic(a7->text()), QKeySequence(Qt::ALT | Qt::Key_B));
    EXPECT_EQ(a8->text(), eight + QStringLiteral("(&C)"));
    a7->trigger();
    EXPECT_EQ(form->windowHandle()->title(), seven);
    EXPECT_EQ(c.EachDicList->model()->index(0, 0).data().toString(), seven);
    EXPECT_EQ(c.EachDicList->model()->index(1, 0).data().toString(), eight);
    QStringList set;
    for (int i = 0; i < tools->dicDicList->count(); ++i) set << tools->dicDicList->item(i)->text();
    EXPECT_EQ(set, (QStringList{seven, eight}));
    ASSERT_EQ(editor->DicSelector->count(), 2);
    EXPECT_EQ(editor->DicSelector->itemText(0), seven);
    EXPECT_EQ(editor->DicSelector->itemText(1), eight);
    form->CheckDicMenuItem(c.N9);
  };
  names(QStringLiteral("サンプル"), QStringLiteral("eight.html"));

  // The manager retitles サンプル: its file and the list, as it does.
  const std::string title = "R&D [*] t-->\"<!--&amp;";
  ASSERT_TRUE(WriteUserDicInfo(list[0].sourcePath.c_str(), title.c_str(), ""));
  list[0].displayName = title;
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));
  ASSERT_TRUE(WaitUntil([&] { return form->dicList[0].displayName == title; }, 10000));
  QCoreApplication::processEvents();
  names(QString::fromStdString(title), QStringLiteral("eight.html"));
  // The open dictionary carries the new title, which its next save from
  // the editor writes into its file.
  CVRDictionary* seven = registry_.Find(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->displayName, title);
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(MainFormTest, SearchesWithoutAnIndexKindOrWithAFailingFormulaShowADash) {
  RegisterTwoDictionaries(sandbox_);
  auto form = Open();
  TestControls(*form).NormalForward->click();  // no kind left
  TestControls(*form).NormalInput->setText(QStringLiteral("じ"));
  // The box must take the keys and clicks that close it.
  QLineEdit typedIntoTheBox;
  boxes_.whileShown = [&] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QCoreApplication::sendEvent(&typedIntoTheBox, &key);
  };
  TestControls(*form).DoSearch->trigger();
  boxes_.whileShown = nullptr;
  EXPECT_EQ(typedIntoTheBox.text(), QStringLiteral("q"));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].first, QStringLiteral("[前][後][キ][全]のうち1つ以上を選択して下さい"));
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("インデックスが指定されていません"));
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("-"));
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 0);

  // Custom search: field A forward "じ", field B empty, formula A&B.
  TestControls(*form).menuCustomSearch->trigger();
  TestControls(*form).CustomUseFormula->click();
  TestControls(*form).CustomFormula->setText(QStringLiteral("a&b"));
  form->customFields[0].input->setText(QStringLiteral("じ"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(form->customFields[0].countLabel->text(), QStringLiteral("3"));
  EXPECT_EQ(form->customFields[1].countLabel->text(), QStringLiteral("-"));
  EXPECT_EQ(TestControls(*form).CustomCount->text(), QStringLiteral("-"));
  EXPECT_EQ(Rows(TestControls(*form).AbcList), 0);
  // And: the empty field does not count.
  TestControls(*form).CustomAnd->click();
  form->customFields[2].selector->setCurrentIndex(kCustomKeyword);
  form->customFields[2].input->setText(QStringLiteral("dictionary"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(form->customFields[2].countLabel->text(), QStringLiteral("2"));
  EXPECT_EQ(TestControls(*form).CustomCount->text(), QStringLiteral("2"));
  EXPECT_EQ(Rows(TestControls(*form).AbcList), 2);
  EXPECT_EQ(form->searchWords, (std::vector<std::u16string>{u"じ", u"dictionary"}));

  // Menu search over dictionaries without menus: nothing, counts as they were.
  TestControls(*form).MenuSearch->trigger();
  EXPECT_EQ(Rows(TestControls(*form).AbcList), 0);
  EXPECT_EQ(TestControls(*form).CustomCount->text(), QStringLiteral("2"));
  // Random search: one entry, shown.
  TestControls(*form).RandomSearch->trigger();
  EXPECT_EQ(form->searchHits.size(), 1u);
  EXPECT_EQ(Rows(TestControls(*form).AbcList), 1);

  // The by-headword list shows headwords lower-cased unless use_small_letter is off.
  TestControls(*form).menuNormalSearch->trigger();
  TestControls(*form).NormalKeyword->click();
  TestControls(*form).NormalInput->setText(QStringLiteral("dictionary"));
  TestControls(*form).menuListEachWord->trigger();
  for (bool small : {true, false}) {
    TestControls(*form).DoSearch->trigger();
    EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("2"));
    ASSERT_EQ(Rows(TestControls(*form).EachWordList), 1);
    EXPECT_EQ(TestControls(*form).EachWordList->model()->index(0, 0).data().toString(),
              small ? QStringLiteral("dictionary") : QStringLiteral("DICTIONARY"));
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
    ASSERT_TRUE(reg.WriteBool("use_small_letter", false));
  }
}

// The by-headword list shows a headword as written, not as the index keeps
// it (katakana in hiragana, capitals).
TEST_F(MainFormTest, TheByHeadwordListShowsHeadwordsAsWritten) {
  VRTextItem cafe;
  cafe.headword = "猫カフェ";
  cafe.forwardKeys = {"猫カフェ"};
  cafe.body = "<p>cat cafe</p>";
  VRTextItem tower = cafe;
  tower.headword = tower.forwardKeys[0] = "猫タワー";
  window_test::RegisterTextDictionary(sandbox_, "猫", {cafe, tower});
  auto form = Open();
  TestControls(*form).menuListEachWord->trigger();
  TestControls(*form).NormalInput->setText(QStringLiteral("猫"));
  TestControls(*form).DoSearch->trigger();
  ASSERT_EQ(Rows(TestControls(*form).EachWordList), 2);
  QAbstractItemModel* rows = TestControls(*form).EachWordList->model();
  EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("猫カフェ"));
  EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("猫タワー"));
}

// Every key form of a word finds its written headword, the vu syllables
// among them, and a headword as written keeps its own case: only a key the
// list shows in place of one is lower-cased.
TEST_F(MainFormTest, TheByHeadwordListShowsEveryHeadwordAsWrittenInItsOwnCase) {
  std::vector<VRTextItem> items;
  for (const char* word : {"ヴァイオリン", "ヴィーナス", "ＣＤ－ＲＯＭ"}) {
    VRTextItem item;
    item.headword = word;
    item.forwardKeys = {word};
    item.body = "<p>word</p>";
    items.push_back(item);
  }
  window_test::RegisterTextDictionary(sandbox_, "words", items);
  auto form = Open();
  TestControls(*form).menuListEachWord->trigger();
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"ヴァイオリン", "ヴァイオリン"},
      {"ゔぃーなす", "ヴィーナス"},
      {"cd-rom", "ＣＤ－ＲＯＭ"},
  };
  for (const auto& c : cases) {
    TestControls(*form).NormalInput->setText(QString::fromUtf8(c.typed));
    TestControls(*form).DoSearch->trigger();
    ASSERT_EQ(Rows(TestControls(*form).EachWordList), 1) << c.typed;
    EXPECT_EQ(TestControls(*form).EachWordList->model()->index(0, 0).data().toString(), QString::fromUtf8(c.shown))
        << c.typed;
  }
}

// Two user dictionaries of one title, in folders whose names differ near
// the book and far from it (and read as markup, if a page took them so):
// every list, the page footer, the history, the menu and the editor name
// them by the folder nearest to the book, as text.
TEST_F(MainFormTest, BooksOfOneTitleAreNamedApartWhereverADictionaryIsNamed) {
  std::vector<VRDicListDBItem> list;
  for (auto [id, folder, body] : {std::tuple{7u, "alice/dics/<b>one", "<p>the first one</p>"},
                                  std::tuple{8u, "bob/dics/<b>two", "<p>the second one</p>"}}) {
    VRTextItem item;
    item.headword = "辞書";
    item.forwardKeys = {"辞書", "じしょ"};
    item.body = body;
    list.push_back(window_test::TextDictionaryRecord(sandbox_, "名称未設定", std::string(folder) + "/名称未設定.html",
                                                     "0123456789ABCDEF0123456789ABCDE" + std::to_string(id), id,
                                                     {item}));
  }
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));
  auto form = Open();
  TestControls(*form).NormalInput->setText(QStringLiteral("じしょ"));
  TestControls(*form).DoSearch->trigger();
  ASSERT_EQ(form->searchHits.size(), 2u);
  const QString one = QStringLiteral("（<b>one）"), two = QStringLiteral("（<b>two）");

  // The flat list: each headword with its mark.
  QAbstractItemModel* flat = TestControls(*form).AbcList->model();
  EXPECT_EQ(flat->index(0, 0).data(kResultHitMarkRole).toString(), one);
  EXPECT_EQ(flat->index(1, 0).data(kResultHitMarkRole).toString(), two);
  // The page footer, read back from the page: the mark as text, not markup.
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  EXPECT_TRUE(Shows(browser, QStringLiteral("the first one")));
  EXPECT_TRUE(Shows(browser, QStringLiteral("名称未設定") + one));
  // The history.
  QListWidget* history = ToolsFormOf(form->toolWindow())->hisListBox;
  ASSERT_GT(history->count(), 0);
  EXPECT_EQ(history->item(0)->text(), QStringLiteral("辞書") + one);

  // The by-dictionary list names the groups; the by-headword list marks the hits.
  TestControls(*form).menuListEachDic->trigger();
  QAbstractItemModel* byDic = TestControls(*form).EachDicList->model();
  EXPECT_EQ(byDic->index(0, 0).data().toString(), QStringLiteral("名称未設定") + one);
  EXPECT_EQ(byDic->index(1, 0).data().toString(), QStringLiteral("名称未設定") + two);
  TestControls(*form).menuListEachWord->trigger();
  PressRow(TestControls(*form).EachWordList, 0, 1);
  QAbstractItemModel* byWord = TestControls(*form).EachWordList->model();
  ASSERT_EQ(byWord->rowCount(), 3);
  EXPECT_EQ(byWord->index(0, 0).data(kResultHitMarkRole).toString(), QString());  // the group row
  EXPECT_EQ(byWord->index(1, 0).data(kResultHitMarkRole).toString(), one);
  EXPECT_EQ(byWord->index(2, 0).data(kResultHitMarkRole).toString(), two);

  // The dictionary menu and the user dictionary editor.
  QStringList menu;
  for (QAction* a : TestControls(*form).DicMenu->actions()) menu << a->text();
  EXPECT_TRUE(menu.join(QStringLiteral("|")).contains(QStringLiteral("名称未設定") + one)) << menu.join("|").toStdString();
  EXPECT_TRUE(menu.join(QStringLiteral("|")).contains(QStringLiteral("名称未設定") + two));
  TUserDicEditorForm* editor = UserDicEditorOf(form->userDicEditorWindow());
  ASSERT_EQ(editor->DicSelector->count(), 2);
  EXPECT_EQ(editor->DicSelector->itemText(0), QStringLiteral("名称未設定") + one);
  EXPECT_EQ(editor->DicSelector->itemText(1), QStringLiteral("名称未設定") + two);
}

// A '&' in a headword and in the folder that tells books of one title
// apart: the history row shows both as written, the history keeps the
// caption as a tab takes it, and the tab of the row shown again reads the
// same (no '&' taken for the mark of an accelerator).
TEST_F(MainFormTest, AnAmpersandShowsAsWrittenInTheHistoryAndInTheTabOfItsRow) {
  std::vector<VRDicListDBItem> list;
  for (auto [id, folder] : {std::pair{7u, "alice/R&D"}, std::pair{8u, "bob/Q&A"}}) {
    VRTextItem item;
    item.headword = "A&B";
    item.forwardKeys = {"あんど"};
    item.body = "<p>and</p>";
    list.push_back(window_test::TextDictionaryRecord(sandbox_, "題", std::string(folder) + "/題.html",
                                                     "0123456789ABCDEF0123456789ABCDE" + std::to_string(id), id,
                                                     {item}));
  }
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));
  auto form = Open();
  TestControls(*form).NormalInput->setText(QStringLiteral("あんど"));
  TestControls(*form).DoSearch->trigger();
  ASSERT_EQ(form->searchHits.size(), 2u);
  QTabWidget* tabs = TestControls(*form).BodyPageControl;
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("A&&B"));

  TToolsForm* tools = ToolsFormOf(form->toolWindow());
  ASSERT_EQ(tools->hisListBox->count(), 1);
  EXPECT_EQ(tools->hisListBox->item(0)->text(), QStringLiteral("A&B（R&D）"));
  std::string file;
  ASSERT_TRUE(platform::ReadWholeFile(sandbox_.prefFolder() + "/" + kHistoryFileName, file));
  const std::vector<HistoryRecord> kept = ParseHistory(ByteView(file.data(), file.size()));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].caption, u"A&&B（R&&D）");

  tabs->setTabText(tabs->currentIndex(), QStringLiteral("x"));
  tools->hisListBox->item(0)->setSelected(true);
  tools->hisShowClick();
  EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("A&&B（R&&D）"));
  EXPECT_EQ(tools->hisListBox->item(0)->text(), QStringLiteral("A&B（R&D）"));
}

TEST_F(MainFormTest, IncrementalSearchRunsOnIdleForEachNewText) {
  RegisterTwoDictionaries(sandbox_);
  auto form = Open();
  form->activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return form->isActiveWindow(); }, 5000));
  form->incrementalSearchMin = 2;
  TestControls(*form).NormalInput->setText(QStringLiteral("じし"));
  form->ApplicationEventsIdle();
  EXPECT_TRUE(form->searchHits.empty());  // incremental search is off
  TestControls(*form).menuIncrementalSearch->trigger();
  EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("\u2206 ")));
  form->ApplicationEventsIdle();
  EXPECT_EQ(form->searchHits.size(), 2u);
  EXPECT_EQ(TestControls(*form).NormalCount->text(), QStringLiteral("2"));
  EXPECT_FALSE(form->incrementalSearchRunning);
  EXPECT_EQ(TestControls(*form).BodyPageControl->count(), 1);
  EXPECT_TRUE(form->searchWords.size() == 1);
  // A text that finds nothing: the page of the earlier one goes, and a page
  // says that this one found nothing, the tab named for it.
  TestControls(*form).NormalInput->setText(QStringLiteral("ゆめ"));
  form->ApplicationEventsIdle();
  EXPECT_TRUE(form->searchHits.empty());
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(Shows(browser, QStringLiteral("「ゆめ」に一致する項目は見つかりませんでした。")));
  EXPECT_EQ(TestControls(*form).BodyPageControl->tabText(0), QStringLiteral("該当なし：ゆめ"));
  // The same text does not search again; a shorter one searches nothing.
  form->ClearResults();
  form->ApplicationEventsIdle();
  EXPECT_TRUE(form->searchHits.empty());
  TestControls(*form).NormalInput->setText(QStringLiteral("じ"));
  form->ApplicationEventsIdle();
  EXPECT_TRUE(form->searchHits.empty());
  // Not while the full-text button is down.
  TestControls(*form).NormalFullText->click();
  TestControls(*form).NormalInput->setText(QStringLiteral("じて"));
  form->ApplicationEventsIdle();
  EXPECT_TRUE(form->searchHits.empty());
}

namespace {

// Searched directly, and slow: its partial search runs until the search is
// asked to stop (or ten seconds pass).
class SlowDictionary : public CVRDictionary {
 public:
  SlowDictionary() : CVRDictionary("slow", "", 50, "") {}
  bool IsSearchedDirectly() const override { return true; }
  uint32_t SearchPartial(const std::u16string&, char, bool, std::vector<VRSearchResultItem>& hits) override {
    QElapsedTimer timer;
    timer.start();
    while (!(stopped = SearchAbortRequested()) && timer.elapsed() < 10000) QThread::msleep(2);
    return static_cast<uint32_t>(hits.size());
  }
  bool stopped = false;
};

// Opens `slow` in the running window (set 0 takes the dictionary opened after
// the window, as at a reload) and readies a custom partial search that reaches it.
template <class Slow>
Slow* ReadySlowSearch(TVocabrineMainForm& form, DictionaryRegistry& registry, std::unique_ptr<Slow> owned) {
  Slow* slow = owned.get();
  registry.Set(50, std::move(owned));
  VRDicListDBItem record;
  record.id = 50;
  record.useForwardIndex = 1;
  form.dicList.push_back(record);
  ToolsFormOf(form.toolWindow())->UpdateDicSetList();
  ToolsFormOf(form.toolWindow())->UpdateDicMenu();

  TestControls(form).menuCustomSearch->trigger();
  form.customFields[0].selector->setCurrentIndex(kCustomPartial);
  form.CustomIndexSelectorChanged(form.customFields[0].selector);
  form.customFields[0].input->setText(QStringLiteral("x"));
  return slow;
}

}  // namespace

// Asks the window to close from inside its search, as a termination signal
// or the window manager's close button does while the search lets events through.
class ClosingDictionary : public SlowDictionary {
 public:
  uint32_t SearchPartial(const std::u16string& word, char kind, bool exact, std::vector<VRSearchResultItem>& hits) override {
    if (window) window->close();
    return SlowDictionary::SearchPartial(word, kind, exact, hits);
  }
  QWidget* window = nullptr;
};

TEST_F(MainFormTest, AWindowClosedDuringASearchStopsItAndClosesWhenItEnds) {
  auto form = Open();
  ClosingDictionary* slow = ReadySlowSearch(*form, registry_, std::make_unique<ClosingDictionary>());
  slow->window = form.get();
  QElapsedTimer timer;
  timer.start();
  TestControls(*form).DoSearch->trigger();
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_TRUE(slow->stopped);
  EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }, 5000));
}

TEST_F(MainFormTest, EscapeStopsALongSearchWhileOtherInputWaits) {
  auto form = Open();
  SlowDictionary* slow = ReadySlowSearch(*form, registry_, std::make_unique<SlowDictionary>());
  // Typed while the search runs: Escape stops it; the letter is dropped.
  QCoreApplication::postEvent(form->customFields[1].input,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  QCoreApplication::postEvent(form->customFields[1].input, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  QCoreApplication::postEvent(form->customFields[1].input,
                              new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  QElapsedTimer timer;
  timer.start();
  TestControls(*form).DoSearch->trigger();
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_TRUE(slow->stopped);
  EXPECT_FALSE(TestControls(*form).NowSearchingLongPanel->isVisible());
  EXPECT_TRUE(form->customFields[1].input->text().isEmpty());
  EXPECT_FALSE(IsEscapeKeyDown());
}

namespace {

// The manager changes the list while a long search lets events through: the
// change is taken once the search has ended, not inside it, where the
// engine and the dictionaries it searches are in use.
class ListChangingDictionary : public SlowDictionary {
 public:
  uint32_t SearchPartial(const std::u16string&, char, bool, std::vector<VRSearchResultItem>&) override {
    if (change) std::exchange(change, nullptr)();
    // Long enough for the change to settle; events go through meanwhile.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) {
      SearchAbortRequested();
      QThread::msleep(5);
    }
    if (form) nameDuringSearch = form->dicList.at(0).displayName;
    return 0;
  }
  std::function<void()> change;
  TVocabrineMainForm* form = nullptr;
  std::string nameDuringSearch;
};

}  // namespace

TEST_F(MainFormTest, AListChangedDuringASearchIsTakenWhenItEnds) {
  RegisterSampleDictionary();
  auto form = Open();
  ListChangingDictionary* slow = ReadySlowSearch(*form, registry_, std::make_unique<ListChangingDictionary>());
  slow->form = form.get();
  slow->change = [&] {
    std::vector<VRDicListDBItem> list;
    ReadDicList(sandbox_.prefFolder().c_str(), list);
    list.at(0).displayName = "サンプル改";
    ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));
  };
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(slow->nameDuringSearch, "サンプル");
  EXPECT_TRUE(WaitUntil([&] { return form->dicList.at(0).displayName == "サンプル改"; }, 10000));
}

