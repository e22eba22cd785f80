/*
 * Runs the manager's main window, which shows the records of shelf.dicList as rows and carries out
 * the user's commands on them. Row n of the list stands for shelf.dicList[n], so a command that
 * adds or removes records has to bring the rows back in step and then call RefreshNames. The
 * folder scan, the index run and the removal of dictionaries work inside a BusyScope, report
 * progress by calling back into this window, and show their closing message after the scope has
 * ended. Choices in the information panel go into the records in memory and reach dic_list at a
 * later save, which FormClose tries as the window closes.
 */
#include "manager/forms/main_form.h"

#include "manager/discovery_report.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <chrono>
#include <climits>
#include <exception>
#include <set>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/dic_list_names.h"
#include "manager/discovery_report.h"
#include "manager/forms/dialogs.h"
#include "manager/forms/opened_windows.h"
#include "manager/manager_settings.h"
#include "manager/message_text.h"
#include "manager/path_display.h"
#include "manager/user_dic_commands.h"
#include "platform/path.h"
#include "platform/qt/message_box.h"
#include "platform/qt/shell_open.h"
#include "platform/qt/tool_tip.h"
#include "platform/qt/window_placement.h"
#include "platform/registry.h"
#include "readers/discovery.h"
#include "dictionary/gaiji_files.h"
#include "userdic/text_dic_format.h"
#include "userdic/user_dic_info.h"

// The constructor does not set this pointer. The destructor clears it only while it points at the
// window being destroyed, so the end of another instance leaves it alone.
TVSHMainForm* VSHMainForm = nullptr;

namespace {

// The column numbers index the header labels, kDefaultColumnWidths and the stored widths alike, so
// a change of order has to be made in each of them, and widths stored earlier would then land on
// other columns.
constexpr int kStatusColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kFormatColumn = 2;
constexpr int kPathColumn = 3;
// Starting widths only: FillList widens the first column to its header and fits the third to its
// contents, and FormCreate then puts stored widths over them.
constexpr int kDefaultColumnWidths[kDicListColumnCount] = {80, 200, 100, 320};

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }
QString FromWide(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Ten ideographic spaces centre the caption over a wide column.
QString WideCaption(const char16_t* caption) {
  return QString(10, QChar(0x3000)) + QString::fromUtf16(caption);
}

// Draws each row's text in the colour the window gives for it, and a path
// too long for its column with the names that tell it from the other rows'
// paths kept (ElidePathKeeping), not with its middle cut out.
class RowColourDelegate : public QStyledItemDelegate {
 public:
  // The delegate keeps a reference to the window and asks it at each paint, so it must not outlive
  // it; the window's destructor deletes the list, and the delegate with it, first.
  explicit RowColourDelegate(const TVSHMainForm& form) : QStyledItemDelegate(nullptr), form_(form) {}

 protected:
  // The base class fills the option from the model first; the colour and the shortened path then
  // replace what it set. Doing it the other way round would lose both.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->palette.setColor(QPalette::Text, form_.RowTextColour(index.row()));
    // The other columns keep the base class's text and its normal shortening; only the path needs
    // its telling names kept.
    if (index.column() != kPathColumn) return;
    const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
    // This is the gap Qt's common style leaves on each side of an item's text. Without taking it
    // off, a path measured as fitting would still be cut when drawn.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option->widget) + 1;
    // What of the column the list shows: a column wider than the list is
    // cut by its edge, and the kept names must fall inside it.
    int right = option->rect.right();
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option->widget)) {
      right = std::min(right, view->viewport()->width() - 1);
    }
    // The right edge is inclusive, hence the + 1. With a column from 180 to 499 in a viewport 400
    // wide, right becomes 399, and with a margin of 3 the text gets 399 - 180 + 1 - 6 = 214
    // pixels.
    const int width = right - option->rect.left() + 1 - 2 * margin;
    const QFontMetrics metrics(option->font);
    const std::string path = option->text.toStdString();
    const std::string shown =
        ElidePathKeeping(path, form_.PathKeptFrom(index.row()), width,
                         [&](std::string_view text) { return metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))); });
    // The kept names alone can be wider than the column, so the result is cut at its right end as
    // a last resort; a text that fits comes back unchanged. ElideNone on the next line stops the
    // style from shortening it a second time.
    option->text = metrics.elidedText(QString::fromStdString(shown), Qt::ElideRight, width);
    option->textElideMode = Qt::ElideNone;
  }

 private:
  const TVSHMainForm& form_;
};

// Ends the busy state and the progress display on every way out of a long
// command, an exception included.
class BusyScope {
 public:
  // Busy is a plain flag and not a count: an inner scope would end the busy state of the outer
  // one, so these scopes must not be nested.
  explicit BusyScope(TVSHMainForm& form) : form_(form) { form_.SetBusy(true); }
  // The progress display is put back before SetBusy(false), which comes last because it enables
  // the controls and shows the panel of the current selection again. Callers put the scope in a
  // block of its own, so their message boxes open over a window that is already usable.
  ~BusyScope() {
    form_.ProgressLabel->clear();
    form_.ProgressLabel2->clear();
    form_.ProgressBar->hide();
    form_.ProgressBar->setRange(0, 0);  // a marquee again for the next command
    form_.ProgressBar->setTextVisible(false);
    form_.SetBusy(false);
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  TVSHMainForm& form_;
};

}  // namespace

// The engine's loops tick once per word, a few million times a second; a
// repaint or a pass over the window messages costs milliseconds. So the
// tick's bar steps and message passes are let through only this often:
// the marquee still moves smoothly and the window still answers, but a
// removal no longer spends more time painting than rewriting.
constexpr std::chrono::milliseconds kBarStepPause(50);
// With these pauses the bar is stepped at most 20 times a second (1000 / 50) and the messages are
// passed at most 50 times a second (1000 / 20), however often the engine ticks.
constexpr std::chrono::milliseconds kMessagePassPause(20);

// The order of the steps matters. The controls exist before anything fills them, the shelf is
// loaded before FillList makes rows from it, and the progress callback is set only when the bar it
// steps has been built. FormCreate comes last so that the stored layout wins over the computed
// one.
TVSHMainForm::TVSHMainForm(QWidget* owner, FormatTable formats, EbBookInspector inspect)
    : QMainWindow(owner),
      shelf(GetPreferencePathUtf8(kPrefBase), formats, inspect),
      progressTick_(
          [this] {
            if (barPace_.Due(kBarStepPause)) StepProgress();
          },
          [this] {
            if (messagePace_.Due(kMessagePassPause)) QCoreApplication::processEvents();
          }) {
  setWindowTitle(QStringLiteral("Vocashelf-辞書の追加と削除"));
  QFont font = this->font();
  font.setFamily(QStringLiteral("Tahoma"));
  setFont(font);
  BuildControls();
  BuildMenus();

  // The interactions that wait for the user go through these replaceable functions, so a command
  // can run without a real dialog. For a question only an explicit Yes counts as consent; every
  // other result of the box is a no.
  dialogs.askYesNo = [this](const QString& text, const QString& caption) {
    return platform::ShowMessageBox(this, text, caption, QMessageBox::Question,
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  dialogs.notify = [this](const QString& text, const QString& caption) {
    platform::ShowMessageBox(this, text, caption);
  };
  dialogs.chooseFolder = [this](const QString& caption) {
    return QFileDialog::getExistingDirectory(this, caption, QString(), QFileDialog::ShowDirsOnly);
  };
  dialogs.runPrefDialog = [](TVSHPrefForm& form) { return form.exec() == QDialog::Accepted; };
  dialogs.runVersionForm = [](TVSHVersionForm& form) { form.exec(); };
  dialogs.runImportForm = ExecImportForm;
  dialogs.chooseOpenFile = [this](const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, QString(), filter);
  };
  dialogs.chooseSaveFile = [this](const QString& caption, const QString& filter, const QString& fileName) {
    return QFileDialog::getSaveFileName(this, caption, fileName, filter);
  };
  // This asks for the state of the keyboard at the moment of the call, not the state recorded with
  // the last event Qt handled, so Ctrl counts when it is held as the command looks.
  dialogs.controlHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); };

  ProgressLabel->clear();
  ProgressLabel2->clear();
  ProgressBar->hide();
  shelf.Load();
  FillList();
  // The long index work of the engine ticks through this window's bar.
  IndexProgressCallback = std::ref(progressTick_);
  // Installed on the application, the filter sees the events of every object in it, which is why
  // eventFilter has to sort out those of this window itself.
  qApp->installEventFilter(this);
  FormCreate();
}

