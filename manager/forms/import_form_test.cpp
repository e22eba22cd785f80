// Window tests of the import dialog and the user dictionary commands of the
// manager's main window, run offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "manager/forms/import_form.h"
#include "manager/forms/main_form.h"
#include "platform/atomic_file.h"
#include "tests/fixtures/sjis_text.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/support/qt_window_test_support.h"  // the Qt application
#include "tests/support/settings_sandbox.h"
#include "userdic/text_dic_format.h"
#include "userdic/user_dic_info.h"

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& text) { return QString::fromStdString(text); }

struct Notice {
  QString text, caption;
  bool operator==(const Notice&) const = default;
};

class ImportFormTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(sandbox_.prefFolder());
    main_ = std::make_unique<TVSHMainForm>(nullptr, BuiltInFormats());
    main_->dialogs.notify = [this](const QString& text, const QString& caption) {
      mainNotices_.push_back({text, caption});
    };
    form_ = std::make_unique<TVSHImportForm>(main_.get());
    form_->dialogs.chooseFolder = [this](const QString& caption) {
      captions_.push_back(caption);
      return folder_;
    };
    form_->dialogs.chooseOpenFile = [this](const QString& caption, const QString& filter) {
      captions_.push_back(caption);
      filters_.push_back(filter);
      return file_;
    };
    form_->dialogs.chooseSaveFile = [this] { return saveAs_; };
    form_->dialogs.notify = [this](const QString& text, const QString& caption) {
      notices_.push_back({text, caption});
    };
    form_->dialogs.askYesNo = [](const QString&, const QString&) { return true; };
    VSHImportForm = form_.get();
  }
  void TearDown() override {
    VSHImportForm = nullptr;
    form_.reset();
    main_.reset();
  }
  void Kind(int kind) { form_->ImportFileTypeItems->button(kind)->setChecked(true); }
  void ChooseSource(const std::string& path) {
    folder_ = file_ = Q(path);
    form_->ImportSelectPathClick();
  }
  void ChooseTarget(const std::string& path) {
    folder_ = saveAs_ = Q(path);
    form_->ExportSelectPathClick();
  }

  test_support::SettingsSandbox sandbox_;
  std::unique_ptr<TVSHMainForm> main_;
  std::unique_ptr<TVSHImportForm> form_;
  QString folder_, file_, saveAs_;
  std::vector<QString> captions_, filters_;
  std::vector<Notice> notices_, mainNotices_;
};

TEST_F(ImportFormTest, OpensWithTheJammingKindAndNothingChosen) {
  TVSHImportForm& f = *form_;
  f.show();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("別形式の辞書データのインポート"));
  // Sized to its contents: with either option beside the kinds, every
  // choice shows its whole caption, and the size stays.
  const QSize size = f.size();
  for (int kind : {2, 1, 0}) {
    Kind(kind);
    QApplication::processEvents();
    EXPECT_EQ(f.size(), size);
    for (QRadioButton* radio : f.findChildren<QRadioButton*>()) {
      if (radio->isVisible()) { EXPECT_GE(radio->width(), radio->sizeHint().width()) << radio->text().toStdString(); }
    }
  }
  EXPECT_EQ(f.ImportFileTypeItems->checkedId(), 0);
  EXPECT_FALSE(f.ImportTextEncoding->isVisible());
  EXPECT_FALSE(f.ImportJirouOption->isVisible());
  EXPECT_TRUE(f.ImportPath->text().isEmpty());
  EXPECT_TRUE(f.ExportPath->text().isEmpty());
  EXPECT_FALSE(f.ProgressLabel->isVisible());
  EXPECT_FALSE(f.ProgressBar->isVisible());
  EXPECT_TRUE(f.ExportTypeVRText->isChecked());
  EXPECT_TRUE(f.ExportTypeVRText->isEnabled());
  EXPECT_FALSE(f.DoExecute->isEnabled());
  EXPECT_FALSE(f.button->isEnabled());
  EXPECT_EQ(f.ExportDicName->text(), QStringLiteral("名称未設定"));
  EXPECT_TRUE(f.JirouRemoveYomi->isChecked());
  EXPECT_EQ(f.ImportTextEncodingItems->checkedId(), 0);

  // The option beside the kinds follows the kind; a text user dictionary
  // source is offered the binary target only.
  Kind(1);
  EXPECT_TRUE(f.ImportJirouOption->isVisible());
  EXPECT_FALSE(f.ImportTextEncoding->isVisible());
  Kind(2);
  EXPECT_TRUE(f.ImportTextEncoding->isVisible());
  EXPECT_FALSE(f.ImportJirouOption->isVisible());
  Kind(3);
  EXPECT_FALSE(f.ImportTextEncoding->isVisible());
  EXPECT_FALSE(f.ExportTypeVRText->isEnabled());
  EXPECT_TRUE(f.ExportTypeVRBinary->isChecked());
}


