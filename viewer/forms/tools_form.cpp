/*
 * Runs the tool window: four tabs for dictionary sets, page history, searched words and web
 * searches, each kept in a file of the preference folder. Loading parses a file into rows; a
 * change goes back through a serializer and WriteToolFile, and the other windows are told after a
 * successful write. The dictionary sets live in dicSets, which must stay in step with their list,
 * while the other three tabs use their list widgets as the data. The filling_ flag marks changes
 * made by the code itself, so that the item handlers do not take them for the user's.
 */
#include "viewer/forms/tools_form.h"

#include <QAction>
#include <QCheckBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "common/encoding.h"
#include "common/preferences.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/qt/message_box.h"
#include "platform/qt/settings.h"
#include "platform/qt/shell_open.h"
#include "platform/qt/tool_tip.h"
#include "platform/qt/window_placement.h"
#include "platform/registry.h"
#include "viewer/caption_text.h"
#include "viewer/copy_data.h"
#include "viewer/dic_menu.h"
#include "viewer/dic_set_edit.h"
#include "viewer/forms/opened_windows.h"
#include "viewer/forms/tool_window_host.h"

// Does not own the window. MakeToolWindow sets it, and the destructor clears it if it still points
// to the window being destroyed.
TToolsForm* ToolsForm = nullptr;

namespace {

constexpr char kToolsFormSubkey[] = "\\ToolsForm";
// The role numbers overlap: a template, a page file and a dictionary id share Qt::UserRole. This
// works because they are stored on rows of different lists, so read a row with the role that
// belongs to its list.
constexpr int kUrlRole = Qt::UserRole;       // a web search row's template
constexpr int kPageRole = Qt::UserRole;      // a history row's page file
constexpr int kCaptionRole = Qt::UserRole + 1;  // a history row's caption, as a tab takes it
constexpr int kDicIdRole = Qt::UserRole;     // a dictionary row's id
constexpr int kDefaultListLength = 100;

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
std::u16string W(const QString& s) { return s.toStdU16String(); }

// A list whose rows are moved by dragging them within the list itself. The
// drop goes to the form's handler with the dragged row and the row under
// the drop point; the list scrolls near its edges while a drag is over it.
class DragListWidget : public QListWidget {
 public:
  using DropHandler = std::function<void(int dragged, std::optional<int> rowUnderPoint)>;
  using AcceptTest = std::function<bool()>;

  // Without an accept test, drags that start in this list are let in. With one, the test runs when
  // the drag enters and again on each move.
  DragListWidget(QWidget* parent, DropHandler drop, AcceptTest accept = {})
      : QListWidget(parent), drop_(std::move(drop)), accept_(std::move(accept)) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAutoScroll(true);
    setAutoScrollMargin(10);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    // The source is this list only for a drag that began here, so rows from another list or
    // another program are refused.
    if (event->source() == this && (!accept_ || accept_())) event->acceptProposedAction();
    else event->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->source() != this || (accept_ && !accept_())) {
      event->ignore();
      return;
    }
    // The base handler comes first because it may leave the event ignored, as over a row without
    // the drop flag; accepting afterwards keeps such a row usable as a drop point.
    QListWidget::dragMoveEvent(event);  // scrolls near the edges
    event->acceptProposedAction();
  }
  // Reports the drop as IgnoreAction and does not call the base handler. If the drag ended as a
  // move, the item view would remove the dragged row itself, after the handler had already placed
  // it.
  void dropEvent(QDropEvent* event) override {
    event->setDropAction(Qt::IgnoreAction);  // the handler moves the row itself
    event->accept();
    if (event->source() != this) return;
    // Below the last row indexAt gives an invalid index, which reaches the handler as nullopt;
    // what that means is decided by each handler.
    const QModelIndex under = indexAt(event->position().toPoint());
    const int dragged = currentRow();
    if (dragged < 0) return;
    drop_(dragged, under.isValid() ? std::optional<int>(under.row()) : std::nullopt);
  }

 private:
  DropHandler drop_;
  AcceptTest accept_;
};

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, bool enabled = true) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setEnabled(enabled);
  return b;
}

// Reads a list length from the viewer's settings, falling back to 100 when the key cannot be
// opened or the value is absent or empty. It is read afresh at each call, so a changed setting
// counts from the next added entry.
int32_t ReadListLimit(const char* name) {
  platform::Registry reg;
  if (!reg.OpenKeyReadOnly(platform::kViewerRegistryKey)) return kDefaultListLength;
  if (reg.GetDataSize(name) <= 0) return kDefaultListLength;
  return reg.ReadInteger(name, kDefaultListLength);
}

Qt::CheckState QtState(DicRowState s) {
  switch (s) {
    case DicRowState::kChecked:
      return Qt::Checked;
    case DicRowState::kGrayed:
      return Qt::PartiallyChecked;
    default:
      return Qt::Unchecked;
  }
}

