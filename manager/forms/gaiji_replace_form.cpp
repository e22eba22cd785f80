/*
 * Runs a window that edits the replacement texts of a dictionary's wide and narrow gaiji, shown as
 * two lists side by side. The editor member holds the data; list rows carry only an index into it
 * and are redrawn from it after a change. Selecting a single row brings up its pictures and text
 * box, and typing there writes straight back to the editor. SaveTables, run on closing, has the
 * editor save its tables. The functions at the end keep one window per dictionary by searching the
 * application's top-level widgets.
 */
#include "manager/forms/gaiji_replace_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/forms/opened_windows.h"
#include "platform/path.h"
#include "platform/qt/message_box.h"
#include "platform/qt/window_placement.h"
#include "platform/registry.h"

namespace {

// Entry order matters: FilterOf returns 1 for the first entry and 2 for the second, and FilterName
// splits on the same ";;" that Qt uses as its separator.
constexpr char kFilter[] = "全角外字ファイル (*.zgai);;半角外字ファイル (*.hgai)";
constexpr int kRoleItem = Qt::UserRole;

int FilterOf(GaijiSide side) { return side == GaijiSide::kWide ? 1 : 2; }

// Takes a 1-based number: the wide side gives 1, hence index 0, the *.zgai entry. A number out of
// range yields an empty string, because value() checks its bounds.
QString FilterName(int filter) {
  const QStringList filters = QString::fromUtf8(kFilter).split(QStringLiteral(";;"));
  return filters.value(filter - 1);
}

}  // namespace

// Handlers reach file dialogs, message boxes and the Ctrl state only through the dialogs
// callbacks. FormCreate comes after BuildControls so that a stored placement overrides the size
// set there.
TEBGaijiReplaceForm::TEBGaijiReplaceForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  dialogs.chooseSaveFile = [this](const QString& suggested, int filter) {
    QString selected = FilterName(filter);
    QFileDialog dialog(this, QString(), suggested, QString::fromUtf8(kFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(selected);
    // Cancelling gives an empty string, which SaveFileClick takes as "do nothing".
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                  : QString();
  };
  dialogs.chooseOpenFile = [this](int filter) {
    QString selected = FilterName(filter);
    return QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromUtf8(kFilter), &selected);
  };
  dialogs.notify = [this](const QString& text, const QString& caption) {
    platform::Beep();
    platform::ShowMessageBox(this, text, caption);
  };
  dialogs.ctrlHeld = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); };
  BuildControls();
  FormCreate();
}

TEBGaijiReplaceForm::~TEBGaijiReplaceForm() = default;

