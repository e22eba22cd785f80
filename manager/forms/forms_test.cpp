// Window tests of the manager, run offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <memory>

#include <sys/stat.h>

#include "common/preferences.h"
#include "index/index_progress.h"
#include "manager/forms/dialogs.h"
#include "manager/forms/main_form.h"
#include "manager/manager_settings.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "tests/fixtures/epwing_book.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/support/format_table_support.h"
#include "tests/support/qt_window_test_support.h"  // the Qt application
#include "tests/support/settings_sandbox.h"

namespace {

namespace fs = std::filesystem;

// A dictionary whose index making fails.
class UnindexableDictionary : public CVRDictionary {
 public:
  using CVRDictionary::CVRDictionary;
  bool MakeIndex(IndexSink&, const IndexMakeOptions&) override { return false; }
};
std::unique_ptr<CVRDictionary> UnindexableStep(const DictionaryCreationArgs& a) {
  return std::make_unique<UnindexableDictionary>(a.displayName, a.code, a.id, a.dataDir);
}

// Every format with a plain dictionary, but "EPWING" with one whose index
// making fails.
const std::vector<FormatRow>& FakeFormats() {
  static const std::vector<FormatRow> rows = [] {
    std::vector<FormatRow> r = test_support::EveryFormatWith(test_support::PlainDictionaryStep);
    for (FormatRow& row : r) {
      if (row.typeName == "EPWING") row.step = UnindexableStep;
    }
    return r;
  }();
  return rows;
}

VRDicListDBItem Record(const std::string& status, const std::string& name, const std::string& format,
                       const std::string& path, uint32_t id) {
  VRDicListDBItem item;
  item.status = status;
  item.displayName = name;
  item.formatName = format;
  item.sourcePath = path;
  char code[33];
  std::snprintf(code, sizeof code, "%032X", id);
  item.code = code;
  item.id = id;
  item.hasForwardIndex = item.useForwardIndex = 1;
  item.hasBackwardIndex = item.useBackwardIndex = 1;
  return item;
}

// Every dialog answered without waiting; what was asked is recorded.
struct Answers {
  bool yes = true;
  QString folder;
  std::vector<QString> notices;
};

class FormTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(sandbox_.prefFolder()); }
  void TearDown() override { platform::g_atomic_write_fault = nullptr; }

  std::unique_ptr<TVSHMainForm> MakeForm() {
    auto form = std::make_unique<TVSHMainForm>(nullptr, FakeFormats());
    form->dialogs.askYesNo = [this](const QString&, const QString&) { return answers_.yes; };
    form->dialogs.notify = [this](const QString& text, const QString&) { answers_.notices.push_back(text); };
    form->dialogs.chooseFolder = [this](const QString&) { return answers_.folder; };
    return form;
  }
  void WriteList(const std::vector<VRDicListDBItem>& list) {
    ASSERT_TRUE(WriteDicList(sandbox_.prefFolder().c_str(), list));
  }
  std::vector<VRDicListDBItem> OnDisk() {
    std::vector<VRDicListDBItem> list;
    ReadDicList(sandbox_.prefFolder().c_str(), list);
    return list;
  }
  static void Select(TVSHMainForm& form, std::initializer_list<int> rows) {
    form.DicListView->clearSelection();
    for (int row : rows) form.DicListView->topLevelItem(row)->setSelected(true);
  }

  test_support::SettingsSandbox sandbox_;
  Answers answers_;
};

TEST_F(FormTest, ListRowsAndTheRedRowOfAMissingSource) {
  const std::string folder = sandbox_.dir().path();
  const std::string file = sandbox_.dir().Write("book/data.vrb", "x");
  WriteList({Record(kDicStatusOK, "フォルダの辞書", "E-DIC", folder, 1),
             Record(kDicStatusNotBuilt, "ファイルの辞書", "VRBinary", file, 2),
             Record("-", "消えた辞書", "VRText", sandbox_.Path("gone.html"), 3)});
  auto form = MakeForm();
  form->show();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Vocashelf-辞書の追加と削除"));
  QTreeWidget* list = form->DicListView;
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->headerItem()->text(1), QString(10, QChar(0x3000)) + QStringLiteral("辞書名"));
  EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("OK"));
  EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("未作成"));
  EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("-"));
  EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("ファイルの辞書"));
  EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("VRBinary"));
  EXPECT_EQ(list->topLevelItem(1)->text(3), QString::fromStdString(file));
  EXPECT_EQ(form->RowTextColour(0), QColor(Qt::black));
  EXPECT_EQ(form->RowTextColour(1), QColor(Qt::black));
  EXPECT_EQ(form->RowTextColour(2), QColor(Qt::red));

  // The colour reaches the screen: red text in the third row only.
  QApplication::processEvents();
  const QImage image = list->viewport()->grab().toImage();
  const auto redPixels = [&](int row) {
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      for (int x = rect.left(); x <= std::min(rect.right(), image.width() - 1); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++count;
      }
    }
    return count;
  };
  EXPECT_EQ(redPixels(0), 0);
  EXPECT_GT(redPixels(2), 0);

  // Nothing selected: no panel, no index or removal; select all is there.
  EXPECT_TRUE(form->panelDicInfo->isHidden());
  EXPECT_FALSE(form->MakeIndex->isEnabled());
  EXPECT_FALSE(form->RemoveDictionaries->isEnabled());
  EXPECT_TRUE(form->actionSelectAll->isEnabled());
  form->actionSelectAll->trigger();
  EXPECT_EQ(list->selectedItems().size(), 3);
  EXPECT_TRUE(form->MakeIndex->isEnabled());
  EXPECT_TRUE(form->panelDicInfo->isHidden());  // several rows: no panel
}