// The locale-aware comparison that ignores only letter case.
bool SameWordIgnoringCaseQt(std::u16string_view a, std::u16string_view b) {
  // The lengths are passed along because a string view need not end with a null character.
  return QString::fromUtf16(a.data(), qsizetype(a.size()))
             .compare(QString::fromUtf16(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The window has no Qt parent, so no other widget deletes it; its lifetime belongs to the pointer
// that MakeToolWindow returns. The controls must exist before the handlers are connected to them.
TToolsForm::TToolsForm(ToolWindowHost& host, DictionaryRegistry& registry)
    : QWidget(nullptr, Qt::Window), main_(host), registry_(registry) {
  setObjectName(QStringLiteral("ToolsForm"));
  setWindowTitle(QStringLiteral("Vocabrine -Tools"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  resize(200, 585);
  setMinimumSize(210, 300);
  // Cancel gives nullopt, while OK on an emptied field gives an empty string. The callers check
  // for both and then change nothing.
  inputBox = [this](const QString& caption, const QString& prompt, const QString& text) -> std::optional<QString> {
    bool ok = false;
    const QString got = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return got;
  };
  runUrlEditor = RunUrlEditorModally;
  CreateControls();
  ConnectHandlers();
  // The first tab added is already current, so this call emits no currentChanged; the direct call
  // below is what sets the list colours at the start.
  ToolsPageControl->setCurrentIndex(0);
  ToolsPageControlChange();
}

TToolsForm::~TToolsForm() {
  if (ToolsForm == this) ToolsForm = nullptr;
}

// The caller owns the window. If a second one is made, the global moves to the newer window, and
// destroying the older one leaves it alone.
std::unique_ptr<ToolWindow> MakeToolWindow(ToolWindowHost& host, DictionaryRegistry& registry) {
  auto window = std::make_unique<TToolsForm>(host, registry);
  ToolsForm = window.get();
  window->Init();
  return window;
}

std::vector<QWidget*> TToolsForm::Lists() const {
  return {dicDicList, dicDicSetList, hisListBox, wordListBox, webCheckListBox};
}

// The order of the addTab calls fixes the page numbers 0 to 3. SelectAllUpdate tests for pages 1
// and 2, and the stored active_index uses the same numbers, so moving a page means changing those
// too.
void TToolsForm::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolsPageControl = new QTabWidget(this);
  ToolsPageControl->setObjectName(QStringLiteral("ToolsPageControl"));
  layout->addWidget(ToolsPageControl);

  // Page 0: dictionary sets.
  DicSheet = new QWidget;
  DicSheet->setObjectName(QStringLiteral("DicSheet"));
  auto* dicLayout = new QVBoxLayout(DicSheet);
  dicLayout->setContentsMargins(2, 2, 2, 2);
  dicSplitter = new QSplitter(Qt::Vertical, DicSheet);
  dicSplitter->setObjectName(QStringLiteral("dicSplitter"));
  dicSplitter->setHandleWidth(3);
  dicSplitter->setChildrenCollapsible(false);
  // The accept test keeps set 0 in its place, since a drag needs a current row above 0; it also
  // refuses when no row is current. The lambda reads dicDicSetList through this when a drag comes,
  // by which time the pointer is set.
  dicDicSetList = new DragListWidget(
      dicSplitter, [this](int dragged, std::optional<int> row) { dicDicSetListDragDrop(dragged, row); },
      [this] { return dicDicSetList->currentRow() > 0; });
  dicDicSetList->setObjectName(QStringLiteral("dicDicSetList"));
  dicDicList = new DragListWidget(dicSplitter,
                                  [this](int dragged, std::optional<int> row) { dicDicListDragDrop(dragged, row); });
  dicDicList->setObjectName(QStringLiteral("dicDicList"));
  dicSplitter->addWidget(dicDicSetList);
  dicSplitter->addWidget(dicDicList);
  // The first height belongs to the list of sets. It is the one FormHide stores as dic_splitter
  // and FormShow puts back.
  dicSplitter->setSizes({97, 400});
  dicLayout->addWidget(dicSplitter, 1);
  auto* panel1 = new QHBoxLayout;
  dicSearch = Button(DicSheet, "dicSearch", QStringLiteral("検索"), false);
  panel1->addWidget(dicSearch);
  GroupBox1 = new QGroupBox(QStringLiteral("辞書セット"), DicSheet);
  auto* group1 = new QHBoxLayout(GroupBox1);
  dicNewSet = Button(GroupBox1, "dicNewSet", QStringLiteral("新規"));
  dicRemoveSet = Button(GroupBox1, "dicRemoveSet", QStringLiteral("削除"), false);
  dicSaveSet = Button(GroupBox1, "dicSaveSet", QStringLiteral("保存"), false);
  group1->addWidget(dicNewSet);
  group1->addWidget(dicRemoveSet);
  group1->addWidget(dicSaveSet);
  panel1->addWidget(GroupBox1);
  dicLayout->addLayout(panel1);
  ToolsPageControl->addTab(DicSheet, QStringLiteral("辞書"));

  // Page 1: history.
  HistorySheet = new QWidget;
  HistorySheet->setObjectName(QStringLiteral("HistorySheet"));
  auto* hisLayout = new QVBoxLayout(HistorySheet);
  hisLayout->setContentsMargins(2, 2, 2, 2);
  hisListBox = new QListWidget(HistorySheet);
  hisListBox->setObjectName(QStringLiteral("hisListBox"));
  hisListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  hisLayout->addWidget(hisListBox, 1);
  auto* panel2 = new QHBoxLayout;
  hisRemove = Button(HistorySheet, "hisRemove", QStringLiteral("消去"), false);
  hisShow = Button(HistorySheet, "hisShow", QStringLiteral("表示"), false);
  panel2->addWidget(hisRemove);
  panel2->addWidget(hisShow);
  hisLayout->addLayout(panel2);
  ToolsPageControl->addTab(HistorySheet, QStringLiteral("履歴"));

  // Page 2: words.
  WordSheet = new QWidget;
  WordSheet->setObjectName(QStringLiteral("WordSheet"));
  auto* wordLayout = new QVBoxLayout(WordSheet);
  wordLayout->setContentsMargins(2, 2, 2, 2);
  wordListBox = new QListWidget(WordSheet);
  wordListBox->setObjectName(QStringLiteral("wordListBox"));
  wordListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  wordLayout->addWidget(wordListBox, 1);
  auto* panel3 = new QHBoxLayout;
  wordRemove = Button(WordSheet, "wordRemove", QStringLiteral("消去"), false);
  wordSearch = Button(WordSheet, "wordSearch", QStringLiteral("検索"), false);
  panel3->addWidget(wordRemove);
  panel3->addWidget(wordSearch);
  wordLayout->addLayout(panel3);
  ToolsPageControl->addTab(WordSheet, QStringLiteral("検索語"));

  // Page 3: web searches.
  WebSheet = new QWidget;
  WebSheet->setObjectName(QStringLiteral("WebSheet"));
  auto* webLayout = new QVBoxLayout(WebSheet);
  webLayout->setContentsMargins(2, 2, 2, 2);
  webCheckListBox = new DragListWidget(
      WebSheet, [this](int dragged, std::optional<int> row) { webCheckListBoxDragDrop(dragged, row); });
  webCheckListBox->setObjectName(QStringLiteral("webCheckListBox"));
  webLayout->addWidget(webCheckListBox, 1);
  auto* panel4 = new QHBoxLayout;
  webAutoSearch = new QCheckBox(QStringLiteral("自動検索"), WebSheet);
  webAutoSearch->setObjectName(QStringLiteral("webAutoSearch"));
  webSearch = Button(WebSheet, "webSearch", QStringLiteral("検索"), false);
  GroupBox2 = new QGroupBox(WebSheet);
  auto* group2 = new QHBoxLayout(GroupBox2);
  webNewItem = Button(GroupBox2, "webNewItem", QStringLiteral("新規"));
  webEditItem = Button(GroupBox2, "webEditItem", QStringLiteral("編集"), false);
  webRemoveItem = Button(GroupBox2, "webRemoveItem", QStringLiteral("削除"), false);
  group2->addWidget(webNewItem);
  group2->addWidget(webEditItem);
  group2->addWidget(webRemoveItem);
  auto* webButtons = new QVBoxLayout;
  auto* webTop = new QHBoxLayout;
  webTop->addWidget(webAutoSearch);
  webTop->addWidget(webSearch);
  webButtons->addLayout(webTop);
  webButtons->addWidget(GroupBox2);
  panel4->addLayout(webButtons);
  webLayout->addLayout(panel4);
  ToolsPageControl->addTab(WebSheet, QStringLiteral("Web"));

  SelectAll = new QAction(QStringLiteral("SelectAll"), this);
  SelectAll->setObjectName(QStringLiteral("SelectAll"));
  SelectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
  // The shortcut works wherever the focus is in this window, but it fires only because the action
  // is also added to the window below.
  SelectAll->setShortcutContext(Qt::WindowShortcut);
  addAction(SelectAll);
}

// Connects the controls to their handlers. Several signals are picked because they come from the
// user alone: itemClicked and clicked are not raised when the code sets a row or a tick, so code
// that changes these has to call the follow-up itself, as FillDicSetList does with
// FillDicCheckList.
void TToolsForm::ConnectHandlers() {
  connect(ToolsPageControl, &QTabWidget::currentChanged, this, [this] {
    ToolsPageControlChange();
    SelectAllUpdate();
  });
  connect(SelectAll, &QAction::triggered, this, [this] { SelectAllExecute(); });
  SelectAllUpdate();

  connect(dicDicSetList, &QListWidget::itemClicked, this, [this] { dicDicSetListClick(); });
  connect(dicDicSetList, &QListWidget::itemDoubleClicked, this, [this] { dicDicSetListDblClick(); });
  connect(dicDicList, &QListWidget::itemClicked, this, [this] { dicDicListClick(); });
  // itemChanged is raised for a change of text, data or flags as well as of the tick, so the
  // handler checks filling_ before it takes the change for a click.
  connect(dicDicList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { dicDicListClickCheck(item); });
  connect(dicDicList, &QListWidget::itemDoubleClicked, this, [this] { dicSearchClick(); });
  connect(dicSearch, &QPushButton::clicked, this, [this] { dicSearchClick(); });
  connect(dicNewSet, &QPushButton::clicked, this, [this] { dicNewSetClick(); });
  connect(dicRemoveSet, &QPushButton::clicked, this, [this] { dicRemoveSetClick(); });
  connect(dicSaveSet, &QPushButton::clicked, this, [this] { dicSaveSetClick(); });

  connect(hisListBox, &QListWidget::itemSelectionChanged, this, [this] { hisListBoxClick(); });
  connect(hisListBox, &QListWidget::itemDoubleClicked, this, [this] { hisShowClick(); });
  connect(hisRemove, &QPushButton::clicked, this, [this] { hisRemoveClick(); });
  connect(hisShow, &QPushButton::clicked, this, [this] { hisShowClick(); });

  connect(wordListBox, &QListWidget::itemSelectionChanged, this, [this] { wordListBoxClick(); });
  connect(wordListBox, &QListWidget::itemDoubleClicked, this, [this] { wordSearchClick(); });
  connect(wordRemove, &QPushButton::clicked, this, [this] { wordRemoveClick(); });
  connect(wordSearch, &QPushButton::clicked, this, [this] { wordSearchClick(); });

  connect(webCheckListBox, &QListWidget::itemSelectionChanged, this, [this] { webCheckListBoxClick(); });
  // Without this check, an edit made by the code would write the file and notify the windows for
  // each property it sets.
  connect(webCheckListBox, &QListWidget::itemChanged, this, [this] {
    if (!filling_) webCheckListBoxClickCheck();
  });
  connect(webAutoSearch, &QCheckBox::clicked, this, [this] { webAutoSearchClick(); });
  connect(webSearch, &QPushButton::clicked, this, [this] { webSearchClick(); });
  connect(webNewItem, &QPushButton::clicked, this, [this] { webNewItemClick(); });
  connect(webEditItem, &QPushButton::clicked, this, [this] { webEditItemClick(); });
  connect(webRemoveItem, &QPushButton::clicked, this, [this] { webRemoveItemClick(); });
}

// ---------------------------------------------------------------------------
// Frame

void TToolsForm::Init() {
  LoadHistory();
  LoadWords();
  LoadWebList();
}

void TToolsForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, for instance when a minimized window is
  // restored. Those are passed over, so the layout is handled when the program itself shows or
  // hides the window.
  if (!event->spontaneous()) FormShow();
}

void TToolsForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) FormHide();
}

// Restores the stored layout once for each window object. The flag is cleared before the early
// returns, so a first show that finds no settings is not tried again and the design layout stays.
void TToolsForm::FormShow() {
  if (!firstShow) return;
  firstShow = false;
  std::string key;
  if (!main_.GetWindowSettingsKey(key)) return;
  platform::Registry reg;
  if (!reg.OpenKeyReadOnly(key + kToolsFormSubkey)) return;
  platform::RestoreWindowPlacement(reg, "form", *this);
  if (reg.GetDataSize("active_index") > 0) {
    const int index = reg.ReadInteger("active_index", 0);
    // A stored index outside the existing tabs is ignored and the current tab stays.
    if (index >= 0 && index < ToolsPageControl->count()) ToolsPageControl->setCurrentIndex(index);
  }
  if (reg.GetDataSize("dic_splitter") > 0) {
    const int height = std::max(0, reg.ReadInteger("dic_splitter", 97));
    const QList<int> sizes = dicSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // The lower list gets what the stored height leaves, and at least 1. With 500 in total, a
    // stored 97 gives 97 and 403; a stored 600 would leave -100 and so gives 600 and 1, which the
    // splitter then fits to its real height.
    dicSplitter->setSizes({height, std::max(total - height, 1)});
  }
}

void TToolsForm::FormHide() {
  std::string key;
  if (!main_.GetWindowSettingsKey(key)) return;
  // A minimized window stores nothing, so the last layout from a normal state is kept.
  if (platform::CaptureWindowPlacement(*this).showState == platform::kShowMinimized) return;
  platform::Registry reg;
  if (!reg.OpenKey(key + kToolsFormSubkey, true)) return;
  // The layout only: not stored, the next window shows the design layout.
  (void)platform::StoreWindowPlacement(reg, "form", *this);
  (void)reg.WriteInteger("active_index", ToolsPageControl->currentIndex());
  (void)reg.WriteInteger("dic_splitter", dicSplitter->sizes().value(0));
}

// Deletes page files that the history no longer refers to, but leaves the folder alone while other
// windows are open. The history rows must still be in the list at this point, since they decide
// what is kept.
void TToolsForm::FormDestroy(bool otherWindowsOpen) {
  if (otherWindowsOpen) return;
  const std::string folder = GetPreferencePathUtf8(kPrefPages);
  std::vector<std::string> names;
  std::error_code ec;
  // The names are collected before anything is removed, so the folder does not change under the
  // iterator. If the folder cannot be read, the error code makes the loop end at once and nothing
  // is deleted.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
  }
  std::vector<std::u16string> kept;
  for (const HistoryRecord& r : HistoryRows()) kept.push_back(r.page);
  for (const std::string& name : PageFilesToDelete(names, kept)) std::filesystem::remove(folder + "/" + name, ec);
}

