/*
 * Lets the user browse, add, change and remove entries of the dictionaries that report
 * IsEditedByUser. A dictionary picked in the selector fills the word list, and a clicked row fills
 * the headword, body and index fields. Save collects those fields, has BuildUserDicEntry check
 * them and StoreUserDicEntry write them, then reloads the list and the stored row. The selected
 * row decides whether Save passes an existing entry or none, and the check marks of the menu
 * actions hold the modes that the handlers read. Layout and modes are read from the registry on
 * the first show and written when the window is hidden.
 */
#include "viewer/forms/user_dic_editor_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "common/encoding.h"
#include "common/preferences.h"
#include "platform/qt/message_box.h"
#include "platform/qt/window_placement.h"
#include "platform/registry.h"
#include "userdic/paragraph_html.h"
#include "userdic/user_dic_editor.h"
#include "viewer/forms/tool_window_host.h"

namespace {

// Appended directly to the key the host supplies, hence the leading separator. FormShow and
// FormHide must use the same path.
constexpr char kEditorSubkey[] = "\\UserDicEditorForm";
const QString kEditorTitle = QStringLiteral("ユーザー辞書エディタ");

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }
QString QU8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::u16string W(const QString& s) { return s.toStdU16String(); }

// The simple upper-case mapping, unit by unit.
std::u16string UpperUnits(std::u16string_view text) {
  std::u16string out(text);
  // One unit always yields one unit, so the length never changes: "ß" stays as it is and does not
  // become "SS".
  for (char16_t& c : out) c = QChar(c).toUpper().unicode();
  return out;
}

QString JoinLines(const std::vector<std::string>& keys) {
  QStringList lines;
  for (const std::string& k : keys) lines << QU8(k);
  return lines.join(QLatin1Char('\n'));
}

QWidget* Panel(QWidget* parent, const char* name) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A change the dictionary's file did not take (the dictionary stays as the
// file has it): the file named, and what the user can do about it.
QString NotWrittenText(const char* notDone, const std::string& path, const char* again) {
  // The three-argument arg() substitutes in a single pass, so a path that itself contains "%3" is
  // shown literally and does not swallow the advice text.
  return QStringLiteral("次の辞書ファイルに書き込めなかったため、%1：\n%2\n\n%3")
      .arg(QString::fromUtf8(notDone), QU8(path), QString::fromUtf8(again));
}

QAction* Action(QWidget* owner, const char* name, const QString& caption, const QKeySequence& key = {},
                bool checkable = false, bool checked = false) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QString::fromLatin1(name));
  if (!key.isEmpty()) a->setShortcut(key);
  a->setCheckable(checkable);
  a->setChecked(checked);
  owner->addAction(a);
  return a;
}

}  // namespace

// The order matters. CreateMenus connects to WordList and reads its selection, so the controls
// come first. ModeMenuClick needs both the panels and the actions, and customTopHeight must hold
// its default before custom mode can use it. The word list stays empty until FormShow, after the
// stored dictionary number is known.
TUserDicEditorForm::TUserDicEditorForm(ToolWindowHost& host, DictionaryRegistry& registry)
    : QMainWindow(nullptr), main_(host), registry_(registry) {
  setObjectName(QStringLiteral("UserDicEditorForm"));
  setWindowTitle(kEditorTitle);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  resize(438, 437);
  setMinimumSize(300, 300);
  CreateControls();
  CreateMenus();
  customTopHeight = 265;
  ListDictionaries();
  ModeMenuClick(menuNormalMode);
  ApplyFonts();
}