TEST_F(FormTest, EmptyListDisablesSelectAll) {
  auto form = MakeForm();
  EXPECT_EQ(form->DicListView->topLevelItemCount(), 0);
  EXPECT_FALSE(form->actionSelectAll->isEnabled());
  EXPECT_EQ(form->DicListView->columnWidth(2), 100);
}

TEST_F(FormTest, InformationPanelShowsAndWritesBackTheSelectedRecord) {
  VRDicListDBItem eb = Record(kDicStatusNotBuilt, "EB", "EPWING", "/x", 1);
  eb.hasBodyDividing = 1;
  eb.hasGaiji = 1;
  eb.ebBodyDividing = 0;
  VRDicListDBItem binary = Record(kDicStatusNotBuilt, "Bin", "VRBinary", "/y", 2);
  binary.hasKeywordIndex = binary.useKeywordIndex = 1;
  VRDicListDBItem wiki = Record(kDicStatusNotBuilt, "Wiki", "WikiDump", "/z", 3);
  wiki.useFullTextIndex = 1;
  const std::string textFile = sandbox_.dir().Write(
      "mine.html", "<head>\r\n<meta name=\"author\" content=\"著者\" />\r\n<title>私の辞書</title>\r\n</head>");
  VRDicListDBItem text = Record("-", "私の辞書", "VRText", textFile, 4);
  WriteList({eb, binary, wiki, text});
  auto form = MakeForm();

  Select(*form, {0});
  EXPECT_FALSE(form->panelDicInfo->isHidden());
  EXPECT_TRUE(form->UseForwardIndex->isEnabled() && form->UseForwardIndex->isChecked());
  EXPECT_FALSE(form->UseKeywordIndex->isEnabled());
  EXPECT_FALSE(form->EBBodyDividing->isHidden());
  EXPECT_EQ(form->EBBodyDividingItems->checkedId(), 0);
  EXPECT_FALSE(form->panelEBReplaceGaiji->isHidden());
  EXPECT_TRUE(form->panelVRBinary->isHidden());
  EXPECT_TRUE(form->panelUDInfo->isHidden());
  // Filling the panel wrote nothing back.
  EXPECT_EQ(form->shelf.dicList[0], eb);
  // A user's click writes all values at once.
  form->UseBackwardIndex->click();
  form->EBBodyDividingItems->button(1)->click();
  EXPECT_EQ(form->shelf.dicList[0].useBackwardIndex, 0);
  EXPECT_EQ(form->shelf.dicList[0].ebBodyDividing, 1);
  EXPECT_EQ(form->shelf.dicList[0].vrbHeadToKeyword, 0);  // its hidden box is unchecked

  Select(*form, {1});
  EXPECT_FALSE(form->panelVRBinary->isHidden());
  EXPECT_TRUE(form->VRBHeadToKeyword->isChecked());
  EXPECT_TRUE(form->EBBodyDividing->isHidden());
  EXPECT_EQ(form->EBBodyDividingItems->checkedId(), -1);
  form->VRBHeadToKeyword->click();
  EXPECT_EQ(form->shelf.dicList[1].vrbHeadToKeyword, 0);
  EXPECT_EQ(form->shelf.dicList[1].ebBodyDividing, 255);

  Select(*form, {2});
  EXPECT_FALSE(form->UseFullTextIndex->isEnabled());
  EXPECT_FALSE(form->UseFullTextIndex->isChecked());
  form->UseForwardIndex->click();
  EXPECT_EQ(form->shelf.dicList[2].useFullTextIndex, 0);

  Select(*form, {3});
  EXPECT_FALSE(form->panelUDInfo->isHidden());
  EXPECT_EQ(form->UDTitle->text(), QStringLiteral("私の辞書"));
  EXPECT_EQ(form->UDCopyright->text(), QStringLiteral("著者"));
  EXPECT_FALSE(form->panelIndex->isHidden());
  // A new title reaches dic_list at once (a viewer started now shows it).
  form->UDTitle->setText(QStringLiteral("新しい題"));
  form->UDSaveInfo->click();
  EXPECT_EQ(form->DicListView->topLevelItem(3)->text(1), QStringLiteral("新しい題"));
  EXPECT_EQ(OnDisk()[3].displayName, "新しい題");
  EXPECT_TRUE(answers_.notices.empty());

  // An empty title (or one of blanks alone) is refused with a message:
  // neither the file nor the list changes.
  const std::string fileBefore = sandbox_.dir().Read("mine.html");
  for (const QString& empty : {QString(), QStringLiteral(" \u3000 ")}) {
    answers_.notices.clear();
    form->UDTitle->setText(empty);
    form->UDSaveInfo->click();
    ASSERT_EQ(answers_.notices.size(), 1u);
    EXPECT_EQ(answers_.notices[0], QStringLiteral("タイトルを入力してください。タイトルのない辞書は保存できません"));
    EXPECT_EQ(form->DicListView->topLevelItem(3)->text(1), QStringLiteral("新しい題"));
    EXPECT_EQ(OnDisk()[3].displayName, "新しい題");
    EXPECT_EQ(sandbox_.dir().Read("mine.html"), fileBefore);
  }
  answers_.notices.clear();

  // The changes reach dic_list when the window closes.
  form->close();
  EXPECT_EQ(OnDisk()[0].ebBodyDividing, 1);
}