// Gives the five lists the background colour of the page body. Only the colour is used; the name
// and size are there because the call needs them. As it runs at each tab change, a new colour
// setting shows at the next switch.
void TToolsForm::ToolsPageControlChange() {
  std::u16string name;
  int size = 10;
  uint32_t color = 0xFFFFFF;
  GetDisplaySetting(name, size, kDisplayBody, &color);
  platform::SetBaseColor({dicDicSetList, dicDicList, wordListBox, hisListBox, webCheckListBox},
                         platform::ColorFromValue(color));
}

void TToolsForm::SelectAllUpdate() {
  const int tab = ToolsPageControl->currentIndex();
  // Pages 1 and 2, history and words, are the ones whose lists are set to allow several selected
  // rows.
  SelectAll->setEnabled(tab == 1 || tab == 2);
}

void TToolsForm::SelectAllExecute() {
  SelectAllUpdate();
  if (!SelectAll->isEnabled()) return;
  if (ToolsPageControl->currentIndex() == 1) {
    hisListBox->selectAll();
    hisListBoxClick();
  } else {
    wordListBox->selectAll();
    wordListBoxClick();
  }
}

void TToolsForm::NotifyMainWindows(uint32_t code) { main_.NotifyToolListSaved(code); }

std::string TToolsForm::FilePath(const char* name) const { return GetPreferencePathUtf8(kPrefBase) + "/" + name; }