// Paths are folder and file names the user has: the dialog's lines and tips
// and its message boxes show a name's markup as the characters it is made of.
TEST_F(ImportFormTest, PathsWithMarkupShowAsWritten) {
  const std::string source = sandbox_.dir().Write("<b>太字</b>/words.txt", "a\tb\n");
  const std::string target = sandbox_.Path("<img src=x>");
  Kind(2);
  ChooseSource(source);
  form_->ExportTypeVRBinary->setChecked(true);
  ChooseTarget(target);
  const auto tipText = [](const QString& tip) {
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText();
  };
  for (QLabel* label : {form_->ImportPath, form_->ExportPath, form_->ProgressLabel})
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  EXPECT_EQ(form_->ImportPath->text(), Q(source));
  EXPECT_EQ(tipText(form_->ImportPath->toolTip()), Q(source));
  EXPECT_EQ(form_->ExportPath->text(), Q(target));
  EXPECT_EQ(tipText(form_->ExportPath->toolTip()), Q(target));

  TVSHImportForm plain(main_.get());
  const QString text = Q(source) + QStringLiteral(" は既に存在します。");
  auto shown = window_test::AnswerRealMessageBox([&] { plain.dialogs.notify(text, QString()); });
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text, text);
  EXPECT_EQ(shown->format, Qt::PlainText);
  shown = window_test::AnswerRealMessageBox([&] { EXPECT_FALSE(plain.dialogs.askYesNo(text, QString())); });
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->format, Qt::PlainText);
}
TEST_F(ImportFormTest, SourcesTargetsAndTheTextTargetLimit) {
  TVSHImportForm& f = *form_;
  // A Jamming folder must be named DATA.
  fs::create_directories(sandbox_.Path("jam/data"));
  ChooseSource(sandbox_.Path("jam/data"));
  EXPECT_EQ(notices_, (std::vector<Notice>{{QStringLiteral("Jamming形式のDATAフォルダを指定して下さい"),
                                             QStringLiteral("指定されたフォルダがDATAフォルダではありません")}}));
  EXPECT_TRUE(f.ImportPath->text().isEmpty());
  sandbox_.dir().Write("jam/DATA/a.txt", "12345");
  ChooseSource(sandbox_.Path("jam/DATA"));
  EXPECT_EQ(f.ImportPath->text(), Q(sandbox_.Path("jam/DATA")));
  EXPECT_EQ(f.SourceSize, 5u);
  EXPECT_FALSE(f.DoExecute->isEnabled());

  // A save name gets its ".html"; with both paths the run is offered.
  ChooseTarget(sandbox_.Path("out"));
  EXPECT_EQ(f.ExportPath->text(), Q(sandbox_.Path("out.html")));
  EXPECT_TRUE(f.DoExecute->isEnabled());
  EXPECT_TRUE(f.button->isEnabled());
  // Another target kind empties the target.
  f.ExportTypeVRBinary->setChecked(true);
  EXPECT_TRUE(f.ExportPath->text().isEmpty());
  EXPECT_FALSE(f.DoExecute->isEnabled());
  f.ExportTypeVRText->setChecked(true);
  ChooseTarget(sandbox_.Path("out.html"));

  // 10,240,000 bytes keep the text target; one more byte forces the binary
  // target, which empties the text target's path.
  Kind(2);
  EXPECT_TRUE(f.ImportPath->text().isEmpty());
  EXPECT_FALSE(f.DoExecute->isEnabled());
  ChooseSource(sandbox_.dir().Write("limit.txt", std::string(10240000, 'x')));
  EXPECT_TRUE(f.ExportTypeVRText->isEnabled());
  EXPECT_TRUE(f.DoExecute->isEnabled());
  ChooseSource(sandbox_.dir().Write("over.txt", std::string(10240001, 'x')));
  EXPECT_FALSE(f.ExportTypeVRText->isEnabled());
  EXPECT_TRUE(f.ExportTypeVRBinary->isChecked());
  EXPECT_TRUE(f.ExportPath->text().isEmpty());
  EXPECT_FALSE(f.DoExecute->isEnabled());
  // The size stays with the Jamming kind until a folder is measured; the
  // file kinds offer the text target again.
  Kind(0);
  EXPECT_FALSE(f.ExportTypeVRText->isEnabled());
  Kind(1);
  EXPECT_TRUE(f.ExportTypeVRText->isEnabled());
  EXPECT_EQ(filters_.back(), QStringLiteral("タブ区切りの.txtファイル (*.txt);;タブ区切りの.tsvファイル (*.tsv);;すべてのファイル (*)"));

  // A text user dictionary source must carry its ID.
  notices_.clear();
  Kind(3);
  ChooseSource(sandbox_.dir().Write("plain.html", "<html></html>"));
  EXPECT_EQ(notices_, (std::vector<Notice>{{QStringLiteral("指定されたファイルはVocabrineテキスト形式ではありません"), QString()}}));
  EXPECT_TRUE(f.ImportPath->text().isEmpty());
  ChooseSource(sandbox_.dir().Write("dic.html", fixtures::TextDicFileBytes("t", "00112233445566778899AABBCCDDEEFF", {})));
  EXPECT_FALSE(f.ImportPath->text().isEmpty());
  EXPECT_TRUE(f.ExportTypeVRText->isEnabled());  // small enough: text to text
  // Cancelled choosers change nothing.
  const QString before = f.ImportPath->text();
  ChooseSource("");
  EXPECT_EQ(f.ImportPath->text(), before);
}