// Each kind of folder the scan passes over is named in the closing message
// with its reason; the real format table is used.
TEST_F(FormTest, TheScanSaysWhatItPassedOverAndWhy) {
  fixtures::ProbeTree tree;
  using fixtures::NameCase;
  // An empty catalog, one whose book has no text file, and one whose book
  // was compressed by ebzip (辞書 in the catalog's JIS X 0208 codes).
  tree.WriteFile("empty/CATALOGS", "");
  fixtures::MakeEpwingTree(tree, "nobody", NameCase::kAsProduct, {{"\x3c\x2d\x3d\x71", "BOOK", ""}}, true);
  fixtures::MakeEpwingTree(tree, "packed", NameCase::kAsProduct, {{"\x3c\x2d\x3d\x71", "EDICT", ""}}, true);
  tree.WriteFile("packed/edict/data/honmon.ebz", "EBZip");
  // A pipe named like a catalog and like a COBUILD file; a broken link
  // named like a Curalex 3 file.
  tree.MakeDir("pipes");
  ASSERT_EQ(mkfifo(tree.Path("pipes/CATALOGS").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(tree.Path("pipes/words.trd").c_str(), 0600), 0);
  tree.MakeDir("link");
  fs::create_symlink(tree.Path("link/gone"), tree.Path("link/data.qmx"));
  // A format without a reader (the sinidx HDH books, their reader taken out
  // of this table, so that the case stays whichever formats have readers),
  // and one registered whose entries are not read.
  fixtures::MakeSinidxTree(tree, "hdh", "sinidx.db", 0, NameCase::kAsProduct);
  fixtures::MakeCcjadTree(tree, "ccjad/CCJAD", NameCase::kAsProduct);
  std::vector<FormatRow> formats(BuiltInFormats().begin(), BuiltInFormats().end());
  for (FormatRow& row : formats) {
    if (row.typeName == "sinidx") row.step = nullptr;
  }

  auto form = std::make_unique<TVSHMainForm>(nullptr, FormatTable(formats));
  form->dialogs.notify = [this](const QString& text, const QString&) { answers_.notices.push_back(text); };
  // The scan registered a dictionary still to index: its message asks.
  form->dialogs.askYesNo = [this](const QString& text, const QString&) {
    answers_.notices.push_back(text);
    return false;
  };
  form->dialogs.chooseFolder = [&](const QString&) { return QString::fromStdString(tree.root()); };
  form->AddDictionariesClick();
  ASSERT_EQ(answers_.notices.size(), 1u);
  const QString text = answers_.notices[0];
  const struct {
    const char16_t* heading;
    const char16_t* line;
  } expected[] = {
      {u"1件の辞書を登録しました。", nullptr},
      {u"次の辞書は登録しましたが、この形式の項目の読み込みにはまだ対応していません：",
       u"・Collins COBUILD Advanced Dictionary of American English, English/Japanese（CCJAD：ccjad/CCJAD）"},
      {u"次の辞書はこの形式にまだ対応していないため、登録しませんでした：", u"・世界大百科事典 第２版（sinidx：hdh/sinidx.db）"},
      {u"次の辞書はebzipで圧縮されたEBの本です。圧縮された本は読めないため、登録しませんでした"
       u"（ebunzipで展開してから、もう一度追加して下さい）：\n・辞書（EPWING：packed/edict/data/honmon.ebz）",
       nullptr},
      {u"次の辞書はカタログにありますが、本文のファイルが見つからなかったため、登録しませんでした：\n"
       u"・辞書（EPWING：nobody/BOOK/DATA/HONMON）",
       nullptr},
      {u"次のものは名前付きパイプやデバイスで、辞書のファイルではないため、読まずに飛ばしました：\n"
       u"・pipes/CATALOGS（EPWING）\n・pipes/words.trd（COBUILD）",
       nullptr},
      {u"次のファイルまたはフォルダは読み込めなかったため、飛ばしました：\n・link/data.qmx（qmx）", nullptr},
      {u"次のファイルは辞書のファイルの名前ですが、内容を認識できなかったため飛ばしました（壊れている可能性があります）：",
       u"・empty/CATALOGS（EPWING）"},
  };
  EXPECT_TRUE(text.startsWith(QStringLiteral("指定されたフォルダ内の検索が終了しました\n\n"))) << text.toStdString();
  for (const auto& e : expected) {
    if (e.heading) { EXPECT_TRUE(text.contains(QString::fromUtf16(e.heading))) << text.toStdString(); }
    if (e.line) { EXPECT_TRUE(text.contains(QString::fromUtf16(e.line))) << text.toStdString(); }
  }
  EXPECT_EQ(form->DicListView->topLevelItemCount(), 1);

  // Scanned again: found, but listed already; an empty folder finds nothing.
  answers_.notices.clear();
  form->AddDictionariesClick();
  EXPECT_TRUE(answers_.notices[0].contains(QStringLiteral("新しく登録できる辞書は見つかりませんでした。\n1件の辞書はすでに登録されています。")))
      << answers_.notices[0].toStdString();
  const std::string nothing = tree.MakeDir("nothing");
  form->dialogs.chooseFolder = [&](const QString&) { return QString::fromStdString(nothing); };
  form->AddDictionariesClick();
  EXPECT_EQ(answers_.notices.back(),
            QStringLiteral("指定されたフォルダ内の検索が終了しました\n\n新しく登録できる辞書は見つかりませんでした。"));
}

// A scan that finds dictionaries registered already names each one as the
// list has it, with its path; a copy found in another folder also says
// where it was found.
TEST_F(FormTest, TheScanNamesWhichDictionariesAreRegisteredAndWhere) {
  fixtures::ProbeTree tree;
  fixtures::MakeCcjadTree(tree, "first/CCJAD", fixtures::NameCase::kAsProduct);
  auto form = MakeForm();
  form->dialogs.askYesNo = [this](const QString& text, const QString&) {
    answers_.notices.push_back(text);
    return false;
  };
  QString folder = QString::fromStdString(tree.Path("first"));
  form->dialogs.chooseFolder = [&](const QString&) { return folder; };
  form->AddDictionariesClick();
  ASSERT_EQ(form->DicListView->topLevelItemCount(), 1);

  const QString title = QStringLiteral("Collins COBUILD Advanced Dictionary of American English, English/Japanese");
  const QString heading = QStringLiteral("新しく登録できる辞書は見つかりませんでした。\n1件の辞書はすでに登録されています。"
                                         "\n\nすでに登録されている辞書（登録されている名前と場所）：\n・");
  answers_.notices.clear();
  form->AddDictionariesClick();
  ASSERT_EQ(answers_.notices.size(), 1u);
  EXPECT_EQ(answers_.notices[0], QStringLiteral("指定されたフォルダ内の検索が終了しました\n\n") + heading + title + "（" +
                                     QString::fromStdString(tree.Path("first/CCJAD")) + "）");

  fs::copy(tree.Path("first"), tree.Path("second"), fs::copy_options::recursive);
  folder = QString::fromStdString(tree.Path("second"));
  answers_.notices.clear();
  form->AddDictionariesClick();
  ASSERT_EQ(answers_.notices.size(), 1u);
  EXPECT_EQ(answers_.notices[0], QStringLiteral("指定されたフォルダ内の検索が終了しました\n\n") + heading + title + "（" +
                                     QString::fromStdString(tree.Path("first/CCJAD")) + "）と同じ辞書：CCJAD");
  EXPECT_EQ(form->DicListView->topLevelItemCount(), 1);

  // The registered one moved away: the files found are it, and what to do is said.
  fs::rename(tree.Path("first"), tree.Path("gone"));
  answers_.notices.clear();
  form->AddDictionariesClick();
  ASSERT_EQ(answers_.notices.size(), 1u);
  EXPECT_EQ(answers_.notices[0],
            QStringLiteral("指定されたフォルダ内の検索が終了しました\n\n") + heading + title + "（" +
                QString::fromStdString(tree.Path("first/CCJAD")) + "：この場所にはもうありません）と同じ辞書：CCJAD" +
                "\n（場所を移した辞書は、いったん「辞書を削除」でリストから削除してから、「辞書を追加」で新しい場所から"
                "追加し直して下さい）");
}

TEST_F(FormTest, PreferencesCancelKeepOrChangeTheFolder) {
  WriteList({Record(kDicStatusNotBuilt, "A", "E-DIC", "/a", 1)});
  auto form = MakeForm();
  form->show();
  platform::Registry registry;

  // Cancel: dic_list was written before the dialog, nothing else.
  form->shelf.dicList[0].displayName = "A2";
  std::vector<QString> starts;
  form->dialogs.runPrefDialog = [&](TVSHPrefForm& dialog) {
    EXPECT_EQ(dialog.PrefPathLabel->text(), QString::fromStdString(sandbox_.prefFolder()));
    EXPECT_EQ(dialog.FTSSizeUpDown->value(), 4);
    EXPECT_FALSE(dialog.FTSIsDefault->isChecked());
    dialog.chooseFolder = [&](const QString&, const QString& start) {
      starts.push_back(start);
      return QString::fromStdString(sandbox_.Path("chosen" + std::to_string(starts.size())));
    };
    dialog.CahngePathClick();
    dialog.CahngePathClick();
    EXPECT_EQ(dialog.PrefPathLabel->text(), QString::fromStdString(sandbox_.Path("chosen2")));
    return false;
  };
  form->menuOpenPrefClick();
  // Both choices started at the folder in effect, not at the first choice.
  EXPECT_EQ(starts, (std::vector<QString>{QString::fromStdString(sandbox_.prefFolder()),
                                          QString::fromStdString(sandbox_.prefFolder())}));
  EXPECT_EQ(OnDisk()[0].displayName, "A2");
  EXPECT_FALSE(LoadStoredPreferences(registry).ftsDefaultOn);
  EXPECT_TRUE(form->isVisible());

  // OK without another folder: the full-text values only.
  form->dialogs.runPrefDialog = [](TVSHPrefForm& dialog) {
    dialog.FTSIsDefault->setChecked(true);
    dialog.FTSSizeUpDown->setValue(99);  // the control keeps to 4..10
    return true;
  };
  form->menuOpenPrefClick();
  EXPECT_EQ(LoadStoredPreferences(registry).ftsDefaultOn, true);
  EXPECT_EQ(LoadStoredPreferences(registry).ftsIndexSize, 10);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(answers_.notices.empty());

  // OK with another folder: stored, the manager closes without saving the list.
  const std::string chosen = sandbox_.Path("elsewhere");
  form->dialogs.runPrefDialog = [&](TVSHPrefForm& dialog) {
    dialog.PrefPathLabel->setText(QString::fromStdString(chosen + "/"));
    return true;
  };
  form->menuOpenPrefClick();
  form->shelf.dicList.clear();  // not written by the close
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->prefFolderChanged);
  ASSERT_EQ(answers_.notices.size(), 1u);
  EXPECT_TRUE(answers_.notices[0].startsWith(QStringLiteral("環境設定ディレクトリが変わったので")));
  EXPECT_EQ(GetPreferencePathUtf8(kPrefBase), chosen + "/Vocabrine Preferences");
  EXPECT_TRUE(platform::IsDirectory(chosen + "/Vocabrine Preferences"));
  EXPECT_EQ(OnDisk().size(), 1u);
}