// Writes one of the tool files and returns whether it worked; the save methods notify the other
// windows only on true. A name stays in unwritten_ from its first failure until a write succeeds.
// So two failures in a row give one message, and a failure after a later success is told again.
bool TToolsForm::WriteToolFile(const char* name, const std::string& bytes) {
  const std::string path = FilePath(name);
  if (platform::WriteFileAtomically(path, bytes)) {
    unwritten_.erase(name);
    return true;
  }
  // The history and the words are written after every search: a file that
  // cannot be written is told once, not at every search.
  if (unwritten_.insert(name).second) {
    platform::Beep();
    platform::ShowMessageBox(this,
                             QStringLiteral("ツールウィンドウの次のファイルに書き込めなかったため、変更を保存できません"
                                            "でした（次に起動したときには元に戻ります）：\n") +
                                 QString::fromStdString(path),
                             QStringLiteral("Vocabrine"));
  }
  return false;
}

bool TToolsForm::ReadToolFile(const char* name, std::string& bytes) const {
  bytes.clear();
  return platform::ReadFile(FilePath(name), bytes);
}

// ---------------------------------------------------------------------------
// Dictionary sets and the dictionary menu

std::vector<uint32_t> TToolsForm::OpenIds() const {
  std::vector<uint32_t> ids;
  for (const auto& [id, dic] : registry_) ids.push_back(id);
  return ids;
}