// The filter goes first, so no event reaches a window that is partly taken down. What refers to
// this window from outside is then released while its members still exist.
TVSHMainForm::~TVSHMainForm() {
  qApp->removeEventFilter(this);
  // The list's delegate asks this window for row colours: it goes while the
  // window is still whole.
  delete takeCentralWidget();
  // The callback holds only a reference to progressTick_, a member of this window. Left in place,
  // the engine's next tick would call an object that is gone.
  IndexProgressCallback = nullptr;
  if (VSHMainForm == this) VSHMainForm = nullptr;
}

// Builds the list, the information panel and the command row, and connects them to their handlers.
// The panel starts hidden and the two buttons that need a selection start disabled; from then on
// ShowDictionaryInfo and UpdateButtons decide.
void TVSHMainForm::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* grid = new QGridLayout(central);

  DicListView = new QTreeWidget(central);
  DicListView->setColumnCount(kDicListColumnCount);
  DicListView->setHeaderLabels({QStringLiteral("インデックス"), WideCaption(u"辞書名"),
                                QStringLiteral("規格"), WideCaption(u"パス")});
  DicListView->headerItem()->setTextAlignment(kFormatColumn, Qt::AlignCenter);
  DicListView->setRootIsDecorated(false);
  DicListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DicListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  DicListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DicListView->setUniformRowHeights(true);
  // Row numbers serve as indexes into shelf.dicList throughout this window. Sorting is therefore
  // not switched on, and the header takes no clicks that would suggest it.
  DicListView->header()->setSectionsClickable(false);
  DicListView->header()->setStretchLastSection(true);
  for (int i = 0; i < kDicListColumnCount; ++i) DicListView->setColumnWidth(i, kDefaultColumnWidths[i]);
  DicListView->setItemDelegate(new RowColourDelegate(*this));
  // A view does not take ownership of its delegate. Making the list its parent ties their
  // lifetimes, so deleting the list deletes the delegate as well.
  DicListView->itemDelegate()->setParent(DicListView);
  // This signal also comes when code changes the selection, not just the user, so the buttons and
  // the panel follow a row that AddDictionaryToList selects. During a busy command the handler
  // returns at once.
  connect(DicListView, &QTreeWidget::itemSelectionChanged, this, [this] { DicListViewSelectItem(); });
  grid->addWidget(DicListView, 0, 0);

  // The information panel of the selected dictionary.
  panelDicInfo = new QWidget(central);
  panelDicInfo->setFixedWidth(160);
  auto* info = new QVBoxLayout(panelDicInfo);
  info->setContentsMargins(0, 0, 0, 0);
  panelIndex = new QGroupBox(QStringLiteral("インデックスの構成"), panelDicInfo);
  auto* indexBoxes = new QVBoxLayout(panelIndex);
  const auto checkBox = [this](QWidget* parent, QLayout* layout, const char16_t* text) {
    auto* box = new QCheckBox(QString::fromUtf16(text), parent);
    layout->addWidget(box);
    // The clicked signal is sent for a user's click but not for setChecked, so filling the panel
    // from a record does not write it straight back.
    connect(box, &QCheckBox::clicked, this, [this] { DicInfoItemClicked(); });
    return box;
  };
  UseForwardIndex = checkBox(panelIndex, indexBoxes, u"前方一致");
  UseBackwardIndex = checkBox(panelIndex, indexBoxes, u"後方一致");
  UseKeywordIndex = checkBox(panelIndex, indexBoxes, u"キーワード");
  UseMenuIndex = checkBox(panelIndex, indexBoxes, u"メニュー");
  UseFullTextIndex = checkBox(panelIndex, indexBoxes, u"全文検索");
  info->addWidget(panelIndex);

  EBBodyDividing = new QGroupBox(QStringLiteral("本文の区切り方"), panelDicInfo);
  auto* dividing = new QVBoxLayout(EBBodyDividing);
  EBBodyDividingItems = new QButtonGroup(EBBodyDividing);
  const char16_t* dividingItems[] = {u"インデックスを解析", u"本文を解析"};
  for (int i = 0; i < 2; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf16(dividingItems[i]), EBBodyDividing);
    // The button's number is the value that travels in DicInfoPanel::bodyDividing: 0 for analysing
    // the index, 1 for analysing the body text. Reordering the captions would change what a stored
    // value selects.
    EBBodyDividingItems->addButton(radio, i);
    dividing->addWidget(radio);
  }
  SetBodyDividingChoice(1);
  connect(EBBodyDividingItems, &QButtonGroup::buttonClicked, this, [this] { DicInfoItemClicked(); });
  info->addWidget(EBBodyDividing);

  panelUDInfo = new QGroupBox(QStringLiteral("ユーザー辞書情報"), panelDicInfo);
  auto* ud = new QVBoxLayout(panelUDInfo);
  ud->addWidget(new QLabel(QStringLiteral("タイトル"), panelUDInfo));
  UDTitle = new QLineEdit(panelUDInfo);
  ud->addWidget(UDTitle);
  ud->addWidget(new QLabel(QStringLiteral("Copyright"), panelUDInfo));
  UDCopyright = new QLineEdit(panelUDInfo);
  ud->addWidget(UDCopyright);
  UDSaveInfo = new QPushButton(QStringLiteral("保存"), panelUDInfo);
  ud->addWidget(UDSaveInfo);
  connect(UDSaveInfo, &QPushButton::clicked, this, [this] { UDSaveInfoClick(); });
  panelUDInfo->hide();
  info->addWidget(panelUDInfo);

  panelVRBinary = new QGroupBox(panelDicInfo);
  auto* binary = new QVBoxLayout(panelVRBinary);
  VRBHeadToKeyword = checkBox(panelVRBinary, binary, u"見出し語の全単語をキーワードインデックスに追加");
  VRBHeadToKeyword->setStyleSheet(QStringLiteral("QCheckBox { white-space: normal; }"));
  info->addWidget(panelVRBinary);

  panelEBReplaceGaiji = new QGroupBox(QStringLiteral("外字代替"), panelDicInfo);
  auto* gaiji = new QVBoxLayout(panelEBReplaceGaiji);
  OpenGaijiReplaceForm = new QPushButton(QStringLiteral("リスト編集"), panelEBReplaceGaiji);
  gaiji->addWidget(OpenGaijiReplaceForm);
  connect(OpenGaijiReplaceForm, &QPushButton::clicked, this, [this] { OpenGaijiReplaceFormClick(); });
  info->addWidget(panelEBReplaceGaiji);
  info->addStretch();
  panelDicInfo->hide();
  grid->addWidget(panelDicInfo, 0, 1, Qt::AlignTop);

  // The command row along the bottom edge.
  auto* commands = new QHBoxLayout;
  MakeIndex = new QPushButton(QStringLiteral("インデックス作成"), central);
  MakeIndex->setEnabled(false);
  AddDictionaries = new QPushButton(QStringLiteral("辞書を追加"), central);
  SearchSubFolder = new QCheckBox(QStringLiteral("サブフォルダ内も検索"), central);
  SearchSubFolder->setChecked(true);
  RemoveAllIndex = new QPushButton(QStringLiteral("全インデックス削除"), central);
  RemoveDictionaries = new QPushButton(QStringLiteral("辞書を削除"), central);
  RemoveDictionaries->setEnabled(false);
  commands->addWidget(MakeIndex);
  commands->addWidget(AddDictionaries);
  commands->addWidget(SearchSubFolder);
  commands->addStretch();
  commands->addWidget(RemoveAllIndex);
  commands->addWidget(RemoveDictionaries);
  grid->addLayout(commands, 1, 0, 1, 2);
  connect(MakeIndex, &QPushButton::clicked, this, [this] { MakeIndexClick(); });
  connect(AddDictionaries, &QPushButton::clicked, this, [this] { AddDictionariesClick(); });
  connect(RemoveAllIndex, &QPushButton::clicked, this, [this] { RemoveAllIndexClick(); });
  connect(RemoveDictionaries, &QPushButton::clicked, this, [this] { RemoveDictionariesClick(); });

  // They name dictionaries and paths: as text, whatever markup a title holds.
  ProgressLabel = new QLabel(central);
  ProgressLabel->setTextFormat(Qt::PlainText);
  ProgressLabel2 = new QLabel(central);
  ProgressLabel2->setTextFormat(Qt::PlainText);
  ProgressBar = new QProgressBar(central);
  ProgressBar->setRange(0, 0);  // a marquee: the work has no known end
  ProgressBar->setTextVisible(false);
  grid->addWidget(ProgressLabel, 2, 0, 1, 2);
  grid->addWidget(ProgressLabel2, 3, 0, 1, 2);
  grid->addWidget(ProgressBar, 4, 0, 1, 2);
  grid->setRowStretch(0, 1);
  grid->setColumnStretch(0, 1);

  // Room for the list, its paths and the information panel beside it.
  resize(860, 520);
  setMinimumSize(400, 500);
}