TEST_F(FormTest, IndexSizeIsSteppedNeverTyped) {
  TVSHPrefForm dialog(nullptr);
  EXPECT_EQ(dialog.FTSSizeUpDown->minimum(), 4);
  EXPECT_EQ(dialog.FTSSizeUpDown->maximum(), 10);
  dialog.FTSSizeUpDown->stepDown();
  EXPECT_EQ(dialog.FTSSizeUpDown->value(), 4);
  auto* edit = dialog.FTSSizeUpDown->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_FALSE(dialog.FTSIsDefault->isChecked());
}

TEST_F(FormTest, VersionFromTheProgramFile) {
  const struct {
    std::string content;
    const char* shown;
  } cases[] = {
      {std::string("\x7f" "ELF...<<VR") + "VERSION:ProductVersion=1.6;FileVersion=1.6.0.0>>...", "1.6"},
      {"no mark at all", "0.0.0"},
      {std::string("<<VR") + "VERSION:FileVersion=2.0.0.0>>", ""},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string path = sandbox_.dir().Write("program" + std::to_string(i++), c.content);
    TVSHVersionForm form(nullptr, QString::fromStdString(path));
    EXPECT_EQ(form.Version->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("バージョン情報"));
  }
  // Its OK button closes it.
  TVSHVersionForm form(nullptr, QString::fromStdString(sandbox_.dir().Write("program", "")));
  form.show();
  ASSERT_NE(form.OKButton, nullptr);
  EXPECT_EQ(form.OKButton->text(), QStringLiteral("OK"));
  form.OKButton->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(FormTest, WindowSettingsAreSavedOnCloseAndRestored) {
  {
    auto form = MakeForm();
    form->DicListView->setColumnWidth(1, 321);
    form->SearchSubFolder->setChecked(false);
    form->close();
  }
  platform::Registry registry;
  const ManagerWindowSettings stored = LoadManagerWindowSettings(registry);
  ASSERT_TRUE(stored.form);
  EXPECT_EQ(stored.form->size(), 44u);
  EXPECT_EQ(stored.columns[1], 321);
  EXPECT_EQ(stored.searchSubFolders, false);
  auto again = MakeForm();
  EXPECT_EQ(again->DicListView->columnWidth(1), 321);
  EXPECT_FALSE(again->SearchSubFolder->isChecked());
}

TEST_F(FormTest, BusyWindowDropsKeysAndDisablesCommands) {
  WriteList({Record(kDicStatusNotBuilt, "A", "E-DIC", "/a", 1), Record(kDicStatusNotBuilt, "B", "E-DIC", "/b", 2)});
  auto form = MakeForm();
  form->show();
  form->SetBusy(true);
  EXPECT_FALSE(form->AddDictionaries->isEnabled());
  EXPECT_FALSE(form->DicListView->isEnabled());
  EXPECT_FALSE(form->FileMenu->menuAction()->isEnabled());
  QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  QApplication::sendEvent(form->DicListView, &selectAll);
  EXPECT_TRUE(form->DicListView->selectedItems().isEmpty());
  // Another window (a message box the command shows) still takes keys.
  QLineEdit other;
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(&other, &typed);
  EXPECT_EQ(other.text(), QStringLiteral("x"));
  // Commands started meanwhile do nothing; the window does not close.
  answers_.folder = QString::fromStdString(sandbox_.dir().path());
  form->AddDictionariesClick();
  EXPECT_TRUE(answers_.notices.empty());
  form->close();
  EXPECT_TRUE(form->isVisible());

  form->SetBusy(false);
  EXPECT_TRUE(form->DicListView->isEnabled());
  QKeyEvent again(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
  QApplication::sendEvent(form->DicListView, &again);
  EXPECT_EQ(form->DicListView->selectedItems().size(), 2);
  form->menuExit->trigger();  // "終了(&Q)" closes the manager
  EXPECT_FALSE(form->isVisible());
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(FormTest, EngineTicksRepaintTheBarAtAPaceNotPerTick) {
  // A merge ticks once per word; at the tick's own rule (a bar step per
  // interval) 200,000 words would paint the bar 200 times in a few
  // milliseconds.
  auto form = MakeForm();
  form->show();
  form->ProgressBar->show();
  QApplication::processEvents();
  PaintCounter counter;
  form->ProgressBar->installEventFilter(&counter);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200000; ++i) StepMainProgress(1000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  form->ProgressBar->removeEventFilter(&counter);
  EXPECT_GE(counter.paints, 1);  // it does move
  EXPECT_LE(counter.paints, 2 + took.count() / 50) << took.count() << " ms";
}

TEST_F(FormTest, AddingFromAFolderAndRemoving) {
  fixtures::ProbeTree tree;
  fixtures::MakeEDicTree(tree, "one", fixtures::NameCase::kAsProduct);
  fixtures::MakePromedica3Tree(tree, "two", fixtures::NameCase::kAsProduct);
  auto form = MakeForm();
  form->show();

  answers_.folder.clear();  // cancelled: nothing at all
  form->AddDictionariesClick();
  EXPECT_TRUE(answers_.notices.empty());

  // The scan registers both and asks whether to index them now; "no"
  // leaves both selected (not only the last), for "インデックス作成".
  answers_.folder = QString::fromStdString(tree.root());
  std::vector<QString> questions;
  form->dialogs.askYesNo = [&](const QString& text, const QString&) {
    questions.push_back(text);
    return false;
  };
  form->AddDictionariesClick();
  EXPECT_TRUE(answers_.notices.empty());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_FALSE(form->IsBusy());
  EXPECT_TRUE(form->ProgressBar->isHidden());
  EXPECT_TRUE(form->ProgressLabel->text().isEmpty());
  ASSERT_EQ(form->DicListView->topLevelItemCount(), 2);
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(2), QStringLiteral("E-DIC"));
  EXPECT_EQ(form->DicListView->topLevelItem(1)->text(2), QStringLiteral("Promedica3"));
  // The titles their probes give.
  EXPECT_EQ(questions[0], QStringLiteral("指定されたフォルダ内の検索が終了しました\n\n2件の辞書を登録しました。\n\n"
                                         "次の辞書はまだインデックスが作成されていないため、検索に使えません：\n"
                                         "・E-DIC\n・プロメディカ ver.3"
                                         "\n\n今すぐこれらの辞書のインデックスを作成しますか？\n"
                                         "（「いいえ」のときは、登録した辞書を選んだままにします。"
                                         "あとで「インデックス作成」を押すと作成できます）"));
  EXPECT_TRUE(form->DicListView->topLevelItem(0)->isSelected());
  EXPECT_TRUE(form->DicListView->topLevelItem(1)->isSelected());
  EXPECT_EQ(OnDisk().size(), 2u);
  form->MakeIndexClick();
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(0), QStringLiteral("OK"));
  EXPECT_EQ(form->DicListView->topLevelItem(1)->text(0), QStringLiteral("OK"));
  answers_.notices.clear();

  // Removal asks first, naming what goes.
  Select(*form, {0});
  form->dialogs.askYesNo = [&](const QString& text, const QString&) {
    questions.push_back(text);
    return answers_.yes;
  };
  answers_.yes = false;
  form->RemoveDictionariesClick();
  EXPECT_EQ(form->DicListView->topLevelItemCount(), 2);
  EXPECT_EQ(questions.back(), QStringLiteral("指定された辞書を削除してもよろしいですか？\n・E-DIC\n　") +
                                  QString::fromStdString(tree.Path("one")));
  answers_.yes = true;
  form->RemoveDictionariesClick();
  ASSERT_EQ(form->DicListView->topLevelItemCount(), 1);
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(2), QStringLiteral("Promedica3"));
  EXPECT_EQ(answers_.notices.back(), QStringLiteral("指定された辞書を削除しました"));
  EXPECT_TRUE(form->DicListView->selectedItems().isEmpty());
  EXPECT_FALSE(form->RemoveDictionaries->isEnabled());
  EXPECT_EQ(OnDisk().size(), 1u);

  form->shelf.dicList[0].status = kDicStatusOK;
  form->DicListView->topLevelItem(0)->setText(0, QStringLiteral("OK"));
  form->dialogs.askYesNo = [this](const QString&, const QString&) { return answers_.yes; };
  form->RemoveAllIndexClick();
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(0), QStringLiteral("未作成"));
  EXPECT_EQ(answers_.notices.back(), QStringLiteral("すべてのインデックスを削除しました"));
  EXPECT_EQ(OnDisk()[0].status, kDicStatusNotBuilt);
}