std::optional<std::string> TToolsForm::OpenName(uint32_t id) const { return main_.DictionaryName(id); }

// Gives the current row only if it is also selected, otherwise -1. The two can differ: a list may
// keep a current row after its selection has been cleared, and the buttons should not act on that
// one.
int TToolsForm::SelectedRow(const QListWidget* list) const {
  const QListWidgetItem* item = list->currentItem();
  return item && item->isSelected() ? list->row(item) : -1;
}

void TToolsForm::LoadDicSets() {
  std::string bytes;
  // Cleared before reading, so a missing or unreadable file leaves no sets instead of the old
  // ones.
  dicSets.clear();
  if (!ReadToolFile(kDicSetFileName, bytes)) return;
  dicSets = ParseDicSets(ByteView(bytes.data(), bytes.size()));
}

void TToolsForm::SaveDicSets() {
  // When the write fails, the save button keeps its state and no window is told, while the change
  // stays in dicSets.
  if (!WriteToolFile(kDicSetFileName, SerializeDicSets(dicSets))) return;
  dicSaveSet->setEnabled(false);
  NotifyMainWindows(cdDicSetsChanged);
}

// Reloads the sets from their file, so changes in dicSets that were not saved are replaced. The
// sets must be reconciled with the open dictionaries before the list is filled from them.
void TToolsForm::UpdateDicSetList() {
  LoadDicSets();
  ReconcileAllDictionariesSet(dicSets, OpenIds());
  FillDicSetList();
}

void TToolsForm::FillDicSetList() {
  // Read before clear(), which resets the current row to -1. A remembered row 3 is kept when there
  // are 5 sets, but with 3 sets it is out of range and row 0 is taken.
  const int remembered = dicDicSetList->currentRow();
  dicDicSetList->clear();
  for (const VRDicSet& set : dicSets) dicDicSetList->addItem(Q(Utf8ToWide(set.name)));
  if (dicSets.empty()) return;
  const int row = remembered >= 1 && remembered < int(dicSets.size()) ? remembered : 0;
  dicDicSetList->setCurrentRow(row);
  FillDicCheckList();
}

// Shows the dictionaries of the current set with their ticks. The row number is used as an index
// into dicSets, which is why both must keep the same order. Ticks and order not yet saved are lost
// here, as the rows are built anew from dicSets.
void TToolsForm::FillDicCheckList() {
  const int k = dicDicSetList->currentRow();
  if (k < 0) return;
  filling_ = true;
  dicDicList->clear();
  const auto rows = DicCheckRows(dicSets, size_t(k), OpenIds(), [this](uint32_t id) { return OpenName(id); });
  for (const DicCheckRow& row : rows) {
    auto* item = new QListWidgetItem(Q(Utf8ToWide(row.name)));
    // The narrow list may cut a long name.
    item->setToolTip(platform::PlainToolTip(item->text()));
    // Without the drop flag a row is not itself a place to drop into; moving rows is left to the
    // list's drop handler.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
    item->setData(kDicIdRole, row.id);
    item->setCheckState(QtState(row.state));
    dicDicList->addItem(item);
  }
  filling_ = false;
  // The rows now match dicSets, so there is nothing to save until a tick or the order changes. Set
  // 0 cannot be removed.
  dicSaveSet->setEnabled(false);
  dicRemoveSet->setEnabled(k > 0);
}

void TToolsForm::UpdateDicMenu() {
  // The checked tag is read before the menu is replaced, so that DicMenuItemToCheck can look for
  // the same choice in the new items. Without a checked item, tag 0 is used.
  const int32_t oldTag = main_.CheckedDicMenuTag().value_or(0);
  const auto items = BuildDicMenu(dicSets, [this](uint32_t id) { return OpenName(id); });
  main_.SetDicMenu(items, items.empty() ? 0 : DicMenuItemToCheck(items, oldTag));
}

// With no checked menu item the result is empty, whatever the vector held before.
void TToolsForm::GetSearchDictionaryIds(std::vector<uint32_t>& ids) const {
  ids.clear();
  if (const std::optional<int32_t> tag = main_.CheckedDicMenuTag()) ids = DicMenuSearchIds(dicSets, *tag);
}

void TToolsForm::GetDicMenuItemName(int32_t tag, std::u16string& name) const {
  name = DicMenuItemName(dicSets, tag, [this](uint32_t id) { return OpenName(id); });
}

void TToolsForm::dicDicSetListClick() { FillDicCheckList(); }

// Renames a set. Set 0 is excluded, and a cancelled or empty name changes nothing. The list row
// and dicSets are both updated, since the list is not refilled afterwards.
void TToolsForm::dicDicSetListDblClick() {
  const int k = dicDicSetList->currentRow();
  if (k <= 0 || k >= int(dicSets.size())) return;
  const std::optional<QString> name =
      inputBox(QStringLiteral("辞書セットの名称"), QString(), dicDicSetList->item(k)->text());
  if (!name || name->isEmpty()) return;
  dicDicSetList->item(k)->setText(*name);
  dicSets[size_t(k)].name = WideToUtf8(W(*name));
  SaveDicSets();
}

void TToolsForm::dicDicSetListDragDrop(int dragged, std::optional<int> rowUnderPoint) {
  std::optional<size_t> under;
  if (rowUnderPoint && *rowUnderPoint >= 0) under = size_t(*rowUnderPoint);
  // If the list and dicSets differ in length, their rows can no longer be matched, so nothing is
  // moved.
  if (dragged < 0 || dicSets.size() != size_t(dicDicSetList->count())) return;
  const std::optional<size_t> target = DicSetDropTarget(size_t(dragged), under, dicSets.size());
  if (!target) return;
  // The same move is made in dicSets and in the list, so that row k still stands for dicSets[k].
  // The target is the row's final position: with four sets, taking out row 1 and inserting it at 3
  // leaves the order 0, 2, 3, 1.
  MoveElement(dicSets, size_t(dragged), *target);
  QListWidgetItem* item = dicDicSetList->takeItem(dragged);
  dicDicSetList->insertItem(int(*target), item);
  dicDicSetList->setCurrentRow(int(*target));
  SaveDicSets();
}