// Builds the four menus. The handlers of the commands test busy themselves, and the exit entry
// relies on closeEvent for it, so a command reached by some other way while one is running still
// does nothing.
void TVSHMainForm::BuildMenus() {
  FileMenu = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  FileMenu->addAction(QStringLiteral("環境設定(&P)..."), this, [this] { menuOpenPrefClick(); });
  FileMenu->addSeparator();
  // The window's close path: the same as closing it from its frame.
  menuExit = FileMenu->addAction(QStringLiteral("終了(&Q)"), this, [this] { close(); });

  EditMenu = menuBar()->addMenu(QStringLiteral("編集(&E)"));
  actionSelectAll = EditMenu->addAction(QStringLiteral("すべて選択(&S)"));
  actionSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  connect(actionSelectAll, &QAction::triggered, this, [this] { actionSelectAllExecute(); });
  // The action's state follows the list whenever the menu is about to show
  // and whenever rows come or go.
  connect(EditMenu, &QMenu::aboutToShow, this, [this] { actionSelectAllUpdate(); });

  ToolMenu = menuBar()->addMenu(QStringLiteral("ツール(&T)"));
  ToolMenu->addAction(QStringLiteral("ユーザー辞書を新規作成(&N)..."), this, [this] { menuNewUDClick(); });
  ToolMenu->addAction(QStringLiteral("ユーザー辞書をリストに追加(&U)..."), this, [this] { menuAddUDClick(); });
  ToolMenu->addSeparator();
  ToolMenu->addAction(QStringLiteral("別形式の辞書をインポート(&I)..."), this,
                      [this] { menuOpenImportFormClick(); });

  HelpMenu = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  QAction* guide = HelpMenu->addAction(QStringLiteral("Vocabrineユーザーズガイド(&U)"), this,
                                       [this] { menuOpenUGClick(); });
  guide->setShortcut(QKeySequence(Qt::Key_F1));
  HelpMenu->addSeparator();
  HelpMenu->addAction(QStringLiteral("Vocashelfのバージョン情報(&V)..."), this, [this] { Vocashelf1Click(); });
}

// Adds the row at the end, so the record has to be the next one without a row. The name is the
// bare title for now; RefreshNames, called afterwards, replaces it where several rows share a
// title.
void TVSHMainForm::AppendRow(const VRDicListDBItem& item) {
  auto* row = new QTreeWidgetItem(DicListView);
  row->setText(kStatusColumn, FromUtf8(item.status));
  row->setTextAlignment(kStatusColumn, Qt::AlignCenter);
  row->setText(kNameColumn, FromUtf8(item.displayName));
  row->setText(kFormatColumn, FromUtf8(item.formatName));
  row->setText(kPathColumn, FromUtf8(item.sourcePath));
  // Books of one title differ by their paths: the whole path on hover.
  row->setToolTip(kNameColumn,
                  platform::PlainToolTip(FromUtf8(item.displayName) + QStringLiteral("\n") + FromUtf8(item.sourcePath)));
  row->setToolTip(kPathColumn, platform::PlainToolTip(FromUtf8(item.sourcePath)));
}

// Recomputes every row and not only the changed one, because one more or one less dictionary can
// alter how others are told apart: a title that was unique needs an addition as soon as a second
// book bears it. Call it when the rows and shelf.dicList agree again, since both are walked by the
// same index.
void TVSHMainForm::RefreshNames() {
  // A title shared with another row carries the name where their paths part.
  const std::vector<std::string> names = DistinguishingNames(shelf.dicList);
  std::vector<std::string> paths;
  paths.reserve(shelf.dicList.size());
  for (const VRDicListDBItem& item : shelf.dicList) paths.push_back(item.sourcePath);
  pathKeptFrom_.assign(shelf.dicList.size(), 0);
  for (size_t row = 0; row < shelf.dicList.size(); ++row) {
    pathKeptFrom_[row] = DistinguishingPathStart(paths[row], paths);
    if (QTreeWidgetItem* item = DicListView->topLevelItem(static_cast<int>(row))) {
      item->setText(kNameColumn, FromUtf8(names[row]));
    }
  }
  // The shortened paths are not stored in the rows but worked out at painting from pathKeptFrom_,
  // so the new values show only after a repaint.
  DicListView->viewport()->update();
}

// A row without an entry gives 0. That can happen between AppendRow and RefreshNames, when the
// list already has a row more than the vector.
size_t TVSHMainForm::PathKeptFrom(int row) const {
  return row >= 0 && static_cast<size_t>(row) < pathKeptFrom_.size() ? pathKeptFrom_[static_cast<size_t>(row)] : 0;
}

// Appends without clearing, so it is meant for an empty list and runs once, from the constructor.
void TVSHMainForm::FillList() {
  for (const VRDicListDBItem& item : shelf.dicList) AppendRow(item);
  RefreshNames();
  // Column 0 as wide as its header; column 2 as its longest format name.
  DicListView->setColumnWidth(kStatusColumn,
                              std::max(kDefaultColumnWidths[kStatusColumn],
                                       DicListView->header()->sectionSizeHint(kStatusColumn)));
  // With no rows there are no format names to measure, and the column keeps its default width of
  // 100.
  if (DicListView->topLevelItemCount() > 0) DicListView->resizeColumnToContents(kFormatColumn);
  actionSelectAllUpdate();
}