TEST_F(ImportFormTest, TheRunImportsRegistersAndCloses) {
  TVSHImportForm& f = *form_;
  f.show();
  std::string list;
  for (int i = 0; i < 3000; ++i) list += "■word" + std::to_string(i) + " : 訳\r\n";
  Kind(1);
  ChooseSource(sandbox_.dir().Write("eijiro.txt", fixtures::ToSjis(list)));
  f.ExportTypeVRBinary->setChecked(true);
  fs::create_directories(sandbox_.Path("bin"));
  ChooseTarget(sandbox_.Path("bin"));
  ASSERT_TRUE(f.DoExecute->isEnabled());

  // An empty name refuses the run.
  f.ExportDicName->clear();
  f.DoExecuteExecute();
  EXPECT_EQ(notices_, (std::vector<Notice>{{QStringLiteral("辞書の名称を設定して下さい"), QString()}}));
  EXPECT_FALSE(f.ProgressBar->isVisible());
  notices_.clear();

  // While it runs the dialog takes nothing: its controls are disabled and
  // it does not close. Looked at from the event loop the run lets through.
  f.ExportDicName->setText(QStringLiteral("英辞郎"));
  bool looked = false;
  QTimer::singleShot(0, &f, [&] {
    looked = true;
    EXPECT_TRUE(f.IsRunning());
    EXPECT_FALSE(f.GroupBox1->isEnabled());
    EXPECT_FALSE(f.ExportPanel->isEnabled());
    EXPECT_FALSE(f.button->isEnabled());
    EXPECT_TRUE(f.ProgressBar->isVisible());
    EXPECT_EQ(f.ProgressLabel->text(), QStringLiteral("辞郎形式のデータをインポートしています..."));
    f.close();
    f.reject();
    EXPECT_TRUE(f.isVisible());
  });
  const uint32_t ticksBefore = ImportProgressCount;
  f.DoExecuteExecute();
  EXPECT_TRUE(looked);
  EXPECT_GE(ImportProgressCount - ticksBefore, 9000u);  // lines, conversions and writes
  EXPECT_EQ(notices_, (std::vector<Notice>{{QStringLiteral("メインウィンドウでインデックスを作成して下さい"),
                                             QStringLiteral("インポートが終了しました")}}));
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_FALSE(f.isVisible());
  ASSERT_EQ(main_->DicListView->topLevelItemCount(), 1);
  EXPECT_EQ(main_->DicListView->topLevelItem(0)->text(1), QStringLiteral("英辞郎"));
  EXPECT_EQ(main_->DicListView->topLevelItem(0)->text(2), QStringLiteral("VRBinary"));
  EXPECT_EQ(main_->DicListView->topLevelItem(0)->text(3), Q(sandbox_.Path("bin/data.vrb")));
  EXPECT_TRUE(f.GroupBox1->isEnabled());
}