// Two books of one title in one scan: told apart by the folder where their
// paths part, both indexed at once when the user says yes.
TEST_F(FormTest, AScanOfTwoBooksOfOneTitleIndexesBothWhenAsked) {
  fixtures::ProbeTree tree;
  const std::string title = "\x3c\x2d\x3d\x71";  // 辞書 in the catalog's JIS X 0208 codes
  fixtures::MakeEpwingTree(tree, "full", fixtures::NameCase::kAsProduct, {{title, "EDICT", ""}});
  fixtures::MakeEpwingTree(tree, "cut", fixtures::NameCase::kAsProduct, {{title, "EDICT", ""}});
  tree.WriteFile("cut/EDICT/DATA/HONMON", "epwing bo");  // a copy cut short: another fingerprint
  static const std::vector<FormatRow> plain = test_support::EveryFormatWith(test_support::PlainDictionaryStep);
  auto form = std::make_unique<TVSHMainForm>(nullptr, FormatTable(plain));
  std::vector<QString> questions;
  form->dialogs.askYesNo = [&](const QString& text, const QString&) {
    questions.push_back(text);
    return true;
  };
  form->dialogs.notify = [this](const QString& text, const QString&) { answers_.notices.push_back(text); };
  form->dialogs.chooseFolder = [&](const QString&) { return QString::fromStdString(tree.root()); };
  form->dialogs.controlHeld = [] { return false; };
  form->show();
  form->AddDictionariesClick();

  ASSERT_EQ(form->DicListView->topLevelItemCount(), 2);
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(1), QStringLiteral("辞書（cut）"));
  EXPECT_EQ(form->DicListView->topLevelItem(1)->text(1), QStringLiteral("辞書（full）"));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("：\n・辞書（cut）\n・辞書（full）\n\n今すぐ"))) << questions[0].toStdString();
  // Yes: both built in that run, nothing left out.
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(0), QStringLiteral("OK"));
  EXPECT_EQ(form->DicListView->topLevelItem(1)->text(0), QStringLiteral("OK"));
  ASSERT_EQ(answers_.notices.size(), 1u);
  EXPECT_EQ(answers_.notices[0],
            QStringLiteral("インデックス欄にOKと表示された辞書はVocabrineに自動的に認識され検索に使うことができます"));
  EXPECT_EQ(OnDisk()[0].status, kDicStatusOK);
  EXPECT_EQ(OnDisk()[1].status, kDicStatusOK);
  // The titles themselves are kept as the books give them.
  EXPECT_EQ(form->shelf.dicList[0].displayName, "辞書");
  // The path column keeps the paths from the folders where they part.
  EXPECT_EQ(form->PathKeptFrom(0), tree.root().size() + 1);
  EXPECT_EQ(form->PathKeptFrom(1), tree.root().size() + 1);

  // Removing one: the other's title stands alone again.
  Select(*form, {0});
  form->RemoveDictionariesClick();
  ASSERT_EQ(form->DicListView->topLevelItemCount(), 1);
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(1), QStringLiteral("辞書"));
}