// Restores the layout that FormClose stored. Each value is optional and taken by itself: a missing
// or undecodable placement leaves the size from BuildControls, and a column width that is missing,
// zero or negative leaves the width FillList set.
void TVSHMainForm::FormCreate() {
  platform::Registry registry;
  const ManagerWindowSettings stored = LoadManagerWindowSettings(registry);
  if (stored.form) {
    if (auto placement = platform::DecodeWindowPlacement(*stored.form)) {
      platform::ApplyWindowPlacement(*this, *placement);
    }
  }
  for (int i = 0; i < kDicListColumnCount; ++i) {
    if (stored.columns[i] && *stored.columns[i] > 0) DicListView->setColumnWidth(i, *stored.columns[i]);
  }
  if (stored.searchSubFolders) SearchSubFolder->setChecked(*stored.searchSubFolders);
}

// Saves the list, closes the open editors and stores the layout. It returns false only when the
// user answers No to closing with unsaved changes; nothing has been closed or stored at that
// point, so the window can carry on.
bool TVSHMainForm::FormClose() {
  // A list that cannot be written loses something only where the file
  // differs from it: then the user decides.
  if (!prefFolderChanged && !shelf.SaveDicList()) {
    if (const std::vector<std::string> unsaved = shelf.UnsavedNames(); !unsaved.empty()) {
      QApplication::beep();
      const std::string text = ListNotSavedText("辞書リストを保存できませんでした。次の辞書の変更は保存されていません：",
                                                unsaved, DicListPath(shelf.prefFolder())) +
                               "\n\n保存せずに終了しますか？";
      if (!dialogs.askYesNo(FromUtf8(text), QStringLiteral("Vocashelf"))) return false;
    }
  }
  // Editors still open keep what the user typed: they save as they close.
  CloseGaijiReplaceEditors();
  const platform::WindowPlacement placement = platform::CaptureWindowPlacement(*this);
  // A minimised window stores nothing, so the next start gets the layout and the check box state
  // of an earlier close.
  if (placement.showState == platform::kShowMinimized) return true;
  const auto record = platform::EncodeWindowPlacement(placement);
  std::array<int32_t, kDicListColumnCount> widths{};
  for (int i = 0; i < kDicListColumnCount; ++i) widths[i] = DicListView->columnWidth(i);
  platform::Registry registry;
  // The window's layout and its check box only: not stored, the next start
  // shows them as designed, and the window still closes.
  (void)SaveManagerWindowSettings(registry, std::vector<uint8_t>(record.begin(), record.end()), widths,
                                  SearchSubFolder->isChecked());
  return true;
}

void TVSHMainForm::closeEvent(QCloseEvent* event) {
  // A long command still runs inside this window: it closes afterwards.
  if (busy) {
    event->ignore();
    return;
  }
  if (!FormClose()) {
    event->ignore();  // the user keeps the window to try the save again
    return;
  }
  QMainWindow::closeEvent(event);
}

// Returning true swallows an event. When the window is idle everything passes. During a command
// the filter holds back what could start another one, because the commands let window messages
// through in the middle of their work. Painting and other events pass, so the window keeps drawing
// itself.
bool TVSHMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (!busy) return QMainWindow::eventFilter(watched, event);
  // Menu and button shortcuts start nothing while a command runs.
  if (event->type() == QEvent::Shortcut) return true;
  // Clicks and keys are dropped in this window; a message box that the
  // running command shows is a window of its own and still answers.
  const auto* widget = qobject_cast<const QWidget*>(watched);
  // The filter also sees objects that are not widgets and the widgets of other windows; those are
  // left alone.
  if (widget == nullptr || widget->window() != this) return QMainWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Only the left button is dropped; presses of the other buttons go on to the widget.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) return true;
      break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
      return true;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

// The row numbers come out in ascending order and serve as indexes into shelf.dicList. With
// nothing selected the result is empty.
std::vector<size_t> TVSHMainForm::SelectedRows() const {
  std::vector<size_t> rows;
  for (int i = 0; i < DicListView->topLevelItemCount(); ++i) {
    if (DicListView->topLevelItem(i)->isSelected()) rows.push_back(static_cast<size_t>(i));
  }
  return rows;
}

// Red marks a dictionary whose path is not found. The answer is not kept: the path is looked up at
// each call, and the delegate calls once for every cell it paints, so this has to stay quick. A
// row that does not exist gives black.
QColor TVSHMainForm::RowTextColour(int row) const {
  const QTreeWidgetItem* item = DicListView->topLevelItem(row);
  if (item == nullptr) return Qt::black;
  return platform::PathExistsResolved(item->text(kPathColumn).toStdString()) ? Qt::black : Qt::red;
}

void TVSHMainForm::UpdateButtons() {
  const bool any = !DicListView->selectedItems().isEmpty();
  MakeIndex->setEnabled(any);
  RemoveDictionaries->setEnabled(any);
  AddDictionaries->show();
}

// Gives -1 when neither item is chosen, the state SetBodyDividingChoice leaves for a number
// without a button.
int TVSHMainForm::BodyDividingChoice() const { return EBBodyDividingItems->checkedId(); }

// Chooses the item with this number, or none when there is no such button: 1 checks the second
// item, while -1 clears both. A value read by BodyDividingChoice can therefore be put back as it
// was.
void TVSHMainForm::SetBodyDividingChoice(int index) {
  if (QAbstractButton* button = EBBodyDividingItems->button(index)) {
    button->setChecked(true);
    return;
  }
  // No item chosen: an exclusive group keeps one checked, so lift that first.
  EBBodyDividingItems->setExclusive(false);
  for (QAbstractButton* button : EBBodyDividingItems->buttons()) button->setChecked(false);
  EBBodyDividingItems->setExclusive(true);
}

// The panel describes exactly one dictionary, so it is hidden when no row or several rows are
// selected. DescribeDictionary decides from the record and its format which boxes are enabled,
// which are checked and which groups are shown; this method only carries that over to the
// controls.
void TVSHMainForm::ShowDictionaryInfo() {
  const std::vector<size_t> rows = SelectedRows();
  if (rows.size() != 1 || rows[0] >= shelf.dicList.size()) {
    panelDicInfo->hide();
    return;
  }
  panelDicInfo->show();
  // While this is set, DicInfoItemClicked stores nothing, so a panel that is half filled with the
  // new record's values and half with the previous one's cannot be written into the new record.
  fillingInfoPanel = true;
  const DicInfoPanel panel = DescribeDictionary(shelf.dicList[rows[0]], shelf.formats());
  UseForwardIndex->setEnabled(panel.forwardEnabled);
  UseBackwardIndex->setEnabled(panel.backwardEnabled);
  UseKeywordIndex->setEnabled(panel.keywordEnabled);
  UseMenuIndex->setEnabled(panel.menuEnabled);
  UseFullTextIndex->setEnabled(panel.fullTextEnabled);
  UseForwardIndex->setChecked(panel.useForward);
  UseBackwardIndex->setChecked(panel.useBackward);
  UseKeywordIndex->setChecked(panel.useKeyword);
  UseMenuIndex->setChecked(panel.useMenu);
  UseFullTextIndex->setChecked(panel.useFullText);
  SetBodyDividingChoice(panel.bodyDividing);
  panelIndex->show();
  EBBodyDividing->setVisible(panel.showBodyDividing);
  panelEBReplaceGaiji->setVisible(panel.showGaijiReplace);
  panelUDInfo->setVisible(panel.showUserDicInfo);
  UDTitle->setText(FromUtf8(panel.userDicTitle));
  UDCopyright->setText(FromUtf8(panel.userDicAuthor));
  panelVRBinary->setVisible(panel.showBinaryDic);
  VRBHeadToKeyword->setChecked(panel.vrbHeadToKeyword);
  panelDicInfo->repaint();
  fillingInfoPanel = false;
}