void TToolsForm::dicDicListClick() { dicSearch->setEnabled(SelectedRow(dicDicList) >= 0); }

// Handles a tick by the user. For a normal set it just enables the save button; dicSets is updated
// when that button is pressed.
void TToolsForm::dicDicListClickCheck(QListWidgetItem* item) {
  if (filling_ || !item) return;
  if (dicDicSetList->currentRow() == 0) {
    // Set 0 holds every open dictionary: only its order can change.
    filling_ = true;
    // Puts back the grayed tick that the click changed. This raises itemChanged again, and
    // filling_ makes that inner call return at once.
    item->setCheckState(Qt::PartiallyChecked);
    filling_ = false;
    return;
  }
  dicSaveSet->setEnabled(true);
}

// Moves a dictionary within the shown set. Only the list changes here; the new order reaches
// dicSets and the file through dicSaveSetClick.
void TToolsForm::dicDicListDragDrop(int dragged, std::optional<int> rowUnderPoint) {
  const int count = dicDicList->count();
  if (dragged < 0 || dragged >= count) return;
  // A drop below the last row goes to the end. With 5 rows and row 1 dragged there, the target is
  // 4; taking the row out leaves 4, so inserting at 4 appends it.
  const int target = rowUnderPoint && *rowUnderPoint >= 0 && *rowUnderPoint < count ? *rowUnderPoint : count - 1;
  filling_ = true;
  QListWidgetItem* item = dicDicList->takeItem(dragged);
  dicDicList->insertItem(target, item);
  filling_ = false;
  dicDicList->setCurrentRow(target);
  dicSaveSet->setEnabled(true);
}

void TToolsForm::dicSearchClick() {
  const int row = SelectedRow(dicDicList);
  if (row < 0) return;
  // The dictionary's id serves as the tag of its menu item.
  main_.SearchInDicMenuItem(dicDicList->item(row)->data(kDicIdRole).toInt());
}

void TToolsForm::dicNewSetClick() {
  const std::optional<QString> name =
      inputBox(QStringLiteral("辞書セットの名称"), QString(), QStringLiteral("新規辞書セット"));
  if (!name || name->isEmpty()) return;
  // The new set starts empty and exists only in memory for now; it reaches the file with the next
  // SaveDicSets. The set and its row are both appended at the end, which keeps the indexes equal.
  dicSets.push_back(VRDicSet{WideToUtf8(W(*name)), {}});
  dicDicSetList->addItem(*name);
  dicDicSetList->setCurrentRow(dicDicSetList->count() - 1);
  FillDicCheckList();
}

void TToolsForm::dicRemoveSetClick() {
  const int k = dicDicSetList->currentRow();
  // Row 0 is refused, so k is at least 1 and the row k - 1 selected below exists.
  if (k <= 0 || k >= int(dicSets.size())) return;
  dicSets.erase(dicSets.begin() + k);
  delete dicDicSetList->takeItem(k);
  dicDicSetList->setCurrentRow(k - 1);
  // Setting the current row raises no click signal, so the dictionaries of the newly current set
  // must be shown by this call.
  FillDicCheckList();
  SaveDicSets();
}

// Rebuilds the ids of the current set from the rows, in the order shown, so this is where both
// ticks and dragged order take effect.
void TToolsForm::dicSaveSetClick() {
  const int k = dicDicSetList->currentRow();
  if (k < 0 || k >= int(dicSets.size())) return;
  std::vector<uint32_t>& ids = dicSets[size_t(k)].ids;
  ids.clear();
  for (int i = 0; i < dicDicList->count(); ++i) {
    const QListWidgetItem* item = dicDicList->item(i);
    // A grayed row counts as a member. In set 0 a clicked row is put back to grayed, so asking for
    // Qt::Checked alone would drop it from the set.
    if (item->checkState() != Qt::Unchecked) ids.push_back(item->data(kDicIdRole).toUInt());
  }
  SaveDicSets();
}

// ---------------------------------------------------------------------------
// History

std::vector<HistoryRecord> TToolsForm::HistoryRows() const {
  std::vector<HistoryRecord> rows;
  for (int i = 0; i < hisListBox->count(); ++i) {
    const QListWidgetItem* item = hisListBox->item(i);
    rows.push_back(HistoryRecord{W(item->data(kCaptionRole).toString()), W(item->data(kPageRole).toString())});
  }
  return rows;
}

void TToolsForm::SetHistoryRows(const std::vector<HistoryRecord>& rows) {
  hisListBox->clear();
  for (const HistoryRecord& r : rows) {
    // The history keeps a page's caption as its tab shows it ("&&" for one
    // '&'); a row shows the text itself.
    auto* item = new QListWidgetItem(Q(FromCaptionText(r.caption)));
    item->setData(kPageRole, Q(r.page));
    item->setData(kCaptionRole, Q(r.caption));
    hisListBox->addItem(item);
  }
  hisListBoxClick();
}

// Takes the rows out, lets AddHistoryRecord change them within the limit, and puts them back. The
// list is refilled in either case, which clears the selection; the file is written only when that
// call asks for it.
void TToolsForm::AddHistory(const std::u16string& caption, const std::u16string& pageFileName) {
  std::vector<HistoryRecord> rows = HistoryRows();
  const bool save = AddHistoryRecord(rows, HistoryRecord{caption, pageFileName}, ReadListLimit("num_histories"));
  SetHistoryRows(rows);
  if (save) SaveHistory();
}