// A scan that registers a book whose text file is zeros (it offers no
// index) hands it to the run with the others when the user says yes: the
// question lists it among those not searchable yet, and the run's message
// names it with why, where it built the whole copy.
TEST_F(FormTest, AScanHandsABookThatOffersNothingToTheRunWhichNamesIt) {
  const epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook(5);
  const std::string catalogs = epwing_fixture::MakeCatalogs({epwing_fixture::EpwingBookRecords()[0]});
  for (const char* copy : {"good", "zeros"}) {
    sandbox_.dir().Write(std::string(copy) + "/CATALOGS", catalogs);
    sandbox_.dir().Write(std::string(copy) + "/KOJI/DATA/HONMON",
                         copy == std::string("good") ? book.stream : std::string(book.stream.size(), '\0'));
  }
  auto form = std::make_unique<TVSHMainForm>(nullptr, BuiltInFormats());
  std::vector<QString> questions;
  form->dialogs.askYesNo = [&](const QString& text, const QString&) {
    questions.push_back(text);
    return true;
  };
  form->dialogs.notify = [this](const QString& text, const QString&) { answers_.notices.push_back(text); };
  form->dialogs.chooseFolder = [&](const QString&) { return QString::fromStdString(sandbox_.dir().path()); };
  form->dialogs.controlHeld = [] { return false; };
  form->show();
  form->AddDictionariesClick();

  ASSERT_EQ(form->DicListView->topLevelItemCount(), 2);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].contains(QStringLiteral("：\n・国語辞典（good）\n・国語辞典（zeros）\n\n今すぐ")))
      << questions[0].toStdString();
  ASSERT_EQ(answers_.notices.size(), 1u);
  EXPECT_EQ(answers_.notices[0],
            QStringLiteral("インデックス欄にOKと表示された辞書はVocabrineに自動的に認識され検索に使うことができます\n\n"
                           "次の辞書のインデックスは作成できませんでした：\n"
                           "国語辞典（zeros）（検索に使える索引がありません：本文のファイルに本文も索引もありません）"));
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(0), QStringLiteral("OK"));
  EXPECT_EQ(form->DicListView->topLevelItem(1)->text(0), QStringLiteral("未作成"));
}