TEST_F(ImportFormTest, AFailedRunLeavesTheDialogAsItWas) {
  TVSHImportForm& f = *form_;
  f.show();
  Kind(2);
  f.ImportTextEncodingItems->button(2)->setChecked(true);
  const std::string source = sandbox_.dir().Write("list.tsv", "a\tb\r\n");
  ChooseSource(source);
  ChooseTarget(sandbox_.Path("no/such/folder/x.html"));
  f.DoExecuteExecute();
  EXPECT_EQ(notices_.size(), 1u);
  EXPECT_FALSE(f.ProgressBar->isVisible());
  EXPECT_FALSE(f.ProgressLabel->isVisible());
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(main_->DicListView->topLevelItemCount(), 0);
  fs::remove(source);
  ChooseTarget(sandbox_.Path("x.html"));
  notices_.clear();
  f.DoExecuteExecute();
  EXPECT_EQ(notices_, (std::vector<Notice>{{QStringLiteral("データのインポートに失敗しました"), QString()}}));
  EXPECT_EQ(f.ImportTextEncodingItems->checkedId(), 2);  // every choice kept
  EXPECT_TRUE(f.DoExecute->isEnabled());
  EXPECT_FALSE(fs::exists(sandbox_.Path("x.html")));
}

TEST_F(ImportFormTest, TheProgressTickCountsOnlyWhileTheDialogIsShown) {
  VSHImportForm = nullptr;
  const uint32_t before = ImportProgressCount;
  StepImportProgress(1000);
  EXPECT_EQ(ImportProgressCount, before);
  VSHImportForm = form_.get();
  StepImportProgress(10000);
  EXPECT_EQ(ImportProgressCount, before + 1);

  // The menu command shows the dialog as the one of the tick, then lets it go.
  VSHImportForm = nullptr;
  TVSHImportForm* shown = nullptr;
  main_->dialogs.runImportForm = [&](TVSHImportForm& dialog) {
    shown = &dialog;
    EXPECT_EQ(VSHImportForm, &dialog);
  };
  main_->menuOpenImportFormClick();
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(VSHImportForm, nullptr);
}

class UserDicMenuTest : public ImportFormTest {};

