#include "viewer/forms/tools_form.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/encoding.h"
#include "dictionary/dic_list.h"
#include "platform/file.h"
#include "platform/qt/window_bus.h"
#include "platform/registry.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"
#include "viewer/copy_data.h"
#include "viewer/forms/body_browser.h"
#include "viewer/forms/main_form.h"
#include "viewer/forms/url_edit_form.h"
#include "viewer/forms/version_form.h"
#include "viewer/tool_files.h"

namespace {

namespace fs = std::filesystem;
using window_test::WaitUntil;

class ToolsFormTest : public testing::Test {
 protected:
  // Text user dictionaries with the ids, each with one entry "word<id>".
  void RegisterDictionaries(const std::vector<uint32_t>& ids) {
    std::vector<VRDicListDBItem> list;
    for (uint32_t id : ids) {
      char code[33];
      std::snprintf(code, sizeof code, "%032X", id);
      VRTextItem item;
      item.headword = "word" + std::to_string(id);
      item.forwardKeys = {item.headword};
      item.body = "<p>entry " + std::to_string(id) + "</p>";
      const std::string file = "userdic/d" + std::to_string(id) + ".html";
      sandbox_.WritePref(file, fixtures::TextDicFileBytes("dic" + std::to_string(id), code, {item}));
      VRDicListDBItem r;
      r.status = "-";
      r.displayName = "dic" + std::to_string(id);
      r.formatName = "VRText";
      r.sourcePath = sandbox_.prefFolder() + "/" + file;
      r.code = code;
      r.id = id;
      r.useForwardIndex = 1;
      list.push_back(r);
    }
    ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));
  }

  std::unique_ptr<TVocabrineMainForm> Open() {
    auto form = std::make_unique<TVocabrineMainForm>(registry_);
    form->FormCreate();
    QCoreApplication::processEvents();  // what the window tells once it is up
    return form;
  }

  std::string Pref(const std::string& name) const { return sandbox_.prefFolder() + "/" + name; }
  std::string ReadPref(const std::string& name) const {
    std::string bytes;
    platform::ReadFile(Pref(name), bytes);
    return bytes;
  }
  static std::vector<QString> Rows(const QListWidget* list) {
    std::vector<QString> rows;
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text());
    return rows;
  }
  static std::vector<QString> MenuCaptions(const TVocabrineMainForm& form) {
    std::vector<QString> captions;
    for (QAction* a : TestControls(form).DicMenu->actions()) captions.push_back(a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
  }
  static QAction* MenuItem(const TVocabrineMainForm& form, int tag) {
    for (QAction* a : TestControls(form).DicMenu->actions())
      if (!a->isSeparator() && a->data().toInt() == tag) return a;
    return nullptr;
  }

  test_support::SettingsSandbox sandbox_;
  window_test::MessageBoxRecorder boxes_;
  window_test::ShellRecorder shell_;
  DictionaryRegistry registry_;
};