// Reads the whole panel back whichever box was clicked, since StoreDictionaryPanel is given one
// complete description. The title and the author are not part of it; UDSaveInfoClick stores those.
void TVSHMainForm::DicInfoItemClicked() {
  const std::vector<size_t> rows = SelectedRows();
  if (rows.size() != 1 || fillingInfoPanel || rows[0] >= shelf.dicList.size()) return;
  DicInfoPanel panel;
  panel.useForward = UseForwardIndex->isChecked();
  panel.useBackward = UseBackwardIndex->isChecked();
  panel.useKeyword = UseKeywordIndex->isChecked();
  panel.useMenu = UseMenuIndex->isChecked();
  panel.useFullText = UseFullTextIndex->isChecked();
  panel.bodyDividing = BodyDividingChoice();
  panel.vrbHeadToKeyword = VRBHeadToKeyword->isChecked();
  // Written into the list in memory; dic_list follows with the next save.
  StoreDictionaryPanel(panel, shelf.dicList[rows[0]]);
}

// The flag is set before the controls change, so handlers that run as a result already see the new
// state. The panel is hidden both on entering and on leaving; on leaving, ShowDictionaryInfo
// brings it back if a single row is selected.
void TVSHMainForm::SetBusy(bool value) {
  busy = value;
  for (QMenu* menu : {FileMenu, EditMenu, ToolMenu, HelpMenu}) menu->menuAction()->setEnabled(!value);
  for (QWidget* control : std::initializer_list<QWidget*>{MakeIndex, AddDictionaries, SearchSubFolder,
                                                          RemoveAllIndex, RemoveDictionaries, DicListView}) {
    control->setEnabled(!value);
  }
  actionSelectAll->setEnabled(!value && DicListView->topLevelItemCount() > 0);
  panelDicInfo->hide();
  if (!value) {
    // The loop above enabled every button regardless of the selection. This disables the two that
    // need a selected row again.
    UpdateButtons();
    ShowDictionaryInfo();
  }
}

// Uses repaint and not update because it draws at once, whereas update would wait for the event
// loop, to which a long command does not return.
void TVSHMainForm::StepProgress() { ProgressBar->repaint(); }

void TVSHMainForm::ShowProgressText(const std::u16string& text) {
  SetLabelTextAndRepaint(ProgressLabel, FromWide(text));
}

void TVSHMainForm::ShowStepText(const std::u16string& text) {
  SetLabelTextAndRepaint(ProgressLabel2, FromWide(text));
}

void TVSHMainForm::Notify(const QString& text, const QString& caption) {
  QApplication::beep();
  dialogs.notify(text, caption);
}

void TVSHMainForm::NotifyUnsaved() {
  const std::vector<std::string> unsaved = shelf.UnsavedNames();
  if (unsaved.empty()) return;  // the file holds the list as it is
  Notify(FromUtf8(ListNotSavedText("辞書リストを保存できませんでした。次の辞書の変更は保存されていません：", unsaved,
                                   DicListPath(shelf.prefFolder()))),
         QStringLiteral("Vocashelf"));
}

// Registers a dictionary in the shelf and brings the rows in step. With tellRefusal a refusal is
// explained in a message; without it the caller reads the reason from details, which is filled for
// every result, and reports it later. Unless the result is kAdded, no row is added or removed. On
// success the new row ends up as the only one selected.
AddResult TVSHMainForm::AddDictionaryToList(const std::u16string& title, const std::string& formatName,
                                            const std::string& sourcePath,
                                            const std::string& fingerprintFile,
                                            const std::optional<std::string>& code, bool tellRefusal,
                                            AddOutcome* details) {
  platform::Registry registry;
  AddOutcome outcome = shelf.AddDictionaryToList(title, formatName, sourcePath, fingerprintFile, code,
                                                 ReadFtsDefaultOn(registry), *this);
  if (details) *details = outcome;
  if (tellRefusal) {
    const QString caption = QStringLiteral("辞書の追加のエラー");
    switch (outcome.result) {
      case AddResult::kListFull:
        Notify(QStringLiteral("辞書の数が上限の65535を超えています"), caption);
        break;
      case AddResult::kPathTooLong:
        Notify(FromUtf8(PathTooLongText(sourcePath)), caption);
        break;
      case AddResult::kNotSaved:
        Notify(FromUtf8(ListNotSavedText("辞書リストを保存できなかったため、次の辞書を追加しませんでした：",
                                         {WideToUtf8(title) + "（" + sourcePath + "）"},
                                         DicListPath(shelf.prefFolder()))),
               caption);
        break;
      case AddResult::kAlreadyListed:
        // The row is checked before use because the outcome need not name one; in that case no
        // message appears and only the result tells the caller.
        if (outcome.listedRow && *outcome.listedRow < shelf.dicList.size()) {
          // The one registered is shown selected while its message names it.
          const size_t row = *outcome.listedRow;
          if (QTreeWidgetItem* listed = DicListView->topLevelItem(static_cast<int>(row))) {
            DicListView->clearSelection();
            listed->setSelected(true);
            DicListView->setCurrentItem(listed, 0, QItemSelectionModel::NoUpdate);
            DicListView->scrollToItem(listed);
          }
          const std::string& listedPath = shelf.dicList[row].sourcePath;
          Notify(FromUtf8(AlreadyListedText(DistinguishingNames(shelf.dicList)[row], listedPath, sourcePath,
                                            !platform::PathExistsResolved(listedPath))),
                 QStringLiteral("辞書の追加"));
        }
        break;
      // The remaining results have no message here, among them kAdded, whose work follows below.
      default:
        break;
    }
  }
  // Past this point shelf.dicList already ends with the new record, and the rows have to follow.
  if (outcome.result != AddResult::kAdded) return outcome.result;
  if (tellRefusal && !outcome.localIdsSaved) {
    Notify(FromUtf8(LocalIdsNotSavedText(LocalIdPath(shelf.prefFolder()))),
           QStringLiteral("辞書の追加"));
  }
  // The replaced row goes before the new one is appended, as its number counts the rows as they
  // stood. With rows A, B, C and replacedRow 1, the list becomes A, C and then A, C, new, which
  // puts the new row last like its record. takeTopLevelItem hands the item over, so it is deleted
  // here.
  if (outcome.replacedRow) delete DicListView->takeTopLevelItem(static_cast<int>(*outcome.replacedRow));
  AppendRow(shelf.dicList.back());
  RefreshNames();
  QTreeWidgetItem* added = DicListView->topLevelItem(DicListView->topLevelItemCount() - 1);
  DicListView->clearSelection();
  added->setSelected(true);
  // NoUpdate makes the row current without touching the selection that setSelected has just made.
  DicListView->setCurrentItem(added, 0, QItemSelectionModel::NoUpdate);
  DicListView->scrollToBottom();
  DicListView->repaint();
  UpdateButtons();
  actionSelectAllUpdate();
  return outcome.result;
}