// A word list saved as UTF-8 proposes the UTF-8 choice; an encoding that
// cannot decode the list is questioned before anything is written.
TEST_F(ImportFormTest, TabSeparatedEncodingIsProposedAndQuestioned) {
  TVSHImportForm& f = *form_;
  f.show();
  Kind(2);
  const struct {
    const char* name;
    std::string bytes;
    int proposed;  // the choice after the file is chosen (0 kept)
  } sources[] = {
      {"ascii.tsv", "dog\tinu\r\n", 0},
      {"utf8.tsv", "犬\tdog\r\n", 2},
      {"bom.tsv", "\xEF\xBB\xBF" "dog\tinu\r\n", 2},
      {"utf16.tsv", std::string("\xFF\xFE" "d\0\t\0x\0", 8), 2},
      {"sjis.tsv", fixtures::ToSjis("犬\tdog\r\n"), 0},
  };
  for (const auto& s : sources) {
    f.ImportTextEncodingItems->button(0)->setChecked(true);
    ChooseSource(sandbox_.dir().Write(s.name, s.bytes));
    EXPECT_EQ(f.ImportTextEncodingItems->checkedId(), s.proposed) << s.name;
  }

  // UTF-8 text read as Shift-JIS, which decodes it without one failure:
  // asked first; "no" writes nothing and keeps the dialog open for another
  // choice.
  ChooseSource(sandbox_.dir().Write("words.tsv", "猫\tcat\r\n犬\tdog"));
  f.ImportTextEncodingItems->button(0)->setChecked(true);
  ChooseTarget(sandbox_.Path("words.html"));
  std::vector<QString> questions;
  bool answer = false;
  form_->dialogs.askYesNo = [&](const QString& text, const QString& caption) {
    questions.push_back(caption + "|" + text);
    return answer;
  };
  f.DoExecuteExecute();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].startsWith(QStringLiteral(
      "文字コードの確認|このファイルはUTF8で書かれているようです。選んだ文字コード「シフトJIS+ASCII」で読むと、")))
      << questions[0].toStdString();
  EXPECT_TRUE(notices_.empty());
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(fs::exists(sandbox_.Path("words.html")));
  EXPECT_EQ(main_->DicListView->topLevelItemCount(), 0);
  // The right choice asks nothing and imports the words as they are.
  f.ImportTextEncodingItems->button(2)->setChecked(true);
  f.DoExecuteExecute();
  EXPECT_EQ(questions.size(), 1u);
  std::vector<VRTextItem> items;
  ParseTextDicFile(sandbox_.Path("words.html").c_str(), items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].headword, "猫");
  EXPECT_EQ(items[1].headword, "犬");

  // Shift-JIS text read as UTF-8: its 猫 and 犬 are no UTF-8, and the
  // question counts what cannot be decoded.
  ChooseSource(sandbox_.dir().Write("sjis-words.tsv", fixtures::ToSjis("猫\tcat\r\n犬\tdog")));
  f.ImportTextEncodingItems->button(2)->setChecked(true);
  ChooseTarget(sandbox_.Path("sjis-words.html"));
  f.DoExecuteExecute();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_TRUE(questions[1].startsWith(QStringLiteral("文字コードの確認|選んだ文字コード「UTF8」では読めない文字が")))
      << questions[1].toStdString();
  EXPECT_FALSE(fs::exists(sandbox_.Path("sjis-words.html")));
}

TEST_F(UserDicMenuTest, NewAddAndRetitle) {
  TVSHMainForm& m = *main_;
  // A new dictionary: the name completed, the file written and listed.
  QString askedName;
  m.dialogs.chooseSaveFile = [&](const QString& caption, const QString& filter, const QString& name) {
    EXPECT_EQ(caption, QStringLiteral("ユーザー辞書の保存先を指定して下さい"));
    EXPECT_EQ(filter, QStringLiteral("HTMLファイル (*.html)"));
    askedName = name;
    return Q(sandbox_.Path("mine"));
  };
  m.menuNewUDClick();
  EXPECT_EQ(askedName, QStringLiteral("名称未設定.html"));
  const std::string path = sandbox_.Path("mine.html");
  std::string id;
  ASSERT_TRUE(ReadTextDicId(path.c_str(), id));
  ASSERT_EQ(m.DicListView->topLevelItemCount(), 1);
  EXPECT_EQ(m.DicListView->topLevelItem(0)->text(0), QStringLiteral("-"));
  EXPECT_EQ(m.DicListView->topLevelItem(0)->text(1), QStringLiteral("名称未設定"));
  EXPECT_TRUE(m.DicListView->topLevelItem(0)->isSelected());
  EXPECT_EQ(m.shelf.dicList[0].code, id);

  // Retitled from the panel: file, record and row; dic_list at its next save.
  m.ShowDictionaryInfo();
  EXPECT_EQ(m.UDTitle->text(), QStringLiteral("名称未設定"));
  m.UDTitle->setText(QStringLiteral("私の & 辞書"));
  m.UDCopyright->setText(QStringLiteral("me"));
  m.UDSaveInfoClick();
  std::string title, author;
  ReadUserDicInfo(path.c_str(), title, author);
  EXPECT_EQ(title, "私の & 辞書");
  EXPECT_EQ(author, "me");
  EXPECT_EQ(m.shelf.dicList[0].displayName, "私の & 辞書");
  EXPECT_EQ(m.DicListView->topLevelItem(0)->text(1), QStringLiteral("私の & 辞書"));
  // A file that cannot be rewritten keeps the old title everywhere.
  sandbox_.dir().Write("mine.html", "no head at all");
  m.UDTitle->setText(QStringLiteral("other"));
  m.UDSaveInfoClick();
  EXPECT_EQ(mainNotices_.size(), 1u);
  EXPECT_EQ(m.shelf.dicList[0].displayName, "私の & 辞書");
  EXPECT_EQ(m.DicListView->topLevelItem(0)->text(1), QStringLiteral("私の & 辞書"));

  // Adding a file: refused when it is no text user dictionary or too large.
  QString chosen;
  m.dialogs.chooseOpenFile = [&](const QString&, const QString&) { return chosen; };
  chosen = Q(sandbox_.dir().Write("plain.html", "<html></html>"));
  m.menuAddUDClick();
  EXPECT_EQ(mainNotices_.back(),
            (Notice{QStringLiteral("VRText 形式のファイルには Vocashelf によって生成された VRText ID が必要です"),
                    QStringLiteral("指定された html ファイルは VRText 形式ではありませんでした")}));
  std::string big = fixtures::TextDicFileBytes("big", "00112233445566778899AABBCCDDEEFF", {});
  big.resize(10240001, ' ');
  chosen = Q(sandbox_.dir().Write("big.html", big));
  m.menuAddUDClick();
  EXPECT_EQ(mainNotices_.back(), (Notice{QStringLiteral("Vocabrineバイナリ形式にコンバートしてください"),
                                         QStringLiteral("ファイルサイズが10MBをこえています")}));
  EXPECT_EQ(m.DicListView->topLevelItemCount(), 1);
  chosen = Q(sandbox_.dir().Write("other.html", fixtures::TextDicFileBytes("", "FFEEDDCCBBAA99887766554433221100", {})));
  m.menuAddUDClick();
  ASSERT_EQ(m.DicListView->topLevelItemCount(), 2);
  EXPECT_EQ(m.DicListView->topLevelItem(1)->text(1), QStringLiteral("名称未設定"));
  m.menuAddUDClick();  // the same file again: nothing changes
  EXPECT_EQ(m.DicListView->topLevelItemCount(), 2);
}

}  // namespace