void TEBGaijiReplaceForm::BuildControls() {
  setFixedWidth(658);
  setMinimumHeight(400);
  resize(658, 395);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);

  auto* outer = new QHBoxLayout(this);
  // Builds one side and stores its widgets in that side's members. The slots capture side by value
  // because they run long after this call has returned.
  auto half = [&](GaijiSide side, const QString& caption, const QString& header) {
    const bool wide = side == GaijiSide::kWide;
    auto* group = new QGroupBox(caption, this);
    auto* box = new QVBoxLayout(group);
    box->addWidget(new QLabel(header, group));
    auto* list = new QListWidget(group);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setIconSize(wide ? QSize(16, 16) : QSize(8, 16));
    box->addWidget(list, 1);
    auto* pictures = new QHBoxLayout;
    auto* mini = new QLabel(group);
    auto* big = new QLabel(group);
    mini->setFixedSize(wide ? 16 : 8, 16);
    big->setFixedSize(wide ? 64 : 32, 64);
    // The same pixmap goes to both labels; scaling lets a 16x16 picture fill the 64x64 one, four
    // times its size.
    big->setScaledContents(true);
    mini->hide();
    big->hide();
    pictures->addWidget(mini);
    pictures->addWidget(big);
    pictures->addStretch(1);
    box->addLayout(pictures);
    auto* edit = new QLineEdit(group);
    QFont editFont = edit->font();
    editFont.setPixelSize(21);
    edit->setFont(editFont);
    edit->hide();
    box->addWidget(edit);
    auto* buttons = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("読み込み"), group);
    auto* save = new QPushButton(QStringLiteral("書き出し"), group);
    auto* remove = new QPushButton(QStringLiteral("消去"), group);
    for (QPushButton* b : {open, save, remove}) {
      // Clicking a button must leave the keyboard focus where it was, since ListSelectAllExecute
      // picks its list by focus.
      b->setFocusPolicy(Qt::NoFocus);
      buttons->addWidget(b);
    }
    box->addLayout(buttons);
    auto* action = new QAction(QStringLiteral("消去"), this);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, side] { RemoveExecute(side); });
    // The button goes through the action, so both share one handler and a disabled action does
    // nothing.
    connect(remove, &QPushButton::clicked, action, &QAction::trigger);
    connect(list, &QListWidget::itemSelectionChanged, this, [this, side] {
      GaijiListClick(side);
      UpdateActions();
    });
    connect(edit, &QLineEdit::textChanged, this, [this, side] { ReplaceTextChanged(side); });
    connect(open, &QPushButton::clicked, this, [this, side] { OpenFileClick(side); });
    connect(save, &QPushButton::clicked, this, [this, side] { SaveFileClick(side); });
    (wide ? ZenkakuList : HankakuList) = list;
    (wide ? ZenImageMini : HanImageMini) = mini;
    (wide ? ZenImageBig : HanImageBig) = big;
    (wide ? ZenEdit : HanEdit) = edit;
    (wide ? OpenZenFile : OpenHanFile) = open;
    (wide ? SaveZenFile : SaveHanFile) = save;
    (wide ? Button3 : Button6) = remove;
    (wide ? ZenRemove : HanRemove) = action;
    return group;
  };
  outer->addWidget(half(GaijiSide::kWide, QStringLiteral("全角"),
                        QStringLiteral("外字 コード　　代替文字列")), 1);
  auto* middle = new QVBoxLayout;
  Button7 = new QPushButton(QStringLiteral("＞"), this);
  Button8 = new QPushButton(QStringLiteral("＜"), this);
  CopyLeftToRight = new QAction(QStringLiteral("＞"), this);
  CopyRightToLeft = new QAction(QStringLiteral("＜"), this);
  for (QPushButton* b : {Button7, Button8}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(32);
  }
  connect(Button7, &QPushButton::clicked, CopyLeftToRight, &QAction::trigger);
  connect(Button8, &QPushButton::clicked, CopyRightToLeft, &QAction::trigger);
  connect(CopyLeftToRight, &QAction::triggered, this, [this] { CopyListExecute(GaijiSide::kWide); });
  connect(CopyRightToLeft, &QAction::triggered, this, [this] { CopyListExecute(GaijiSide::kNarrow); });
  middle->addStretch(1);
  middle->addWidget(Button7);
  middle->addWidget(Button8);
  middle->addStretch(1);
  outer->addLayout(middle);
  outer->addWidget(half(GaijiSide::kNarrow, QStringLiteral("半角"), QStringLiteral("外字 コード 代替文字列")), 1);

  ListSelectAll = new QAction(this);
  ListSelectAll->setShortcut(QKeySequence::SelectAll);
  ListSelectAll->setShortcutContext(Qt::WindowShortcut);
  addAction(ListSelectAll);
  connect(ListSelectAll, &QAction::triggered, this, [this] { ListSelectAllExecute(); });
  // Has to come last: it reads both lists and touches the actions and buttons of both halves and
  // of the middle column.
  UpdateActions();
}