// Scans a folder, registers each dictionary found and offers to index the new ones. The hits are
// collected in a DiscoveryReport so that one message at the end covers them, instead of a box for
// each find. The busy scope ends with the scan, because the question has to be answered and
// RunIndex opens a scope of its own.
void TVSHMainForm::AddDictionariesClick() {
  if (busy) return;
  const QString folder = dialogs.chooseFolder(QStringLiteral("辞書のフォルダの選択"));
  if (folder.isEmpty()) return;
  bool failed = false;
  DiscoveryReport report(folder.toStdString(), shelf.formats());
  std::set<std::string> addedCodes;  // rows move when one is replaced: kept by code
  {
    BusyScope scope(*this);
    ProgressBar->show();
    StepProgress();
    ProgressLabel->setText(QStringLiteral("辞書ファイルを探しています..."));
    repaint();
    DiscoveryCallbacks callbacks;
    callbacks.folderStarted = [this](const std::string& path) {
      StepProgress();
      SetLabelTextAndRepaint(ProgressLabel, FromUtf8(path));
    };
    callbacks.folderDone = [this] {
      repaint();
      // Lets the window answer between folders. Events handled here can reach this window's own
      // handlers, which is why the busy flag and eventFilter have to be in force during the scan.
      QCoreApplication::processEvents();
    };
    // The names the lists give, made again only after the list changed (a
    // folder scanned twice finds every book registered).
    std::vector<std::string> names;
    bool namesStale = true;
    callbacks.hit = [this, &report, &addedCodes, &names, &namesStale](const DiscoveryHit& hit) {
      AddOutcome outcome;
      // The false turns off the messages of AddDictionaryToList; the reason for a refusal comes
      // back in outcome and goes into the report.
      const AddResult result = AddDictionaryToList(hit.title, hit.formatName, hit.sourcePath, hit.fingerprintFile,
                                                   std::nullopt, false, &outcome);
      if (result == AddResult::kAdded) {
        addedCodes.insert(shelf.dicList.back().code);
        namesStale = true;
        if (!outcome.localIdsSaved) report.LocalIdsNotSaved(LocalIdPath(shelf.prefFolder()));
      }
      // Only a find that is registered already, and whose row is known, is reported together with
      // the registered entry. New dictionaries and the other refusals are reported by the hit and
      // the result alone.
      if (result != AddResult::kAlreadyListed || !outcome.listedRow || *outcome.listedRow >= shelf.dicList.size()) {
        report.Found(hit, result);
        return;
      }
      if (namesStale) names = DistinguishingNames(shelf.dicList);
      namesStale = false;
      const size_t row = *outcome.listedRow;
      const std::string& path = shelf.dicList[row].sourcePath;
      // The last value tells the report that the registered path no longer exists, so a book that
      // was moved can be told from a second copy.
      const ListedDictionary listed{names[row], path, !platform::PathExistsResolved(path)};
      report.Found(hit, result, &listed);
    };
    callbacks.skipped = [&report](const DiscoverySkip& skip) { report.Skipped(skip); };
    try {
      DiscoverDictionaries(folder.toStdString(), SearchSubFolder->isChecked(), callbacks);
    } catch (const std::exception&) {
      failed = true;  // what was registered before stays registered
    }
  }
  // Every row the scan added stays selected, not only the last one, so that
  // "インデックス作成" builds them all.
  std::vector<size_t> added;
  // When the scan added nothing, the user's earlier selection stays as it was.
  if (!addedCodes.empty()) DicListView->clearSelection();
  for (size_t row = 0; row < shelf.dicList.size(); ++row) {
    if (!addedCodes.count(shelf.dicList[row].code)) continue;
    if (QTreeWidgetItem* item = DicListView->topLevelItem(static_cast<int>(row))) item->setSelected(true);
    // A row can be new and still need no index; it is selected but left out of the question. If no
    // new row awaits an index, the plain report is shown instead.
    if (AwaitsIndex(shelf.dicList[row], shelf.formats())) added.push_back(row);
  }
  UpdateButtons();
  // Tested after the rows were selected, so dictionaries registered before the error can be
  // indexed with the button straight away.
  if (failed) {
    Notify(QStringLiteral("フォルダの検索中にエラーが発生したため、検索を中断しました"),
           QStringLiteral("辞書の追加"));
    return;
  }
  if (added.empty()) {
    Notify(FromUtf8(report.Message()), QStringLiteral("辞書の追加"));
    return;
  }
  // What the scan registered is not searchable before its index is built:
  // the user is asked at once, with the names of those still to build.
  const std::vector<std::string> names = DistinguishingNames(shelf.dicList);
  std::vector<std::string> unbuilt;
  for (size_t row : added) unbuilt.push_back(names[row]);
  QApplication::beep();
  if (dialogs.askYesNo(FromUtf8(report.Message() + ScanIndexQuestion(unbuilt)), QStringLiteral("辞書の追加"))) {
    RunIndex(added);
  }
}

void TVSHMainForm::MakeIndexClick() {
  if (busy) return;
  const std::vector<size_t> rows = SelectedRows();
  if (rows.empty()) return;
  RunIndex(rows);
}

// Builds the indexes of the given rows, for the button as well as for the question after a scan.
// The run reports through this window: DictionaryStarted moves the bar, RowStarted scrolls to the
// row and RowStatusChanged renews its status. The result is shown only after the busy scope has
// ended.
void TVSHMainForm::RunIndex(const std::vector<size_t>& rows) {
  // Ctrl and the settings are taken once, as the run starts.
  platform::Registry registry;
  const IndexRunSettings settings = ReadIndexRunSettings(registry, dialogs.controlHeld && dialogs.controlHeld());
  IndexRunOutcome outcome;
  bool failed = false;
  {
    BusyScope scope(*this);
    ProgressBar->show();
    try {
      IndexRun run(shelf, settings);
      outcome = run.Run(rows, *this);
    } catch (const std::exception&) {
      failed = true;  // what was saved before stays; the list shows it
    }
  }
  repaint();
  if (failed) {
    // An exception can come between a change of a record and its notice to the window, so the
    // status of every row is read again from the shelf.
    for (size_t row = 0; row < shelf.dicList.size(); ++row) RowStatusChanged(row);
    Notify(QStringLiteral("インデックスの作成中にエラーが発生したため、作成を中断しました"), FromUtf8(kIndexRunCaption));
    return;
  }
  Notify(FromUtf8(IndexRunMessage(outcome)), FromUtf8(kIndexRunCaption));
}

// The position counts from 1, so the bar shows the dictionaries already finished: for the second
// of five the range is 0 to 5, the value 1 and the text "2 / 5". A position of 0 must not be
// passed, as position - 1 would wrap to a huge number. Both numbers are capped because the bar
// takes int.
void TVSHMainForm::DictionaryStarted(size_t position, size_t total) {
  // The dictionaries of the run are counted on the bar: the marquee only
  // while nothing is counted.
  if (total == 0) return;
  ProgressBar->setRange(0, static_cast<int>(std::min<size_t>(total, INT_MAX)));
  ProgressBar->setValue(static_cast<int>(std::min<size_t>(position - 1, INT_MAX)));
  ProgressBar->setFormat(QStringLiteral("%1 / %2").arg(position).arg(total));
  ProgressBar->setTextVisible(true);
  ProgressBar->repaint();
}

void TVSHMainForm::RowStarted(size_t row) {
  if (QTreeWidgetItem* item = DicListView->topLevelItem(static_cast<int>(row))) DicListView->scrollToItem(item);
}

