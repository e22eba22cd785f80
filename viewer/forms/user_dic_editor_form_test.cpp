#include "viewer/forms/user_dic_editor_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/registry.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"
#include "userdic/text_dic_format.h"
#include "viewer/forms/main_form.h"

namespace {

using window_test::WaitUntil;

VRTextItem Item(std::string head, std::vector<std::string> keys, std::string body) {
  VRTextItem item;
  item.headword = std::move(head);
  item.forwardKeys = std::move(keys);
  item.body = std::move(body);
  return item;
}

class UserDicEditorFormTest : public testing::Test {
 protected:
  void SetUp() override {
    window_test::RegisterTextDictionary(sandbox_, "ユーザー",
                                        {Item("apple", {"APPLE", "RINGO"}, "<p>\r\nred</p>\r\n"),
                                         Item("banana", {"BANANA"}, "<p>\r\nyellow</p>\r\n"),
                                         Item("table", {"TABLE"}, "<table><tr><td>x</td></tr></table>")});
    form_ = std::make_unique<TVocabrineMainForm>(registry_);
    form_->FormCreate();
    QCoreApplication::processEvents();  // what the window tells once it is up
    TestControls(*form_).menuOpenUserDicEditor->trigger();
    editor_ = UserDicEditorOf(form_->userDicEditorWindow());
    path_ = sandbox_.prefFolder() + "/userdic/dic7.html";
  }
  void TearDown() override {
    if (!form_) return;
    form_->close();
    form_.reset();
  }

  std::vector<VRTextItem> File() const {
    std::vector<VRTextItem> items;
    ParseTextDicFile(path_.c_str(), items);
    return items;
  }
  std::vector<std::string> FileHeadwords() const {
    std::vector<std::string> heads;
    for (const VRTextItem& i : File()) heads.push_back(i.headword);
    return heads;
  }
  void Click(int row) {
    editor_->WordList->setCurrentRow(row);
    editor_->WordListClick(true);
  }

  test_support::SettingsSandbox sandbox_;
  window_test::MessageBoxRecorder boxes_;
  DictionaryRegistry registry_;
  std::unique_ptr<TVocabrineMainForm> form_;
  TUserDicEditorForm* editor_ = nullptr;
  std::string path_;
};

TEST_F(UserDicEditorFormTest, EntriesAreLoadedAddedReplacedAndSavedToTheFile) {
  ASSERT_TRUE(editor_->isVisible());
  EXPECT_EQ(editor_->windowTitle(), QStringLiteral("ユーザー辞書エディタ"));
  ASSERT_EQ(editor_->DicSelector->count(), 1);
  EXPECT_EQ(editor_->DicSelector->itemText(0), QStringLiteral("ユーザー"));
  ASSERT_EQ(editor_->WordList->count(), 3);
  EXPECT_TRUE(editor_->menuNormalMode->isChecked());
  EXPECT_FALSE(editor_->panelRightBottom->isVisible());
  EXPECT_FALSE(editor_->UseHeadWordAsFirstIndex->isEnabled());

  // A loaded entry in text mode shows its plain body and its keys.
  Click(0);
  EXPECT_EQ(editor_->HeadWord->text(), QStringLiteral("apple"));
  EXPECT_EQ(editor_->Body->toPlainText(), QStringLiteral("red"));
  EXPECT_EQ(editor_->FIndex->toPlainText(), QStringLiteral("APPLE\nRINGO"));

  // Renamed and saved: the old first key goes, the others stay.
  editor_->HeadWord->setText(QStringLiteral("Apfel"));
  editor_->SaveItem->trigger();
  EXPECT_TRUE(boxes_.shown.empty());
  const std::vector<VRTextItem> after = File();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0].headword, "Apfel");
  EXPECT_EQ(after[0].forwardKeys, (std::vector<std::string>{"APFEL", "RINGO"}));
  EXPECT_EQ(editor_->HeadWord->text(), QStringLiteral("Apfel"));
  EXPECT_EQ(editor_->WordList->currentRow(), 0);

  // A new entry: the fields empty, then saved with its upper-cased headword.
  editor_->NewItem->trigger();
  EXPECT_TRUE(editor_->HeadWord->text().isEmpty());
  EXPECT_EQ(editor_->SelectedRow(), -1);
  editor_->HeadWord->setText(QStringLiteral("cherry"));
  editor_->Body->setPlainText(QStringLiteral("small\nred"));
  editor_->SaveItem->trigger();
  ASSERT_EQ(File().size(), 4u);
  EXPECT_EQ(FileHeadwords(), (std::vector<std::string>{"Apfel", "banana", "cherry", "table"}));
  EXPECT_EQ(File()[2].forwardKeys, std::vector<std::string>{"CHERRY"});
  EXPECT_EQ(File()[2].body, "<p>\r\nsmall<br />\r\nred</p>\r\n");
  EXPECT_EQ(editor_->WordList->currentRow(), 2);

  // Custom mode: the key fields are shown and the keyword keys sorted.
  editor_->menuCustomMode->trigger();
  EXPECT_TRUE(editor_->panelRightBottom->isVisible());
  EXPECT_TRUE(editor_->UseHeadWordAsFirstIndex->isEnabled());
  editor_->KIndex->setPlainText(QStringLiteral("b\na\nb"));
  editor_->SaveItem->trigger();
  EXPECT_EQ(File()[2].keywordKeys, (std::vector<std::string>{"A", "B", "B"}));
  EXPECT_EQ(editor_->KIndex->toPlainText(), QStringLiteral("A\nB\nB"));
}