void TToolsForm::LoadHistory() {
  std::string bytes;
  std::vector<HistoryRecord> rows;
  if (ReadToolFile(kHistoryFileName, bytes)) {
    const std::string pages = GetPreferencePathUtf8(kPrefPages);
    for (HistoryRecord& r : ParseHistory(ByteView(bytes.data(), bytes.size()))) {
      // Entries whose page file is gone are left out of the list. The history file itself is not
      // rewritten here, so they disappear from it at the next save.
      if (platform::PathExistsResolved(pages + "/" + WideToUtf8(r.page))) rows.push_back(std::move(r));
    }
  }
  SetHistoryRows(rows);
}

void TToolsForm::SaveHistory() {
  if (WriteToolFile(kHistoryFileName, SerializeHistory(HistoryRows()))) NotifyMainWindows(cdHistoryChanged);
}

void TToolsForm::hisListBoxClick() {
  const int selected = int(hisListBox->selectedItems().size());
  // Removing works on one or more rows, showing needs exactly one.
  hisRemove->setEnabled(selected >= 1);
  hisShow->setEnabled(selected == 1);
}

void TToolsForm::hisRemoveClick() {
  // Goes from the end, because taking out a row moves the later ones up. Going forward with rows 2
  // and 3 selected, removing 2 would turn 3 into 2 and the loop would step over it.
  for (int i = hisListBox->count() - 1; i >= 0; --i) {
    if (hisListBox->item(i)->isSelected()) delete hisListBox->takeItem(i);
  }
  hisListBoxClick();
  SaveHistory();
}

// Opens the first selected page, or row 0 when none is selected, and then moves its entry to the
// top, so that the list has the last shown page first.
void TToolsForm::hisShowClick() {
  if (hisListBox->count() == 0) return;
  int row = 0;
  for (int i = 0; i < hisListBox->count(); ++i) {
    if (hisListBox->item(i)->isSelected()) {
      row = i;
      break;
    }
  }
  QListWidgetItem* item = hisListBox->item(row);
  const std::u16string page = W(item->data(kPageRole).toString());
  const std::string path = GetPreferencePathUtf8(kPrefPages) + "/" + WideToUtf8(page);
  // The name comes from a stored record and is joined to the pages folder, so it must both have
  // the form of a page file name and exist there. Otherwise the row is dropped and nothing is
  // shown.
  if (!IsPageFileName(page) || !platform::PathExistsResolved(path)) {
    platform::Beep();
    delete hisListBox->takeItem(row);
    hisListBoxClick();
    return;
  }
  main_.ShowPage(QUrl::fromLocalFile(QString::fromStdString(path)), item->data(kCaptionRole).toString().left(10));
  QListWidgetItem* moved = hisListBox->takeItem(row);
  hisListBox->insertItem(0, moved);
  // Clearing first leaves the moved row as the one selected, which the show button needs.
  hisListBox->clearSelection();
  hisListBox->setCurrentRow(0);
  hisListBoxClick();
  SaveHistory();
}

// ---------------------------------------------------------------------------
// Words

std::vector<std::u16string> TToolsForm::WordRows() const {
  std::vector<std::u16string> rows;
  for (int i = 0; i < wordListBox->count(); ++i) rows.push_back(W(wordListBox->item(i)->text()));
  return rows;
}

void TToolsForm::SetWordRows(const std::vector<std::u16string>& rows) {
  wordListBox->clear();
  for (const std::u16string& w : rows) wordListBox->addItem(Q(w));
  wordListBoxClick();
}

// Adds the words of a search, with a comparison that treats words differing only in letter case as
// the same. Unlike AddHistory, this writes the file after every call.
void TToolsForm::AddInputWords(const std::vector<std::u16string>& words) {
  std::vector<std::u16string> rows = WordRows();
  AddInputWordsTo(rows, words, ReadListLimit("num_inputs"), SameWordIgnoringCaseQt);
  SetWordRows(rows);
  SaveWords();
}

void TToolsForm::LoadWords() {
  std::string bytes;
  std::vector<std::u16string> rows;
  if (ReadToolFile(kWordListFileName, bytes)) rows = ParseWordList(ByteView(bytes.data(), bytes.size()));
  SetWordRows(rows);
}

void TToolsForm::SaveWords() {
  if (WriteToolFile(kWordListFileName, SerializeWordList(WordRows()))) NotifyMainWindows(cdWordsChanged);
}

void TToolsForm::wordListBoxClick() {
  const int selected = int(wordListBox->selectedItems().size());
  wordRemove->setEnabled(selected >= 1);
  wordSearch->setEnabled(selected == 1);
}

void TToolsForm::wordRemoveClick() {
  // Backwards for the same reason as in hisRemoveClick: the rows still to be visited keep their
  // numbers.
  for (int i = wordListBox->count() - 1; i >= 0; --i) {
    if (wordListBox->item(i)->isSelected()) delete wordListBox->takeItem(i);
  }
  SaveWords();
  wordListBoxClick();
}

// Searches the first selected word. With none selected, the text passed on is empty.
void TToolsForm::wordSearchClick() {
  QString text;
  for (int i = 0; i < wordListBox->count(); ++i) {
    if (wordListBox->item(i)->isSelected()) {
      text = wordListBox->item(i)->text();
      break;
    }
  }
  main_.SearchText(text);
}

// ---------------------------------------------------------------------------
// Web searches

WebSearchList TToolsForm::WebRows() const {
  // Collects the whole content of the web list file: the automatic search box, then name, template
  // and tick for each row in the order shown.
  WebSearchList list;
  list.autoSearch = webAutoSearch->isChecked();
  for (int i = 0; i < webCheckListBox->count(); ++i) {
    const QListWidgetItem* item = webCheckListBox->item(i);
    list.entries.push_back(
        WebSearchEntry{W(item->text()), W(item->data(kUrlRole).toString()), item->checkState() == Qt::Checked});
  }
  return list;
}

