// Window tests of the external-character replacement editor and of the
// main window's button that opens it, run offscreen on a generated EPWING
// book registered in a sandboxed preference folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "manager/forms/gaiji_replace_form.h"
#include "manager/forms/main_form.h"
#include "platform/file.h"
#include "readers/eb/ebxa.h"
#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/epwing_book.h"
#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;

GaijiReplaceMap ReadTable(const std::string& path) {
  GaijiReplaceMap table;
  LoadGaijiReplaceFile(path, table);
  return table;
}

std::vector<TEBGaijiReplaceForm*> OpenEditors() {
  std::vector<TEBGaijiReplaceForm*> editors;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* e = dynamic_cast<TEBGaijiReplaceForm*>(w); e && e->isVisible()) editors.push_back(e);
  }
  return editors;
}

// A registered EPWING book in the sandbox's preference folder.
class GaijiFormTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(sandbox_.prefFolder());
    const epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook();
    for (const auto& [path, bytes] : epwing_fixture::EpwingBookFiles(book)) sandbox_.dir().Write("disc/" + path, bytes);
    form_ = std::make_unique<TVSHMainForm>();
    form_->dialogs.notify = [this](const QString& text, const QString&) { notices_.push_back(text); };
    form_->dialogs.controlHeld = [this] { return ctrl_; };
    const std::string source = sandbox_.dir().Path("disc/KOJI/DATA/HONMON");
    ShelfProgress progress;
    ASSERT_EQ(form_->shelf.AddDictionaryToList(u"国語", "EPWING", source, source, std::nullopt, false, progress).result,
              AddResult::kAdded);
    EXPECT_TRUE(form_->shelf.SaveDicList());
    form_ = std::make_unique<TVSHMainForm>();  // the list as the window loads it
    form_->dialogs.notify = [this](const QString& text, const QString&) { notices_.push_back(text); };
    form_->dialogs.controlHeld = [this] { return ctrl_; };
    item_ = form_->shelf.dicList.at(0);
    working_ = form_->shelf.WorkingFolder(item_);
  }
  void TearDown() override {
    form_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (dynamic_cast<TEBGaijiReplaceForm*>(w)) delete w;
    }
  }
  TEBGaijiReplaceForm* OpenEditor() {
    form_->DicListView->clearSelection();
    form_->DicListView->topLevelItem(0)->setSelected(true);
    form_->OpenGaijiReplaceFormClick();
    const auto editors = OpenEditors();
    return editors.size() == 1 ? editors[0] : nullptr;
  }

  test_support::SettingsSandbox sandbox_;
  std::unique_ptr<TVSHMainForm> form_;
  VRDicListDBItem item_;
  std::string working_;
  bool ctrl_ = false;
  std::vector<QString> notices_;
};

TEST_F(GaijiFormTest, RegistrationKnowsTheBooksExternalCharacters) {
  EXPECT_EQ(item_.hasGaiji, 1);
  form_->DicListView->topLevelItem(0)->setSelected(true);
  form_->ShowDictionaryInfo();
  EXPECT_FALSE(form_->panelEBReplaceGaiji->isHidden());
}

TEST_F(GaijiFormTest, OpeningExtractsOnceAndShowsOneEditorPerBook) {
  ASSERT_FALSE(fs::exists(working_ + "/h_gaiji"));
  TEBGaijiReplaceForm* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("国語"));
  EXPECT_TRUE(fs::exists(working_ + "/h_gaiji/A121.bmp"));
  EXPECT_TRUE(fs::exists(working_ + "/z_gaiji/A123.bmp"));
  EXPECT_EQ(editor->ZenkakuList->count(), 2);  // glyph A122 is blank
  EXPECT_EQ(editor->HankakuList->count(), 2);

  // Again without Ctrl: no extraction, the same editor.
  fs::remove(working_ + "/z_gaiji/A123.bmp");
  EXPECT_EQ(OpenEditor(), editor);
  EXPECT_FALSE(fs::exists(working_ + "/z_gaiji/A123.bmp"));
  // With Ctrl the pictures are made anew.
  ctrl_ = true;
  EXPECT_EQ(OpenEditor(), editor);
  EXPECT_TRUE(fs::exists(working_ + "/z_gaiji/A123.bmp"));
}