TEST_F(ToolsFormTest, DictionarySetsBuildTheMenuAndASavedSetReachesFileAndMenu) {
  RegisterDictionaries({5, 2, 9});
  auto form = Open();
  TToolsForm& tools = *ToolsFormOf(form->toolWindow());
  EXPECT_TRUE(tools.isVisible());  // shown at start without a stored choice
  EXPECT_EQ(tools.windowTitle(), QStringLiteral("Vocabrine -Tools"));
  EXPECT_EQ(tools.ToolsPageControl->currentIndex(), 0);

  // Set 0 from the open dictionaries, all grayed; nothing written yet.
  EXPECT_EQ(Rows(tools.dicDicSetList), std::vector<QString>{QStringLiteral("すべての辞書")});
  EXPECT_EQ(Rows(tools.dicDicList), (std::vector<QString>{"dic2", "dic5", "dic9"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tools.dicDicList->item(i)->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(tools.dicRemoveSet->isEnabled());
  EXPECT_FALSE(fs::exists(Pref(kDicSetFileName)));
  EXPECT_EQ(MenuCaptions(*form), (std::vector<QString>{QStringLiteral("すべての辞書(&A)"), "-", "dic2(&B)",
                                                        "dic5(&C)", "dic9(&D)"}));
  EXPECT_EQ(TestControls(*form).DicMenu->actions()[0]->shortcut(), QKeySequence(Qt::Key_F2));
  EXPECT_EQ(TestControls(*form).DicMenu->actions()[4]->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("すべての辞書"));

  // Checking a box of set 0 puts it back to grayed.
  tools.dicDicList->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(tools.dicDicList->item(1)->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(tools.dicSaveSet->isEnabled());

  // A new set lists every dictionary unchecked; checking one and saving
  // writes the file, and the menu gets the set.
  tools.inputBox = [](const QString& caption, const QString&, const QString& text) -> std::optional<QString> {
    EXPECT_EQ(caption, QStringLiteral("辞書セットの名称"));
    EXPECT_EQ(text, QStringLiteral("新規辞書セット"));
    return QStringLiteral("mine");
  };
  tools.dicNewSet->click();
  EXPECT_EQ(Rows(tools.dicDicSetList), (std::vector<QString>{QStringLiteral("すべての辞書"), "mine"}));
  EXPECT_EQ(tools.dicDicSetList->currentRow(), 1);
  EXPECT_EQ(tools.dicDicList->item(0)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(tools.dicRemoveSet->isEnabled());
  EXPECT_EQ(MenuCaptions(*form).size(), 5u);  // not in the menu before a save
  tools.dicDicList->item(2)->setCheckState(Qt::Checked);  // dic9
  EXPECT_TRUE(tools.dicSaveSet->isEnabled());
  tools.dicSaveSet->click();
  EXPECT_FALSE(tools.dicSaveSet->isEnabled());
  const std::vector<VRDicSet> expected = {{kAllDictionariesSetName, {2, 5, 9}}, {"mine", {9}}};
  EXPECT_EQ(ReadPref(kDicSetFileName), SerializeDicSets(expected));
  EXPECT_EQ(MenuCaptions(*form), (std::vector<QString>{QStringLiteral("すべての辞書(&A)"), "-", "mine(&B)", "-",
                                                        "dic2(&C)", "dic5(&D)", "dic9(&E)"}));

  // The set in the menu searches its dictionaries and names the caption.
  MenuItem(*form, -1)->trigger();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("mine"));
  std::vector<uint32_t> ids;
  form->GetSearchDictionaryIds(ids);
  EXPECT_EQ(ids, std::vector<uint32_t>{9});

  // "検索" on a dictionary row checks that dictionary and searches it alone.
  tools.dicDicSetList->setCurrentRow(0);
  tools.dicDicSetListClick();
  tools.dicDicList->setCurrentRow(1);
  tools.dicDicListClick();
  ASSERT_TRUE(tools.dicSearch->isEnabled());
  TestControls(*form).NormalInput->setText(QStringLiteral("word5"));
  tools.dicSearch->click();
  EXPECT_TRUE(MenuItem(*form, 5)->isChecked());
  EXPECT_EQ(form->searchDictionaryIds, std::vector<uint32_t>{5});
  EXPECT_EQ(form->windowTitle(), QStringLiteral("dic5"));

  // Removing the set rewrites the file; the rebuilt menu falls back to set 0's item.
  MenuItem(*form, -1)->trigger();
  tools.dicDicSetList->setCurrentRow(1);
  tools.dicDicSetListClick();
  tools.dicRemoveSet->click();
  EXPECT_EQ(tools.dicDicSetList->currentRow(), 0);
  EXPECT_EQ(ReadPref(kDicSetFileName), SerializeDicSets({expected[0]}));
  EXPECT_TRUE(MenuItem(*form, 0)->isChecked());
}

// Two open dictionaries of one title (a book and a copy of it) are told
// apart by their registered paths in the set editor, the menu and the
// by-dictionary list; a third title stays as it is.
TEST_F(ToolsFormTest, DictionariesOfOneTitleAreToldApartByTheirPaths) {
  RegisterDictionaries({5, 2, 9});
  std::vector<VRDicListDBItem> list;
  ReadDicList(sandbox_.prefFolder().c_str(), list);
  ASSERT_EQ(list.size(), 3u);
  list[0].displayName = list[1].displayName = "同じ辞書";  // ids 5 and 2
  ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));
  auto form = Open();
  TToolsForm& tools = *ToolsFormOf(form->toolWindow());
  EXPECT_EQ(Rows(tools.dicDicList),
            (std::vector<QString>{QStringLiteral("同じ辞書（d2.html）"), QStringLiteral("同じ辞書（d5.html）"), "dic9"}));
  // The narrow list may cut them: each row says its whole name.
  EXPECT_EQ(tools.dicDicList->item(1)->toolTip(), QStringLiteral("<p style='white-space:pre'>同じ辞書（d5.html）</p>"));
  EXPECT_EQ(MenuCaptions(*form), (std::vector<QString>{QStringLiteral("すべての辞書(&A)"), "-",
                                                        QStringLiteral("同じ辞書（d2.html）(&B)"),
                                                        QStringLiteral("同じ辞書（d5.html）(&C)"), "dic9(&D)"}));
  // Each one's entries are found under its own name.
  TestControls(*form).NormalInput->setText(QStringLiteral("word"));
  TestControls(*form).menuListEachDic->trigger();
  TestControls(*form).DoSearch->trigger();
  QAbstractItemModel* rows = TestControls(*form).EachDicList->model();
  ASSERT_EQ(rows->rowCount(), 3);
  EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("同じ辞書（d2.html）"));
  EXPECT_EQ(rows->index(1, 0).data().toString(), QStringLiteral("同じ辞書（d5.html）"));
  EXPECT_EQ(rows->index(2, 0).data().toString(), QStringLiteral("dic9"));
}

TEST_F(ToolsFormTest, SetsAreMovedRenamedAndReloadedFromOtherWindowsNotices) {
  RegisterDictionaries({1, 7});
  sandbox_.WritePref(kDicSetFileName, SerializeDicSets({{"all", {7, 4}}, {"A", {7, 3}}, {"B", {}}, {"C", {1}}}));
  auto form = Open();
  TToolsForm& tools = *ToolsFormOf(form->toolWindow());
  EXPECT_EQ(tools.dicSets[0].ids, (std::vector<uint32_t>{7, 1}));  // 4 dropped, 1 appended

  // Set A lists its open member checked, then the others; 3 is not shown.
  tools.dicDicSetList->setCurrentRow(1);
  tools.dicDicSetListClick();
  EXPECT_EQ(Rows(tools.dicDicList), (std::vector<QString>{"dic7", "dic1"}));
  EXPECT_EQ(tools.dicDicList->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(tools.dicDicList->item(1)->checkState(), Qt::Unchecked);

  // Set A searches its stored ids, the one not open among them.
  MenuItem(*form, -1)->trigger();
  std::vector<uint32_t> ids;
  form->GetSearchDictionaryIds(ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{7, 3}));
  TestControls(*form).NormalInput->setText(QStringLiteral("word7"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(form->searchHits.size(), 1u);
  TestControls(*form).MenuSearch->trigger();
  TestControls(*form).RandomSearch->trigger();

  // C dragged onto A: 0, C, A, B in the list, the sets and the file.
  MenuItem(*form, -2)->trigger();  // set B checked in the menu
  tools.dicDicSetListDragDrop(3, 1);
  EXPECT_EQ(Rows(tools.dicDicSetList), (std::vector<QString>{"all", "C", "A", "B"}));
  EXPECT_EQ(ParseDicSets(ByteView(ReadPref(kDicSetFileName))).at(1).name, "C");
  EXPECT_TRUE(MenuItem(*form, -2)->isChecked());  // the check stays with the position

  // Renaming a set; set 0 is never renamed.
  tools.inputBox = [](const QString&, const QString&, const QString&) { return std::optional<QString>("Z"); };
  tools.dicDicSetList->setCurrentRow(0);
  tools.dicDicSetListDblClick();
  EXPECT_EQ(tools.dicSets[0].name, "all");
  tools.dicDicSetList->setCurrentRow(3);
  tools.dicDicSetListDblClick();
  EXPECT_EQ(ParseDicSets(ByteView(ReadPref(kDicSetFileName))).at(3).name, "Z");

  // Another window's save: this one reloads and rebuilds its menu; a
  // notice from its own tool window only rebuilds the menu.
  const std::vector<VRDicSet> other = {{"all", {1, 7}}, {"X", {1}}};
  sandbox_.WritePref(kDicSetFileName, SerializeDicSets(other));
  form->WMCopyData(cdDicSetsChanged, form->toolsFormId(), QByteArray());
  EXPECT_EQ(tools.dicSets.size(), 4u);
  form->WMCopyData(cdDicSetsChanged, QStringLiteral("another"), QByteArray());
  EXPECT_EQ(tools.dicSets, other);
  EXPECT_EQ(MenuCaptions(*form), (std::vector<QString>{"all(&A)", "-", "X(&B)", "-", "dic1(&C)", "dic7(&D)"}));
}

TEST_F(ToolsFormTest, HistoryKeepsShownPagesAndTheLastWindowDropsUnlistedOnes) {
  RegisterDictionaries({3});
  sandbox_.WritePref("h/20240101000001.html", "<p>one</p>");
  sandbox_.WritePref("h/20240101000002.html", "<p>two</p>");
  sandbox_.WritePref("h/20240101000002.ndat", "rest");
  sandbox_.WritePref("h/20240101000003.html", "<p>three</p>");
  sandbox_.WritePref("h/20240101000003.ndat", "rest");
  sandbox_.WritePref("h/notes.txt", "kept");
  sandbox_.WritePref("secret.html", "outside");
  sandbox_.WritePref(kHistoryFileName, SerializeHistory({{u"one", u"20240101000001.html"},
                                                         {u"gone", u"20240101000009.html"},
                                                         {u"two", u"20240101000002.html"}}));
  // A record naming a path outside the page folder is never taken.
  std::string bytes = ReadPref(kHistoryFileName);
  std::string outside;
  ByteWriter w(outside);
  w.U32LE(1);
  w.UnitsLE(u"x");
  w.U32LE(14);
  w.UnitsLE(u"../secret.html");
  sandbox_.WritePref(kHistoryFileName, bytes + outside);
  auto form = Open();
  TToolsForm& tools = *ToolsFormOf(form->toolWindow());
  EXPECT_EQ(Rows(tools.hisListBox), (std::vector<QString>{"one", "two"}));

  // Ctrl+A on the history page selects every row.
  tools.ToolsPageControl->setCurrentIndex(1);
  EXPECT_TRUE(tools.SelectAll->isEnabled());
  tools.SelectAll->trigger();
  EXPECT_EQ(tools.hisListBox->selectedItems().size(), 2);
  EXPECT_TRUE(tools.hisRemove->isEnabled());
  EXPECT_FALSE(tools.hisShow->isEnabled());

  // Showing the second row navigates to its page and moves it to the top.
  tools.hisListBox->clearSelection();
  tools.hisListBox->item(1)->setSelected(true);
  tools.hisShowClick();
  EXPECT_EQ(Rows(tools.hisListBox), (std::vector<QString>{"two", "one"}));
  EXPECT_EQ(ParseHistory(ByteView(ReadPref(kHistoryFileName))).at(0).page, u"20240101000002.html");
  BodyBrowser* browser = form->GetCurrentBrowser(false);
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return browser->url().fileName() == QStringLiteral("20240101000002.html"); }));
  EXPECT_EQ(TestControls(*form).BodyPageControl->tabText(TestControls(*form).BodyPageControl->currentIndex()), QStringLiteral("two"));

  // A page shown by the composer is added on top, cut to num_histories.
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
    EXPECT_TRUE(reg.WriteInteger("num_histories", 2));
  }
  tools.AddHistory(u"four", u"20240101000004.html");
  EXPECT_EQ(Rows(tools.hisListBox), (std::vector<QString>{"four", "two"}));
  EXPECT_EQ(ParseHistory(ByteView(ReadPref(kHistoryFileName))).size(), 2u);

  // The only window ends: pages no row lists go with their companions.
  form->close();
  form.reset();
  EXPECT_TRUE(fs::exists(Pref("h/20240101000002.html")));
  EXPECT_TRUE(fs::exists(Pref("h/20240101000002.ndat")));
  EXPECT_FALSE(fs::exists(Pref("h/20240101000001.html")));
  EXPECT_FALSE(fs::exists(Pref("h/20240101000003.html")));
  EXPECT_FALSE(fs::exists(Pref("h/20240101000003.ndat")));
  EXPECT_TRUE(fs::exists(Pref("h/notes.txt")));
  EXPECT_TRUE(fs::exists(Pref("secret.html")));
}