// Whatever changes the list reaches the file, or the user is told and the
// window shows what the file holds.
TEST_F(FormTest, AListThatCannotBeSavedIsToldAndTheWindowShowsTheFile) {
  WriteList({Record(kDicStatusOK, "built", "COBUILD", "/a", 1)});
  std::string longTitle, fitted;
  for (int i = 0; i < 90; ++i) longTitle += "語";  // 270 bytes
  for (int i = 0; i < 85; ++i) fitted += "語";     // the 255 a record holds
  const std::string userDic =
      sandbox_.dir().Write("long.html", fixtures::TextDicFileBytes(longTitle, "0123456789ABCDEF0123456789ABCDEF", {}));
  const QString list = QString::fromStdString(sandbox_.prefFolder() + "/dic_list");
  auto form = MakeForm();
  form->dialogs.chooseOpenFile = [&](const QString&, const QString&) { return QString::fromStdString(userDic); };
  form->show();

  platform::g_atomic_write_fault = [](uint64_t) { return true; };
  form->menuAddUDClick();
  ASSERT_EQ(answers_.notices.size(), 1u);
  EXPECT_EQ(answers_.notices[0], QStringLiteral("辞書リストを保存できなかったため、次の辞書を追加しませんでした：\n・") +
                                     QString::fromStdString(longTitle + "（" + userDic + "）") +
                                     QStringLiteral("\n\n辞書リスト：") + list);
  EXPECT_EQ(form->DicListView->topLevelItemCount(), 1);

  form->RemoveAllIndexClick();
  EXPECT_EQ(answers_.notices.back(),
            QStringLiteral("辞書リストを保存できなかったため、インデックスを削除しませんでした\n\n辞書リスト：") + list);
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(0), QStringLiteral("OK"));

  Select(*form, {0});
  form->RemoveDictionariesClick();
  EXPECT_EQ(answers_.notices.back(),
            QStringLiteral("辞書リストを保存できなかったため、次の辞書を削除しませんでした：\n・built\n\n辞書リスト：") + list);
  EXPECT_EQ(form->DicListView->topLevelItemCount(), 1);
  EXPECT_EQ(OnDisk(), form->shelf.dicList);

  // Closing says what is not saved; "no" keeps the window for another try.
  // With nothing unsaved it closes as ever.
  std::vector<QString> questions;
  form->dialogs.askYesNo = [&](const QString& text, const QString&) {
    questions.push_back(text);
    return false;
  };
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(questions.empty());
  form->show();
  form->shelf.dicList[0].useFullTextIndex = 1;
  form->close();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], QStringLiteral("辞書リストを保存できませんでした。次の辞書の変更は保存されていません：\n・built"
                                         "\n\n辞書リスト：") +
                              list + QStringLiteral("\n\n保存せずに終了しますか？"));
  platform::g_atomic_write_fault = nullptr;

  // Once it can be written: the title cut to what the list holds, shown so.
  answers_.notices.clear();
  form->menuAddUDClick();
  EXPECT_TRUE(answers_.notices.empty());
  ASSERT_EQ(form->DicListView->topLevelItemCount(), 2);
  EXPECT_EQ(form->DicListView->topLevelItem(1)->text(1), QString::fromStdString(fitted));
  EXPECT_EQ(OnDisk(), form->shelf.dicList);

  // A new title the file takes but the list cannot: the list keeps its name.
  Select(*form, {1});
  form->UDTitle->setText(QStringLiteral("新しい題"));
  int writes = 0;
  platform::g_atomic_write_fault = [&](uint64_t) { return writes++ > 0; };  // the dictionary file's write passes
  form->UDSaveInfo->click();
  platform::g_atomic_write_fault = nullptr;
  EXPECT_EQ(answers_.notices.back(),
            QStringLiteral("タイトルは辞書ファイルに保存しましたが、辞書リストを保存できなかったため、"
                           "リストの辞書名は元のままです：\n・") +
                QString::fromStdString(fitted) + QStringLiteral("\n\n辞書リスト：") + list);
  EXPECT_EQ(form->DicListView->topLevelItem(1)->text(1), QString::fromStdString(fitted));
  EXPECT_EQ(OnDisk(), form->shelf.dicList);
}