// Restores the last window placement. A missing key, an empty value or a record that fails to
// decode leaves the size from BuildControls in force.
void TEBGaijiReplaceForm::FormCreate() {
  platform::Registry registry;
  if (!registry.OpenKeyReadOnly(platform::kManagerRegistryKey)) return;
  std::vector<uint8_t> bytes;
  if (registry.ReadBinaryData(kGaijiFormPlacementValue, bytes) && !bytes.empty()) {
    if (const auto placement = platform::DecodeWindowPlacement(bytes)) platform::ApplyWindowPlacement(*this, *placement);
  }
  registry.CloseKey();
}

// Builds one row per editor item and stores the item's index in it. The other methods look items
// up by that index without a bounds check, so the order and number of items must stay as loaded
// until the rows are built again here.
void TEBGaijiReplaceForm::LoadGaijiLists(const VRDicListDBItem& item, const std::string& workingFolder,
                                         FormatTable formats) {
  editor.Load(item, workingFolder, formats);
  for (GaijiSide side : {GaijiSide::kWide, GaijiSide::kNarrow}) {
    QListWidget* list = List(side);
    list->clear();
    const auto& items = editor.Items(side);
    for (size_t i = 0; i < items.size(); ++i) {
      auto* row = new QListWidgetItem(list);
      row->setData(kRoleItem, static_cast<qulonglong>(i));
    }
    RefreshList(side);
  }
}

void TEBGaijiReplaceForm::RefreshList(GaijiSide side) {
  QListWidget* list = List(side);
  for (int r = 0; r < list->count(); ++r) RefreshRow(side, list->item(r));
}

void TEBGaijiReplaceForm::RefreshRow(GaijiSide side, QListWidgetItem* row) {
  const auto& item = editor.Items(side)[row->data(kRoleItem).toULongLong()];
  // Pictures are read from their files at every drawing.
  row->setIcon(QIcon(QPixmap(QString::fromStdString(item.picture))));
  // Only the part before the first dot is shown as the code, so a picture named B123.bmp is listed
  // as B123.
  const QString code = QString::fromStdString(platform::FileNameOf(item.picture)).section(QLatin1Char('.'), 0, 0);
  row->setText(code + QStringLiteral("    ") + QString::fromStdString(editor.Text(side, item.code)));
}

// Returns codes in row order, not in the order of clicking; the result is empty when nothing is
// selected.
std::vector<uint32_t> TEBGaijiReplaceForm::SelectedCodes(GaijiSide side) const {
  std::vector<uint32_t> codes;
  QListWidget* list = List(side);
  const auto& items = editor.Items(side);
  for (int r = 0; r < list->count(); ++r) {
    if (list->item(r)->isSelected()) codes.push_back(items[list->item(r)->data(kRoleItem).toULongLong()].code);
  }
  return codes;
}

void TEBGaijiReplaceForm::GaijiListClick(GaijiSide side) {
  QListWidget* list = List(side);
  QLabel* mini = side == GaijiSide::kWide ? ZenImageMini : HanImageMini;
  QLabel* big = side == GaijiSide::kWide ? ZenImageBig : HanImageBig;
  QLineEdit* edit = Edit(side);
  const std::vector<uint32_t> codes = SelectedCodes(side);
  // The text box serves one item at a time, so it shows only when a single row is selected and the
  // current row is itself selected. Any other selection, including none, falls through to the
  // hiding code below.
  if (codes.size() == 1 && list->currentItem() && list->currentItem()->isSelected()) {
    const auto& item = editor.Items(side)[list->currentItem()->data(kRoleItem).toULongLong()];
    const QPixmap picture(QString::fromStdString(item.picture));
    mini->setPixmap(picture);
    big->setPixmap(picture);
    mini->show();
    big->show();
    edit->show();
    // If the text differs from what the box held, this fires ReplaceTextChanged, which stores the
    // text just read under the same code again.
    edit->setText(QString::fromStdString(editor.Text(side, item.code)));
    return;
  }
  // clear() emits textChanged as typing does. Without the flag, ReplaceTextChanged could take the
  // empty box for user input and, finding one code selected, blank the current item's text.
  suppressTextChange_ = true;
  edit->clear();
  suppressTextChange_ = false;
  mini->hide();
  big->hide();
  edit->hide();
}