// Copies the status from the record to its row, so the record has to be changed first. A number
// with no row or no record is ignored.
void TVSHMainForm::RowStatusChanged(size_t row) {
  QTreeWidgetItem* item = DicListView->topLevelItem(static_cast<int>(row));
  if (item && row < shelf.dicList.size()) item->setText(kStatusColumn, FromUtf8(shelf.dicList[row].status));
}

void TVSHMainForm::ListSaved() { repaint(); }

// Asks, removes the selected dictionaries and their words through the shelf, and then takes away
// the rows of those that really went. Records the shelf kept stay listed, and the closing message
// names them or explains that the list could not be saved.
void TVSHMainForm::RemoveDictionariesClick() {
  if (busy) return;
  QApplication::beep();
  // The question names what goes, each with its path (titles may be alike).
  const std::vector<std::string> names = DistinguishingNames(shelf.dicList);
  std::vector<std::string> going, goingNames;
  for (size_t row : SelectedRows()) {
    if (row >= shelf.dicList.size()) continue;
    going.push_back(names[row] + "\n　" + shelf.dicList[row].sourcePath);
    goingNames.push_back(names[row]);
  }
  std::string question;
  AppendNamedList(question, "指定された辞書を削除してもよろしいですか？", going);
  // With entries to show, the two bytes that AppendNamedList put in front of the heading are cut,
  // so that the box does not open with them. With nothing to list, the bare question is asked.
  question = going.empty() ? "指定された辞書を削除してもよろしいですか？" : question.substr(2);
  if (!dialogs.askYesNo(FromUtf8(question), QStringLiteral("辞書の削除"))) return;
  DictionaryShelf::RemovalOutcome outcome;
  {
    BusyScope scope(*this);
    ProgressBar->show();
    outcome = shelf.RemoveDictionaries(SelectedRows(), *this);
    // The rows are taken from the last to the first so that the numbers still to come stay right:
    // with rows 1 and 3, removing 1 first would turn row 3 into row 2. This relies on removedRows
    // being in ascending order.
    for (auto it = outcome.removedRows.rbegin(); it != outcome.removedRows.rend(); ++it) {
      delete DicListView->takeTopLevelItem(static_cast<int>(*it));
    }
    // A list that could not be written stays as the file holds it: the
    // statuses of those whose words went say so.
    for (size_t row = 0; row < shelf.dicList.size(); ++row) RowStatusChanged(row);
    // A title that was shared may be unique after the removal and then needs no addition any more.
    RefreshNames();
    DicListView->clearSelection();
  }
  // A failed save has two forms. If the words were already removed, the dictionaries stay listed
  // without an index; if not, nothing was removed. The user has to be told which, since only the
  // first calls for building the index again.
  if (!outcome.saved) {
    Notify(FromUtf8(ListNotSavedText(outcome.wordsRemoved
                                         ? "辞書リストを保存できなかったため、次の辞書はリストに残っています"
                                           "（インデックスは削除したため「未作成」になっています）："
                                         : "辞書リストを保存できなかったため、次の辞書を削除しませんでした：",
                                     goingNames, DicListPath(shelf.prefFolder()))),
           QStringLiteral("辞書の削除"));
  } else if (outcome.keptNames.empty()) {
    Notify(QStringLiteral("指定された辞書を削除しました"), QString());
  } else {
    QString names;
    for (const std::string& name : outcome.keptNames) names += QStringLiteral("\n") + FromUtf8(name);
    Notify(QStringLiteral("次の辞書はインデックスから削除できなかったため、リストに残しました：") + names,
           QString());
  }
  UpdateButtons();
  ShowDictionaryInfo();
  actionSelectAllUpdate();
}

// Removes the indexes but keeps the dictionaries listed. The shelf returns the rows whose status
// changed, and only those are renewed. Clearing the selection also hides the information panel
// through the selection signal.
void TVSHMainForm::RemoveAllIndexClick() {
  if (busy) return;
  QApplication::beep();
  if (!dialogs.askYesNo(QStringLiteral("すべてのインデックスを削除してもよろしいですか？"),
                        QStringLiteral("全インデックスの削除"))) {
    return;
  }
  const DictionaryShelf::IndexRemovalOutcome outcome = shelf.RemoveAllIndexes();
  for (size_t row : outcome.changedRows) RowStatusChanged(row);
  DicListView->clearSelection();
  if (outcome.saved) {
    Notify(QStringLiteral("すべてのインデックスを削除しました"), QString());
  } else {
    Notify(FromUtf8(ListNotSavedText("辞書リストを保存できなかったため、インデックスを削除しませんでした", {},
                                     DicListPath(shelf.prefFolder()))),
           QStringLiteral("全インデックスの削除"));
  }
  UpdateButtons();
}

void TVSHMainForm::DicListViewSelectItem() {
  if (busy) return;  // leaving the busy state shows the panel of the selection
  UpdateButtons();
  ShowDictionaryInfo();
}

void TVSHMainForm::actionSelectAllExecute() {
  if (busy) return;
  DicListView->selectAll();
  UpdateButtons();
  ShowDictionaryInfo();
}

void TVSHMainForm::actionSelectAllUpdate() {
  actionSelectAll->setEnabled(!busy && DicListView->topLevelItemCount() > 0);
}

// Shows the preferences and stores them if the dialog is accepted. The index settings are stored
// before the folder, so they are kept even when the folder cannot be. A changed folder takes
// effect by closing the window, since the shelf was built on the old one.
void TVSHMainForm::menuOpenPrefClick() {
  if (busy) return;
  TVSHPrefForm form(this);
  const std::string current = GetPreferencePathUtf8(kPrefBase);
  form.PrefPathLabel->setText(FromUtf8(current));
  // dic_list is up to date before the folder can change.
  if (!shelf.SaveDicList()) NotifyUnsaved();
  platform::Registry registry;
  const StoredPreferences stored = LoadStoredPreferences(registry);
  // A setting that was never stored leaves the value the dialog was built with.
  if (stored.ftsDefaultOn) form.FTSIsDefault->setChecked(*stored.ftsDefaultOn);
  if (stored.ftsIndexSize) form.FTSSizeUpDown->setValue(*stored.ftsIndexSize);
  if (!dialogs.runPrefDialog(form)) return;

  const QString notStored = QStringLiteral("設定を保存できませんでした。設定は次の場所に保存されます：\n") +
                            FromUtf8(platform::RegistryDatabasePath());
  if (!SavePreferences(registry, form.FTSIsDefault->isChecked(), form.FTSSizeUpDown->value())) {
    Notify(notStored, QStringLiteral("Vocashelf"));
    return;
  }
  // The folder is normalised before the comparison with the current one, so that a difference the
  // normalising removes does not end the program.
  const std::string chosen = NormalizePreferenceFolder(form.PrefPathLabel->text().toStdString());
  if (chosen == current) return;
  platform::CreateDirectories(chosen);
  // Not stored, the folder stays the old one: the window stays open with it.
  if (!SavePreferenceFolder(registry, chosen)) {
    Notify(notStored, QStringLiteral("Vocashelf"));
    return;
  }
  Notify(QStringLiteral("環境設定ディレクトリが変わったので一度 Vocashelf を終了します。"
                        "設定内容を継続したい場合は古い環境設定ディレクトリの中身をすべて手動でコピーしてください"),
         QStringLiteral("Vocashelf"));
  // This has to be set before close(), which runs closeEvent and FormClose at once: FormClose
  // reads it to leave dic_list alone.
  prefFolderChanged = true;
  close();
}