TEST_F(FormTest, MakeIndexBuildsTheSelectedRowsAndNamesTheFailures) {
  WriteList({Record(kDicStatusOK, "built", "COBUILD", "/a", 1), Record(kDicStatusNotBuilt, "new", "COBUILD", "/b", 2),
             Record(kDicStatusNotBuilt, "book", "EPWING", "/c", 3), Record(kDicStatusNotBuilt, "left", "COBUILD", "/d", 4)});
  auto form = MakeForm();
  bool ctrl = false;
  form->dialogs.controlHeld = [&] { return ctrl; };
  form->show();

  Select(*form, {});
  form->MakeIndexClick();  // nothing selected: nothing happens
  EXPECT_TRUE(answers_.notices.empty());

  Select(*form, {0, 1, 2});
  form->MakeIndexClick();
  ASSERT_EQ(answers_.notices.size(), 1u);
  EXPECT_TRUE(answers_.notices[0].startsWith(
      QStringLiteral("インデックス欄にOKと表示された辞書はVocabrineに自動的に認識され検索に使うことができます")));
  EXPECT_TRUE(answers_.notices[0].contains(QStringLiteral("book（")));
  EXPECT_FALSE(answers_.notices[0].contains(QStringLiteral("new（")));
  // What is left to build outside the selection is named too.
  EXPECT_TRUE(answers_.notices[0].endsWith(QStringLiteral(
      "\n\n次の辞書は選ばれていなかったため、インデックスを作成していません（選んでから「インデックス作成」を押して下さい）：\n・left")))
      << answers_.notices[0].toStdString();
  EXPECT_FALSE(form->IsBusy());
  EXPECT_TRUE(form->ProgressBar->isHidden());
  EXPECT_TRUE(form->ProgressLabel->text().isEmpty());
  EXPECT_TRUE(form->ProgressLabel2->text().isEmpty());
  std::vector<QString> captions;
  for (int i = 0; i < 4; ++i) captions.push_back(form->DicListView->topLevelItem(i)->text(0));
  EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("未作成"),
                                            QStringLiteral("未作成")}));
  EXPECT_EQ(OnDisk(), form->shelf.dicList);

  // Ctrl held when the run starts: the built one is built again.
  ctrl = true;
  Select(*form, {0});
  form->MakeIndexClick();
  EXPECT_EQ(answers_.notices.size(), 2u);
  EXPECT_EQ(form->DicListView->topLevelItem(0)->text(0), QStringLiteral("OK"));
  EXPECT_EQ(OnDisk()[0].status, kDicStatusOK);
}

}  // namespace

namespace {

// Titles come from dictionary files, paths from folder names: the list's
// tips, the progress lines, the preferences' folder and the window's
// message boxes show their markup as the characters it is made of.
TEST_F(FormTest, TitlesAndPathsWithMarkupShowAsWritten) {
  const std::string title = "<b>太字</b>&lt;i&gt;";
  const std::string path = sandbox_.dir().Write("<img src=x>/data.vrb", "x");
  WriteList({Record(kDicStatusNotBuilt, title, "VRBinary", path, 2)});
  TVSHMainForm form(nullptr, FakeFormats());
  ASSERT_EQ(form.DicListView->topLevelItemCount(), 1);
  const auto tipText = [](const QString& tip) {
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText();
  };
  QTreeWidgetItem* row = form.DicListView->topLevelItem(0);
  EXPECT_EQ(tipText(row->toolTip(1)), QString::fromStdString(title + "\n" + path));
  EXPECT_EQ(tipText(row->toolTip(3)), QString::fromStdString(path));
  EXPECT_EQ(form.ProgressLabel->textFormat(), Qt::PlainText);
  EXPECT_EQ(form.ProgressLabel2->textFormat(), Qt::PlainText);

  const QString text = QStringLiteral("「<b>太字</b>」を登録できませんでした。");
  auto shown = window_test::AnswerRealMessageBox([&] { form.dialogs.notify(text, QStringLiteral("Vocashelf")); });
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text, text);
  EXPECT_EQ(shown->format, Qt::PlainText);
  bool answer = true;
  shown = window_test::AnswerRealMessageBox([&] { answer = form.dialogs.askYesNo(text, QStringLiteral("Vocashelf")); });
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->format, Qt::PlainText);
  EXPECT_FALSE(answer);

  TVSHPrefForm pref(nullptr);
  EXPECT_EQ(pref.PrefPathLabel->textFormat(), Qt::PlainText);
}

// At its default size the preferences dialog shows every wrapped text whole.
TEST(PrefFormLayout, WrappedTextsFitAtTheDefaultSize) {
  TVSHPrefForm form(nullptr);
  form.PrefPathLabel->setText(QStringLiteral("/home/someone/Documents/Vocabrine Preferences"));
  form.show();
  QApplication::processEvents();
  for (QLabel* label : form.findChildren<QLabel*>()) {
    if (!label->wordWrap()) continue;
    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
  }
}

}  // namespace