// Copies the text box into the editor. Besides running on each change, it is called directly
// before an export or a save so that the box and the editor agree; without a current row and
// exactly one selected code it does nothing.
void TEBGaijiReplaceForm::ReplaceTextChanged(GaijiSide side) {
  if (suppressTextChange_) return;
  QListWidget* list = List(side);
  const std::vector<uint32_t> codes = SelectedCodes(side);
  if (!list->currentItem() || codes.size() != 1) return;
  const auto& item = editor.Items(side)[list->currentItem()->data(kRoleItem).toULongLong()];
  editor.SetText(side, item.code, Edit(side)->text().toStdString());
  // Each keystroke lands here: only the edited line changes.
  RefreshRow(side, list->currentItem());
}

// Rows are not deleted from the list: the editor drops its data for the selected codes and the
// rows are redrawn in place.
void TEBGaijiReplaceForm::RemoveExecute(GaijiSide side) {
  const std::vector<uint32_t> codes = SelectedCodes(side);
  if (codes.empty()) return;
  editor.Remove(side, codes);
  List(side)->setFocus();
  RefreshList(side);
}

// Passes the selected codes of one side to the editor along with the Ctrl state at the time of the
// click. Only the receiving list is redrawn and focused.
void TEBGaijiReplaceForm::CopyListExecute(GaijiSide from) {
  const std::vector<uint32_t> codes = SelectedCodes(from);
  if (codes.empty()) return;
  editor.Copy(from, codes, dialogs.ctrlHeld());
  const GaijiSide to = from == GaijiSide::kWide ? GaijiSide::kNarrow : GaijiSide::kWide;
  List(to)->setFocus();
  RefreshList(to);
}

void TEBGaijiReplaceForm::ListSelectAllExecute() {
  for (GaijiSide side : {GaijiSide::kWide, GaijiSide::kNarrow}) {
    // With the focus elsewhere, such as in a text box, neither list matches and nothing is
    // selected.
    if (focusWidget() != List(side)) continue;
    List(side)->selectAll();
    // Called directly as well, since selectAll() on a fully selected list changes nothing and so
    // sends no signal.
    GaijiListClick(side);
  }
}

// Buttons are linked to their actions only by the clicked signal, so the enabled state has to be
// set on both. Each side's removal and outgoing copy depend on that side having a selection.
void TEBGaijiReplaceForm::UpdateActions() {
  const bool wide = !SelectedCodes(GaijiSide::kWide).empty();
  const bool narrow = !SelectedCodes(GaijiSide::kNarrow).empty();
  CopyLeftToRight->setEnabled(wide);
  ZenRemove->setEnabled(wide);
  CopyRightToLeft->setEnabled(narrow);
  HanRemove->setEnabled(narrow);
  Button7->setEnabled(wide);
  Button3->setEnabled(wide);
  Button8->setEnabled(narrow);
  Button6->setEnabled(narrow);
}

void TEBGaijiReplaceForm::SaveFileClick(GaijiSide side) {
  const QString suggested =
      QString::fromStdString(GaijiExportSuggestion(side, windowTitle().toStdString()));
  const QString chosen = dialogs.chooseSaveFile(suggested, FilterOf(side));
  if (chosen.isEmpty()) return;
  // Both boxes are flushed after the dialog is accepted and before Export reads the editor; a
  // cancelled dialog leaves before this point.
  ReplaceTextChanged(GaijiSide::kWide);
  ReplaceTextChanged(GaijiSide::kNarrow);
  if (!editor.Export(side, GaijiExportFileName(side, chosen.toStdString()))) {
    dialogs.notify(QStringLiteral("外字代替ファイルを書き出せませんでした"), QStringLiteral("外字代替"));
  }
}