TEST_F(GaijiFormTest, EditorsOfTwoBooksOfOneTitleAreNamedApart) {
  // A copy of the book in another folder, its text a page longer.
  const epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook();
  for (const auto& [path, bytes] : epwing_fixture::EpwingBookFiles(book)) {
    sandbox_.dir().Write("copy/" + path, path.ends_with("HONMON") ? bytes + std::string(2048, '\0') : bytes);
  }
  const std::string copy = sandbox_.dir().Path("copy/KOJI/DATA/HONMON");
  ASSERT_EQ(form_->AddDictionaryToList(u"国語", "EPWING", copy, copy, std::nullopt), AddResult::kAdded);
  std::vector<QString> titles;
  for (int row : {0, 1}) {
    form_->DicListView->clearSelection();
    form_->DicListView->topLevelItem(row)->setSelected(true);
    form_->OpenGaijiReplaceFormClick();
    QCoreApplication::processEvents();
    for (TEBGaijiReplaceForm* editor : OpenEditors()) {
      const QString title = editor->windowTitle();
      if (std::find(titles.begin(), titles.end(), title) == titles.end()) titles.push_back(title);
    }
  }
  EXPECT_EQ(titles, (std::vector<QString>{QStringLiteral("国語（disc）"), QStringLiteral("国語（copy）")}));
}

TEST_F(GaijiFormTest, EditingSavesWhenTheEditorCloses) {
  TEBGaijiReplaceForm* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  QListWidget* zen = editor->ZenkakuList;
  zen->setCurrentRow(0);
  EXPECT_FALSE(editor->ZenEdit->isHidden());
  editor->ZenEdit->setText(QStringLiteral("峠"));
  EXPECT_TRUE(zen->item(0)->text().endsWith(QStringLiteral("峠")));
  // A second selected item hides the detail and changes no text.
  zen->item(1)->setSelected(true);
  EXPECT_TRUE(editor->ZenEdit->isHidden());
  EXPECT_TRUE(editor->ZenEdit->text().isEmpty());
  EXPECT_EQ(editor->editor.Text(GaijiSide::kWide, 0xA121), "峠");
  // "＞" copies into the empty half-width entry of the same code.
  EXPECT_TRUE(editor->CopyLeftToRight->isEnabled());
  editor->Button7->click();
  EXPECT_EQ(editor->editor.Text(GaijiSide::kNarrow, 0xA121), "峠");

  editor->close();
  EXPECT_EQ(ReadTable(working_ + "/z_gaiji.zgai"), (GaijiReplaceMap{{0xA121, "峠"}}));
  EXPECT_EQ(ReadTable(working_ + "/h_gaiji.hgai"), (GaijiReplaceMap{{0xA121, "峠"}}));
  EXPECT_TRUE(OpenEditors().empty());

  // The book shows the replacement from then on.
  std::unique_ptr<CVRDictionary> book = CreateDictionary(item_.displayName, item_.formatName, item_.sourcePath,
                                                         working_, item_.code, item_.id);
  ASSERT_NE(book, nullptr);
  std::string html, title;
  auto* eb = dynamic_cast<CEBXA*>(book.get());
  ASSERT_NE(eb, nullptr);
  book->GetHTML(epwing_fixture::MakeEpwingBook().entryPositions[0], {0}, false, 16, title, html);
  EXPECT_NE(html.find("じしょ峠"), std::string::npos) << html;
}

TEST_F(GaijiFormTest, ManagerClosingSavesOpenEditors) {
  TEBGaijiReplaceForm* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  editor->HankakuList->setCurrentRow(1);
  editor->HanEdit->setText(QStringLiteral("x"));
  form_->close();
  EXPECT_EQ(ReadTable(working_ + "/h_gaiji.hgai"), (GaijiReplaceMap{{0xA122, "x"}}));
}

TEST_F(GaijiFormTest, AFailedSaveIsTold) {
  TEBGaijiReplaceForm* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  std::vector<QString> told;
  editor->dialogs.notify = [&](const QString& text, const QString&) { told.push_back(text); };
  fs::remove_all(working_);
  EXPECT_FALSE(editor->SaveTables());
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(GaijiFormTest, ABookThatCannotBeOpenedOnlyBeeps) {
  fs::remove_all(sandbox_.dir().Path("disc"));
  ctrl_ = true;
  EXPECT_EQ(OpenEditor(), nullptr);
}

TEST_F(GaijiFormTest, ExportAndImportThroughTheDialogs) {
  TEBGaijiReplaceForm* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  editor->editor.SetText(GaijiSide::kWide, 0xA121, "w");
  QString suggested;
  editor->dialogs.chooseSaveFile = [&](const QString& name, int filter) {
    suggested = name;
    EXPECT_EQ(filter, 1);
    return QString::fromStdString(sandbox_.dir().Path("table"));
  };
  editor->SaveZenFile->click();
  EXPECT_EQ(suggested, QStringLiteral("国語-全角外字.zgai"));
  EXPECT_EQ(ReadTable(sandbox_.dir().Path("table.zgai")), (GaijiReplaceMap{{0xA121, "w"}}));

  editor->dialogs.chooseOpenFile = [&](int filter) {
    EXPECT_EQ(filter, 2);
    return QString::fromStdString(sandbox_.dir().Path("table.zgai"));
  };
  editor->OpenHanFile->click();  // a full-width table read into the half-width side
  EXPECT_EQ(editor->editor.Text(GaijiSide::kNarrow, 0xA121), "w");
}

}  // namespace