// A tool file that cannot be written (a folder stands where it goes) is
// told once with its path, not at every search, and again after a write
// of it went through.
TEST_F(ToolsFormTest, AToolFileThatCannotBeWrittenIsToldOnce) {
  RegisterDictionaries({3});
  auto form = Open();
  TToolsForm& tools = *ToolsFormOf(form->toolWindow());
  auto block = [&] {
    fs::remove_all(Pref(kWordListFileName));
    fs::create_directories(Pref(kWordListFileName) + "/in the way");
  };
  block();
  boxes_.shown.clear();
  for (const char* word : {"one", "two"}) {
    TestControls(*form).NormalInput->setText(QString::fromUtf8(word));
    TestControls(*form).DoSearch->trigger();
  }
  const QString told = QStringLiteral("ツールウィンドウの次のファイルに書き込めなかったため、変更を保存できませんでした"
                                      "（次に起動したときには元に戻ります）：\n") +
                       QString::fromStdString(Pref(kWordListFileName));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0], std::make_pair(told, QStringLiteral("Vocabrine")));
  EXPECT_EQ(Rows(tools.wordListBox), (std::vector<QString>{"two", "one"}));

  fs::remove_all(Pref(kWordListFileName));
  TestControls(*form).NormalInput->setText(QStringLiteral("three"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(ParseWordList(ByteView(ReadPref(kWordListFileName))), (std::vector<std::u16string>{u"three", u"two", u"one"}));
  block();
  TestControls(*form).NormalInput->setText(QStringLiteral("four"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(boxes_.shown.size(), 2u);
}

TEST_F(ToolsFormTest, PagesStayWhileAnotherViewerWindowIsOpen) {
  RegisterDictionaries({3});
  sandbox_.WritePref("h/20240101000001.html", "<p>one</p>");
  auto form = Open();
  // Another window of the class is listening.
  platform::WindowBus other(QString::fromLatin1(kMainWindowClass));
  ASSERT_TRUE(other.Listen([](const platform::WindowMessage&) { return 0; }));
  ToolsFormOf(form->toolWindow())->FormDestroy(form->bus().FindWindows().size() > 1);
  EXPECT_TRUE(fs::exists(Pref("h/20240101000001.html")));
  ToolsFormOf(form->toolWindow())->FormDestroy(false);
  EXPECT_FALSE(fs::exists(Pref("h/20240101000001.html")));
}

TEST_F(ToolsFormTest, SearchedWordsGoToTheListAndItsFile) {
  RegisterDictionaries({3});
  auto form = Open();
  TToolsForm& tools = *ToolsFormOf(form->toolWindow());
  TestControls(*form).NormalInput->setText(QStringLiteral("word3"));
  TestControls(*form).DoSearch->trigger();
  TestControls(*form).NormalInput->setText(QStringLiteral("other"));
  TestControls(*form).DoSearch->trigger();
  TestControls(*form).NormalInput->setText(QStringLiteral("WORD3"));
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(Rows(tools.wordListBox), (std::vector<QString>{"word3", "other"}));
  EXPECT_EQ(ParseWordList(ByteView(ReadPref(kWordListFileName))), (std::vector<std::u16string>{u"word3", u"other"}));

  // Searching a row again puts it into the input and searches it.
  tools.wordListBox->item(1)->setSelected(true);
  EXPECT_TRUE(tools.wordSearch->isEnabled());
  tools.wordSearch->click();
  EXPECT_EQ(TestControls(*form).NormalInput->text(), QStringLiteral("other"));
  EXPECT_EQ(Rows(tools.wordListBox).front(), QStringLiteral("other"));

  // Removing rows rewrites the file; another window's notice reloads it.
  tools.wordListBox->item(0)->setSelected(true);
  tools.wordRemove->click();
  EXPECT_EQ(ParseWordList(ByteView(ReadPref(kWordListFileName))), std::vector<std::u16string>{u"word3"});
  sandbox_.WritePref(kWordListFileName, SerializeWordList({u"a", u"b"}));
  form->WMCopyData(cdWordsChanged, form->toolsFormId(), QByteArray());
  EXPECT_EQ(Rows(tools.wordListBox).size(), 1u);
  form->WMCopyData(cdWordsChanged, QStringLiteral("another"), QByteArray());
  EXPECT_EQ(Rows(tools.wordListBox), (std::vector<QString>{"a", "b"}));

  // num_inputs 0 keeps the list (and the file) empty.
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
    EXPECT_TRUE(reg.WriteInteger("num_inputs", 0));
  }
  TestControls(*form).DoSearch->trigger();
  EXPECT_EQ(tools.wordListBox->count(), 0);
  EXPECT_TRUE(fs::exists(Pref(kWordListFileName)));
  EXPECT_TRUE(ReadPref(kWordListFileName).empty());
}

TEST_F(ToolsFormTest, WebSearchesOpenOnlyWebAddressesWithTheWords) {
  RegisterDictionaries({3});
  auto form = Open();
  TToolsForm& tools = *ToolsFormOf(form->toolWindow());
  // No "web" file: the built-in entries, and nothing written.
  ASSERT_EQ(tools.webCheckListBox->count(), 4);
  EXPECT_EQ(tools.webCheckListBox->item(0)->text(), QStringLiteral("Google"));
  EXPECT_FALSE(fs::exists(Pref(kWebListFileName)));

  // A new entry through the URL editor, checked, and automatic search on.
  tools.runUrlEditor = [](TURLEditForm& editor) {
    EXPECT_EQ(editor.Name->text(), QStringLiteral("新規URL"));
    EXPECT_TRUE(editor.URL->text().isEmpty());
    EXPECT_FALSE(editor.actOK->isEnabled());
    editor.Name->setText(QStringLiteral("Local"));
    editor.URL->setText(QStringLiteral("file:///usr/bin/xterm?[WORDS]"));
    EXPECT_TRUE(editor.actOK->isEnabled());
    return true;
  };
  tools.webNewItem->click();
  ASSERT_EQ(tools.webCheckListBox->count(), 5);
  tools.webCheckListBox->item(4)->setCheckState(Qt::Checked);
  tools.webCheckListBox->item(0)->setCheckState(Qt::Checked);
  tools.webAutoSearch->click();
  WebSearchList saved = ParseWebList(ByteView(ReadPref(kWebListFileName)));
  EXPECT_TRUE(saved.autoSearch);
  ASSERT_EQ(saved.entries.size(), 5u);
  EXPECT_TRUE(saved.entries[4].checked);
  EXPECT_EQ(saved.entries[4].url, u"file:///usr/bin/xterm?[WORDS]");

  // A search opens the checked web entry; the local one opens nothing.
  shell_.requests.clear();
  TestControls(*form).NormalInput->setText(QStringLiteral("a 辞書"));
  TestControls(*form).DoSearch->trigger();
  ASSERT_EQ(shell_.requests.size(), 1u);
  EXPECT_EQ(shell_.requests[0].kind, platform::ShellRequest::kOpenUrl);
  EXPECT_EQ(shell_.requests[0].target, "https://www.google.co.jp/search?q=a+%E8%BE%9E%E6%9B%B8");

  // An unchecked entry opens with "検索".
  tools.webCheckListBox->setCurrentRow(3);
  EXPECT_TRUE(tools.webSearch->isEnabled());
  tools.webSearch->click();
  ASSERT_EQ(shell_.requests.size(), 2u);
  EXPECT_EQ(shell_.requests[1].target, "https://ja.wikipedia.org/w/index.php?search=a+%E8%BE%9E%E6%9B%B8");

  // Dropped below the last row: to the end; on itself: nothing saved.
  tools.webCheckListBoxDragDrop(0, std::nullopt);
  EXPECT_EQ(tools.webCheckListBox->item(4)->text(), QStringLiteral("Google"));
  EXPECT_TRUE(tools.webCheckListBox->item(4)->checkState() == Qt::Checked);
  EXPECT_EQ(ParseWebList(ByteView(ReadPref(kWebListFileName))).entries[4].name, u"Google");

  // Removing asks first; No keeps the row.
  platform::SetMessageBoxHook([](const QString&, const QString& caption) {
    EXPECT_EQ(caption, QStringLiteral("URLの削除"));
    return QMessageBox::No;
  });
  tools.webCheckListBox->setCurrentRow(0);
  tools.webRemoveItem->click();
  EXPECT_EQ(tools.webCheckListBox->count(), 5);
  platform::SetMessageBoxHook([](const QString&, const QString&) { return QMessageBox::Yes; });
  tools.webRemoveItem->click();
  EXPECT_EQ(tools.webCheckListBox->count(), 4);
  EXPECT_EQ(ParseWebList(ByteView(ReadPref(kWebListFileName))).entries.size(), 4u);

  // A file with the flag set loads it without writing.
  WebSearchList list;
  list.autoSearch = false;
  list.entries = {{u"only", u"https://x/[WORDS]", false}};
  sandbox_.WritePref(kWebListFileName, SerializeWebList(list));
  form->WMCopyData(cdWebListChanged, QStringLiteral("another"), QByteArray());
  EXPECT_FALSE(tools.webAutoSearch->isChecked());
  EXPECT_EQ(Rows(tools.webCheckListBox), std::vector<QString>{"only"});
  EXPECT_EQ(ParseWebList(ByteView(ReadPref(kWebListFileName))), list);
}

TEST_F(ToolsFormTest, WindowSettingsAreRestoredAtTheFirstShowOnly) {
  RegisterDictionaries({3});
  auto form = Open();
  TToolsForm& tools = *ToolsFormOf(form->toolWindow());
  tools.ToolsPageControl->setCurrentIndex(2);
  tools.hide();  // writes the settings
  std::string key;
  ASSERT_TRUE(form->GetWindowSettingsKey(key));
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\ToolsForm"));
  EXPECT_EQ(reg.ReadInteger("active_index", -1), 2);
  EXPECT_EQ(reg.GetDataSize("form"), 44);
  // Shown again: the page stays as the user left it, nothing is restored.
  tools.ToolsPageControl->setCurrentIndex(3);
  tools.show();
  EXPECT_EQ(tools.ToolsPageControl->currentIndex(), 3);
  tools.hide();
  form->close();
  form.reset();

  // The next window restores the stored page once; the main window stored
  // that the tool window was hidden.
  auto again = Open();
  EXPECT_FALSE(ToolsFormOf(again->toolWindow())->isVisible());
  TestControls(*again).menuOpenToolsForm->trigger();
  EXPECT_EQ(ToolsFormOf(again->toolWindow())->ToolsPageControl->currentIndex(), 3);
}

TEST_F(ToolsFormTest, TheAboutBoxShowsTheMarkedVersion) {
  const std::string marked = sandbox_.Path("program");
  {
    std::ofstream out(marked, std::ios::binary);
    // Put together here: the test program itself must carry no mark.
    out << "\x7f" "ELF...<<VR" << "VERSION:ProductVersion=1.6;FileVersion=1.6.0.0>>...";
  }
  TVersionForm form(nullptr, marked);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Vocabrineのバージョン情報"));
  EXPECT_EQ(form.Version->text(), QStringLiteral("1.6"));
  TVersionForm unmarked(nullptr, sandbox_.Path("missing"));
  EXPECT_EQ(unmarked.Version->text(), QStringLiteral("ver 0.0.0"));

  // The help menu shows it modally and lets it go.
  RegisterDictionaries({3});
  auto main = Open();
  bool seen = false;
  bool hasOk = false, closedByOk = false;
  QTimer::singleShot(0, [&] {
    seen = VersionForm && VersionForm->isVisible();
    if (!VersionForm) return;
    // Its OK button closes it, and Enter presses it.
    auto* ok = VersionForm->findChild<QPushButton*>(QStringLiteral("OKButton"));
    hasOk = ok && ok->isVisible() && ok->isDefault() && ok->text() == QStringLiteral("OK") &&
            VersionForm->rect().contains(QRect(ok->mapTo(VersionForm, QPoint(0, 0)), ok->size()));
    if (ok) ok->click();
    closedByOk = ok && !VersionForm->isVisible();
    if (VersionForm->isVisible()) VersionForm->reject();
  });
  TestControls(*main).Vocabrine1->trigger();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(hasOk);
  EXPECT_TRUE(closedByOk);
  EXPECT_EQ(VersionForm, nullptr);
}

}  // namespace