void TVSHMainForm::Vocashelf1Click() {
  if (busy) return;
  TVSHVersionForm form(this);
  dialogs.runVersionForm(form);
}

void TVSHMainForm::menuOpenUGClick() {
  if (busy) return;
  const std::string folder = QCoreApplication::applicationDirPath().toStdString();
  platform::OpenWithDefaultProgram(platform::JoinPath(folder, "Vocabrine ユーザーズガイド.html"));
}

// Creates an empty text user dictionary and registers it. The chosen name is completed first, for
// instance "mine" to "mine.html", and that completed path is the one written and listed.
void TVSHMainForm::menuNewUDClick() {
  if (busy) return;
  const QString chosen = dialogs.chooseSaveFile(QStringLiteral("ユーザー辞書の保存先を指定して下さい"),
                                                QStringLiteral("HTMLファイル (*.html)"),
                                                QStringLiteral("名称未設定.html"));
  if (chosen.isEmpty()) return;
  const std::string path = WithHtmlExtension(chosen.toStdString());
  // The save dialog asked about the name it gave, not about the completed one.
  if (path != chosen.toStdString() && platform::PathExistsResolved(path) &&
      !dialogs.askYesNo(FromUtf8(path) + QStringLiteral(" は既に存在します。\n上書きしますか？"),
                        QStringLiteral("上書きの確認"))) {
    return;
  }
  std::string id;
  if (!CreateEmptyUserDic(kUntitledDicName, path.c_str(), id)) {
    Notify(QStringLiteral("ユーザー辞書のファイルを作成できませんでした"), QStringLiteral("ユーザー辞書の作成"));
    return;
  }
  // The ID that was just written into the file becomes the record's code, so the same file, or a
  // copy of it, can later be recognised as registered.
  AddDictionaryToList(Utf8ToWide(kUntitledDicName), shelf.UserTextFormat(), path, path, id);
}

// Registers an existing text user dictionary. The file is checked before the list is touched, and
// a file without an ID or above the size limit is refused with a message. The title and the ID
// come from the file, not from its name.
void TVSHMainForm::menuAddUDClick() {
  if (busy) return;
  const QString chosen = dialogs.chooseOpenFile(QStringLiteral("ユーザー辞書の .html ファイルを指定して下さい"),
                                                QStringLiteral("HTMLファイル (*.html)"));
  if (chosen.isEmpty()) return;
  const std::string path = chosen.toStdString();
  const UserDicToAdd candidate = CheckUserDicToAdd(path);
  switch (candidate.verdict) {
    case UserDicToAdd::Verdict::kNotTextDic:
      Notify(QStringLiteral("VRText 形式のファイルには Vocashelf によって生成された VRText ID が必要です"),
             QStringLiteral("指定された html ファイルは VRText 形式ではありませんでした"));
      return;
    case UserDicToAdd::Verdict::kTooLarge:
      Notify(QStringLiteral("Vocabrineバイナリ形式にコンバートしてください"),
             QStringLiteral("ファイルサイズが10MBをこえています"));
      return;
    case UserDicToAdd::Verdict::kOk:
      break;
  }
  AddDictionaryToList(Utf8ToWide(candidate.title), shelf.UserTextFormat(), path, path, candidate.id);
}

void TVSHMainForm::menuOpenImportFormClick() {
  if (busy) return;
  RunImportForm(*this, dialogs.runImportForm);
}

// Writes the title and the author into the dictionary file first and changes the list only if that
// worked, so the list does not show a title the file refused. If dic_list cannot be saved
// afterwards, the record goes back to its old name while the file keeps the new title.
void TVSHMainForm::UDSaveInfoClick() {
  if (busy) return;
  const std::vector<size_t> rows = SelectedRows();
  if (rows.size() != 1 || rows[0] >= shelf.dicList.size()) return;
  VRDicListDBItem& item = shelf.dicList[rows[0]];
  // With the file gone there is nothing to write to, so this only beeps and leaves the fields as
  // typed.
  if (!platform::FileExistsResolved(item.sourcePath)) {
    QApplication::beep();
    return;
  }
  // A dictionary without a title would stand as a blank row in both
  // programs' lists and menus: nothing is written.
  if (UDTitle->text().trimmed().isEmpty()) {
    Notify(QStringLiteral("タイトルを入力してください。タイトルのない辞書は保存できません"),
           QStringLiteral("ユーザー辞書情報"));
    return;
  }
  const std::string title = UDTitle->text().toStdString();
  const std::string author = UDCopyright->text().toStdString();
  if (!WriteUserDicInfo(item.sourcePath.c_str(), title.c_str(), author.c_str())) {
    // The file was not changed: the list keeps the old title.
    Notify(QStringLiteral("タイトルと作者を辞書ファイルに保存できませんでした（ファイルが読み取り専用になっていないか"
                          "確認して下さい）：\n") +
               FromUtf8(item.sourcePath),
           QStringLiteral("ユーザー辞書情報"));
    return;
  }
  // The list holds what a record can (the file keeps the whole title).
  const std::string listed = item.displayName;
  item.displayName = std::string(FitDicListText(title));
  // Saved at once: a viewer started now reads the new title from dic_list.
  if (!shelf.SaveDicList()) {
    item.displayName = listed;  // as the file still has it
    Notify(FromUtf8(ListNotSavedText(
               "タイトルは辞書ファイルに保存しましたが、辞書リストを保存できなかったため、リストの辞書名は元のままです：",
               {listed}, DicListPath(shelf.prefFolder()))),
           QStringLiteral("ユーザー辞書情報"));
  }
  // Runs after a failed save too, when it shows the restored name; a new title can also change how
  // rows with the same title are told apart.
  RefreshNames();
}

// Opens the gaiji replacement editor for the one selected dictionary, making its pictures
// beforehand when they are needed. A format that uses no such pictures ends here with a beep if
// they would have to be made.
void TVSHMainForm::OpenGaijiReplaceFormClick() {
  if (busy) return;
  const std::vector<size_t> rows = SelectedRows();
  if (rows.size() != 1 || rows[0] >= shelf.dicList.size()) return;
  // Taken as a copy, so the values used below do not depend on the record staying where it is in
  // the list.
  const VRDicListDBItem item = shelf.dicList[rows[0]];
  const std::string workingFolder = shelf.WorkingFolder(item);
  if (workingFolder.empty()) {
    QApplication::beep();  // a damaged record: its tables have no place to live
    return;
  }
  // The pictures are made first when Ctrl is held or they were never made.
  if (dialogs.controlHeld() || !platform::IsDirectory(platform::JoinPath(workingFolder, kNarrowGaijiFolder))) {
    std::unique_ptr<CVRDictionary> dictionary = CreateDictionary(
        shelf.formats(), item.displayName, item.formatName, item.sourcePath, workingFolder, item.code, item.id);
    if (!dictionary || !dictionary->UsesGaijiPictures()) {
      QApplication::beep();
      return;
    }
    ProgressBar->show();
    SetLabelTextAndRepaint(ProgressLabel2, QStringLiteral("外字データを初期化しています..."));
    const bool extracted = dictionary->ExtractGaijiPictures(workingFolder);
    ProgressLabel2->clear();
    ProgressBar->hide();
    // A failure is reported but does not stop the command: the editor opens with whatever pictures
    // there are.
    if (!extracted) Notify(QStringLiteral("外字の画像を書き込めませんでした"), QStringLiteral("外字代替"));
  }
  OpenGaijiReplaceEditor(this, item, workingFolder, DistinguishingNames(shelf.dicList)[rows[0]], shelf.formats());
}