void TEBGaijiReplaceForm::OpenFileClick(GaijiSide side) {
  // Ctrl is read before the dialog opens, because the dialog blocks and the key may well be
  // released by the time it returns.
  const bool overwrite = dialogs.ctrlHeld();
  const QString chosen = dialogs.chooseOpenFile(FilterOf(side));
  if (chosen.isEmpty()) return;
  editor.Import(side, chosen.toStdString(), overwrite);
  List(side)->setFocus();
  RefreshList(side);
}

// Flushes both text boxes before saving. Returns false on failure, after the user has been told.
bool TEBGaijiReplaceForm::SaveTables() {
  ReplaceTextChanged(GaijiSide::kWide);
  ReplaceTextChanged(GaijiSide::kNarrow);
  if (editor.Save()) return true;
  dialogs.notify(QStringLiteral("外字代替文字列を保存できませんでした"), QStringLiteral("外字代替"));
  return false;
}

// Tables are saved on both paths, before it is decided whether the window is hidden or really
// closed. Ignoring the event keeps the object alive, so OpenGaijiReplaceEditor can find and show
// it again.
void TEBGaijiReplaceForm::closeEvent(QCloseEvent* event) {
  SaveTables();
  // A minimised editor is only hidden: opened again, it comes back as it was.
  if (isMinimized()) {
    hide();
    event->ignore();
    return;
  }
  // Captured only past the minimised check, so a minimised state is never stored as the placement.
  const auto record = platform::EncodeWindowPlacement(platform::CaptureWindowPlacement(*this));
  platform::Registry registry;
  if (registry.OpenKey(platform::kManagerRegistryKey, true)) {
    // Only where the window stands: not stored, it opens where it was designed.
    (void)registry.WriteBinaryData(kGaijiFormPlacementValue, record.data(), static_cast<int>(record.size()));
    registry.CloseKey();
  }
  // Qt looks at this attribute after the handler returns, so setting it here destroys the window
  // on a real close only. It also makes OpenGaijiEditors pass over the window.
  setAttribute(Qt::WA_DeleteOnClose);
  event->accept();
}

namespace {

// The open list editors (top-level windows of their own); one that closed
// for good is only waiting to be deleted.
std::vector<TEBGaijiReplaceForm*> OpenGaijiEditors() {
  std::vector<TEBGaijiReplaceForm*> editors;
  // topLevelWidgets() lists hidden windows too, which is how an editor hidden while minimised is
  // still found.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* editor = dynamic_cast<TEBGaijiReplaceForm*>(w);
    if (editor && !editor->testAttribute(Qt::WA_DeleteOnClose)) editors.push_back(editor);
  }
  return editors;
}

}  // namespace

// When the dictionary already has an editor, it is only brought forward: its lists are not
// reloaded and the new caption and formats go unused.
void OpenGaijiReplaceEditor(QWidget* owner, const VRDicListDBItem& item, const std::string& workingFolder,
                            const std::string& caption, FormatTable formats) {
  // One editor per dictionary: an open one comes to the front.
  for (TEBGaijiReplaceForm* editor : OpenGaijiEditors()) {
    if (editor->DicCode() == QString::fromStdString(item.code)) {
      editor->showNormal();
      editor->raise();
      editor->activateWindow();
      return;
    }
  }
  // Created without a parent, so no owner deletes it; it lives until closeEvent marks it for
  // deletion. The owner argument is used only for placing the window.
  auto* editor = new TEBGaijiReplaceForm();
  editor->LoadGaijiLists(item, workingFolder, formats);
  // The title is more than decoration: SaveFileClick derives the suggested export name from it.
  editor->setWindowTitle(QString::fromStdString(caption));
  platform::ShowOnScreen(*editor, owner);
}

// Each close() runs closeEvent, so tables are saved here too, and minimised editors end up hidden
// rather than destroyed. The loop walks a separate vector, so closing windows does not disturb it.
void CloseGaijiReplaceEditors() {
  for (TEBGaijiReplaceForm* editor : OpenGaijiEditors()) editor->close();
}