TEST_F(UserDicEditorFormTest, RefusalsSaveNothing) {
  const std::vector<VRTextItem> before = File();
  Click(1);
  editor_->Body->clear();
  editor_->SaveItem->trigger();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].first, QStringLiteral("見出し語または本文が空になっています"));
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("ユーザー辞書エディタ"));

  // A body whose divisions do not pair up would cut the file short.
  editor_->HTMLMode->trigger();
  ASSERT_TRUE(editor_->HTMLMode->isChecked());
  editor_->Body->setPlainText(QStringLiteral("<div><p>open</p>"));
  editor_->SaveItem->trigger();
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[1].second, QStringLiteral("ユーザー辞書エディタ"));
  EXPECT_EQ(File(), before);

  // Without the headword option and without keys: the forward-index message.
  editor_->menuCustomMode->trigger();
  editor_->UseHeadWordAsFirstIndex->trigger();
  ASSERT_FALSE(editor_->UseHeadWordAsFirstIndex->isChecked());
  editor_->Body->setPlainText(QStringLiteral("<p>x</p>"));
  editor_->FIndex->clear();
  editor_->SaveItem->trigger();
  ASSERT_EQ(boxes_.shown.size(), 3u);
  EXPECT_EQ(boxes_.shown[2].second, QStringLiteral("前方一致インデックスがありません"));
  EXPECT_EQ(File(), before);
}

TEST_F(UserDicEditorFormTest, TextModeIsRefusedForOtherTags) {
  Click(2);  // the table entry, in text mode
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("この項目はテキストモードでは表示できません"));
  EXPECT_TRUE(editor_->HTMLMode->isChecked());
  EXPECT_EQ(editor_->Body->toPlainText(), QStringLiteral("<table><tr><td>x</td></tr></table>"));
  // Back to text mode: refused again, the body unchanged.
  editor_->HTMLMode->trigger();
  EXPECT_EQ(boxes_.shown.size(), 2u);
  EXPECT_TRUE(editor_->HTMLMode->isChecked());
  // A plain entry converts between the modes.
  Click(0);
  EXPECT_EQ(editor_->Body->toPlainText(), QStringLiteral("<p>\r\nred</p>\r\n").replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  editor_->HTMLMode->trigger();
  EXPECT_FALSE(editor_->HTMLMode->isChecked());
  EXPECT_EQ(editor_->Body->toPlainText(), QStringLiteral("red"));
}

TEST_F(UserDicEditorFormTest, RemovalRefillsTheFieldsFromTheNeighbour) {
  Click(1);
  ASSERT_TRUE(editor_->RemoveItem->isEnabled());
  editor_->RemoveItem->trigger();
  EXPECT_EQ(FileHeadwords(), (std::vector<std::string>{"apple", "table"}));
  EXPECT_EQ(editor_->WordList->currentRow(), 0);
  EXPECT_EQ(editor_->HeadWord->text(), QStringLiteral("apple"));
  // A save now keeps the neighbour as it was and never brings back the removed entry.
  editor_->SaveItem->trigger();
  EXPECT_EQ(FileHeadwords(), (std::vector<std::string>{"apple", "table"}));
  EXPECT_EQ(File()[0].forwardKeys, (std::vector<std::string>{"APPLE", "RINGO"}));

  // A click below the rows clears the fields and the selection.
  editor_->WordList->resize(200, 400);
  const QPoint below(5, editor_->WordList->viewport()->height() - 2);
  QMouseEvent press(QEvent::MouseButtonPress, below, editor_->WordList->viewport()->mapToGlobal(below),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor_->WordList->viewport(), &press);
  EXPECT_EQ(editor_->SelectedRow(), -1);
  EXPECT_TRUE(editor_->HeadWord->text().isEmpty());

  // Removing every entry leaves no selection.
  Click(0);
  editor_->RemoveItem->trigger();
  Click(0);
  editor_->RemoveItem->trigger();
  EXPECT_EQ(editor_->WordList->count(), 0);
  EXPECT_EQ(editor_->SelectedRow(), -1);
  EXPECT_TRUE(File().empty());
}