namespace {

// A target the user marked read-only is not replaced: the message names it,
// nothing is listed, the file stays as it was. A text file, a binary
// dictionary written whole and one streamed from an Eijiro list.
TEST_F(ImportFormTest, ATargetMarkedReadOnlyIsNamedAndKept) {
  TVSHImportForm& f = *form_;
  f.show();
  f.ExportDicName->setText(QStringLiteral("辞書"));
  const std::string text = sandbox_.dir().Write("kept.html", "the user's own file");
  const std::string folder = sandbox_.Path("kept-bin");
  const std::string data = sandbox_.dir().Write("kept-bin/data.vrb", "the user's own data");
  const struct {
    int kind;
    bool binary;
    std::string target, kept;
  } runs[] = {{2, false, text, text}, {2, true, folder, data}, {1, true, folder, data}};
  for (const auto& run : runs) {
    SCOPED_TRACE(testing::Message() << "kind " << run.kind << (run.binary ? " binary" : " text"));
    Kind(run.kind);
    ChooseSource(run.kind == 2 ? sandbox_.dir().Write("list.tsv", "a\tb\r\n")
                               : sandbox_.dir().Write("eijiro.txt", fixtures::ToSjis("■x : y\r\n")));
    (run.binary ? f.ExportTypeVRBinary : f.ExportTypeVRText)->setChecked(true);
    ChooseTarget(run.target);
    std::string before;
    ASSERT_TRUE(platform::ReadWholeFile(run.kept, before));
    fs::permissions(run.kept, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    notices_.clear();
    f.DoExecuteExecute();
    EXPECT_EQ(notices_, (std::vector<Notice>{{QStringLiteral("辞書ファイルを書き出せませんでした。保存先を確認して下さい"
                                                             "（ファイルが読み取り専用になっていないかも確認して下さい）：\n") +
                                                  Q(run.target),
                                              QString()}}));
    std::string after;
    ASSERT_TRUE(platform::ReadWholeFile(run.kept, after));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(main_->DicListView->topLevelItemCount(), 0);
  }
}

// Adding a text user dictionary that is registered already names the one
// registered, with its path, and shows it selected: the same file, and a
// copy of it (the same ID) in another folder.
TEST_F(UserDicMenuTest, ARegisteredDictionaryAddedAgainIsNamed) {
  TVSHMainForm& m = *main_;
  QString chosen;
  m.dialogs.chooseOpenFile = [&](const QString&, const QString&) { return chosen; };
  const std::string id = "00112233445566778899AABBCCDDEEFF";
  const std::string mine = sandbox_.dir().Write("a/mine.html", fixtures::TextDicFileBytes("私の辞書", id, {}));
  const std::string other =
      sandbox_.dir().Write("other.html", fixtures::TextDicFileBytes("別の辞書", "FFEEDDCCBBAA99887766554433221100", {}));
  for (const std::string& path : {mine, other}) {
    chosen = Q(path);
    m.menuAddUDClick();
  }
  ASSERT_EQ(m.DicListView->topLevelItemCount(), 2);
  ASSERT_TRUE(mainNotices_.empty());
  std::vector<VRDicListDBItem> onDisk;
  ReadDicList(sandbox_.prefFolder().c_str(), onDisk);

  chosen = Q(mine);
  m.menuAddUDClick();
  ASSERT_EQ(mainNotices_.size(), 1u);
  EXPECT_EQ(mainNotices_[0],
            (Notice{QStringLiteral("この辞書はすでに登録されています：\n・私の辞書\n　") + Q(mine), QStringLiteral("辞書の追加")}));
  EXPECT_TRUE(m.DicListView->topLevelItem(0)->isSelected());
  EXPECT_FALSE(m.DicListView->topLevelItem(1)->isSelected());

  const std::string copy = sandbox_.dir().Write("b/mine.html", fixtures::TextDicFileBytes("私の辞書", id, {}));
  chosen = Q(copy);
  m.menuAddUDClick();
  ASSERT_EQ(mainNotices_.size(), 2u);
  EXPECT_EQ(mainNotices_[1],
            (Notice{QStringLiteral("この辞書はすでに登録されています：\n・私の辞書\n　") + Q(mine) +
                        QStringLiteral("\n\n追加しようとした次のファイルは、登録されているこの辞書と同じ辞書です"
                                       "（別の場所にあるコピー）：\n　") +
                        Q(copy),
                    QStringLiteral("辞書の追加")}));
  EXPECT_EQ(m.DicListView->topLevelItemCount(), 2);

  // The registered file moved there: what to do is said.
  fs::remove(mine);
  m.menuAddUDClick();
  ASSERT_EQ(mainNotices_.size(), 3u);
  EXPECT_EQ(mainNotices_[2].text,
            QStringLiteral("この辞書はすでに登録されています：\n・私の辞書\n　") + Q(mine) +
                QStringLiteral("（この場所にはもうありません）\n\n追加しようとした次のファイルは、登録されているこの辞書と"
                               "同じ辞書です：\n　") +
                Q(copy) +
                QStringLiteral("\n\n（場所を移した辞書は、いったん「辞書を削除」でリストから削除してから、「辞書を追加」で"
                               "新しい場所から追加し直して下さい）"));
  std::vector<VRDicListDBItem> after;
  ReadDicList(sandbox_.prefFolder().c_str(), after);
  EXPECT_EQ(after, onDisk);
}

// A retitle the file refuses (marked read-only) names the file and changes
// nothing.
TEST_F(UserDicMenuTest, ARetitleTheFileRefusesNamesTheFile) {
  TVSHMainForm& m = *main_;
  const std::string path = sandbox_.dir().Write("mine.html", fixtures::TextDicFileBytes("私の辞書", "00112233445566778899AABBCCDDEEFF", {}));
  m.dialogs.chooseOpenFile = [&](const QString&, const QString&) { return Q(path); };
  m.menuAddUDClick();
  ASSERT_EQ(m.DicListView->topLevelItemCount(), 1);
  m.ShowDictionaryInfo();
  std::string before;
  ASSERT_TRUE(platform::ReadWholeFile(path, before));
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  m.UDTitle->setText(QStringLiteral("新しい題"));
  m.UDSaveInfoClick();
  EXPECT_EQ(mainNotices_, (std::vector<Notice>{{QStringLiteral("タイトルと作者を辞書ファイルに保存できませんでした"
                                                               "（ファイルが読み取り専用になっていないか確認して下さい）：\n") +
                                                    Q(path),
                                                QStringLiteral("ユーザー辞書情報")}}));
  std::string after;
  ASSERT_TRUE(platform::ReadWholeFile(path, after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(m.DicListView->topLevelItem(0)->text(1), QStringLiteral("私の辞書"));
}

}  // namespace