namespace {

// The item is set up before it joins a list, so setting its data and tick raises no itemChanged.
QListWidgetItem* WebItem(const WebSearchEntry& e) {
  auto* item = new QListWidgetItem(Q(e.name));
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsDropEnabled);
  item->setData(kUrlRole, Q(e.url));
  item->setCheckState(e.checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

}  // namespace

// Fills the web list without saving it. The built-in searches are used when the file does not
// exist; a file that exists but holds no entries gives an empty list, so a user who removed them
// all does not get them back.
void TToolsForm::LoadWebList() {
  filling_ = true;
  webCheckListBox->clear();
  const std::string path = FilePath(kWebListFileName);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    std::string bytes;
    if (ReadToolFile(kWebListFileName, bytes)) {
      const WebSearchList list = ParseWebList(ByteView(bytes.data(), bytes.size()));
      // Set without its click handler: loading neither saves nor notifies.
      webAutoSearch->setChecked(list.autoSearch);
      for (const WebSearchEntry& e : list.entries) webCheckListBox->addItem(WebItem(e));
    }
  } else {
    for (const WebSearchEntry& e : BuiltInWebSearches()) webCheckListBox->addItem(WebItem(e));
  }
  filling_ = false;
  webCheckListBoxClick();
}

void TToolsForm::SaveWebList() {
  if (WriteToolFile(kWebListFileName, SerializeWebList(WebRows()))) NotifyMainWindows(cdWebListChanged);
}

// Opens the ticked searches, in list order, if automatic search is on. The tick matters just here:
// webSearchClick opens the selected row whether it is ticked or not.
void TToolsForm::AutoWebSearch() {
  if (!webAutoSearch->isChecked()) return;
  for (int i = 0; i < webCheckListBox->count(); ++i) {
    const QListWidgetItem* item = webCheckListBox->item(i);
    if (item->checkState() == Qt::Checked) OpenWebSearch(W(item->data(kUrlRole).toString()));
  }
}

// Fills the template with the words searched at this moment, asked from the main window at each
// call.
void TToolsForm::OpenWebSearch(const std::u16string& urlTemplate) {
  std::vector<std::u16string> words;
  main_.GetSearchWords(words);
  // Only web addresses: a template naming a program or a local file opens nothing.
  if (const std::optional<std::string> url = WebSearchAddress(urlTemplate, words)) platform::OpenUrl(*url);
}

void TToolsForm::webCheckListBoxClick() {
  const bool selected = SelectedRow(webCheckListBox) >= 0;
  webSearch->setEnabled(selected);
  webEditItem->setEnabled(selected);
  webRemoveItem->setEnabled(selected);
}

void TToolsForm::webCheckListBoxClickCheck() { SaveWebList(); }

void TToolsForm::webAutoSearchClick() { SaveWebList(); }

void TToolsForm::webSearchClick() {
  const int row = SelectedRow(webCheckListBox);
  if (row < 0) return;
  OpenWebSearch(W(webCheckListBox->item(row)->data(kUrlRole).toString()));
}

// Adds a search at the end of the list. It starts without a tick, so AutoWebSearch passes it over
// until the user ticks it.
void TToolsForm::webNewItemClick() {
  QString name = QStringLiteral("新規URL"), url;
  if (!EditWebSearch(this, name, url, runUrlEditor)) return;
  filling_ = true;
  webCheckListBox->addItem(WebItem(WebSearchEntry{W(name), W(url), false}));
  filling_ = false;
  SaveWebList();
}

void TToolsForm::webEditItemClick() {
  const int row = SelectedRow(webCheckListBox);
  if (row < 0) return;
  QListWidgetItem* item = webCheckListBox->item(row);
  QString name = item->text(), url = item->data(kUrlRole).toString();
  if (!EditWebSearch(this, name, url, runUrlEditor)) return;
  // Setting the text and the template would each raise itemChanged and save; with the flag set,
  // the file is written once, after both are in place. The row's tick is left as it was.
  filling_ = true;
  item->setText(name);
  item->setData(kUrlRole, url);
  filling_ = false;
  SaveWebList();
}

void TToolsForm::webRemoveItemClick() {
  const int row = SelectedRow(webCheckListBox);
  if (row < 0) return;
  platform::Beep();
  // Any answer but Yes, including closing the box, leaves the list as it is.
  if (platform::ShowMessageBox(this, QStringLiteral("選択されたURLを削除してもよろしいですか？"),
                               QStringLiteral("URLの削除"), QMessageBox::Question,
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  filling_ = true;
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete webCheckListBox->takeItem(row);
  filling_ = false;
  SaveWebList();
  webCheckListBoxClick();
}

// Moves a web search and saves at once, unlike the dictionary list, which waits for its save
// button.
void TToolsForm::webCheckListBoxDragDrop(int dragged, std::optional<int> rowUnderPoint) {
  const int count = webCheckListBox->count();
  if (dragged < 0 || dragged >= count) return;
  const int target = rowUnderPoint && *rowUnderPoint >= 0 && *rowUnderPoint < count ? *rowUnderPoint : count - 1;
  // Nothing would change, so the file is not written and no window is told. This also covers
  // dropping the last row on the empty space: with 4 rows, dragged and target are both 3.
  if (target == dragged) return;
  // Covers taking out and inserting, so that the move leads to the single save below.
  filling_ = true;
  QListWidgetItem* item = webCheckListBox->takeItem(dragged);
  webCheckListBox->insertItem(target, item);
  filling_ = false;
  webCheckListBox->setCurrentRow(target);
  SaveWebList();
}