void TUserDicEditorForm::CreateControls() {
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  // With collapsing off, the minimum widths and heights of the panels are the limits when a handle
  // is dragged.
  Splitter1->setChildrenCollapsible(false);
  setCentralWidget(Splitter1);

  panelLeft = Panel(Splitter1, "panelLeft");
  panelLeft->setMinimumWidth(100);
  auto* left = new QVBoxLayout(panelLeft);
  left->setContentsMargins(0, 0, 0, 0);
  DicSelector = new QComboBox(panelLeft);
  DicSelector->setObjectName(QStringLiteral("DicSelector"));
  DicSelector->setMinimumWidth(100);
  left->addWidget(DicSelector);
  WordList = new QListWidget(panelLeft);
  WordList->setObjectName(QStringLiteral("WordList"));
  WordList->setUniformItemSizes(true);
  // Mouse events of a list view arrive at its viewport, so a filter on WordList itself would not
  // see the clicks that eventFilter looks for.
  WordList->viewport()->installEventFilter(this);
  left->addWidget(WordList, 1);

  Panel2 = Panel(Splitter1, "Panel2");
  auto* right = new QVBoxLayout(Panel2);
  right->setContentsMargins(0, 0, 0, 0);
  RightSplitter = new QSplitter(Qt::Vertical, Panel2);
  RightSplitter->setObjectName(QStringLiteral("RightSplitter"));
  RightSplitter->setHandleWidth(3);
  RightSplitter->setChildrenCollapsible(false);
  right->addWidget(RightSplitter);

  panelRightTop = Panel(RightSplitter, "panelRightTop");
  panelRightTop->setMinimumHeight(100);
  auto* top = new QVBoxLayout(panelRightTop);
  top->setContentsMargins(0, 0, 0, 0);
  HeadWord = new QLineEdit(panelRightTop);
  HeadWord->setObjectName(QStringLiteral("HeadWord"));
  HeadWord->setMinimumWidth(200);
  top->addWidget(HeadWord);
  Body = new QPlainTextEdit(panelRightTop);
  Body->setObjectName(QStringLiteral("Body"));
  top->addWidget(Body, 1);

  panelRightBottom = Panel(RightSplitter, "panelRightBottom");
  auto* bottom = new QVBoxLayout(panelRightBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  Splitter3 = new QSplitter(Qt::Horizontal, panelRightBottom);
  Splitter3->setObjectName(QStringLiteral("Splitter3"));
  Splitter3->setChildrenCollapsible(false);
  bottom->addWidget(Splitter3);
  panelIndexLeft = Panel(Splitter3, "panelIndexLeft");
  panelIndexLeft->setMinimumWidth(80);
  auto* indexLeft = new QVBoxLayout(panelIndexLeft);
  indexLeft->setContentsMargins(0, 0, 0, 0);
  indexLeft->addWidget(new QLabel(QStringLiteral("前方一致"), panelIndexLeft));
  FIndex = new QPlainTextEdit(panelIndexLeft);
  FIndex->setObjectName(QStringLiteral("FIndex"));
  indexLeft->addWidget(FIndex, 1);
  Panel8 = Panel(Splitter3, "Panel8");
  Panel8->setMinimumWidth(80);
  auto* indexRight = new QVBoxLayout(Panel8);
  indexRight->setContentsMargins(0, 0, 0, 0);
  indexRight->addWidget(new QLabel(QStringLiteral("キーワード"), Panel8));
  KIndex = new QPlainTextEdit(Panel8);
  KIndex->setObjectName(QStringLiteral("KIndex"));
  indexRight->addWidget(KIndex, 1);
  Splitter3->setSizes({145, 200});
  Splitter1->setSizes({129, 309});

  // activated is sent for user choices only. Code that calls setCurrentIndex on the selector must
  // therefore call RefreshWordList itself, as FormShow and UpdateDictionaries do.
  connect(DicSelector, qOverload<int>(&QComboBox::activated), this, [this] { DicSelectorSelect(); });
  connect(WordList, &QListWidget::itemClicked, this, [this] { WordListClick(true); });
}

void TUserDicEditorForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  NewItem = Action(this, "NewItem", QStringLiteral("新規(&N)"), QKeySequence(QStringLiteral("Ctrl+N")));
  SaveItem = Action(this, "SaveItem", QStringLiteral("保存(&S)"), QKeySequence(QStringLiteral("Ctrl+S")));
  RemoveItem = Action(this, "RemoveItem", QStringLiteral("削除(&D)"), QKeySequence(QStringLiteral("Ctrl+Delete")));
  QMenu* items = bar->addMenu(QStringLiteral("項目(&I)"));
  items->addAction(NewItem);
  items->addSeparator();
  items->addAction(SaveItem);
  items->addSeparator();
  items->addAction(RemoveItem);

  EditUndo = Action(this, "EditUndo", QStringLiteral("元に戻す(&U)"), QKeySequence::Undo);
  EditCut = Action(this, "EditCut", QStringLiteral("切り取り(&T)"), QKeySequence::Cut);
  EditCopy = Action(this, "EditCopy", QStringLiteral("コピー(&C)"), QKeySequence::Copy);
  EditPaste = Action(this, "EditPaste", QStringLiteral("貼り付け(&P)"), QKeySequence::Paste);
  EditSelectAll = Action(this, "EditSelectAll", QStringLiteral("すべてを選択(&A)"), QKeySequence::SelectAll);
  EditUndo->setStatusTip(QStringLiteral("直前の変更を元に戻す"));
  EditCut->setStatusTip(QStringLiteral("選択部分を切り取り、クリップボードに送る"));
  EditCopy->setStatusTip(QStringLiteral("選択範囲をクリップボードにコピー"));
  EditPaste->setStatusTip(QStringLiteral("クリップボードの内容を貼り付ける"));
  EditSelectAll->setStatusTip(QStringLiteral("ドキュメント全体を選択する"));
  QMenu* edit = bar->addMenu(QStringLiteral("編集(&E)"));
  edit->addAction(EditUndo);
  edit->addSeparator();
  edit->addActions({EditCut, EditCopy, EditPaste, EditSelectAll});
  // The standard edit commands act on the focused field.
  auto onFocused = [](const char* lineEdit, const char* plainEdit) {
    // The slots are invoked by name because QLineEdit and QPlainTextEdit share no base class that
    // declares them. The names must be slots of both classes. With the focus elsewhere, for
    // example in the word list, the command does nothing.
    return [lineEdit, plainEdit] {
      QWidget* w = QApplication::focusWidget();
      if (qobject_cast<QLineEdit*>(w)) QMetaObject::invokeMethod(w, lineEdit);
      else if (qobject_cast<QPlainTextEdit*>(w)) QMetaObject::invokeMethod(w, plainEdit);
    };
  };
  connect(EditUndo, &QAction::triggered, this, onFocused("undo", "undo"));
  connect(EditCut, &QAction::triggered, this, onFocused("cut", "cut"));
  connect(EditCopy, &QAction::triggered, this, onFocused("copy", "copy"));
  connect(EditPaste, &QAction::triggered, this, onFocused("paste", "paste"));
  connect(EditSelectAll, &QAction::triggered, this, onFocused("selectAll", "selectAll"));

  menuNormalMode = Action(this, "menuNormalMode", QStringLiteral("通常モード(&[)"),
                          QKeySequence(QStringLiteral("Ctrl+[")), true);
  menuCustomMode = Action(this, "menuCustomMode", QStringLiteral("詳細モード(&])"),
                          QKeySequence(QStringLiteral("Ctrl+]")), true);
  UseHeadWordAsFirstIndex =
      Action(this, "UseHeadWordAsFirstIndex", QStringLiteral("見出し語を第一インデックス化(&I)"), {}, true, true);
  HTMLMode = Action(this, "HTMLMode", QStringLiteral("HTMLモード(&H)"), {}, true, false);
  QMenu* options = bar->addMenu(QStringLiteral("オプション(&O)"));
  options->addActions({menuNormalMode, menuCustomMode});
  options->addSeparator();
  options->addAction(UseHeadWordAsFirstIndex);
  options->addSeparator();
  options->addAction(HTMLMode);
  connect(options, &QMenu::aboutToShow, this, [this] { UseHeadWordAsFirstIndexUpdate(); });
  connect(items, &QMenu::aboutToShow, this, [this] { RemoveItemUpdate(); });

  connect(NewItem, &QAction::triggered, this, [this] { NewItemExecute(); });
  connect(SaveItem, &QAction::triggered, this, [this] { SaveItemExecute(); });
  connect(RemoveItem, &QAction::triggered, this, [this] {
    // The state is computed again at the moment of the trigger, so removal depends on the current
    // selection and not on an earlier update.
    RemoveItemUpdate();
    if (RemoveItem->isEnabled()) RemoveItemExecute();
  });
  // The two modes exclude each other without an action group: ModeMenuClick sets both marks.
  // Clicking the mode already active would otherwise clear its mark.
  connect(menuNormalMode, &QAction::triggered, this, [this] { ModeMenuClick(menuNormalMode); });
  connect(menuCustomMode, &QAction::triggered, this, [this] { ModeMenuClick(menuCustomMode); });
  // The check marks are the modes: the handlers set them, not the click.
  connect(UseHeadWordAsFirstIndex, &QAction::triggered, this, [this] {
    // Qt has already toggled the mark when triggered arrives, so this puts it back and the handler
    // then toggles it once. From checked: the click clears it, this line checks it, the handler
    // clears it. setChecked does not send triggered, so there is no recursion.
    UseHeadWordAsFirstIndex->setChecked(!UseHeadWordAsFirstIndex->isChecked());
    UseHeadWordAsFirstIndexUpdate();
    if (UseHeadWordAsFirstIndex->isEnabled()) UseHeadWordAsFirstIndexExecute();
  });
  connect(HTMLMode, &QAction::triggered, this, [this] {
    HTMLMode->setChecked(!HTMLMode->isChecked());  // undoes the click's own toggle
    HTMLModeExecute();
  });
  connect(WordList, &QListWidget::itemSelectionChanged, this, [this] { RemoveItemUpdate(); });
  RemoveItemUpdate();
  UseHeadWordAsFirstIndexUpdate();
}

void TUserDicEditorForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Spontaneous events come from the window system, for instance when a minimised window is
  // restored. Only shows requested by the program reach FormShow.
  if (!event->spontaneous()) FormShow();
}

void TUserDicEditorForm::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  if (!event->spontaneous()) FormHide();
}

bool TUserDicEditorForm::eventFilter(QObject* watched, QEvent* event) {
  // A click below the last row starts a new entry.
  if (watched == WordList->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!WordList->indexAt(mouse->position().toPoint()).isValid()) {
      NewItemExecute();
      // Consumes the press, so the list view does not process it after the fields have been
      // cleared.
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TUserDicEditorForm::FormShow() {
  // Stored settings apply once per form. Later shows keep the layout, modes and dictionary the
  // window already has.
  if (!firstShow) return;
  firstShow = false;
  int dicNo = 0;
  std::string key;
  platform::Registry reg;
  if (main_.GetWindowSettingsKey(key) && reg.OpenKeyReadOnly(key + kEditorSubkey)) {
    auto has = [&reg](const char* name) { return reg.GetDataSize(name) > 0; };
    platform::RestoreWindowPlacement(reg, "form", *this);
    if (has("left_width")) {
      // A stored width of 40 becomes 100, the panel's minimum. With a splitter 438 wide the right
      // side then gets 338. The lower bound of 1 keeps the second size positive when the stored
      // width exceeds the splitter. The two blocks below work the same way.
      const int width = std::max(100, reg.ReadInteger("left_width", 129));
      Splitter1->setSizes({width, std::max(Splitter1->width() - width, 1)});
    }
    if (has("right_top_height")) {
      const int height = std::max(100, reg.ReadInteger("right_top_height", 265));
      RightSplitter->setSizes({height, std::max(RightSplitter->height() - height, 1)});
    }
    if (has("index_left_width")) {
      const int width = std::max(80, reg.ReadInteger("index_left_width", 145));
      Splitter3->setSizes({width, std::max(Splitter3->width() - width, 1)});
    }
    // Must be read before custom_mode, because ModeMenuClick uses customTopHeight to divide the
    // right side.
    if (has("last_left_bottom_height")) customTopHeight = reg.ReadInteger("last_left_bottom_height", customTopHeight);
    if (has("dic_no")) {
      // FormHide stores -1 when the selector is empty. As unsigned that is 4294967295, so one
      // comparison rejects negative numbers as well as numbers past the end, and both fall back to
      // 0.
      const uint32_t stored = uint32_t(reg.ReadInteger("dic_no", 0));
      dicNo = stored < textDics.size() ? int(stored) : 0;
    }
    if (has("custom_mode") && reg.ReadBool("custom_mode", false)) ModeMenuClick(menuCustomMode);
    // HTMLModeExecute toggles, which turns the mode on here because it starts unchecked. No row is
    // selected yet, so no body text is converted.
    if (has("html_mode") && reg.ReadBool("html_mode", false)) HTMLModeExecute();
    if (has("use_head_word")) UseHeadWordAsFirstIndex->setChecked(reg.ReadBool("use_head_word", true));
  }
  if (!textDics.empty()) DicSelector->setCurrentIndex(dicNo);
  RefreshWordList();
}

void TUserDicEditorForm::FormHide() {
  // A minimised window writes nothing, so the values from an earlier hide stay in place.
  if (platform::CaptureWindowPlacement(*this).showState == platform::kShowMinimized) return;
  std::string key;
  if (!main_.GetWindowSettingsKey(key)) return;
  platform::Registry reg;
  if (!reg.OpenKey(key + kEditorSubkey, true)) return;
  // The layout and the modes only: not stored, the next window starts from
  // the design and the defaults.
  (void)platform::StoreWindowPlacement(reg, "form", *this);
  (void)reg.WriteInteger("left_width", panelLeft->width());
  (void)reg.WriteInteger("right_top_height", panelRightTop->height());
  (void)reg.WriteInteger("index_left_width", panelIndexLeft->width());
  (void)reg.WriteInteger("last_left_bottom_height", customTopHeight);
  (void)reg.WriteInteger("dic_no", DicSelector->currentIndex());
  (void)reg.WriteBool("custom_mode", menuCustomMode->isChecked());
  (void)reg.WriteBool("html_mode", HTMLMode->isChecked());
  (void)reg.WriteBool("use_head_word", UseHeadWordAsFirstIndex->isChecked());
}

CVRDictionary* TUserDicEditorForm::CurrentDictionary() const {
  const int index = DicSelector->currentIndex();
  // The selector may be empty (index -1), or still list names after ForgetDictionaries has emptied
  // textDics. Both cases give nullptr, which callers must check.
  if (index < 0 || size_t(index) >= textDics.size()) return nullptr;
  return textDics[size_t(index)];
}

int TUserDicEditorForm::SelectedRow() const {
  const QListWidgetItem* item = WordList->currentItem();
  // A list can have a current item that is not selected, for example after clearSelection, so both
  // are required. The result is -1 when no row counts as selected.
  return item && item->isSelected() ? WordList->row(item) : -1;
}

// Row n of the list is entry n of UserDicEntries, and the other methods use the row as an index on
// that basis. Rebuilding drops the selection but leaves the edit fields alone. Without a
// dictionary the old rows stay, so a caller that wants an empty list must clear it first.
void TUserDicEditorForm::RefreshWordList() {
  CVRDictionary* dic = CurrentDictionary();
  if (!dic) return;
  WordList->setUpdatesEnabled(false);
  WordList->clear();
  for (const auto& item : UserDicEntries(*dic)) WordList->addItem(QU8(item.headword));
  WordList->setUpdatesEnabled(true);
  ApplyFonts();
}

void TUserDicEditorForm::ApplyFonts() {
  std::u16string name;
  int size = 10;
  GetDisplaySetting(name, size, kDisplayList, nullptr);
  QFont list(Q(name));
  if (size > 0) list.setPointSize(size);
  for (QWidget* w : {static_cast<QWidget*>(WordList), static_cast<QWidget*>(FIndex), static_cast<QWidget*>(KIndex)})
    w->setFont(list);
  // Both values are reset so that the body font cannot pick up the list's name or size. A size of
  // 0 or less is never passed on, as QFont::setPointSize needs a positive one.
  name.clear();
  size = 10;
  GetDisplaySetting(name, size, kDisplayBody, nullptr);
  QFont body(Q(name));
  if (size > 0) body.setPointSize(size);
  Body->setFont(body);
}

std::unique_ptr<UserDicEditorWindow> MakeUserDicEditor(ToolWindowHost& host, DictionaryRegistry& registry) {
  return std::make_unique<TUserDicEditorForm>(host, registry);
}

// The pointers belong to the form and are valid only while it exists.
std::vector<QWidget*> TUserDicEditorForm::ColouredControls() const { return {WordList, HeadWord, Body, FIndex, KIndex}; }

void TUserDicEditorForm::ListDictionaries() {
  textDics.clear();
  DicSelector->clear();
  for (const auto& [id, dic] : registry_) {
    if (dic->IsEditedByUser()) {
      // Each dictionary is added to textDics and the selector in the same step, so a selector
      // index is also an index into textDics. The stored pointers do not keep the dictionaries
      // alive.
      textDics.push_back(dic.get());
      // Dictionaries of one title (new ones are all "名称未設定") named apart.
      DicSelector->addItem(QU8(main_.DictionaryName(id).value_or(dic->displayName)));
    }
  }
}

// First half of a pair with UpdateDictionaries. It drops the raw pointers before they can go stale
// and remembers the shown dictionary by id, since its position may change. Until the update,
// CurrentDictionary returns nullptr and Save and Remove do nothing.
void TUserDicEditorForm::ForgetDictionaries() {
  const CVRDictionary* current = CurrentDictionary();
  keptId_ = current ? std::optional<uint32_t>(current->id) : std::nullopt;
  textDics.clear();
}

void TUserDicEditorForm::UpdateDictionaries() {
  ListDictionaries();
  // Without a remembered id nothing matches, and the code takes the same path as for a dictionary
  // that has gone.
  const auto kept = std::find_if(textDics.begin(), textDics.end(),
                                 [this](const CVRDictionary* dic) { return keptId_ && dic->id == *keptId_; });
  if (kept != textDics.end()) {
    // The entry on show stays, edits in the fields included.
    DicSelector->setCurrentIndex(int(kept - textDics.begin()));
    RefreshWordList();
    return;
  }
  // The dictionary on show went: the next one is shown, or nothing.
  if (!textDics.empty()) DicSelector->setCurrentIndex(0);
  // RefreshWordList returns early when no dictionary is left, so the old rows have to be cleared
  // here.
  WordList->clear();
  NewItemExecute();
  RefreshWordList();
}

void TUserDicEditorForm::DicSelectorSelect() { RefreshWordList(); }

void TUserDicEditorForm::WordListClick(bool fromClick) {
  (void)fromClick;  // clicks below the rows are taken by the event filter
  const int row = SelectedRow();
  CVRDictionary* dic = CurrentDictionary();
  // The row is checked against the entries as well, so a list longer than the dictionary leads to
  // empty fields and not to a read past the end.
  if (row < 0 || !dic || size_t(row) >= UserDicEntries(*dic).size()) {
    NewItemExecute();
    return;
  }
  const auto& item = UserDicEntries(*dic)[size_t(row)];
  HeadWord->setText(QU8(item.headword));
  SetBodyText(item.body, true);
  FIndex->setPlainText(JoinLines(item.forwardKeys));
  FIndex->moveCursor(QTextCursor::Start);
  KIndex->setPlainText(JoinLines(item.keywordKeys));
  KIndex->moveCursor(QTextCursor::Start);
}

// Shows text in the form the current mode asks for. In text mode it is the plain conversion; in
// HTML mode it is the text itself if isHtml, otherwise the text wrapped by TextToParagraphHtml.
// isHtml therefore matters only in HTML mode, and text mode always treats the input as HTML.
void TUserDicEditorForm::SetBodyText(const std::string& text, bool isHtml) {
  std::string plain;
  const bool convertible = ParagraphHtmlToText(text, plain);
  if (!convertible && !HTMLMode->isChecked()) {
    platform::ShowMessageBox(this,
                             QStringLiteral("<p>と<br />以外のタグがあるデータはテキストモードでは表示できません"),
                             QStringLiteral("この項目はテキストモードでは表示できません"));
    // Has to precede the next test: with the mode now on, the unconverted source is shown instead
    // of the result of a failed conversion. The mode stays on for the entries opened afterwards.
    HTMLMode->setChecked(true);
  }
  if (!HTMLMode->isChecked()) {
    Body->setPlainText(QU8(plain));
  } else if (isHtml) {
    Body->setPlainText(QU8(text));
  } else {
    std::string html;
    TextToParagraphHtml(text, html);
    Body->setPlainText(QU8(html));
  }
}

// Resets both the selection and the current row, so SelectedRow gives -1 and the next Save passes
// no existing row. Text typed but not saved is discarded without a question.
void TUserDicEditorForm::NewItemExecute() {
  WordList->clearSelection();
  WordList->setCurrentRow(-1);
  HeadWord->clear();
  Body->clear();
  FIndex->clear();
  KIndex->clear();
}

void TUserDicEditorForm::Refuse(const QString& text, const QString& caption) {
  platform::Beep();
  platform::ShowMessageBox(this, text, caption);
}

void TUserDicEditorForm::SaveItemExecute() {
  CVRDictionary* dic = CurrentDictionary();
  if (!dic) return;  // no text user dictionary to save into
  UserDicEditorFields fields;
  fields.headword = W(HeadWord->text());
  fields.body = W(Body->toPlainText());
  // The index fields are read in normal mode too. They are hidden there but still hold the keys
  // that WordListClick loaded.
  fields.forwardIndex = W(FIndex->toPlainText());
  fields.keywordIndex = W(KIndex->toPlainText());
  fields.htmlMode = HTMLMode->isChecked();
  fields.useHeadWordAsFirstIndex = UseHeadWordAsFirstIndex->isChecked();
  const int row = SelectedRow();
  if (row >= 0) fields.selectedRowText = W(WordList->item(row)->text());
  const UserDicEditorResult result = BuildUserDicEntry(fields, UpperUnits);
  // Every refusal returns before the dictionary is touched and leaves the fields as typed.
  switch (result.refusal) {
    case UserDicEditorRefusal::kNone:
      break;
    case UserDicEditorRefusal::kEmptyHeadwordOrBody:
      Refuse(QStringLiteral("見出し語または本文が空になっています"), kEditorTitle);
      return;
    case UserDicEditorRefusal::kNoForwardIndex:
      Refuse(QStringLiteral("前方一致インデックスは最低１つは必ず指定して下さい"),
             QStringLiteral("前方一致インデックスがありません"));
      return;
    case UserDicEditorRefusal::kUnbalancedDivisions:
      Refuse(QStringLiteral("本文の<div>タグと</div>タグの数が合っていません"), kEditorTitle);
      return;
  }
  // The -1 for no selection must become an empty optional, because a plain cast would turn it into
  // row 4294967295.
  const std::optional<uint32_t> selected = row >= 0 ? std::optional<uint32_t>(uint32_t(row)) : std::nullopt;
  const std::optional<uint32_t> newRow = StoreUserDicEntry(*dic, selected, result.item);
  if (!newRow) {
    // The list still shows the file; the fields keep what was typed, for
    // another Save once the file can be written.
    Refuse(NotWrittenText("項目を保存しませんでした", UserDicFilePath(*dic),
                          "入力した内容はそのまま残してあります。ファイルが読み取り専用になっていないか確認して、"
                          "もう一度保存して下さい"),
           kEditorTitle);
    return;
  }
  RefreshWordList();
  // Selects the row the store reported, not the one selected before, and then reloads the fields
  // so that they show the entry as stored.
  WordList->setCurrentRow(int(*newRow));
  WordListClick(false);
}

void TUserDicEditorForm::RemoveItemExecute() {
  CVRDictionary* dic = CurrentDictionary();
  const int row = SelectedRow();
  if (!dic || row < 0) return;
  // The row shown is an entry of the dictionary: only its file can refuse.
  if (!RemoveUserDicEntry(*dic, uint32_t(row))) {
    Refuse(NotWrittenText("項目を削除しませんでした", UserDicFilePath(*dic),
                          "ファイルが読み取り専用になっていないか確認して、もう一度削除して下さい"),
           kEditorTitle);
    return;
  }
  RefreshWordList();
  // The fields follow the row now selected, so that a Save replaces that
  // entry with its own text and never with the removed one.
  if (const std::optional<uint32_t> next = RowAfterRemoval(uint32_t(row), uint32_t(UserDicEntries(*dic).size()))) {
    WordList->setCurrentRow(int(*next));
    WordListClick(false);
  } else {
    NewItemExecute();
  }
}

void TUserDicEditorForm::RemoveItemUpdate() { RemoveItem->setEnabled(SelectedRow() >= 0); }

// Any sender other than menuCustomMode means normal mode, which hides the index fields and forces
// the headword option on. Custom mode shows the fields and leaves that option as it was.
void TUserDicEditorForm::ModeMenuClick(QAction* sender) {
  const bool custom = sender == menuCustomMode;
  menuNormalMode->setChecked(!custom);
  menuCustomMode->setChecked(custom);
  if (!custom) {
    // The height is remembered only while the lower panel is really visible. In the constructor it
    // is not, so the default survives, and choosing normal mode twice does not overwrite the
    // remembered value.
    if (panelRightBottom->isVisible()) customTopHeight = panelRightTop->height();
    panelRightBottom->hide();
    RightSplitter->handle(1)->hide();
    UseHeadWordAsFirstIndex->setChecked(true);
  } else {
    panelRightBottom->show();
    RightSplitter->handle(1)->show();
    const int available = std::max(Panel2->height(), 200);
    // Leaves at least 100 for the index panel where possible. With customTopHeight 265 and a
    // Panel2 height of 300, the top gets min(265, 200) = 200 and the bottom 100; with 400 it gets
    // the full 265 and the bottom 135.
    const int height = std::min(customTopHeight, std::max(available - 100, 100));
    RightSplitter->setSizes({height, std::max(available - height, 1)});
    // Keeps about 50 for the keyword side. At a panel width of 150 the limit is 100, so a left
    // side of 145 shrinks to 100. Limits below 80, the panel's minimum, are not applied.
    const int maxIndexWidth = panelRightBottom->width() - 50;
    if (panelIndexLeft->width() > maxIndexWidth && maxIndexWidth >= 80)
      Splitter3->setSizes({maxIndexWidth, std::max(Splitter3->width() - maxIndexWidth, 1)});
  }
  UseHeadWordAsFirstIndexUpdate();
}

void TUserDicEditorForm::UseHeadWordAsFirstIndexExecute() {
  UseHeadWordAsFirstIndex->setChecked(!UseHeadWordAsFirstIndex->isChecked());
}

void TUserDicEditorForm::UseHeadWordAsFirstIndexUpdate() {
  UseHeadWordAsFirstIndex->setEnabled(menuCustomMode->isChecked());
}

void TUserDicEditorForm::HTMLModeExecute() {
  HTMLMode->setChecked(!HTMLMode->isChecked());
  // With no entry selected only the mark changes, and text typed for a new entry stays as it is.
  if (SelectedRow() < 0) return;
  // The mark is already toggled, so its negation tells what the text was before: HTML when leaving
  // HTML mode, plain when entering it. If leaving fails, SetBodyText turns the mode back on and
  // shows the same HTML again.
  SetBodyText(WideToUtf8(W(Body->toPlainText())), !HTMLMode->isChecked());
}