// A file marked read-only takes no edit: each is told with the file's
// name, the list keeps showing the file, the fields keep what was typed,
// and the same Save goes through once the file can be written.
TEST_F(UserDicEditorFormTest, AnEditTheFileRefusesIsToldAndKeptInTheFields) {
  namespace fs = std::filesystem;
  const std::vector<VRTextItem> before = File();
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto rows = [this] {
    QStringList shown;
    for (int i = 0; i < editor_->WordList->count(); ++i) shown << editor_->WordList->item(i)->text();
    return shown;
  };
  const QStringList listed = rows();
  const QString path = QString::fromStdString(path_);
  auto toldOnce = [&](const char* notDone) {
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_TRUE(boxes_.shown[0].first.startsWith(QStringLiteral("次の辞書ファイルに書き込めなかったため、") +
                                                 QString::fromUtf8(notDone) + QStringLiteral("：\n") + path + "\n"))
        << boxes_.shown[0].first.toStdString();
    EXPECT_EQ(boxes_.shown[0].second, QStringLiteral("ユーザー辞書エディタ"));
    boxes_.shown.clear();
    EXPECT_EQ(File(), before);
    EXPECT_EQ(rows(), listed);
  };

  // Replace: the entry on show keeps its new headword and its row.
  Click(0);
  editor_->HeadWord->setText(QStringLiteral("Apfel"));
  editor_->SaveItem->trigger();
  toldOnce("項目を保存しませんでした");
  EXPECT_EQ(editor_->HeadWord->text(), QStringLiteral("Apfel"));
  EXPECT_EQ(editor_->SelectedRow(), 0);

  // Remove: the entry stays, selected.
  Click(1);
  editor_->RemoveItem->trigger();
  toldOnce("項目を削除しませんでした");
  EXPECT_EQ(editor_->SelectedRow(), 1);

  // Add: the new entry stays in the fields only.
  editor_->NewItem->trigger();
  editor_->HeadWord->setText(QStringLiteral("cherry"));
  editor_->Body->setPlainText(QStringLiteral("red"));
  editor_->SaveItem->trigger();
  toldOnce("項目を保存しませんでした");
  EXPECT_EQ(editor_->HeadWord->text(), QStringLiteral("cherry"));
  EXPECT_EQ(editor_->Body->toPlainText(), QStringLiteral("red"));

  fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add);
  editor_->SaveItem->trigger();
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_EQ(FileHeadwords(), (std::vector<std::string>{"apple", "banana", "cherry", "table"}));
  EXPECT_EQ(editor_->WordList->count(), 4);
}

TEST_F(UserDicEditorFormTest, HidingStoresTheSettingsTheNextWindowRestores) {
  editor_->menuCustomMode->trigger();
  editor_->HTMLMode->trigger();
  editor_->hide();
  std::string key;
  ASSERT_TRUE(form_->GetWindowSettingsKey(key));
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(key + "\\UserDicEditorForm"));
  EXPECT_TRUE(reg.ReadBool("custom_mode", false));
  EXPECT_TRUE(reg.ReadBool("html_mode", false));
  EXPECT_EQ(reg.ReadInteger("dic_no", -1), 0);
  EXPECT_EQ(reg.GetDataSize("form"), 44);
  form_->close();
  form_.reset();

  DictionaryRegistry registry;
  auto again = std::make_unique<TVocabrineMainForm>(registry);
  again->FormCreate();
  TUserDicEditorForm* editor = UserDicEditorOf(again->userDicEditorWindow());
  EXPECT_FALSE(editor->isVisible());  // hidden when the window closed
  TestControls(*again).menuOpenUserDicEditor->trigger();
  EXPECT_TRUE(editor->menuCustomMode->isChecked());
  EXPECT_TRUE(editor->HTMLMode->isChecked());
  EXPECT_EQ(editor->WordList->count(), 3);
  again->close();
  again.reset();
}

}  // namespace

// A body with tabs (as a tab-separated import leaves them) shows them in
// text mode and keeps them through a save.
TEST(UserDicEditorTabs, TabsSurviveTheTextModeRoundTrip) {
  test_support::SettingsSandbox sandbox;
  window_test::MessageBoxRecorder boxes;
  DictionaryRegistry registry;
  window_test::RegisterTextDictionary(sandbox, "ユーザー", {Item("いぬ", {"いぬ"}, "<p>\r\nいぬ\tdog\t犬<br />\r\n</p>\r\n")});
  auto form = std::make_unique<TVocabrineMainForm>(registry);
  form->FormCreate();
  TestControls(*form).menuOpenUserDicEditor->trigger();
  TUserDicEditorForm* editor = UserDicEditorOf(form->userDicEditorWindow());
  const std::string path = sandbox.prefFolder() + "/userdic/dic7.html";

  editor->WordList->setCurrentRow(0);
  editor->WordListClick(true);
  EXPECT_EQ(editor->Body->toPlainText(), QStringLiteral("いぬ\tdog\t犬\n"));
  editor->SaveItem->trigger();
  EXPECT_TRUE(boxes.shown.empty());
  std::vector<VRTextItem> items;
  ParseTextDicFile(path.c_str(), items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].body, "<p>\r\nいぬ\tdog\t犬<br />\r\n</p>\r\n");
  form->close();
}
