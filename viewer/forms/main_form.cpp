#include "viewer/forms/main_form.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>

#include "common/encoding.h"
#include "common/preferences.h"
#include "dictionary/dic_list_names.h"
#include "dictionary/dictionary_registry.h"
#include "platform/path.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/http_get.h"
#include "platform/qt/message_box.h"
#include "platform/qt/program_version.h"
#include "platform/qt/settings.h"
#include "platform/qt/shell_open.h"
#include "platform/qt/window_bus.h"
#include "platform/qt/window_placement.h"
#include "platform/registry.h"
#include "viewer/caption_text.h"
#include "viewer/copy_data.h"
#include "viewer/entry_stepping.h"
#include "viewer/forms/body_browser.h"
#include "viewer/forms/body_find_bar.h"
#include "viewer/forms/body_tabs.h"
#include "viewer/forms/logging.h"
#include "viewer/forms/opened_windows.h"
#include "viewer/forms/result_list_view.h"
#include "viewer/forms/result_pane.h"
#include "viewer/forms/search_panel.h"
#include "viewer/forms/sound_host.h"
#include "viewer/forms/version_check_host.h"
#include "viewer/input_routing.h"
#include "viewer/link_dispatcher.h"
#include "viewer/page_composer.h"
#include "viewer/sound_playback.h"
#include "viewer/version_check.h"
#include "viewer/viewer_preferences.h"
#include "viewer/window_settings.h"

using platform::WindowBus;
using platform::WindowMessage;

TVocabrineMainForm* VocabrineMainForm = nullptr;

namespace {

// Atomic: the engine may poll the abort test from its worker threads.
std::atomic<bool> g_escapeDown = false;
// While a search holds the thread: input other than Escape is dropped, and
// an Escape pressed meanwhile is kept until the search ends.
std::atomic<bool> g_searchBusy = false;
std::atomic<bool> g_escapePressed = false;
QElapsedTimer g_lastSearchPump;

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// Marks the window busy for one search: the progress hook and the abort
// poll let events through only meanwhile.
class SearchBusyScope {
 public:
  SearchBusyScope() {
    g_searchBusy = true;
    g_escapePressed = false;
    g_lastSearchPump.start();
  }
  ~SearchBusyScope() {
    g_searchBusy = false;
    g_escapePressed = false;
  }
  SearchBusyScope(const SearchBusyScope&) = delete;
  SearchBusyScope& operator=(const SearchBusyScope&) = delete;
};

// Lets pending events through, at most every 30 ms and only on the window's
// thread (the engine may poll from its workers). Socket events wait, so that
// no other window's search starts inside this one.
void PumpSearchEvents() {
  if (!g_searchBusy || !qApp || QThread::currentThread() != qApp->thread()) return;
  if (g_lastSearchPump.isValid() && g_lastSearchPump.elapsed() < 30) return;
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  g_lastSearchPump.restart();
}

const QString kAppTitle = QStringLiteral("Vocabrine");
const char kNoFullTextIndexText[] = "選択された辞書には全文検索インデックスがありません";
const char16_t kIncrementalMark[] = u"\u2206 ";

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

}  // namespace

bool IsEscapeKeyDown() { return g_escapeDown; }

bool PollSearchAbort() {
  PumpSearchEvents();
  return g_escapeDown || g_escapePressed;
}

// The application's events as the window uses them: the state of the Escape
// key, and an idle call once the event queue has run empty after something
// happened.
class ApplicationEventsFilter : public QObject {
 public:
  explicit ApplicationEventsFilter(TVocabrineMainForm& form) : form_(form) {
    qApp->installEventFilter(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (!armed_ || queued_) return;
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
              queued_ = false;
              armed_ = false;
              form_.ApplicationEventsIdle();
            },
            Qt::QueuedConnection);
      });
    }
  }
  ~ApplicationEventsFilter() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != this) armed_ = true;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
        g_escapeDown = event->type() == QEvent::KeyPress;
        if (g_escapeDown && g_searchBusy) g_escapePressed = true;
      }
    }
    if (g_searchBusy && IsUserInput(event->type())) return true;
    // Each key and mouse event reaches the window first, and its control
    // only after that.
    return watched == form_.windowHandle() && form_.ApplicationEventsMessage(event);
  }

 private:
  TVocabrineMainForm& form_;
  bool armed_ = true;
  bool queued_ = false;
};

// ---------------------------------------------------------------------------
// Construction

TVocabrineMainForm::TVocabrineMainForm(QWidget* parent) : TVocabrineMainForm(DictionaryRegistry::Instance(), parent) {}

TVocabrineMainForm::TVocabrineMainForm(DictionaryRegistry& registry, QWidget* parent)
    : QMainWindow(parent),
      context_(std::make_unique<QObject>()),
      registry_(registry),
      sound_(std::make_unique<SoundHost>(this)),
      beep_(platform::Beep) {
  // The form and its controls.
  setWindowTitle(kAppTitle);
  CreateActions();
  CreateMenus();
  CreateControls();
  ConnectHandlers();

  // The result containers start empty (members). Long searches stop while
  // Escape is held; the random entry draws from a generator seeded now.
  SearchAbortCallback = PollSearchAbort;
  SeedSearchRandom(static_cast<uint32_t>(std::time(nullptr)));

  focusCheckPending = bodyFocused = externalSearch = incrementalSearchRunning = false;
  programPath = platform::RunningProgramPath();
  incrementalSearchMin = 4;
  lastFocusedInput = customFields[0].input;

  // Starts in normal mode: the mode switch toggles the flag set here.
  NormalInput->setFocus();
  customSearchMode = true;
  ChangeSearchMode();

  for (int i = 0; i < 5; ++i) {
    customFields[i].selector->setCurrentIndex(i);
    CustomIndexSelectorChanged(customFields[i].selector);
    customFields[i].countLabel->setText(QStringLiteral("-"));
  }
  NormalCount->setText(QStringLiteral("-"));
  CustomCount->setText(QStringLiteral("-"));

  numCustomFields = 5;
  lastListWidth = ListPageControl->width() > 0 ? ListPageControl->width() : 183;
  lastListHeight = 100;
  menuListAbc->trigger();

  // Folders; the preference folder becomes the current folder, against
  // which the pages' relative links are resolved.
  CreatePreferenceFolders();
  const std::string prefFolder = GetPreferencePathUtf8(kPrefBase);
  QDir::setCurrent(QString::fromStdString(prefFolder));
  composer_ = std::make_unique<BodyPageComposer>(registry_, GetPreferencePathUtf8(kPrefPages),
                                                 GetPreferencePathUtf8(kPrefTemp));
  composer_->distinguishingPart = [this](uint32_t id) { return DictionaryPart(id); };

  ReadDicList(prefFolder.c_str(), dicList);
  OpenDictionaries(prefFolder, dicList, registry_, BuiltInFormats(), &unopenedAtStart_);
  for (const VRDicListDBItem& r : unopenedAtStart_)
    qCWarning(lcWindows).noquote() << "dictionary not opened:" << QString::fromStdString(r.displayName)
                                   << QString::fromStdString(r.sourcePath);
  UpdateDictionaryNames();
  // Told once the window is up (FormCreate): no modal box inside the
  // construction, where nothing could end it.
  noDictionaries_ = registry_.empty();

  startSettings = ReadStartSettings(OleDateNow());
  ignoreFocus = startSettings.ignoreFocus;
  ftsIndexSize = startSettings.ftsIndexSize;
  incrementalSearchMin = startSettings.incrementalSearchMin;
  UpdateEditShortcuts();

  CreateSearchEngine();

  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, context_.get(), [this] { WMDrawClipboard(); });
  clipboardWatched_ = true;

  // The tool window loads its lists and builds the dictionary menu; the
  // user dictionary editor takes the open text user dictionaries.
  toolsForm_ = MakeToolWindow(*this, registry_);
  toolsForm_->UpdateDicSetList();
  toolsForm_->UpdateDicMenu();
  userDicEditor_ = MakeUserDicEditor(*this, registry_);
  ApplyBackgroundColor();
  WatchDictionaryList(prefFolder);

  // From here on other windows and starts can reach this one.
  bus_ = std::make_unique<WindowBus>(QString::fromLatin1(kMainWindowClass));
  if (!bus_->Listen([this](const WindowMessage& m) { return Dispatch(m); }))
    qCWarning(lcWindows) << "no window socket: other viewer starts cannot reach this window";
  applicationEvents_ = std::make_unique<ApplicationEventsFilter>(*this);
  QObject::connect(qApp, &QApplication::focusChanged, context_.get(), [this](QWidget*, QWidget* now) { FocusChanged(now); });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, context_.get(), [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) ApplicationEventsActivate();
  });

  // The automatic check waits until the window is up: the request may take
  // a while.
  if (IsAutomaticVersionCheckDue(startSettings, OleDateNow(), OpenWindowCount()))
    QMetaObject::invokeMethod(context_.get(), [this] { CheckLatestVersion(true); }, Qt::QueuedConnection);
  UpdateActions();
}

TVocabrineMainForm::~TVocabrineMainForm() {
  versionCheck_.reset();  // its answer finds no window
  FormDestroy();
  userDicEditor_.reset();
  toolsForm_.reset();
  // No handler of this window runs once it is being taken apart.
  context_.reset();
  sound_.reset();
  applicationEvents_.reset();
  // The pages go before the web profile they use.
  while (BodyPageControl->count() > 0) {
    QWidget* page = BodyPageControl->widget(0);
    BodyPageControl->removeTab(0);
    delete page;
  }
  delete bodyProfile_;
  if (VocabrineMainForm == this) VocabrineMainForm = nullptr;
}

QString TVocabrineMainForm::windowId() const { return bus_ ? bus_->id() : QString(); }
QString TVocabrineMainForm::toolsFormId() const { return windowId() + QStringLiteral(":ToolsForm"); }

namespace {

QAction* MakeAction(QWidget* owner, const char* name, const QString& caption, const QKeySequence& shortcut = {},
                    bool checkable = false, bool checked = false) {
  auto* a = new QAction(caption, owner);
  a->setObjectName(QString::fromLatin1(name));
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  a->setCheckable(checkable);
  a->setChecked(checked);
  owner->addAction(a);  // shortcuts work also for actions in no menu
  return a;
}

}  // namespace

namespace {

// The menus of the window's menu bar (and the two submenus of 検索).
enum class Menu : uint8_t { kNone, kFile, kEdit, kDic, kSearch, kMultiWords, kClipboard, kView, kOptions, kHelp };

}  // namespace

void TVocabrineMainForm::CreateActions() {
  // Every action of the window: its control, caption, shortcut, check
  // state, the handler its trigger runs (none where it is handled with
  // others, or relayed, in ConnectHandlers), and the menu it stands in, in
  // the table's order, after a separator where marked.
  struct ActionRow {
    QAction* TVocabrineMainForm::*action;
    const char* name;
    const char* caption;
    const char* shortcut;
    bool checkable;
    bool checked;
    void (TVocabrineMainForm::*handler)();
    Menu menu;
    bool separated;
  };
  static const ActionRow kActions[] = {
      // ファイル
      {&TVocabrineMainForm::menuNewWindow, "menuNewWindow", "新規ウィンドウ(&N)", "Ctrl+N", false, false, &TVocabrineMainForm::menuNewWindowClick, Menu::kFile, false},
      {&TVocabrineMainForm::menuNewTab, "menuNewTab", "新規タブ(&T)", "Ctrl+T", false, false, &TVocabrineMainForm::menuNewTabClick, Menu::kFile, false},
      {&TVocabrineMainForm::menuCloseTab, "menuCloseTab", "タブを閉じる(&W)", "Ctrl+W", false, false, nullptr, Menu::kFile, false},
      {&TVocabrineMainForm::CloseOtherTabs2, "CloseOtherTabs2", "他のタブをすべて閉じる(&A)", nullptr, false, false, nullptr, Menu::kFile, false},
      {&TVocabrineMainForm::menuOpenToolsForm, "menuOpenToolsForm", "ツールウィンドウ(&O)...", nullptr, false, false, &TVocabrineMainForm::menuOpenToolsFormClick, Menu::kFile, true},
      {&TVocabrineMainForm::menuOpenUserDicEditor, "menuOpenUserDicEditor", "ユーザー辞書エディタ(&U)...", nullptr, false, false, &TVocabrineMainForm::menuOpenUserDicEditorClick, Menu::kFile, false},
      {&TVocabrineMainForm::PrintBody, "PrintBody", "印刷(&P)...", "Ctrl+P", false, false, &TVocabrineMainForm::PrintBodyExecute, Menu::kFile, true},
      {&TVocabrineMainForm::menuExit, "menuExit", "終了(&Q)", nullptr, false, false, &TVocabrineMainForm::menuExitClick, Menu::kFile, true},
      // 編集
      {&TVocabrineMainForm::EditUndo1, "EditUndo1", "元に戻す(&U)", "Ctrl+Z", false, false, nullptr, Menu::kEdit, false},
      {&TVocabrineMainForm::EditCut1, "EditCut1", "切り取り(&T)", "Ctrl+X", false, false, nullptr, Menu::kEdit, false},
      {&TVocabrineMainForm::EditCopy1, "EditCopy1", "コピー(&C)", "Ctrl+C", false, false, nullptr, Menu::kEdit, false},
      {&TVocabrineMainForm::EditPaste1, "EditPaste1", "貼り付け(&P)", "Ctrl+V", false, false, nullptr, Menu::kEdit, false},
      {&TVocabrineMainForm::EditSelectAll1, "EditSelectAll1", "すべてを選択(&A)", "Ctrl+A", false, false, nullptr, Menu::kEdit, false},
      {&TVocabrineMainForm::CopyBody, "CopyBody", "本文をコピー(&O)", "Shift+Ctrl+C", false, false, &TVocabrineMainForm::CopyBodyExecute, Menu::kEdit, true},
      {&TVocabrineMainForm::SelectAllBody, "SelectAllBody", "本文をすべて選択(&S)", "Shift+Ctrl+A", false, false, &TVocabrineMainForm::SelectAllBodyExecute, Menu::kEdit, false},
      {&TVocabrineMainForm::TextSearch, "TextSearch", "本文内をテキスト検索(&F)", "Ctrl+F", false, false, &TVocabrineMainForm::TextSearchExecute, Menu::kEdit, false},
      // 辞書
      {&TVocabrineMainForm::N9, "N9", "すべての辞書", nullptr, true, true, nullptr, Menu::kDic, false},
      // 検索
      {&TVocabrineMainForm::DoSearch, "DoSearch", "検索(&S)", nullptr, false, false, &TVocabrineMainForm::DoSearchExecute, Menu::kSearch, false},
      {&TVocabrineMainForm::menuNormalSearch, "menuNormalSearch", "通常検索モード(&[)", "Ctrl+[", true, true, &TVocabrineMainForm::ChangeSearchMode, Menu::kSearch, true},
      {&TVocabrineMainForm::menuCustomSearch, "menuCustomSearch", "詳細検索モード(&])", "Ctrl+]", true, false, &TVocabrineMainForm::ChangeSearchMode, Menu::kSearch, false},
      {&TVocabrineMainForm::UseForwardIndex, "UseForwardIndex", "前方一致インデックス(&F)", "Ctrl+1", true, true, nullptr, Menu::kSearch, true},
      {&TVocabrineMainForm::UseBackwardIndex, "UseBackwardIndex", "後方一致インデックス(&B)", "Ctrl+2", true, false, nullptr, Menu::kSearch, false},
      {&TVocabrineMainForm::UseKeywordIndex, "UseKeywordIndex", "キーワードインデックス(&K)", "Ctrl+3", true, false, nullptr, Menu::kSearch, false},
      {&TVocabrineMainForm::UseFullTextIndex, "UseFullTextIndex", "全文検索インデックス(&Z)", "Ctrl+4", true, false, nullptr, Menu::kSearch, false},
      // 検索 > 複数の語のあつかい
      // The three ways of several words; their menu items carry Ctrl+5 to 7.
      {&TVocabrineMainForm::MultiWordPhrase, "MultiWordPhrase", "複数の語は成句として検索(&P)", "Ctrl+5", true, true, nullptr, Menu::kMultiWords, false},
      {&TVocabrineMainForm::MultiWordAnd, "MultiWordAnd", "複数の語はAndを検索(&A)", "Ctrl+6", true, false, nullptr, Menu::kMultiWords, false},
      {&TVocabrineMainForm::MultiWordOr, "MultiWordOr", "複数の語はOrを検索(&O)", "Ctrl+7", true, false, nullptr, Menu::kMultiWords, false},
      // 検索
      {&TVocabrineMainForm::Exact, "Exact", "完全一致(&1)", "Ctrl+8", true, false, nullptr, Menu::kSearch, true},
      {&TVocabrineMainForm::EndingAdjustment, "EndingAdjustment", "語尾補正(&2)", "Ctrl+9", true, false, nullptr, Menu::kSearch, false},
      {&TVocabrineMainForm::LetterCorrection, "LetterCorrection", "文字補正(&3)", "Ctrl+0", true, true, nullptr, Menu::kSearch, false},
      {&TVocabrineMainForm::MenuSearch, "MenuSearch", "メニュー検索(&N)", nullptr, false, false, &TVocabrineMainForm::MenuSearchClick, Menu::kSearch, true},
      {&TVocabrineMainForm::RandomSearch, "RandomSearch", "ランダム検索(&R)", "Ctrl+R", false, false, &TVocabrineMainForm::RandomSearchClick, Menu::kSearch, false},
      {&TVocabrineMainForm::menuIncrementalSearch, "menuIncrementalSearch", "インクリメンタルサーチ(&I)", "Ctrl+I", true, false, &TVocabrineMainForm::menuIncrementalSearchClick, Menu::kSearch, true},
      {&TVocabrineMainForm::menuSearchWordColoring, "menuSearchWordColoring", "検索語に色をつける(&C)", nullptr, true, false, &TVocabrineMainForm::menuSearchWordColoringClick, Menu::kSearch, false},
      {&TVocabrineMainForm::SearchSelection, "SearchSelection", "本文の選択語を検索(&E)", "Ctrl+E", false, false, &TVocabrineMainForm::SearchSelectionExecute, Menu::kSearch, true},
      // 検索 > クリップボードの語を検索
      {&TVocabrineMainForm::CBSNone, "CBSNone", "行わない(&N)", nullptr, true, true, nullptr, Menu::kClipboard, false},
      {&TVocabrineMainForm::CBSOnActivate, "CBSOnActivate", "ウィンドウが選択されたとき(&W)", nullptr, true, false, nullptr, Menu::kClipboard, false},
      {&TVocabrineMainForm::CBSAlways, "CBSAlways", "常に行う(&A)", nullptr, true, false, nullptr, Menu::kClipboard, false},
      {&TVocabrineMainForm::CBSAlwaysAndNotify, "CBSAlwaysAndNotify", "常に行う（通知付）(&L)", nullptr, true, false, nullptr, Menu::kClipboard, false},
      // 表示
      {&TVocabrineMainForm::ChangeLayout, "ChangeLayout", "レイアウト変更(&L)", "Ctrl+L", false, false, &TVocabrineMainForm::ChangeLayoutClick, Menu::kView, false},
      {&TVocabrineMainForm::menuListAbc, "menuListAbc", "個別(&I)", "Shift+Ctrl+I", true, false, nullptr, Menu::kView, true},
      {&TVocabrineMainForm::menuListEachDic, "menuListEachDic", "辞書別(&O)", "Shift+Ctrl+O", true, false, nullptr, Menu::kView, false},
      {&TVocabrineMainForm::menuListEachWord, "menuListEachWord", "単語別(&P)", "Shift+Ctrl+P", true, false, nullptr, Menu::kView, false},
      {&TVocabrineMainForm::Back, "Back", "戻る(&B)", "Alt+Left", false, false, &TVocabrineMainForm::BackExecute, Menu::kView, true},
      {&TVocabrineMainForm::Forward, "Forward", "進む(&F)", "Alt+Right", false, false, &TVocabrineMainForm::ForwardExecute, Menu::kView, false},
      {&TVocabrineMainForm::GotoPrevItem, "GotoPrevItem", "上の項目(&U)", "Alt+Up", false, false, nullptr, Menu::kView, false},
      {&TVocabrineMainForm::GotoNextItem, "GotoNextItem", "下の項目(&D)", "Alt+Down", false, false, nullptr, Menu::kView, false},
      // オプション
      {&TVocabrineMainForm::menuSoundAutoPlay, "menuSoundAutoPlay", "音声の自動再生(&S)", nullptr, true, false, &TVocabrineMainForm::menuSoundAutoPlayClick, Menu::kOptions, false},
      {&TVocabrineMainForm::menuOpenPref, "menuOpenPref", "環境設定(&P)...", nullptr, false, false, &TVocabrineMainForm::menuOpenPrefClick, Menu::kOptions, false},
      // ヘルプ
      {&TVocabrineMainForm::menuOpenUsersGuid, "menuOpenUsersGuid", "Vocabrineユーザーズガイド(&U)...", "F1", false, false, &TVocabrineMainForm::menuOpenUsersGuidClick, Menu::kHelp, false},
      {&TVocabrineMainForm::menuOpenVocabrineHP, "menuOpenVocabrineHP", "Vocabrineホームページへ(&H)...", nullptr, false, false, &TVocabrineMainForm::menuOpenVocabrineHPClick, Menu::kHelp, false},
      {&TVocabrineMainForm::menuCheckLatestVersion, "menuCheckLatestVersion", "最新バージョンのチェック(&C)", nullptr, false, false, &TVocabrineMainForm::menuCheckLatestVersionClick, Menu::kHelp, false},
      {&TVocabrineMainForm::Vocabrine1, "Vocabrine1", "Vocabrineのバージョン情報(&V)...", nullptr, false, false, &TVocabrineMainForm::Vocabrine1Click, Menu::kHelp, false},
      // In no menu of the bar.
      {&TVocabrineMainForm::NewWindow, "NewWindow", "新規ウィンドウ", nullptr, false, false, &TVocabrineMainForm::NewWindowExecute, Menu::kNone, false},
      {&TVocabrineMainForm::NormalSearchMode, "NormalSearchMode", "通常検索モード", nullptr, false, false, nullptr, Menu::kNone, false},
      {&TVocabrineMainForm::CustomSearchMode, "CustomSearchMode", "詳細検索モード", nullptr, false, false, nullptr, Menu::kNone, false},
      {&TVocabrineMainForm::CloseCurrentTab, "CloseCurrentTab", "CloseCurrentTab", nullptr, false, false, &TVocabrineMainForm::CloseCurrentTabExecute, Menu::kNone, false},
      {&TVocabrineMainForm::CloseOtherTabs, "CloseOtherTabs", "CloseOtherTabs", "Shift+Ctrl+W", false, false, &TVocabrineMainForm::CloseOtherTabsExecute, Menu::kNone, false},
  };
  // The menus in the bar's order; a submenu stands in its parent where its
  // first item comes in the table.
  struct MenuRow {
    Menu id;
    const char* caption;
    const char* name;
    Menu parent;
    bool showsStates;  // its commands' states are brought up to date as it opens
  };
  static const MenuRow kMenus[] = {
      {Menu::kFile, "ファイル(&F)", nullptr, Menu::kNone, true},
      {Menu::kEdit, "編集(&E)", nullptr, Menu::kNone, true},
      {Menu::kDic, "辞書(&D)", "DicMenu", Menu::kNone, false},
      {Menu::kSearch, "検索(&S)", nullptr, Menu::kNone, true},
      {Menu::kMultiWords, "複数の語のあつかい(&M)", "N21", Menu::kSearch, false},
      {Menu::kClipboard, "クリップボードの語を検索(&L)", "N42", Menu::kSearch, false},
      {Menu::kView, "表示(&V)", nullptr, Menu::kNone, true},
      {Menu::kOptions, "オプション(&O)", nullptr, Menu::kNone, false},
      {Menu::kHelp, "ヘルプ(&H)", nullptr, Menu::kNone, false},
  };
  std::map<Menu, QMenu*> menus;
  std::map<Menu, Menu> parents;
  for (const MenuRow& row : kMenus) {
    QMenu* menu = row.parent == Menu::kNone ? menuBar()->addMenu(QString::fromUtf8(row.caption))
                                            : new QMenu(QString::fromUtf8(row.caption), menus.at(row.parent));
    if (row.name) menu->setObjectName(QString::fromLatin1(row.name));
    if (row.showsStates) QObject::connect(menu, &QMenu::aboutToShow, context_.get(), [this] { UpdateActions(); });
    menus[row.id] = menu;
    parents[row.id] = row.parent;
  }
  DicMenu = menus.at(Menu::kDic);

  for (const ActionRow& row : kActions) {
    QAction* a = MakeAction(this, row.name, QString::fromUtf8(row.caption),
                            row.shortcut ? QKeySequence(QString::fromLatin1(row.shortcut)) : QKeySequence(),
                            row.checkable, row.checked);
    this->*row.action = a;
    if (row.handler)
      QObject::connect(a, &QAction::triggered, context_.get(), [this, handler = row.handler] { (this->*handler)(); });
    if (row.menu == Menu::kNone) continue;
    QMenu* menu = menus.at(row.menu);
    // A submenu takes its place in its parent with its first item.
    if (const Menu parent = parents.at(row.menu); parent != Menu::kNone && menu->actions().isEmpty())
      menus.at(parent)->addMenu(menu);
    if (row.separated) menu->addSeparator();
    menu->addAction(a);
  }
  GotoPrevItem->setEnabled(false);
  GotoNextItem->setEnabled(false);
  Forward->setEnabled(false);
  Back->setEnabled(false);
  N9->setData(0);
  menuListAbc->setData(0);
  menuListEachDic->setData(1);
  menuListEachWord->setData(2);
}

void TVocabrineMainForm::CreateMenus() {
  // The menu bar comes from the action table; here the two popup menus.
  DicMenu->addSeparator();

  MultiWordsPopupMenu = new QMenu(this);
  MultiWordsPopupMenu->setObjectName(QStringLiteral("MultiWordsPopupMenu"));
  MultiWordsPopupMenu->addActions({MultiWordPhrase, MultiWordAnd, MultiWordOr});

  BodyPopupMenu = new QMenu(this);
  BodyPopupMenu->setObjectName(QStringLiteral("BodyPopupMenu"));
  BodyPopupMenu->addAction(SearchSelection);
  BodyPopupMenu->addSeparator();
  BodyPopupMenu->addActions({CopyBody, SelectAllBody, TextSearch});
  BodyPopupMenu->addSeparator();
  BodyPopupMenu->addActions({Forward, Back, GotoPrevItem, GotoNextItem});
  QObject::connect(BodyPopupMenu, &QMenu::aboutToShow, context_.get(), [this] { UpdateActions(); });
}

void TVocabrineMainForm::CreateControls() {
  auto* central = new QWidget(this);
  central->installEventFilter(this);
  setCentralWidget(central);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The search panel: its two mode panels lie on top of each other, and its
  // height decides how much of the custom panel shows.
  auto* searchPanel = new SearchPanel(central);
  TopPanel = searchPanel;
  TopPanel->installEventFilter(this);
  column->addWidget(TopPanel);
  static_cast<SearchPanelControls&>(*this) = *searchPanel;
  customFields = searchPanel->customFields;
  optionPairs_ = {{NormalForward, UseForwardIndex}, {NormalBackward, UseBackwardIndex},
                  {NormalKeyword, UseKeywordIndex}, {NormalFullText, UseFullTextIndex},
                  {NormalExact, Exact},             {NormalEndingAdjustment, EndingAdjustment},
                  {NormalLetterCorrection, LetterCorrection}};

  // The lists and the body, with the splitter between them.
  BottomPanel = new QWidget(central);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  column->addWidget(BottomPanel, 1);
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->setContentsMargins(0, 0, 0, 0);
  ListBodySplitter = new QSplitter(Qt::Horizontal, BottomPanel);
  ListBodySplitter->setObjectName(QStringLiteral("ListBodySplitter"));
  ListBodySplitter->setChildrenCollapsible(false);
  bottom->addWidget(ListBodySplitter);

  // Hit rows show their headwords; those of books of one title carry what
  // tells the books apart, where no group row names the dictionary.
  const auto hitMark = [this](uint32_t hit) {
    return hit < searchHits.size() ? DictionaryMark(searchHits[hit].dicId) : QString();
  };
  // The flat list's rows are the hits; its row count is taken when it is
  // filled (the model is reset then).
  ResultRowSource flat;
  flat.count = [this] { return searchHits.size(); };
  flat.row = [](size_t row) { return ResultRow{ResultRowKind::kHit, static_cast<uint32_t>(row)}; };
  flat.hitMark = hitMark;
  ResultRowSource byDic;
  byDic.count = [this] { return eachDicRows.rowCount(); };
  byDic.row = [this](size_t row) { return eachDicRows.row(row); };
  byDic.caption = [this](uint32_t group) {
    if (group >= dicGroups.size()) return QString();
    const std::optional<std::string> name = DictionaryName(dicGroups[group].dicId);
    return name ? QString::fromStdString(*name) : QString();
  };
  byDic.expanded = [this](uint32_t group) { return group < dicGroups.size() && dicGroups[group].expanded; };
  ResultRowSource byWord;
  byWord.count = [this] { return eachWordRows.rowCount(); };
  byWord.row = [this](size_t row) { return eachWordRows.row(row); };
  byWord.caption = [this](uint32_t group) { return WordGroupCaption(group); };
  byWord.hitMark = hitMark;
  byWord.expanded = [this](uint32_t group) { return group < wordGroups.size() && wordGroups[group].expanded; };
  auto* resultPane = new ResultPane(registry_, searchHits, GetPreferencePathUtf8(kPrefBase), std::move(flat),
                                    std::move(byDic), std::move(byWord), ListBodySplitter);
  ListPageControl = resultPane;
  AbcList = resultPane->AbcList;
  EachDicList = resultPane->EachDicList;
  EachWordList = resultPane->EachWordList;
  abcModel_ = resultPane->abcModel;
  eachDicModel_ = resultPane->eachDicModel;
  eachWordModel_ = resultPane->eachWordModel;
  abcDelegate_ = resultPane->abcDelegate;
  eachDicDelegate_ = resultPane->eachDicDelegate;
  eachWordDelegate_ = resultPane->eachWordDelegate;
  for (QListView* list : {AbcList, EachDicList, EachWordList}) ConnectResultList(list);

  bodyTabs_ = new BodyTabs([this] { return GetCurrentBrowser(false); }, ListBodySplitter);
  BodyPageControl = bodyTabs_->pages;
  FindBar = bodyTabs_->findBar;
  ListBodySplitter->addWidget(ListPageControl);
  ListBodySplitter->addWidget(bodyTabs_);
  ListBodySplitter->setStretchFactor(0, 0);
  ListBodySplitter->setStretchFactor(1, 1);

  // The panels shown while a search runs.
  auto makeWaitingPanel = [central](const char* name, const QString& text) {
    auto* panel = new QFrame(central);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(text, panel), 0, Qt::AlignCenter);
    panel->hide();
    return panel;
  };
  NowSearchingPanel = makeWaitingPanel("NowSearchingPanel", QStringLiteral("検索中..."));
  NowSearchingLongPanel =
      makeWaitingPanel("NowSearchingLongPanel", QStringLiteral("この検索には時間がかかることがあります..."));
  LongSearchProgressBar = new QProgressBar(NowSearchingLongPanel);
  LongSearchProgressBar->setObjectName(QStringLiteral("LongSearchProgressBar"));
  LongSearchProgressBar->setRange(0, 0);  // a marquee
  NowSearchingLongPanel->layout()->addWidget(LongSearchProgressBar);
  NowSearchingPanel->resize(NowSearchingPanel->sizeHint().expandedTo(QSize(200, 48)));
  NowSearchingLongPanel->resize(NowSearchingLongPanel->sizeHint().expandedTo(QSize(320, 72)));

  // At least 450 x 400. A first window is 526 high below its menu bar and
  // wide enough for the whole menu bar in one row (ヘルプ included, whatever
  // the font), with a list pane that shows its headwords.
  const int menuHeight = menuBar()->sizeHint().height();
  const int width = std::max(640, menuBar()->sizeHint().width() + 16);
  resize(width, 526 + menuHeight);
  setMinimumSize(450, 400);
  ListBodySplitter->setSizes({width * 2 / 5, width - width * 2 / 5});
  ApplyInputAndListFonts();
}

void TVocabrineMainForm::ConnectHandlers() {
  // What the user types or pastes keeps no control characters: a tab or a
  // line break of a pasted text becomes a space (it would show as a box, and
  // a line break would split the query's history row).
  std::vector<QLineEdit*> inputs{NormalInput, CustomFormula};
  for (const CustomFieldRow& field : customFields) inputs.push_back(field.input);
  for (QLineEdit* input : inputs) {
    QObject::connect(input, &QLineEdit::textEdited, context_.get(), [input](const QString& text) {
      QString clean = text;
      bool changed = false;
      for (QChar& c : clean) {
        if (c.category() != QChar::Other_Control) continue;
        c = QLatin1Char(' ');
        changed = true;
      }
      if (!changed) return;
      const int cursor = input->cursorPosition();
      input->setText(clean);
      input->setCursorPosition(cursor);
    });
  }
  for (auto& [button, action] : optionPairs_) {
    QToolButton* b = button;
    QAction* a = action;
    QObject::connect(a, &QAction::triggered, context_.get(), [this, a] { NormalOptionsExecute(a); });
    QObject::connect(b, &QToolButton::clicked, context_.get(), [this, b] { NormalPushButtonClick(b); });
  }
  for (QAction* a : {MultiWordPhrase, MultiWordAnd, MultiWordOr})
    QObject::connect(a, &QAction::triggered, context_.get(), [this, a] { NormalMultiWordsExecute(a); });
  QObject::connect(NormalMultiWords, &QPushButton::clicked, context_.get(), [this] { NormalMultiWordsClick(); });
  QObject::connect(NormalDoSearch, &QPushButton::clicked, DoSearch, &QAction::trigger);
  QObject::connect(Button3, &QPushButton::clicked, DoSearch, &QAction::trigger);
  QObject::connect(NormalInput, &QLineEdit::returnPressed, DoSearch, &QAction::trigger);
  QObject::connect(CustomFormula, &QLineEdit::returnPressed, DoSearch, &QAction::trigger);
  NormalInput->installEventFilter(this);
  CustomFormula->installEventFilter(this);
  for (CustomFieldRow& row : customFields) {
    QComboBox* selector = row.selector;
    QObject::connect(row.input, &QLineEdit::returnPressed, DoSearch, &QAction::trigger);
    QObject::connect(selector, &QComboBox::activated, context_.get(), [this, selector](int) {
      CustomIndexSelectorChanged(selector);
    });
    row.input->installEventFilter(this);
    selector->installEventFilter(this);
  }
  for (QRadioButton* r : {CustomAnd, CustomOr, CustomUseFormula})
    QObject::connect(r, &QRadioButton::clicked, context_.get(), [this] { CustomRadioClicked(); });
  QObject::connect(CustomPlus, &QToolButton::clicked, context_.get(), [this] { CustomPlusMinusClicked(CustomPlus); });
  QObject::connect(CustomMinus, &QToolButton::clicked, context_.get(), [this] { CustomPlusMinusClicked(CustomMinus); });
  for (QAction* item : {menuListAbc, menuListEachDic, menuListEachWord})
    QObject::connect(item, &QAction::triggered, context_.get(), [this, item] { MenuListClicked(item); });
  QObject::connect(ListPageControl, &QTabWidget::currentChanged, context_.get(), [this](int) { ListPageControlChange(); });
  for (QAction* item : {CBSNone, CBSOnActivate, CBSAlways, CBSAlwaysAndNotify})
    QObject::connect(item, &QAction::triggered, context_.get(), [this, item] { menuCBSSelection(item); });
  QObject::connect(N9, &QAction::triggered, context_.get(), [this] { CheckDicMenuItem(N9); });
  QObject::connect(GotoPrevItem, &QAction::triggered, context_.get(), [this] { GotoPrevNextItemExecute(GotoPrevItem); });
  QObject::connect(GotoNextItem, &QAction::triggered, context_.get(), [this] { GotoPrevNextItemExecute(GotoNextItem); });

  QObject::connect(menuCloseTab, &QAction::triggered, CloseCurrentTab, &QAction::trigger);
  QObject::connect(CloseOtherTabs2, &QAction::triggered, CloseOtherTabs, &QAction::trigger);

  QObject::connect(BodyPageControl, &QTabWidget::currentChanged, context_.get(), [this](int) {
    UpdateBackForward();
    UpdateActions();
  });

  // The standard editing commands act on the focused input.
  auto onFocusedEdit = [this](QAction* action, auto command) {
    QObject::connect(action, &QAction::triggered, context_.get(), [command] {
      if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) command(edit);
    });
  };
  onFocusedEdit(EditCopy1, [](QLineEdit* e) { e->copy(); });
  onFocusedEdit(EditPaste1, [](QLineEdit* e) { e->paste(); });
  onFocusedEdit(EditSelectAll1, [](QLineEdit* e) { e->selectAll(); });
  onFocusedEdit(EditUndo1, [](QLineEdit* e) { e->undo(); });
  onFocusedEdit(EditCut1, [](QLineEdit* e) { e->cut(); });
}

bool TVocabrineMainForm::eventFilter(QObject* watched, QEvent* event) {
  // The tree lists: a press on a group's glyph opens or closes the group and
  // leaves the selection as it was; Left and Right do the same for the one
  // selected group.
  for (QListView* list : {EachDicList, EachWordList}) {
    if (!list) continue;
    if (watched == list->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      const QPoint at = mouse->position().toPoint();
      const QModelIndex index = list->indexAt(at);
      if (!index.isValid()) break;
      const int x = at.x() - list->visualRect(index).left();
      if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click does nothing on a glyph.
        if (x < treeGlyphWidth && index.data(kResultRowKindRole).toInt() == int(ResultRowKind::kGroup)) return true;
        break;
      }
      if (TreeListMouseDown(list, index.row(), x)) {
        list->setFocus();
        RunListClick(list);
        return true;
      }
      break;
    }
    if (watched == list && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && key->modifiers() == Qt::NoModifier) {
        ToggleSelectedGroupRow();
        return true;
      }
    }
  }
  if (event->type() == QEvent::FocusIn) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      if (edit == NormalInput || edit == CustomFormula || std::any_of(customFields.begin(), customFields.end(),
                                                                         [edit](const CustomFieldRow& r) {
                                                                           return r.input == edit;
                                                                         }))
        CustomInputEnter(edit);
    }
  } else if (event->type() == QEvent::MouseButtonPress) {
    if (auto* selector = qobject_cast<QComboBox*>(watched)) CustomIndexSelectorClick(selector);
  } else if (event->type() == QEvent::Resize) {
    if (watched == TopPanel) {
      const int width = TopPanel->width();
      NormalModePanel->setGeometry(0, 0, width, NormalModePanel->height());
      CustomModePanel->setGeometry(0, 0, width, CustomModePanel->sizeHint().height());
    } else if (watched == centralWidget()) {
      for (QFrame* panel : {NowSearchingPanel, NowSearchingLongPanel})
        if (panel->isVisible()) PlaceWaitingPanel(panel);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Life of the window

void TVocabrineMainForm::FormCreate() {
  ApplyInputAndListFonts();
  RestoreSettings();
  show();
  // One box: the dictionaries that could not be opened, by name, or, with
  // none registered at all, what to do.
  const StartMessage message = StartDictionariesMessage(unopenedAtStart_, noDictionaries_);
  if (!message.text.empty()) {
    QMetaObject::invokeMethod(
        context_.get(), [this, message] { platform::ShowMessageBox(this, Q(message.text), Q(message.caption)); },
        Qt::QueuedConnection);
  }
}

void TVocabrineMainForm::CreateSearchEngine() {
  searchEngine = std::make_unique<CVRSearchEngine>(registry_);
  searchEngine->Init(GetPreferencePathUtf8(kPrefIndex));
  // The manager rewrites the index while the viewer runs: its change
  // notices tell the queries when to look at the files again.
  searchEngine->WatchIndexFolder();
  searchEngine->irregularFormsFile =
      (QCoreApplication::applicationDirPath() + QStringLiteral("/res/001.dat")).toStdString();
}

void TVocabrineMainForm::WatchDictionaryList(const std::string& prefFolder) {
  // The manager replaces the list whole (a new file renamed into place), so
  // the folder is watched as well as the file; and the index folder, whose
  // files an index run or a removal rewrites. A burst of changes is read
  // once, when it has settled.
  auto* settle = new QTimer(context_.get());
  settle->setSingleShot(true);
  settle->setInterval(300);
  QObject::connect(settle, &QTimer::timeout, context_.get(), [this, settle] {
    // Not inside a search that lets events through: it holds the engine and
    // the dictionaries. Looked at once it has ended.
    if (g_searchBusy) {
      settle->start();
      return;
    }
    FollowDictionaryFiles();
  });
  auto* watcher = new QFileSystemWatcher(context_.get());
  const QString folder = QString::fromStdString(prefFolder);
  const QString file = folder + QStringLiteral("/dic_list");
  const QString index = QString::fromStdString(GetPreferencePathUtf8(kPrefIndex));
  watcher->addPath(folder);
  watcher->addPath(file);
  watcher->addPath(index);
  auto changed = [this, settle, watcher, file, index](const QString& path) {
    // A replaced file is no longer watched: watch the new one. The index
    // folder, made by the first index run, is watched once it is there.
    if (!watcher->files().contains(file) && QFileInfo::exists(file)) watcher->addPath(file);
    if (!watcher->directories().contains(index) && QFileInfo::exists(index) && watcher->addPath(index))
      indexChanged_ = true;
    if (path == index) indexChanged_ = true;
    settle->start();
  };
  QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, context_.get(), changed);
  QObject::connect(watcher, &QFileSystemWatcher::fileChanged, context_.get(), changed);
}

void TVocabrineMainForm::FollowDictionaryFiles() {
  const bool indexChanged = std::exchange(indexChanged_, false);
  if (!ReloadDictionaryList() && indexChanged) RefreshShownResults({});
}

bool TVocabrineMainForm::ReloadDictionaryList() {
  std::vector<VRDicListDBItem> list;
  const std::string prefFolder = GetPreferencePathUtf8(kPrefBase);
  ReadDicList(prefFolder.c_str(), list);
  if (list == dicList) return false;
  // A dictionary of the old list that the new one no longer has, or no
  // longer lets the viewer open, is closed. (Only those: what the list
  // never named was not opened from it.)
  const std::vector<VRDicListDBItem> gone = DictionariesGone(dicList, list);
  // New dictionaries open; one whose record changed (indexed since, moved)
  // opens anew. A text user dictionary stays as it is: the editor may hold
  // it with unsaved changes.
  std::vector<VRDicListDBItem> changed;
  for (const VRDicListDBItem& r : list) {
    CVRDictionary* open = registry_.Find(r.id);
    if (open && open->IsEditedByUser()) {
      // Under the title the manager gave it (a retitle), which its next
      // save writes into its file.
      open->displayName = r.displayName;
      continue;
    }
    const auto old = std::find_if(dicList.begin(), dicList.end(), [&](const VRDicListDBItem& o) { return o.id == r.id; });
    if (!open || old == dicList.end() || !(*old == r)) changed.push_back(r);
  }
  // The engine and the editor borrow the dictionaries: they let go before
  // any closes, and take the new set after. (The result lists ask the
  // registry only when they paint, which waits for the refresh below.)
  searchEngine.reset();
  userDicEditor_->ForgetDictionaries();
  for (const VRDicListDBItem& r : gone) registry_.Set(r.id, nullptr);
  OpenDictionaries(prefFolder, changed, registry_);
  // What a page of a dictionary that left the list names.
  for (const VRDicListDBItem& r : dicList) leftDictionaries_[r.id] = r;
  for (const VRDicListDBItem& r : list) leftDictionaries_.erase(r.id);
  dicList = std::move(list);
  UpdateDictionaryNames();
  // The index files were rewritten with the list.
  CreateSearchEngine();
  userDicEditor_->UpdateDictionaries();
  toolsForm_->UpdateDicSetList();
  toolsForm_->UpdateDicMenu();
  RefreshShownResults(gone);
  return true;
}

void TVocabrineMainForm::RefreshShownResults(const std::vector<VRDicListDBItem>& gone) {
  // Names may have changed (a retitle): the rows show them as they paint.
  for (QListView* list : {AbcList, EachDicList, EachWordList}) list->viewport()->update();
  // No tab goes on showing a page of a dictionary that went: it says why
  // instead.
  bool currentCleared = false;
  if (!gone.empty()) {
    const std::string pageFolder = GetPreferencePathUtf8(kPrefPages);
    for (int i = 0; i < BodyPageControl->count(); ++i) {
      BodyBrowser* b = BrowserAt(i);
      if (!b || !b->url().isLocalFile() ||
          !shownPages_.ShowsAny(b->url().toLocalFile().toStdString(), gone, pageFolder))
        continue;
      ShowDictionaryGone(*b, ClosedDictionariesOf(b->url()));
      currentCleared = currentCleared || i == BodyPageControl->currentIndex();
    }
  }
  if (!RunsAgainAfterChange(shownSearch_)) {
    keptReading_.clear();
    // What cannot be run again goes as a whole: the counts, the lists and
    // the page of their rows.
    if (shownSearch_.kind != ShownSearch::Kind::kNone) {
      ClearResults();
      ClearCounts();
      if (BodyBrowser* b = GetCurrentBrowser(false); b && !currentCleared) {
        b->Clear();
        BodyPageControl->setTabText(BodyPageControl->currentIndex(), QString());
      }
    }
    UpdateActions();
    return;
  }
  // The same search on the new index files and dictionaries.
  std::vector<uint32_t> ids;
  GetSearchDictionaryIds(ids);
  SearchRunAgain again;
  {
    EngineSearchBackend engine(*searchEngine);
    again = RunShownSearchAgain(engine, dicList, ids, shownSearch_);
  }
  searchDictionaryIds = ids;
  const bool same = SameHits(again.hits, searchHits);
  if (!same || currentCleared) {
    // What the user reads is chosen again once the lists hold it (at once,
    // or when the book being indexed comes back).
    if (keptReading_.empty()) keptReading_ = SelectedHits(&keptGroupRows_);
    const ShownSearch shown = shownSearch_;
    ClearResults();
    shownSearch_ = shown;
    searchHits = std::move(again.hits);
  }
  if (shownSearch_.kind == ShownSearch::Kind::kNormal) ShowNormalCount(again.normal);
  else ShowCustomCounts(again.custom);
  // Lists and page that still show what the search finds stay as they are
  // (their selection, the page read); otherwise they show it anew, as after
  // the search.
  if (same && !currentCleared) {
    UpdateActions();
    return;
  }
  ListPageControlChange();
  refreshingView_ = true;
  if (!ShowKeptReading()) {
    // A place whose dictionaries are all open is not coming back.
    const bool away = std::any_of(keptReading_.begin(), keptReading_.end(),
                                  [this](const VRSearchResultItem& hit) { return !registry_.Find(hit.dicId); });
    if (!away) keptReading_.clear();
    // Nothing left to show: the current tab goes on saying why its entry
    // went, rather than that the query finds nothing.
    if (!currentCleared || !searchHits.empty()) SelectFirstResult(QString::fromStdU16String(shownSearch_.query));
  }
  refreshingView_ = false;
}

std::vector<VRSearchResultItem> TVocabrineMainForm::SelectedHits(bool* groupRows) const {
  QListView* list = GetActiveResultList();
  std::vector<VRSearchResultItem> hits;
  *groupRows = list != AbcList;
  auto add = [&](uint32_t hit) {
    if (hit < searchHits.size()) hits.push_back(searchHits[hit]);
  };
  for (size_t row : SelectedRows(list)) {
    if (list == AbcList) {
      add(static_cast<uint32_t>(row));
      continue;
    }
    const bool byDic = list == EachDicList;
    if (row >= (byDic ? eachDicRows.rowCount() : eachWordRows.rowCount())) continue;
    const ResultRow r = byDic ? eachDicRows.row(row) : eachWordRows.row(row);
    if (r.kind == ResultRowKind::kHit) {
      *groupRows = false;
      add(r.index);
    } else if (byDic && r.index < dicGroups.size()) {
      for (uint32_t hit : dicGroups[r.index].indices) add(hit);
    } else if (!byDic && r.index < wordGroups.size()) {
      for (uint32_t hit : wordGroups[r.index].indices) add(hit);
    }
  }
  return hits;
}

bool TVocabrineMainForm::ShowKeptReading() {
  if (keptReading_.empty()) return false;
  QListView* list = GetActiveResultList();
  std::optional<std::vector<size_t>> rows;
  if (list == AbcList) rows = FlatListRowsOf(keptReading_, searchHits);
  else if (list == EachDicList) rows = eachDicRows.RowsOf(keptReading_, searchHits, keptGroupRows_);
  else rows = eachWordRows.RowsOf(keptReading_, searchHits, keptGroupRows_);
  if (!rows || rows->empty()) return false;
  if (list != AbcList) ModelOf(list)->Reset();  // groups opened for them
  QItemSelection chosen;
  for (size_t row : *rows) {
    const QModelIndex index = list->model()->index(static_cast<int>(row), 0);
    chosen.select(index, index);
  }
  const QModelIndex first = list->model()->index(static_cast<int>(rows->front()), 0);
  list->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  list->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
  list->scrollTo(first);
  std::vector<VRDicEntry> entries;
  for (const VRSearchResultItem& hit : keptReading_) entries.push_back(VRDicEntry{hit.dicId, hit.itemId});
  keptReading_.clear();
  // Their page, unless the current tab shows it still.
  std::vector<VRMergedDicEntry> merged;
  MergeResultEntries(registry_, entries, merged);
  const BodyBrowser* b = GetCurrentBrowser(false);
  if (b && b->url().isLocalFile() && shownPages_.Shows(b->url().toLocalFile().toStdString(), merged)) {
    pendingListClick_ = nullptr;
    UpdateActions();
    return true;
  }
  RunListClick(list);
  return true;
}

std::vector<GoneDictionaryNote> TVocabrineMainForm::ClosedDictionariesOf(const QUrl& page) const {
  if (!page.isLocalFile()) return {};
  const std::vector<uint32_t> ids =
      shownPages_.DictionariesOf(page.toLocalFile().toStdString(), GetPreferencePathUtf8(kPrefPages));
  return NotesOfClosedDictionaries(ids, registry_, dicList, leftDictionaries_);
}

void TVocabrineMainForm::ShowDictionaryGone(BodyBrowser& browser, const std::vector<GoneDictionaryNote>& gone) {
  PageComposerSettings settings;
  ReadPageDisplaySettings(settings);
  browser.ShowMessagePage(QString::fromStdString(DictionaryGonePageHtml(gone, settings)));
  const int tab = BodyPageControl->indexOf(&browser);
  if (tab >= 0) BodyPageControl->setTabText(tab, Q(AsCaptionText(DictionaryGoneCaption(gone))).left(10));
}

void TVocabrineMainForm::NotifyToolListSaved(uint32_t code) {
  // A notice only makes the receiver reload a file; a window that does not
  // answer by then (busy in a long search) reloads at the next notice.
  constexpr int kNoticeTimeoutMs = 3000;
  platform::WindowMessage m;
  m.message = platform::kMessageCopyData;
  m.code = code;
  m.sender = toolsFormId();
  const QString own = windowId();
  // A main window that could not listen is found by nobody: it still hears
  // its own tool window.
  QStringList windows = bus_ ? bus_->FindWindows() : QStringList();
  if (!windows.contains(own)) windows.prepend(own);
  for (const QString& window : windows) {
    // The own window directly, inside this call; the others wait for it.
    if (window == own) WMCopyData(code, m.sender, QByteArray());
    else WindowBus::SendTo(QString::fromLatin1(kMainWindowClass), window, m, kNoticeTimeoutMs);
  }
}

void TVocabrineMainForm::SetDicMenu(const std::vector<DicMenuItem>& items, size_t toCheck) {
  // The old items go, separators included; later, as one of them may be
  // the sender of what runs now.
  for (QAction* a : DicMenu->actions()) {
    DicMenu->removeAction(a);
    removeAction(a);
    a->deleteLater();
  }
  N9 = nullptr;
  QAction* checked = nullptr;
  for (size_t i = 0; i < items.size(); ++i) {
    const DicMenuItem& item = items[i];
    if (item.separator) {
      DicMenu->addSeparator();
      continue;
    }
    auto* a = new QAction(Q(item.caption), DicMenu);
    a->setCheckable(true);
    a->setData(item.tag);
    if (item.functionKey) a->setShortcut(QKeySequence(Qt::Key_F1 + (item.functionKey - 1)));
    addAction(a);  // the function keys work while the menu is closed
    DicMenu->addAction(a);
    QObject::connect(a, &QAction::triggered, DicMenu, [this, a] { CheckDicMenuItem(a); });
    if (i == 0) N9 = a;
    if (i == toCheck) checked = a;
  }
  if (checked) CheckDicMenuItem(checked);
}

std::optional<int32_t> TVocabrineMainForm::CheckedDicMenuTag() const {
  for (QAction* a : DicMenu->actions())
    if (!a->isSeparator() && a->isChecked()) return a->data().toInt();
  return std::nullopt;
}

bool TVocabrineMainForm::SearchInDicMenuItem(int32_t tag) {
  for (QAction* a : DicMenu->actions()) {
    if (!a->isSeparator() && a->data().toInt() == tag) {
      a->trigger();
      DoSearchExecute();
      return true;
    }
  }
  return false;
}

void TVocabrineMainForm::UpdateDictionaryNames() {
  // The record of each open id (a later record takes an id over, as it does
  // in the registry), named as the manager's list names it.
  std::map<uint32_t, VRDicListDBItem> open;
  dictionarySources_.clear();
  for (const VRDicListDBItem& r : dicList) {
    if (const CVRDictionary* dic = registry_.Find(r.id)) {
      open[r.id] = r;
      open[r.id].displayName = ShownTitle(dic->displayName, r.sourcePath);
      dictionarySources_[r.id] = r.sourcePath;
    }
  }
  std::vector<VRDicListDBItem> records;
  for (const auto& [id, r] : open) records.push_back(r);
  const std::vector<std::string> parts = DistinguishingParts(records);
  dictionaryParts_.clear();
  for (size_t i = 0; i < records.size() && i < parts.size(); ++i) {
    if (!parts[i].empty()) dictionaryParts_[records[i].id] = parts[i];
  }
}

const std::string& TVocabrineMainForm::DictionaryPart(uint32_t id) const {
  static const std::string kNone;
  const auto it = dictionaryParts_.find(id);
  return it != dictionaryParts_.end() ? it->second : kNone;
}

QString TVocabrineMainForm::DictionaryMark(uint32_t id) const {
  const std::string& part = DictionaryPart(id);
  return part.empty() ? QString() : QStringLiteral("（") + QString::fromStdString(part) + QStringLiteral("）");
}

std::optional<std::string> TVocabrineMainForm::DictionaryName(uint32_t id) const {
  const CVRDictionary* dic = registry_.Find(id);
  if (!dic) return std::nullopt;
  const auto source = dictionarySources_.find(id);
  const std::string title =
      source != dictionarySources_.end() ? ShownTitle(dic->displayName, source->second) : dic->displayName;
  return NameWithPart(title, DictionaryPart(id));
}

void TVocabrineMainForm::SearchText(const QString& text) {
  GetSearchInput(false)->setText(text);
  DoSearchExecute();
}

void TVocabrineMainForm::ShowPage(const QUrl& page, const QString& caption) {
  BodyBrowser* browser = GetCurrentBrowser(true);
  if (!browser) return;
  // A page of a dictionary that went says so in place of its entries.
  if (const std::vector<GoneDictionaryNote> gone = ClosedDictionariesOf(page); !gone.empty()) {
    ShowDictionaryGone(*browser, gone);
    UpdateActions();
    return;
  }
  browser->Navigate(page);
  const int tab = BodyPageControl->indexOf(browser);
  if (tab >= 0) BodyPageControl->setTabText(tab, caption);
}

size_t TVocabrineMainForm::OpenWindowCount() const {
  if (!bus_) return 1;
  // A window that could not listen is not among those found.
  return size_t(bus_->FindWindows().size()) + (bus_->id().isEmpty() ? 1 : 0);
}

void TVocabrineMainForm::RestoreSettings() {
  std::string key;
  if (!GetWindowSettingsKey(key)) return;
  platform::Registry reg;
  const bool opened = reg.OpenKeyReadOnly(key + kMainFormSubkey);
  // Without the key every value counts as absent.
  const MainFormSettings s = ReadMainFormSettings(reg);

  std::optional<platform::WindowPlacement> placement;
  if (opened && s.form) placement = platform::DecodeWindowPlacement(*s.form);
  if (placement) platform::ApplyWindowPlacement(*this, *placement);
  else PlaceOnFirstStart();
  if (opened) {
    // The lower panel's size follows the placement.
    if (QLayout* l = layout()) l->activate();
    if (QLayout* l = centralWidget()->layout()) l->activate();
    if (s.listPage) {
      MenuListClicked(*s.listPage == 0 ? menuListAbc : *s.listPage == 1 ? menuListEachDic : menuListEachWord);
    }
    if (s.lastListWidth) {
      lastListWidth = *s.lastListWidth;
      if (BottomPanel->width() < lastListWidth + 100) lastListWidth = BottomPanel->width() / 3;
      const int total = ListBodySplitter->width();
      ListBodySplitter->setSizes({lastListWidth, std::max(0, total - lastListWidth)});
    }
    if (s.lastListHeight) lastListHeight = *s.lastListHeight;
    if (s.vertLayout && *s.vertLayout) ChangeLayoutClick();
    auto restoreButton = [this](const std::optional<bool>& v, QToolButton* button) {
      if (!v) return;
      button->setChecked(*v);
      NormalPushButtonClick(button);
    };
    auto restoreMultiWord = [this](const std::optional<bool>& v, QAction* action) {
      if (!v) return;
      action->setChecked(*v);
      if (action->isChecked()) NormalMultiWordsExecute(action);
    };
    restoreButton(s.nForward, NormalForward);
    restoreButton(s.nBackward, NormalBackward);
    restoreButton(s.nKeyword, NormalKeyword);
    restoreButton(s.nFullText, NormalFullText);
    restoreMultiWord(s.nPhrase, MultiWordPhrase);
    restoreMultiWord(s.nAnd, MultiWordAnd);
    restoreMultiWord(s.nOr, MultiWordOr);
    restoreButton(s.nExact, NormalExact);
    restoreButton(s.nEnding, NormalEndingAdjustment);
    restoreButton(s.nLetter, NormalLetterCorrection);
    if (s.incrementalSearch) menuIncrementalSearch->setChecked(*s.incrementalSearch);
    if (s.cNumFields) {
      // Through the custom panel, so that it is laid out for the count; a
      // stored count below 1 keeps one field.
      ChangeSearchMode();
      while (numCustomFields > std::max(*s.cNumFields, 1)) CustomPlusMinusClicked(CustomMinus);
      ChangeSearchMode();
    }
    if (s.customSearchMode && *s.customSearchMode) {
      customSearchMode = false;
      ChangeSearchMode();
    }
    if (s.cAnd) CustomAnd->setChecked(*s.cAnd);
    if (s.cOr) CustomOr->setChecked(*s.cOr);
    if (s.cUseFormula) CustomUseFormula->setChecked(*s.cUseFormula);
    if (s.cAnd || s.cOr || s.cUseFormula) CustomRadioClicked();
    if (s.cFormula) CustomFormula->setText(QString::fromStdString(*s.cFormula));
    for (size_t i = 0; i < 5; ++i) {
      if (s.cSel[i]) {
        // A stored index outside the selector's items is kept to them.
        customFields[i].selector->setCurrentIndex(std::clamp(*s.cSel[i], 0, customFields[i].selector->count() - 1));
        CustomIndexSelectorChanged(customFields[i].selector);
      }
      if (s.cOp[i]) customFields[i].operatorButton->setChecked(*s.cOp[i]);
    }
  }

  if (s.dicMenu) {
    for (QAction* item : DicMenu->actions()) {
      if (!item->isSeparator() && item->data().toInt() == *s.dicMenu) {
        item->trigger();
        break;
      }
    }
  }
  if (s.searchWordColoring) menuSearchWordColoring->setChecked(*s.searchWordColoring);
  // Each mode that is on is chosen in turn: the last one holds.
  if (s.cbsActivate && *s.cbsActivate) menuCBSSelection(CBSOnActivate);
  if (s.cbsAlways && *s.cbsAlways) menuCBSSelection(CBSAlways);
  if (s.cbsAlwaysNotify && *s.cbsAlwaysNotify) menuCBSSelection(CBSAlwaysAndNotify);
  if (!s.toolsVisible || *s.toolsVisible) menuOpenToolsFormClick();
  if (s.userdicEditorVisible && *s.userdicEditorVisible) menuOpenUserDicEditorClick();
  if (s.autoSoundPlay) menuSoundAutoPlay->setChecked(*s.autoSoundPlay);
  UpdateActions();
}

void TVocabrineMainForm::PlaceOnFirstStart() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || !toolsForm_) return;
  // Before the first show the window manager's title bar and borders are
  // not known: they are estimated, the same for both windows, so that the
  // two stand level whatever they are.
  constexpr int kBorder = 4;
  const QSize chrome(2 * kBorder, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * kBorder);
  QWidget& tools = toolsForm_->Widget();
  const platform::PairPlacement p =
      platform::PlaceWindowPair(screen->availableGeometry(), size() + chrome, tools.size() + chrome, 8,
                                static_cast<int>(std::max<size_t>(OpenWindowCount(), 1) - 1), 32);
  move(p.window.topLeft());
  resize(p.window.size() - chrome);
  tools.move(p.side.topLeft());
  tools.resize(p.side.size() - chrome);
}

void TVocabrineMainForm::closeEvent(QCloseEvent* event) {
  // Not while a search holds the window: the search is stopped as by Escape,
  // and the window closes as soon as it has ended.
  if (g_searchBusy) {
    closeAfterSearch_ = true;
    g_escapePressed = true;
    event->ignore();
    return;
  }
  if (!closed_) {
    FormClose();
    closed_ = true;
  }
  // The side windows end with the main window (they save their settings
  // as they hide).
  if (toolsForm_) toolsForm_->Widget().hide();
  if (userDicEditor_) userDicEditor_->Widget().hide();
  event->accept();
}

void TVocabrineMainForm::FormClose() {
  if (clipboardWatched_) {
    QObject::disconnect(QGuiApplication::clipboard(), &QClipboard::dataChanged, context_.get(), nullptr);
    clipboardWatched_ = false;
  }
  std::string key;
  if (!GetWindowSettingsKey(key)) return;
  // A minimised window keeps the values of its previous save.
  if (isMinimized()) return;
  SaveSettings(key);
}

void TVocabrineMainForm::SaveSettings(const std::string& key) {
  platform::Registry reg;
  if (!reg.OpenKey(key + kMainFormSubkey, true)) return;
  MainFormSettings s;
  const auto placement = platform::EncodeWindowPlacement(platform::CaptureWindowPlacement(*this));
  s.form = std::vector<uint8_t>(placement.begin(), placement.end());
  s.listPage = ListPageControl->currentIndex();
  const bool stacked = ListBodySplitter->orientation() == Qt::Vertical;
  if (stacked) lastListHeight = ListPageControl->height();
  else lastListWidth = ListPageControl->width();
  s.lastListWidth = lastListWidth;
  s.lastListHeight = lastListHeight;
  s.vertLayout = stacked;
  s.nForward = NormalForward->isChecked();
  s.nBackward = NormalBackward->isChecked();
  s.nKeyword = NormalKeyword->isChecked();
  s.nFullText = NormalFullText->isChecked();
  s.nPhrase = MultiWordPhrase->isChecked();
  s.nAnd = MultiWordAnd->isChecked();
  s.nOr = MultiWordOr->isChecked();
  s.nExact = NormalExact->isChecked();
  s.nEnding = NormalEndingAdjustment->isChecked();
  s.nLetter = NormalLetterCorrection->isChecked();
  s.incrementalSearch = menuIncrementalSearch->isChecked();
  s.customSearchMode = customSearchMode;
  s.cNumFields = numCustomFields;
  s.cAnd = CustomAnd->isChecked();
  s.cOr = CustomOr->isChecked();
  s.cUseFormula = CustomUseFormula->isChecked();
  s.cFormula = CustomFormula->text().toStdString();
  for (size_t i = 0; i < 5; ++i) {
    s.cSel[i] = customFields[i].selector->currentIndex();
    s.cOp[i] = customFields[i].operatorButton->isChecked();
  }
  for (QAction* item : DicMenu->actions()) {
    if (!item->isSeparator() && item->isChecked()) {
      s.dicMenu = item->data().toInt();
      break;
    }
  }
  s.searchWordColoring = menuSearchWordColoring->isChecked();
  s.cbsActivate = CBSOnActivate->isChecked();
  s.cbsAlways = CBSAlways->isChecked();
  s.cbsAlwaysNotify = CBSAlwaysAndNotify->isChecked();
  if (toolsForm_) s.toolsVisible = toolsForm_->Widget().isVisible();
  if (userDicEditor_) s.userdicEditorVisible = userDicEditor_->Widget().isVisible();
  s.autoSoundPlay = menuSoundAutoPlay->isChecked();
  // The window's state as it closes: not stored, the next window opens as
  // designed (a window cannot ask anything as it closes).
  (void)WriteMainFormSettings(reg, s);
}

void TVocabrineMainForm::FormDestroy() {
  StopMediaPlayer();
  // The temporary media files and the pages are shared by all windows: the
  // last one to close empties the temp folder and drops unlisted pages.
  const bool lastWindow = OpenWindowCount() <= 1;
  if (toolsForm_) toolsForm_->FormDestroy(!lastWindow);
  if (bus_ && lastWindow) {
    std::u16string temp;
    GetPreferencePath(kPrefTemp, temp);
    ClearFolder(temp);
  }
}

void TVocabrineMainForm::menuExitClick() { close(); }

// A new window is a new process of this program, started without a command
// line, so that it opens a window of its own.
void TVocabrineMainForm::menuNewWindowClick() { platform::StartProgram(platform::RunningProgramPath()); }

void TVocabrineMainForm::NewWindowExecute() { platform::StartProgram(platform::RunningProgramPath()); }

void TVocabrineMainForm::menuOpenToolsFormClick() {
  toolsForm_->Widget().show();
  toolsForm_->Widget().raise();
}

void TVocabrineMainForm::menuOpenUserDicEditorClick() {
  bool hasTextDictionary = false;
  for (const auto& [id, dic] : registry_) hasTextDictionary = hasTextDictionary || dic->IsEditedByUser();
  if (hasTextDictionary) {
    platform::ShowOnScreen(userDicEditor_->Widget(), this);
    userDicEditor_->Widget().raise();
    userDicEditor_->Widget().activateWindow();
    return;
  }
  beep_();
  platform::ShowMessageBox(this,
                               QStringLiteral("一度Vocabrineを終了しVocashelfのツールメニューでユーザー辞書を作成・登録"
                                              "してから再度このコマンドを実行して下さいい"),
                               QStringLiteral("ユーザー辞書がありません"));
}

// ---------------------------------------------------------------------------
// Messages between windows and the clipboard

int32_t TVocabrineMainForm::Dispatch(const WindowMessage& message) {
  switch (message.message) {
    case platform::kMessageCopyData:
      return WMCopyData(message.code, message.sender, message.data);
    case platform::kMessageActivate:
      BringToForeground();
      return 0;
    default:
      return -1;
  }
}

int32_t TVocabrineMainForm::WMCopyData(uint32_t code, const QString& sender, const QByteArray& data) {
  const bool fromOwnTools = sender == toolsFormId();
  switch (code) {
    case cdDicSetsChanged:
      // The menu is rebuilt here even when this window's tool window saved.
      if (!fromOwnTools) toolsForm_->UpdateDicSetList();
      toolsForm_->UpdateDicMenu();
      return 0;
    case cdHistoryChanged:
      if (!fromOwnTools) toolsForm_->LoadHistory();
      return 0;
    case cdWordsChanged:
      if (!fromOwnTools) toolsForm_->LoadWords();
      return 0;
    case cdWebListChanged:
      if (!fromOwnTools) toolsForm_->LoadWebList();
      return 0;
    case cdSearchText: {
      const std::u16string text =
          SearchTextFromMessageData(std::string_view(data.constData(), size_t(data.size())));
      qCInfo(lcWindows).noquote() << "search text received:" << Q(text);
      GetSearchInput(false)->setText(Q(text));
      externalSearch = true;
      DoSearchExecute();
      externalSearch = false;
      return 0;
    }
    case cdSettingsChanged:
      ApplyInputAndListFonts();
      ApplyBackgroundColor();
      // The dialog of this window has already set both.
      if (sender != windowId()) {
        platform::Registry reg;
        if (reg.OpenKeyReadOnly(platform::kViewerRegistryKey)) {
          if (reg.ValueExists("ignore_focus")) ignoreFocus = reg.ReadBool("ignore_focus", ignoreFocus);
          if (reg.ValueExists("incremental_search_min"))
            incrementalSearchMin = reg.ReadInteger("incremental_search_min", incrementalSearchMin);
        }
      }
      return 0;
    default:
      return -1;
  }
}

void TVocabrineMainForm::WMDrawClipboard() {
  if (QGuiApplication::applicationState() == Qt::ApplicationActive) return;
  if (!CBSAlways->isChecked() && !CBSAlwaysAndNotify->isChecked()) return;
  if (SearchClipboardText() && CBSAlwaysAndNotify->isChecked()) BringToForeground();
}

bool TVocabrineMainForm::SearchClipboardText() {
  const platform::ClipboardRead read = platform::ReadClipboardText();
  if (read.state == platform::ClipboardRead::State::kNoText) return false;
  QLineEdit* target = GetSearchInput(true);
  if (read.state == platform::ClipboardRead::State::kUnreadable) {
    beep_();
    return false;
  }
  const QString* text = &read.text;
  // A long text or one of several lines is no word to look up.
  if (text->size() > 255 || text->contains(QLatin1Char('\r'))) return false;
  target->setText(*text);
  DoSearchExecute();
  return true;
}

QLineEdit* TVocabrineMainForm::GetSearchInput(bool avoidFormula) const {
  if (!customSearchMode) return NormalInput;
  if (avoidFormula && lastFocusedInput == CustomFormula) return customFields[0].input;
  return lastFocusedInput ? lastFocusedInput : customFields[0].input;
}

void TVocabrineMainForm::CheckDicMenuItem(QAction* item) {
  for (QAction* a : DicMenu->actions())
    if (!a->isSeparator()) a->setChecked(false);
  item->setChecked(true);
  UpdateCaption();
}

void TVocabrineMainForm::UpdateCaption() {
  for (QAction* item : DicMenu->actions()) {
    if (item->isSeparator() || !item->isChecked()) continue;
    QString caption = GetDicMenuItemName(item->data().toInt());
    if (menuIncrementalSearch->isChecked()) caption.prepend(Q(kIncrementalMark));
    setWindowTitle(Q(AsWindowTitleText(caption.toStdU16String())));
    return;
  }
}

QString TVocabrineMainForm::GetDicMenuItemName(int tag) const {
  std::u16string name;
  toolsForm_->GetDicMenuItemName(tag, name);
  return Q(name);
}

void TVocabrineMainForm::GetSearchDictionaryIds(std::vector<uint32_t>& ids) const {
  toolsForm_->GetSearchDictionaryIds(ids);
}

void TVocabrineMainForm::ApplicationEventsActivate() {
  if (CBSOnActivate->isChecked() && QApplication::activeWindow() == this) SearchClipboardText();
}

void TVocabrineMainForm::ApplicationEventsIdle() {
  // Not inside a search, and not while another window of the process (the
  // tool window, a dialog) is the active one.
  if (g_searchBusy || !isActiveWindow()) return;
  if (ignoreFocus && focusCheckPending) {
    // Not while the user picks from a row selector's open list: the focus
    // would close it.
    bool selectorOpen = false;
    if (customSearchMode)
      for (const CustomFieldRow& field : customFields) selectorOpen = selectorOpen || field.selector->view()->isVisible();
    if (!selectorOpen) GetSearchInput(false)->setFocus();
    focusCheckPending = false;
  }
  if (!incrementalSearch.ShouldSearch(NormalInput->text().toStdU16String(), menuIncrementalSearch->isChecked(),
                                      NormalFullText->isChecked(), customSearchMode, incrementalSearchMin))
    return;
  incrementalSearchRunning = true;
  ClearResults();
  GetSearchDictionaryIds(searchDictionaryIds);
  if (!searchDictionaryIds.empty()) {
    bool kindChosen;
    {
      SearchBusyScope busy;
      kindChosen = RunNormalSearch();
    }
    CloseIfAskedDuringSearch();
    if (!kindChosen) TellNoIndexKind();
    SortResultsByHeadword(searchDictionaryIds, searchHits);
    ListPageControlChange();
    SelectFirstResult(kindChosen ? SearchQueryText() : QString());
  }
  incrementalSearchRunning = false;
}

void TVocabrineMainForm::BringToForeground() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void TVocabrineMainForm::SendToAllWindows(uint32_t code, const QByteArray& data) {
  if (!bus_) return;
  QStringList windows = bus_->FindWindows();
  // A window that could not listen is not found, itself included.
  if (bus_->id().isEmpty()) windows.push_back(QString());
  for (const QString& window : windows) {
    WindowMessage m;
    m.code = code;
    m.data = data;
    if (window == bus_->id()) {
      m.sender = bus_->id();
      Dispatch(m);
    } else {
      bus_->Send(window, m);
    }
  }
}

void TVocabrineMainForm::FocusChanged(QWidget* now) {
  const bool inBody = now && BodyPageControl->isAncestorOf(now);
  if (inBody != bodyFocused) {
    bodyFocused = inBody;
    UpdateEditShortcuts();
  }
  UpdateActions();
}

// ---------------------------------------------------------------------------
// Settings and preferences

bool TVocabrineMainForm::GetWindowSettingsKey(std::string& key) const {
  std::optional<std::string> k = WindowSettingsKey(OpenWindowCount());
  if (!k) return false;
  key = *k;
  return true;
}

void TVocabrineMainForm::menuOpenPrefClick() {
  const std::optional<ViewerPreferences> prefs = EditPreferences(this, FillPrefForm());
  if (prefs) StorePrefForm(*prefs);
}

ViewerPreferences TVocabrineMainForm::FillPrefForm() const { return LoadViewerPreferences(incrementalSearchMin); }

void TVocabrineMainForm::StorePrefForm(const ViewerPreferences& prefs) {
  // The window still takes them; the user hears that they will not last.
  if (!SaveViewerPreferences(prefs))
    platform::ShowMessageBox(this, QStringLiteral("設定を保存できませんでした。次回の起動時には以前の設定に戻ります"),
                             kAppTitle);
  ignoreFocus = prefs.ignoreFocus;
  UpdateEditShortcuts();
  incrementalSearchMin = prefs.incrementalSearchMin;
  SendToAllWindows(cdSettingsChanged, QByteArray());
  userDicEditor_->RefreshWordList();
}

void TVocabrineMainForm::UpdateEditShortcuts() {
  const QKeySequence ctrlC(QStringLiteral("Ctrl+C")), ctrlA(QStringLiteral("Ctrl+A"));
  const QKeySequence shiftCtrlC(QStringLiteral("Shift+Ctrl+C")), shiftCtrlA(QStringLiteral("Shift+Ctrl+A"));
  if (ignoreFocus) {
    EditCopy1->setShortcut(shiftCtrlC);
    EditSelectAll1->setShortcut(shiftCtrlA);
    CopyBody->setShortcut(ctrlC);
    SelectAllBody->setShortcut(ctrlA);
  } else if (bodyFocused) {
    EditCopy1->setShortcut(QKeySequence());
    EditSelectAll1->setShortcut(QKeySequence());
    CopyBody->setShortcut(ctrlC);
    SelectAllBody->setShortcut(ctrlA);
  } else {
    EditCopy1->setShortcut(ctrlC);
    EditSelectAll1->setShortcut(ctrlA);
    CopyBody->setShortcut(shiftCtrlC);
    SelectAllBody->setShortcut(shiftCtrlA);
  }
}

void TVocabrineMainForm::ApplyInputAndListFonts() {
  std::u16string name;
  int size = 9;
  GetDisplaySetting(name, size, kDisplayInput, nullptr);
  QFont font(Q(name));
  if (size > 0) font.setPointSize(size);
  NormalInput->setFont(font);
  const int height = NormalInput->sizeHint().height() + 4;
  NormalModePanel->setGeometry(0, 0, TopPanel->width(), height);
  if (!customSearchMode) SetTopPanelHeight(height);
  // The result lists take the list font when they draw; the tool window's
  // lists take it here, shown anew when it is up.
  if (!toolsForm_) return;
  std::u16string listName;
  int listSize = 10;
  GetDisplaySetting(listName, listSize, kDisplayList, nullptr);
  QFont listFont(Q(listName));
  if (listSize > 0) listFont.setPointSize(listSize);
  QWidget& tools = toolsForm_->Widget();
  const bool toolsShown = tools.isVisible();
  if (toolsShown) tools.hide();
  for (QWidget* w : toolsForm_->Lists()) w->setFont(listFont);
  if (toolsShown) tools.show();
}

void TVocabrineMainForm::ApplyBackgroundColor() {
  std::u16string name;
  int size = 10;
  uint32_t color = 0xFFFFFF;
  GetDisplaySetting(name, size, kDisplayBody, &color);
  const QColor background = platform::ColorFromValue(color);
  std::vector<QWidget*> targets = {NormalInput, CustomFormula, AbcList, EachDicList, EachWordList};
  for (const CustomFieldRow& row : customFields) targets.push_back(row.input);
  for (QWidget* w : targets) platform::SetBaseColor({w}, background);
  if (toolsForm_) toolsForm_->ToolsPageControlChange();
  if (userDicEditor_) {
    for (QWidget* w : userDicEditor_->ColouredControls()) platform::SetBaseColor({w}, background);
  }
}

// ---------------------------------------------------------------------------
// Search panel

void TVocabrineMainForm::DoSearchExecute() {
  // One search at a time: what arrives while one runs (a clipboard change,
  // a key that slipped through) is not searched.
  if (g_searchBusy) return;
  const bool longSearch = customSearchMode ? TakesLong(ReadCustomSearchRequest()) : TakesLong(ReadNormalSearchRequest());
  QFrame* panel = longSearch ? NowSearchingLongPanel : NowSearchingPanel;
  if (longSearch) LongSearchProgressBar->setValue(0);
  ClearResults();
  keptReading_.clear();
  ShowWaitingPanel(panel);
  searchWords.clear();
  GetSearchDictionaryIds(searchDictionaryIds);
  if (searchDictionaryIds.empty()) {
    panel->hide();
    return;
  }
  bool kindChosen = true;
  {
    SearchBusyScope busy;
    // The marquee moves while the search lets events through.
    LongSearchProgressCallback = [] { PumpSearchEvents(); };
    if (customSearchMode) RunCustomSearch();
    else kindChosen = RunNormalSearch();
    LongSearchProgressCallback = nullptr;
  }
  CloseIfAskedDuringSearch();
  // Said once the search no longer holds the window: while it does, the
  // box could take no key and no click.
  if (!kindChosen) TellNoIndexKind();
  SortResultsByHeadword(searchDictionaryIds, searchHits);
  ListPageControlChange();
  // Without an index kind nothing was searched: no page speaks of the query.
  SelectFirstResult(kindChosen ? SearchQueryText() : QString());
  toolsForm_->AddInputWords(searchWords);
  toolsForm_->AutoWebSearch();
  panel->hide();
  // A full-text search over dictionaries of which none has a full-text
  // index finds nothing: say why.
  if (FullTextAskedWithoutIndex()) {
    platform::ShowMessageBox(this, QString::fromUtf8(kNoFullTextIndexText), kAppTitle);
  }
}

bool TVocabrineMainForm::FullTextAskedWithoutIndex() const {
  bool asked = false;
  if (customSearchMode) {
    for (int i = 0; i < std::clamp(numCustomFields, 1, 5); ++i)
      asked = asked || (customFields[i].selector->currentIndex() == kCustomFullText &&
                        !customFields[i].input->text().isEmpty());
  } else {
    asked = NormalFullText->isChecked() && !TrimQuery(NormalInput->text().toStdU16String()).empty();
  }
  if (!asked) return false;
  std::vector<uint32_t> ids;
  FilterDictionaryIdsByKind(dicList, searchDictionaryIds, 'z', ids);
  return ids.empty();
}

void TVocabrineMainForm::ShowWaitingPanel(QFrame* panel) {
  PlaceWaitingPanel(panel);
  panel->show();
  panel->raise();
  panel->repaint();
}

void TVocabrineMainForm::PlaceWaitingPanel(QFrame* panel) {
  const QWidget* client = centralWidget();
  panel->move((client->width() - panel->width()) / 2, client->height() / 3);
}

void TVocabrineMainForm::SetTopPanelHeight(int height) { TopPanel->setFixedHeight(std::max(height, 1)); }

int TVocabrineMainForm::LastCustomInputBottom() const {
  CustomModePanel->setGeometry(0, 0, TopPanel->width(), CustomModePanel->sizeHint().height());
  if (QLayout* l = CustomModePanel->layout()) l->activate();
  const QRect r = customFields[std::clamp(numCustomFields, 1, 5) - 1].input->geometry();
  return r.top() + r.height();
}

void TVocabrineMainForm::ChangeSearchMode() {
  customSearchMode = !customSearchMode;
  menuNormalSearch->setChecked(!customSearchMode);
  menuCustomSearch->setChecked(customSearchMode);
  if (customSearchMode) {
    CustomPlus->setEnabled(numCustomFields < 5);
    CustomMinus->setEnabled(numCustomFields > 1);
    CustomModePanel->show();
    NormalModePanel->hide();
    SetTopPanelHeight(LastCustomInputBottom() + 1);
    customFields[0].input->setFocus();
  } else {
    CustomModePanel->hide();
    NormalModePanel->show();
    SetTopPanelHeight(NormalModePanel->height());
    NormalInput->setFocus();
  }
  UpdateActions();
}

QToolButton* TVocabrineMainForm::PairedButton(QAction* action) const {
  for (const auto& [button, a] : optionPairs_)
    if (a == action) return button;
  return nullptr;
}

QAction* TVocabrineMainForm::PairedAction(QToolButton* button) const {
  for (const auto& [b, action] : optionPairs_)
    if (b == button) return action;
  return nullptr;
}

void TVocabrineMainForm::NormalOptionsExecute(QAction* action) {
  if (QToolButton* button = PairedButton(action)) button->setChecked(action->isChecked());
}

void TVocabrineMainForm::NormalOptionsUpdate() {
  for (const auto& [button, action] : optionPairs_) action->setEnabled(!customSearchMode);
  for (QAction* a : {MultiWordPhrase, MultiWordAnd, MultiWordOr}) a->setEnabled(!customSearchMode);
}

void TVocabrineMainForm::NormalPushButtonClick(QToolButton* button) {
  if (QAction* action = PairedAction(button)) action->setChecked(button->isChecked());
}

void TVocabrineMainForm::NormalMultiWordsExecute(QAction* action) {
  for (QAction* a : {MultiWordPhrase, MultiWordAnd, MultiWordOr}) a->setChecked(a == action);
  if (MultiWordPhrase->isChecked()) NormalMultiWords->setText(QStringLiteral("成句"));
  else if (MultiWordAnd->isChecked()) NormalMultiWords->setText(QStringLiteral("And"));
  else if (MultiWordOr->isChecked()) NormalMultiWords->setText(QStringLiteral("Or"));
}

void TVocabrineMainForm::NormalMultiWordsClick() { MultiWordsPopupMenu->popup(QCursor::pos()); }

void TVocabrineMainForm::CustomRadioClicked() {
  if (CustomUseFormula->isChecked()) {
    CustomFormula->show();
    return;
  }
  if (lastFocusedInput == CustomFormula) {
    lastFocusedInput = customFields[0].input;
    customFields[0].input->setFocus();
  }
  CustomFormula->hide();
}

void TVocabrineMainForm::CustomPlusMinusClicked(QToolButton* button) {
  if (button == CustomPlus) {
    numCustomFields = std::min(numCustomFields + 1, 5);
  } else {
    numCustomFields = std::max(numCustomFields - 1, 1);
    for (int i = numCustomFields; i < 5; ++i) {
      if (lastFocusedInput == customFields[i].input) {
        customFields[0].input->setFocus();
        CustomInputEnter(customFields[0].input);
      }
    }
  }
  for (int i = 0; i < 5; ++i) {
    customFields[i].input->setFocusPolicy(i < numCustomFields ? Qt::StrongFocus : Qt::ClickFocus);
    customFields[i].selector->setFocusPolicy(i < numCustomFields ? Qt::StrongFocus : Qt::NoFocus);
  }
  SetTopPanelHeight(LastCustomInputBottom() + 1);
  CustomPlus->setEnabled(numCustomFields < 5);
  CustomMinus->setEnabled(numCustomFields > 1);
  if (lastFocusedInput) lastFocusedInput->setFocus();
}

void TVocabrineMainForm::CustomIndexSelectorChanged(QComboBox* selector) {
  for (CustomFieldRow& row : customFields) {
    if (row.selector != selector) continue;
    switch (selector->currentIndex()) {
      case 0:
      case 1:
      case 2:
        row.operatorButton->setText(QStringLiteral("完"));
        row.operatorButton->show();
        break;
      case 3:
        row.operatorButton->setText(QStringLiteral("キ"));
        row.operatorButton->show();
        break;
      case 4:
        row.operatorButton->hide();
        break;
      default:
        break;
    }
  }
}

void TVocabrineMainForm::CustomIndexSelectorClick(QComboBox*) {}

void TVocabrineMainForm::CustomInputEnter(QLineEdit* input) { lastFocusedInput = input; }

void TVocabrineMainForm::ChangeLayoutClick() {
  const QList<int> sizes = ListBodySplitter->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  if (ListBodySplitter->orientation() == Qt::Horizontal) {
    lastListWidth = ListPageControl->width();
    ListBodySplitter->setOrientation(Qt::Vertical);
    const int height = BottomPanel->height();
    if (height < lastListHeight + 100) lastListHeight = height / 3;
    const int rest = std::max(0, std::max(total, height) - lastListHeight);
    ListBodySplitter->setSizes({lastListHeight, rest});
  } else {
    lastListHeight = ListPageControl->height();
    ListBodySplitter->setOrientation(Qt::Horizontal);
    const int width = BottomPanel->width();
    if (width < lastListWidth + 100) lastListWidth = width / 3;
    const int rest = std::max(0, std::max(total, width) - lastListWidth);
    ListBodySplitter->setSizes({lastListWidth, rest});
  }
}

void TVocabrineMainForm::MenuListClicked(QAction* item) {
  for (QAction* a : {menuListAbc, menuListEachDic, menuListEachWord}) a->setChecked(a == item);
  // Switching from the menu also fills an empty list, as a tab click does.
  ListPageControl->setCurrentIndex(item->data().toInt());
}

namespace {
int RowCount(const QListView* list) { return list->model() ? list->model()->rowCount() : 0; }
}  // namespace

void TVocabrineMainForm::ListPageControlChange() {
  const int page = ListPageControl->currentIndex();
  menuListAbc->setChecked(page == 0);
  menuListEachDic->setChecked(page == 1);
  menuListEachWord->setChecked(page == 2);
  if (searchHits.empty() || RowCount(GetActiveResultList()) > 0) return;
  if (page == 0) FillAbcList();
  else if (page == 1) FillEachDicList();
  else FillEachWordList();
}

QListView* TVocabrineMainForm::GetActiveResultList() const {
  switch (ListPageControl->currentIndex()) {
    case 1:
      return EachDicList;
    case 2:
      return EachWordList;
    default:
      return AbcList;
  }
}

QString TVocabrineMainForm::SearchQueryText() const {
  if (!customSearchMode) return NormalInput->text().trimmed();
  QStringList filled;
  for (int i = 0; i < std::clamp(numCustomFields, 1, 5); ++i) {
    const QString text = customFields[i].input->text().trimmed();
    if (!text.isEmpty()) filled << text;
  }
  return filled.join(QStringLiteral(" / "));
}

void TVocabrineMainForm::SelectFirstResult(const QString& query) {
  QListView* list = GetActiveResultList();
  if (RowCount(list) == 0) {
    // Nothing found: the page of an earlier search does not stay as if it
    // were this one's; a page says that this one found nothing (a first
    // search opens the tab for it).
    BodyBrowser* b = GetCurrentBrowser(!query.isEmpty());
    if (!b) return;
    QString caption;
    if (query.isEmpty()) {
      b->Clear();
    } else {
      PageComposerSettings settings;
      ReadPageDisplaySettings(settings);
      b->ShowMessagePage(QString::fromStdString(NoHitsPageHtml(query.toStdU16String(), settings)));
      caption = Q(AsCaptionText(NoHitsCaption(query.toStdU16String()))).left(10);
    }
    const int tab = BodyPageControl->indexOf(b);
    if (tab >= 0) BodyPageControl->setTabText(tab, caption);
    UpdateActions();
    return;
  }
  list->setCurrentIndex(list->model()->index(0, 0));
  RunListClick(list);
}

void TVocabrineMainForm::menuCBSSelection(QAction* item) {
  for (QAction* a : {CBSNone, CBSOnActivate, CBSAlways, CBSAlwaysAndNotify}) a->setChecked(a == item);
}

void TVocabrineMainForm::menuIncrementalSearchClick() {
  // The menu item has flipped its check mark itself.
  UpdateCaption();
}

// ---------------------------------------------------------------------------
// Search drivers and result lists

NormalSearchRequest TVocabrineMainForm::ReadNormalSearchRequest() const {
  NormalSearchRequest r;
  r.input = NormalInput->text().toStdU16String();
  r.forward = NormalForward->isChecked();
  r.backward = NormalBackward->isChecked();
  r.keyword = NormalKeyword->isChecked();
  r.fullText = NormalFullText->isChecked();
  r.exact = NormalExact->isChecked();
  r.endingAdjustment = NormalEndingAdjustment->isChecked();
  r.letterCorrection = NormalLetterCorrection->isChecked();
  r.multiWords = MultiWordAnd->isChecked()  ? MultiWordMode::kAnd
                 : MultiWordOr->isChecked() ? MultiWordMode::kOr
                                            : MultiWordMode::kPhrase;
  r.shiftHeld = (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
  r.externalSearch = externalSearch;
  r.incremental = incrementalSearchRunning;
  r.ftsIndexSize = static_cast<uint32_t>(std::max(ftsIndexSize, 0));
  return r;
}

bool TVocabrineMainForm::RunNormalSearch() {
  NormalCount->setText(QStringLiteral("-"));
  NormalCount->repaint();  // the old count goes before a long search
  if (!incrementalSearchRunning) NormalInput->selectAll();

  const NormalSearchRequest r = ReadNormalSearchRequest();
  EngineSearchBackend engine(*searchEngine);
  const NormalSearchOutcome outcome = ::RunNormalSearch(engine, dicList, searchDictionaryIds, r, searchHits, searchWords);
  ShowNormalCount(outcome);
  shownSearch_.kind = ShownSearch::Kind::kNormal;
  shownSearch_.normal = r;
  shownSearch_.query = outcome == NormalSearchOutcome::kNoKind ? std::u16string() : SearchQueryText().toStdU16String();
  return outcome != NormalSearchOutcome::kNoKind;
}

void TVocabrineMainForm::ShowNormalCount(NormalSearchOutcome outcome) {
  NormalCount->setText(outcome == NormalSearchOutcome::kDone ? QString::number(searchHits.size()) : QStringLiteral("-"));
}

void TVocabrineMainForm::TellNoIndexKind() {
  platform::ShowMessageBox(this, QStringLiteral("[前][後][キ][全]のうち1つ以上を選択して下さい"),
                           QStringLiteral("インデックスが指定されていません"));
}

void TVocabrineMainForm::CloseIfAskedDuringSearch() {
  if (!closeAfterSearch_) return;
  closeAfterSearch_ = false;
  // Queued: the caller still finishes the search it ran.
  QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

CustomSearchRequest TVocabrineMainForm::ReadCustomSearchRequest() const {
  CustomSearchRequest r;
  const int shown = std::clamp(numCustomFields, 1, kCustomFieldCount);
  for (int i = 0; i < shown; ++i) {
    const CustomFieldRow& row = customFields[i];
    r.fields.push_back({row.selector->currentIndex(), row.operatorButton->isChecked(), row.input->text().toStdU16String()});
  }
  r.combine = CustomUseFormula->isChecked() ? CustomCombine::kFormula
              : CustomAnd->isChecked()      ? CustomCombine::kAnd
                                            : CustomCombine::kOr;
  r.formula = CustomFormula->text().toStdU16String();
  r.ftsIndexSize = static_cast<uint32_t>(std::max(ftsIndexSize, 0));
  return r;
}

void TVocabrineMainForm::RunCustomSearch() {
  CustomCount->setText(QStringLiteral("-"));
  if (lastFocusedInput) lastFocusedInput->selectAll();

  const CustomSearchRequest r = ReadCustomSearchRequest();
  EngineSearchBackend engine(*searchEngine);
  // Each field's count shows as soon as its search ends.
  const CustomSearchResult result = ::RunCustomSearch(
      engine, dicList, searchDictionaryIds, r, searchHits, searchWords, [this](size_t field, int count) {
        customFields[field].countLabel->setText(QString::number(count));
        repaint();
      });
  ShowCustomCounts(result);
  shownSearch_.kind = ShownSearch::Kind::kCustom;
  shownSearch_.custom = r;
  shownSearch_.query = SearchQueryText().toStdU16String();
}

void TVocabrineMainForm::ShowCustomCounts(const CustomSearchResult& result) {
  for (size_t i = 0; i < result.fieldCounts.size() && i < customFields.size(); ++i)
    customFields[i].countLabel->setText(result.fieldCounts[i] ? QString::number(*result.fieldCounts[i])
                                                              : QStringLiteral("-"));
  CustomCount->setText(result.evaluated ? QString::number(searchHits.size()) : QStringLiteral("-"));
}

void TVocabrineMainForm::ClearCounts() {
  NormalCount->setText(QStringLiteral("-"));
  CustomCount->setText(QStringLiteral("-"));
  for (const CustomFieldRow& row : customFields) row.countLabel->setText(QStringLiteral("-"));
}

void TVocabrineMainForm::ClearResults() {
  pendingListClick_ = nullptr;
  shownSearch_ = ShownSearch();
  searchHits.clear();
  dicGroups.clear();
  wordGroups.clear();
  wordGroupCaptions_.clear();
  eachDicRows.Clear();
  eachWordRows.Clear();
  for (ResultListModel* model : {abcModel_, eachDicModel_, eachWordModel_}) model->Reset();
}

ResultListModel* TVocabrineMainForm::ModelOf(const QListView* list) const {
  return list == AbcList ? abcModel_ : list == EachDicList ? eachDicModel_ : eachWordModel_;
}

ResultItemDelegate* TVocabrineMainForm::DelegateOf(const QListView* list) const {
  return list == AbcList ? abcDelegate_ : list == EachDicList ? eachDicDelegate_ : eachWordDelegate_;
}

QString TVocabrineMainForm::WordGroupCaption(uint32_t group) const {
  if (group >= wordGroups.size()) return QString();
  if (wordGroupCaptions_.size() != wordGroups.size()) wordGroupCaptions_.assign(wordGroups.size(), std::nullopt);
  std::optional<QString>& caption = wordGroupCaptions_[group];
  if (!caption) {
    bool written = false;
    const QString headword = Q(
        WrittenGroupHeadword(registry_, wordGroups[group], searchHits, GetPreferencePathUtf8(kPrefBase), &written));
    // Only the key shown in place of a headword is lower-cased (its capitals
    // are the index's); the group keeps its headword.
    caption = useSmallLetter_ && !written ? QLocale::system().toLower(headword) : headword;
  }
  return *caption;
}

void TVocabrineMainForm::ApplyListFont(QListView* list) {
  std::u16string name;
  int size = 10;
  uint32_t color = 0xFFFFFF;
  GetDisplaySetting(name, size, kDisplayList, &color);
  QFont font(Q(name));
  if (size > 0) font.setPointSize(size);
  ResultItemDelegate* delegate = DelegateOf(list);
  delegate->SetListFont(font, platform::ColorFromValue(color));
  list->setFont(font);
  treeGlyphWidth = delegate->glyphWidth();
}

void TVocabrineMainForm::FillAbcList() {
  ApplyListFont(AbcList);
  abcModel_->Reset();
}

void TVocabrineMainForm::FillEachDicList() {
  ApplyListFont(EachDicList);
  GroupResultsByDictionary(searchHits, searchDictionaryIds, dicGroups);
  eachDicRows.Fill();
  eachDicModel_->Reset();
}

void TVocabrineMainForm::FillEachWordList() {
  platform::Registry reg;
  useSmallLetter_ = !reg.OpenKeyReadOnly(platform::kViewerRegistryKey) || reg.GetDataSize("use_small_letter") <= 0 ||
                    reg.ReadBool("use_small_letter", true);
  ApplyListFont(EachWordList);
  GroupResultsByWord(searchHits, wordGroups);
  wordGroupCaptions_.clear();
  eachWordRows.Fill();
  eachWordModel_->Reset();
}

std::vector<size_t> TVocabrineMainForm::SelectedRows(QListView* list) const {
  std::vector<size_t> rows;
  if (!list->selectionModel()) return rows;
  for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
    if (index.isValid() && index.row() >= 0) rows.push_back(static_cast<size_t>(index.row()));
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TVocabrineMainForm::AbcListClick() {
  if (!refreshingView_) keptReading_.clear();  // the user chose anew
  const std::vector<size_t> rows = SelectedRows(AbcList);
  if (rows.empty()) return;
  std::vector<VRDicEntry> entries;
  FlatListEntries(rows, searchHits, entries);
  std::vector<VRMergedDicEntry> merged;
  MergeResultEntries(registry_, entries, merged);
  if (!merged.empty()) ShowEntries(merged, true);
}

bool TVocabrineMainForm::TreeListMouseDown(QListView* list, int row, int x) {
  const bool toggled = list == EachDicList ? eachDicRows.Press(row, x, treeGlyphWidth)
                                           : eachWordRows.Press(row, x, treeGlyphWidth);
  if (toggled) list->viewport()->update();  // the glyph turns at once
  return toggled;
}

void TVocabrineMainForm::TreeListClick(QListView* list) {
  if (!refreshingView_) keptReading_.clear();  // the user chose anew
  ResultListModel* model = ModelOf(list);
  auto toggle = [&](auto& rows) {
    const auto change = rows.PendingChange();
    if (!change) {
      rows.ApplyPendingToggle();
      return;
    }
    const int row = static_cast<int>(change->row);
    const int count = static_cast<int>(change->count);
    if (change->expand) model->InsertBelow(row, count, [&] { rows.ApplyPendingToggle(); });
    else model->RemoveBelow(row, count, [&] { rows.ApplyPendingToggle(); });
    list->viewport()->update();
  };
  std::vector<VRDicEntry> entries;
  if (list == EachDicList) {
    toggle(eachDicRows);
    eachDicRows.CollectEntries(SelectedRows(list), searchHits, entries);
  } else {
    toggle(eachWordRows);
    eachWordRows.CollectEntries(SelectedRows(list), searchHits, entries);
  }
  std::vector<VRMergedDicEntry> merged;
  MergeResultEntries(registry_, entries, merged);
  if (!merged.empty()) ShowEntries(merged, true);
}

void TVocabrineMainForm::ToggleSelectedGroupRow() {
  QListView* list = GetActiveResultList();
  if (list == AbcList) return;
  const std::vector<size_t> rows = SelectedRows(list);
  if (rows.size() != 1) return;
  // As a press on the glyph of that row and the click after it.
  if (TreeListMouseDown(list, static_cast<int>(rows[0]), 1)) RunListClick(list);
}

void TVocabrineMainForm::ConnectResultList(QListView* list) {
  list->viewport()->installEventFilter(this);
  list->installEventFilter(this);
  QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, context_.get(),
                   [this, list] { ScheduleListClick(list); });
  // A press on a row that was already the selection shows it again.
  QObject::connect(list, &QAbstractItemView::pressed, context_.get(), [this, list] { ScheduleListClick(list); });
}

void TVocabrineMainForm::ScheduleListClick(QListView* list) {
  if (pendingListClick_ == list) return;
  pendingListClick_ = list;
  QMetaObject::invokeMethod(
      context_.get(),
      [this, list] {
        if (pendingListClick_ == list && !g_searchBusy) RunListClick(list);
      },
      Qt::QueuedConnection);
}

void TVocabrineMainForm::RunListClick(QListView* list) {
  pendingListClick_ = nullptr;
  if (list == AbcList) AbcListClick();
  else TreeListClick(list);
}

void TVocabrineMainForm::ShowEntries(const std::vector<VRMergedDicEntry>& entries, bool allowNewTab) {
  if (entries.empty()) return;
  BodyBrowser* browser = GetCurrentBrowser(allowNewTab);
  if (!browser) return;

  PageComposerSettings settings;
  ReadPageDisplaySettings(settings);
  QFont body(Q(settings.bodyFontName));
  if (settings.bodyFontSize > 0) body.setPointSize(settings.bodyFontSize);
  settings.lineHeight = QFontMetrics(body).size(0, QStringLiteral("Agあ")).height();
  settings.soundAutoPlay = menuSoundAutoPlay->isChecked();
  settings.flatListShown = ListPageControl->currentIndex() == 0;
  settings.incremental = incrementalSearchRunning || refreshingView_;
  settings.searchWordColoring = menuSearchWordColoring->isChecked();
  if (settings.searchWordColoring) settings.wordColor = ReadWordColor();
  settings.searchWords = searchWords;

  const ComposedPage page = composer_->Compose(entries, settings);
  if (!page.written) {
    platform::ShowMessageBox(this, QString::fromStdString(page.error), kAppTitle);
    return;
  }
  if (!page.soundTarget.empty()) PlayLinkedSound(page.soundTarget, true);
  shownPages_.Record(page.pagePath, entries);
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(page.pagePath));
  if (page.withReference) url.setFragment(QStringLiteral("VR_REF"));
  browser->Navigate(url);
  const QString caption = Q(page.caption);
  const int tab = BodyPageControl->indexOf(browser);
  if (tab >= 0) BodyPageControl->setTabText(tab, caption.left(10));
  // The history keeps what the user looked up, not what a refresh showed
  // again; pages of books of one title are told apart there too.
  if (!incrementalSearchRunning && !refreshingView_) {
    // As a caption, whole: the mark's '&' too is doubled.
    const std::u16string named = page.caption + AsCaptionText(DictionaryMark(entries.front().dicId).toStdU16String());
    toolsForm_->AddHistory(named.substr(0, 255), Utf8ToWide(page.pageFile));
  }
  UpdateActions();
}

void TVocabrineMainForm::MenuSearchClick() {
  RunListSearch([this] { searchEngine->MenuSearch(searchDictionaryIds, searchHits); });
}

void TVocabrineMainForm::RandomSearchClick() {
  RunListSearch([this] { searchEngine->RandomSearch(searchDictionaryIds, searchHits); });
}

void TVocabrineMainForm::RunListSearch(const std::function<void()>& search) {
  if (g_searchBusy) return;
  ClearResults();
  keptReading_.clear();
  searchWords.clear();
  GetSearchDictionaryIds(searchDictionaryIds);
  if (searchDictionaryIds.empty()) return;
  search();
  shownSearch_.kind = ShownSearch::Kind::kOther;
  SortResultsByHeadword(searchDictionaryIds, searchHits);
  // Rows listed: the count beside the input tells of them, not of an
  // earlier search. (Nothing listed leaves the counts as they were.)
  if (!searchHits.empty()) (customSearchMode ? CustomCount : NormalCount)->setText(QString::number(searchHits.size()));
  ListPageControlChange();
  SelectFirstResult();
}

void TVocabrineMainForm::SearchSelectionExecute() {
  BodyBrowser* b = CurrentDocument();
  if (!b || !b->HasSelection()) return;
  const std::optional<std::u16string> text = SelectionSearchText(b->SelectedText().toStdU16String());
  if (!text) return;
  GetSearchInput(true)->setText(Q(*text));
  DoSearchExecute();
}

void TVocabrineMainForm::SearchSelectionUpdate() {
  const BodyBrowser* b = CurrentDocument();
  SearchSelection->setEnabled(b && b->HasSelection() && IsSearchableSelection(b->SelectedText().toStdU16String()));
}

void TVocabrineMainForm::GotoPrevNextItemExecute(QAction* action) {
  BodyBrowser* browser = GetCurrentBrowser(false);
  if (!browser || !browser->HasDocument()) return;
  const std::optional<std::string> file =
      PageFileInFolder(browser->url().toLocalFile().toStdString(), GetPreferencePathUtf8(kPrefPages));
  if (!file) return;
  const std::optional<PageEntryMarker> marker = ReadPageEntryMarker(*file);
  if (!marker) return;
  uint32_t item = 0;
  switch (StepFromEntry(registry_, *marker, action == GotoPrevItem, item)) {
    case StepOutcome::kNotOffered:
      beep_();  // the dictionary has no order to step in
      return;
    case StepOutcome::kNone:
      return;
    case StepOutcome::kStepped:
      break;
  }
  std::vector<VRMergedDicEntry> merged;
  MergeResultEntries(registry_, {VRDicEntry{marker->dicId, item}}, merged);
  // The neighbour replaces the page in this tab, Alt or not.
  if (!merged.empty()) ShowEntries(merged, false);
}

void TVocabrineMainForm::GotoPrevNextItemUpdate() {
  const BodyBrowser* b = GetCurrentBrowser(false);
  const bool enabled = b && b->HasDocument();
  GotoPrevItem->setEnabled(enabled);
  GotoNextItem->setEnabled(enabled);
}

// ---------------------------------------------------------------------------
// Links, sound and the help menu

namespace {

// A folder path as the browser reports paths inside it: normalised, without
// a trailing separator.
std::string NormalFolder(const std::string& folder) {
  std::string normal = std::filesystem::path(folder).lexically_normal().string();
  while (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
  return normal;
}

}  // namespace

bool TVocabrineMainForm::WebBrowserBeforeNavigate2(BodyBrowser&, const QUrl& url, bool) {
  // A file address is dispatched as its local path; any other as its text.
  const std::string target =
      url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString(QUrl::FullyEncoded).toStdString();
  const LinkFolders folders{NormalFolder(GetPreferencePathUtf8(kPrefPages)), NormalFolder(GetPreferencePathUtf8(kPrefTemp))};
  LinkDecision decision = DispatchLink(registry_, target, folders);
  if (!decision.cancels()) return false;
  qCInfo(lcWindows).noquote() << "link taken over:" << QString::fromStdString(target);
  // The browser is inside its navigation event: a new page, a sound or a
  // message waits until the event has returned.
  if (decision.action != LinkAction::kCancel) {
    QMetaObject::invokeMethod(
        context_.get(), [this, d = std::move(decision)] { CarryOutLink(d); }, Qt::QueuedConnection);
  }
  return true;
}

void TVocabrineMainForm::CarryOutLink(const LinkDecision& d) {
  if (d.stopSound) StopMediaPlayer();
  switch (d.action) {
    case LinkAction::kShowEntries:
      ShowEntries(d.entries, true);
      break;
    case LinkAction::kPlaySound:
      PlayLinkedSound(d.target, false);
      break;
    case LinkAction::kOpenMedia:
      if (!platform::OpenWithDefaultProgram(d.target)) {
        beep_();
        platform::ShowMessageBox(this, QString::fromStdString(MediaOpenFailureText(d.target)),
                                 QString::fromUtf8(kSoundErrorCaption));
      }
      break;
    case LinkAction::kOpenDocument:
      platform::OpenWithDefaultProgram(d.target);  // nothing is told on failure
      break;
    case LinkAction::kOpenWebAddress:
      platform::OpenUrl(d.target);
      break;
    case LinkAction::kRefuse:
      beep_();
      platform::ShowMessageBox(this, QString::fromStdString(d.message), QString::fromUtf8(kRefusalCaption),
                               QMessageBox::Warning);
      break;
    case LinkAction::kLetGo:
    case LinkAction::kCancel:
      break;
  }
}

void TVocabrineMainForm::WebBrowserNavigateComplete2(BodyBrowser& browser, const QUrl& url) {
  // Back or forward to a page of a dictionary that went: the page keeps its
  // place in the tab's history, but says why its entries are not shown.
  if (const std::vector<GoneDictionaryNote> gone = ClosedDictionariesOf(url); !gone.empty()) {
    PageComposerSettings settings;
    ReadPageDisplaySettings(settings);
    browser.CoverPage(url, QString::fromStdString(DictionaryGonePageHtml(gone, settings)));
    UpdateActions();
    return;
  }
  // The page is loaded once more from its file, so that what changed on
  // disk since (pictures made late) shows; the reload does not reload again.
  browser.Refresh(url);
  UpdateTabCaption(browser);
  UpdateActions();
}

void TVocabrineMainForm::UpdateTabCaption(BodyBrowser& browser) { bodyTabs_->ShowTitleOf(browser); }

void TVocabrineMainForm::menuSoundAutoPlayClick() {
  // The item has flipped its check mark itself; pages read it when composed.
}

void TVocabrineMainForm::menuSearchWordColoringClick() {}

void TVocabrineMainForm::StopMediaPlayer() { sound_->Stop(); }

bool TVocabrineMainForm::PlayLinkedSound(const std::string& target, bool quiet) {
  SoundSettings settings;
  settings.programFolder = platform::FolderOf(programPath);
  settings.tempFolder = NormalFolder(GetPreferencePathUtf8(kPrefTemp));
  platform::Registry reg;
  if (reg.OpenKeyReadOnly(platform::kViewerRegistryKey) && reg.GetDataSize("use_real_player") > 0)
    settings.useRealPlayer = reg.ReadBool("use_real_player", false);
  return sound_->Play(settings, target, quiet);
}

QMediaPlayer* TVocabrineMainForm::mediaPlayer() const { return sound_->player(); }

void TVocabrineMainForm::CheckLatestVersion(bool silent) {
  if (menuCheckRunning_) return;  // the automatic check comes again another day
  // A check from the menu takes the place of an automatic one under way.
  versionCheck_.reset();
  auto host = std::make_unique<WindowVersionCheckHost>(
      this, programPath, [this] { menuOpenVocabrineHPClick(); }, versionCheckTimeoutMs);
  if (!silent) {
    menuCheckRunning_ = true;
    RunVersionCheck(*host, false);
    menuCheckRunning_ = false;
    return;
  }
  VersionCheckResult ended = VersionCheckResult::kNoVersion;
  const std::optional<LocalVersions> local = ReadLocalVersions(*host, true, ended);
  if (!local) return;
  WindowVersionCheckHost* running = host.get();
  versionCheck_ = std::move(host);
  running->StartFetch([this, running, local = *local](const LatestVersionFetch& fetched) {
    FinishVersionCheck(*running, true, local, fetched);
    if (versionCheck_.get() == running) versionCheck_.reset();
  });
}

void TVocabrineMainForm::menuOpenUsersGuidClick() {
  const std::string guide = platform::JoinPath(platform::FolderOf(programPath), kUsersGuideFileName);
  if (platform::OpenWithDefaultProgram(guide)) return;
  // No program opens it (or it is not there): the user hears of it, not
  // only the terminal.
  platform::ShowMessageBox(this,
                           QStringLiteral("ユーザーズガイドを開けませんでした。HTML ファイルを開くプログラムが"
                                          "設定されているか確かめてください。\n") +
                               QString::fromStdString(guide),
                           kAppTitle);
}

void TVocabrineMainForm::menuOpenVocabrineHPClick() {
  const std::optional<std::string> address = WebSiteAddress(ReadWebHost(), kHomePagePath);
  if (address && platform::OpenUrl(*address)) return;
  platform::ShowMessageBox(this,
                           QStringLiteral("ホームページを開けませんでした。Web ブラウザーが設定されているか"
                                          "確かめてください。\n") +
                               QString::fromStdString(address.value_or(std::string())),
                           kAppTitle);
}

void TVocabrineMainForm::menuCheckLatestVersionClick() { CheckLatestVersion(false); }

void TVocabrineMainForm::Vocabrine1Click() {
  ShowAboutBox(this, programPath);
}

// ---------------------------------------------------------------------------
// Keys, mouse buttons and the wheel

namespace {

RoutedKey RoutedKeyOf(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return RoutedKey::kEnter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return RoutedKey::kTab;
    case Qt::Key_PageUp:
      return RoutedKey::kPageUp;
    case Qt::Key_PageDown:
      return RoutedKey::kPageDown;
    case Qt::Key_End:
      return RoutedKey::kEnd;
    case Qt::Key_Home:
      return RoutedKey::kHome;
    case Qt::Key_Up:
      return RoutedKey::kUp;
    case Qt::Key_Down:
      return RoutedKey::kDown;
    case Qt::Key_Left:
      return RoutedKey::kLeft;
    case Qt::Key_Right:
      return RoutedKey::kRight;
    case Qt::Key_Menu:
      return RoutedKey::kMenu;
    case Qt::Key_Escape:
      return RoutedKey::kEscape;
    case Qt::Key_F10:
      return RoutedKey::kF10;
    case Qt::Key_Backspace:
    case Qt::Key_Space:
      return RoutedKey::kTyping;
    default:
      break;
  }
  const int k = key.key();
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9) ||
      (key.modifiers() & Qt::KeypadModifier) || !key.text().isEmpty())
    return RoutedKey::kTyping;
  return RoutedKey::kOther;
}

}  // namespace

bool TVocabrineMainForm::ApplicationEventsMessage(QEvent* event) {
  // Only while this window is the active one and no menu or dialog of it
  // takes the input; the find bar keeps its own keys.
  if (QApplication::activeWindow() != this || QApplication::activePopupWidget() || QApplication::activeModalWidget())
    return false;
  RoutedInput input = RoutedInput::kKeyDown;
  RoutedKey key = RoutedKey::kOther;
  RoutingState state;
  state.ignoreFocus = ignoreFocus;
  state.bodyFocused = bodyFocused;
  QListView* list = GetActiveResultList();
  state.activeListFocused = QApplication::focusWidget() == list;
  QPointF globalPos;
  switch (event->type()) {
    case QEvent::KeyPress: {
      if (FindBar->isVisible() && FindBar->isAncestorOf(QApplication::focusWidget())) return false;
      const auto* k = static_cast<QKeyEvent*>(event);
      key = RoutedKeyOf(*k);
      state.ctrl = (k->modifiers() & Qt::ControlModifier) != 0;
      state.shift = (k->modifiers() & Qt::ShiftModifier) != 0 || k->key() == Qt::Key_Backtab;
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      const auto* m = static_cast<QMouseEvent*>(event);
      const bool press = event->type() == QEvent::MouseButtonPress;
      if (m->button() == Qt::LeftButton && !press) input = RoutedInput::kLeftButtonUp;
      else if (m->button() == Qt::RightButton) input = press ? RoutedInput::kRightButtonDown : RoutedInput::kRightButtonUp;
      else return false;
      globalPos = m->globalPosition();
      state.browserUnderCursor = BrowserAround(childAt(m->position().toPoint())) != nullptr;
      break;
    }
    case QEvent::Wheel:
      return WMMouseWheel(static_cast<QWheelEvent*>(event));
    default:
      return false;
  }

  const Route route = RouteInput(input, key, state);
  if (route.refocusInputOnIdle) focusCheckPending = true;
  switch (route.action) {
    case RouteAction::kNone:
      return false;
    case RouteAction::kSearch:
      DoSearchExecute();
      return true;
    case RouteAction::kNextSearchInput:
      ActivateInput(SearchInputAt(NextSearchInput(customSearchMode, SearchInputIndex(lastFocusedInput),
                                                  numCustomFields, CustomUseFormula->isChecked())));
      return true;
    case RouteAction::kLeaveBody:
      if (state.shift) list->setFocus(Qt::BacktabFocusReason);
      else ActivateInput(SearchInputAt(FirstSearchInput(customSearchMode, CustomUseFormula->isChecked())));
      bodyFocused = false;
      UpdateEditShortcuts();
      return true;
    case RouteAction::kEnterBody:
      if (BodyBrowser* b = GetCurrentBrowser(false)) {
        b->view()->setFocus(Qt::TabFocusReason);
      } else if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
      }
      bodyFocused = true;
      UpdateEditShortcuts();
      return true;
    case RouteAction::kUpdateShortcuts:
      UpdateEditShortcuts();
      return false;
    case RouteAction::kScrollBody: {
      BodyBrowser* b = CurrentDocument();
      const std::optional<BodyScroll> scroll = b ? BodyScrollForKey(key, LineHeight(), b->height()) : std::nullopt;
      if (scroll && scroll->absolute) b->ScrollTo(0, scroll->y);
      else if (scroll) b->ScrollBy(0, scroll->y);
      return true;
    }
    case RouteAction::kRedirectToList: {
      // The list moves its selection; the caret stays in the input.
      const auto* k = static_cast<QKeyEvent*>(event);
      QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(), ushort(k->count()));
      QApplication::sendEvent(list, &copy);
      return true;
    }
    case RouteAction::kToggleGroup:
      ToggleSelectedGroupRow();
      return true;
    case RouteAction::kPopupAtBrowser:
      return PopupBodyMenuAtBrowser();
    case RouteAction::kStopSound:
      StopMediaPlayer();
      return true;
    case RouteAction::kLeftButtonUp:
      bodyFocused = state.browserUnderCursor;
      UpdateEditShortcuts();
      return false;
    case RouteAction::kSwallow:
      return true;
    case RouteAction::kRightButtonUp:
      bodyFocused = false;
      if (state.browserUnderCursor) {
        BodyPopupMenu->popup(globalPos.toPoint());
        bodyFocused = true;
      }
      UpdateEditShortcuts();
      return route.handled;
  }
  return false;
}

bool TVocabrineMainForm::WMMouseWheel(QWheelEvent* event) {
  QWidget* under = childAt(event->position().toPoint());
  QListView* list = GetActiveResultList();
  // Over the list the list scrolls itself, as elsewhere what lies there.
  if (!under || under == list || list->isAncestorOf(under)) return false;
  BodyBrowser* b = BrowserAround(under);
  if (!b || !b->HasDocument()) return false;
  // Turns short of a notch add up until they make one.
  const int delta = event->angleDelta().y();
  if ((delta > 0) != (wheelRemainder_ > 0)) wheelRemainder_ = 0;
  wheelRemainder_ += delta;
  const int notches = WheelNotches(wheelRemainder_);
  wheelRemainder_ += notches * 120;
  if (notches != 0) b->ScrollBy(0, WheelScroll(notches, LineHeight()));
  return true;
}

bool TVocabrineMainForm::PopupBodyMenuAtBrowser() {
  BodyBrowser* b = GetCurrentBrowser(false);
  if (!bodyFocused || !b) return false;
  BodyPopupMenu->popup(b->mapToGlobal(QPoint(0, 0)));
  return true;
}

void TVocabrineMainForm::GetSearchWords(std::vector<std::u16string>& words) const {
  words.clear();
  if (!customSearchMode) {
    words.push_back(NormalInput->text().toStdU16String());
    return;
  }
  for (int i = 0; i < std::clamp(numCustomFields, 1, 5); ++i) words.push_back(customFields[i].input->text().toStdU16String());
}

BodyBrowser* TVocabrineMainForm::BrowserAround(const QWidget* widget) {
  BodyBrowser* b = GetCurrentBrowser(false);
  if (!b || !widget) return nullptr;
  return widget == b || b->isAncestorOf(widget) ? b : nullptr;
}

void TVocabrineMainForm::ActivateInput(QLineEdit* input) {
  if (!input) return;
  input->setFocus(Qt::TabFocusReason);
  CustomInputEnter(input);
  input->selectAll();
}

QLineEdit* TVocabrineMainForm::SearchInputAt(int index) const {
  if (index == kNormalInputIndex) return NormalInput;
  if (index == kFormulaInputIndex) return CustomFormula;
  return customFields[std::clamp(index, 0, 4)].input;
}

int TVocabrineMainForm::SearchInputIndex(const QLineEdit* input) const {
  if (input == NormalInput) return kNormalInputIndex;
  if (input == CustomFormula) return kFormulaInputIndex;
  for (int i = 0; i < std::clamp(numCustomFields, 1, 5); ++i)
    if (customFields[i].input == input) return i;
  return 5;  // not a shown row
}

int TVocabrineMainForm::LineHeight() const {
  return QFontMetrics(font()).size(0, QStringLiteral("Agあ")).height();
}

// ---------------------------------------------------------------------------
// Body tabs and browser commands

BodyBrowser* TVocabrineMainForm::BrowserAt(int index) const {
  return static_cast<BodyBrowser*>(BodyPageControl->widget(index));
}

BodyBrowser* TVocabrineMainForm::NewBodyTab() {
  if (!bodyProfile_) bodyProfile_ = BodyBrowser::CreateBodyProfile(this);
  BodyBrowserEvents events;
  events.beforeNavigate = [this](BodyBrowser& b, const QUrl& url, bool link) {
    return WebBrowserBeforeNavigate2(b, url, link);
  };
  events.navigateComplete = [this](BodyBrowser& b, const QUrl& url) { WebBrowserNavigateComplete2(b, url); };
  events.commandStateChange = [this](BodyBrowser& b, int command, bool enable) {
    WebBrowserCommandStateChange(b, command, enable);
  };
  events.titleChanged = [this](BodyBrowser& b) { UpdateTabCaption(b); };
  events.selectionChanged = [this](BodyBrowser&) {
    CopyBodyUpdate();
    SearchSelectionUpdate();
  };
  auto* browser = new BodyBrowser(bodyProfile_, std::move(events), BodyPageControl);
  browser->view()->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(browser->view(), &QWidget::customContextMenuRequested, context_.get(),
                   [this, browser](const QPoint& at) { BodyPopupMenu->popup(browser->view()->mapToGlobal(at)); });
  const int index = BodyPageControl->addTab(browser, QString());
  BodyPageControl->setCurrentIndex(index);
  UpdateActions();
  return browser;
}

BodyBrowser* TVocabrineMainForm::GetCurrentBrowser(bool create) {
  if (BodyPageControl->count() == 0) return create ? NewBodyTab() : nullptr;
  // Alt held while a page is opened: the page goes to a new tab.
  if (create && (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)) return NewBodyTab();
  return BrowserAt(BodyPageControl->currentIndex());
}

void TVocabrineMainForm::menuNewTabClick() { NewBodyTab(); }

void TVocabrineMainForm::CloseTabUpdate() {
  const bool several = BodyPageControl->count() > 1;
  for (QAction* a : {CloseCurrentTab, CloseOtherTabs, menuCloseTab, CloseOtherTabs2}) a->setEnabled(several);
}

void TVocabrineMainForm::CloseCurrentTabExecute() {
  if (BodyPageControl->count() <= 1) return;
  const int index = BodyPageControl->currentIndex();
  QWidget* page = BodyPageControl->widget(index);
  BodyPageControl->removeTab(index);
  delete page;
  BodyPageControl->setCurrentIndex(index > 0 ? index - 1 : 0);
  UpdateBackForward();
  UpdateActions();
}

void TVocabrineMainForm::CloseOtherTabsExecute() {
  if (BodyPageControl->count() <= 1) return;
  QWidget* active = BodyPageControl->currentWidget();
  std::vector<QWidget*> pages;
  for (int i = 0; i < BodyPageControl->count(); ++i) pages.push_back(BodyPageControl->widget(i));
  for (QWidget* page : pages) {
    if (page == active) continue;
    BodyPageControl->removeTab(BodyPageControl->indexOf(page));
    delete page;
  }
  BodyPageControl->setCurrentWidget(active);
  UpdateBackForward();
  UpdateActions();
}

BodyBrowser* TVocabrineMainForm::CurrentDocument() {
  BodyBrowser* b = GetCurrentBrowser(false);
  return b && b->HasDocument() ? b : nullptr;
}

void TVocabrineMainForm::CopyBodyExecute() {
  if (BodyBrowser* b = CurrentDocument()) b->Copy();
}

void TVocabrineMainForm::CopyBodyUpdate() {
  BodyBrowser* b = CurrentDocument();
  CopyBody->setEnabled(b && b->HasSelection());
}

void TVocabrineMainForm::SelectAllBodyExecute() {
  if (BodyBrowser* b = CurrentDocument()) b->SelectAll();
}

void TVocabrineMainForm::SelectAllBodyUpdate() { SelectAllBody->setEnabled(CurrentDocument() != nullptr); }

void TVocabrineMainForm::PrintBodyExecute() {
  if (BodyBrowser* b = CurrentDocument()) b->Print(this);
}

void TVocabrineMainForm::PrintBodyUpdate() { PrintBody->setEnabled(CurrentDocument() != nullptr); }

void TVocabrineMainForm::TextSearchExecute() {
  if (CurrentDocument()) FindBar->Open();
}

void TVocabrineMainForm::TextSearchUpdate() { TextSearch->setEnabled(CurrentDocument() != nullptr); }

void TVocabrineMainForm::BackExecute() {
  if (BodyBrowser* b = GetCurrentBrowser(false)) b->Back();
}

void TVocabrineMainForm::ForwardExecute() {
  if (BodyBrowser* b = GetCurrentBrowser(false)) b->Forward();
}

void TVocabrineMainForm::WebBrowserCommandStateChange(BodyBrowser& browser, int command, bool enable) {
  // Back and forward follow the browser of the current tab; the other tabs'
  // browsers count again when their tab is chosen.
  if (&browser != GetCurrentBrowser(false)) return;
  if (command == kBrowserCommandForward) Forward->setEnabled(enable);
  else if (command == kBrowserCommandBack) Back->setEnabled(enable);
}

void TVocabrineMainForm::UpdateBackForward() {
  BodyBrowser* b = GetCurrentBrowser(false);
  Back->setEnabled(b && b->CanGoBack());
  Forward->setEnabled(b && b->CanGoForward());
}

void TVocabrineMainForm::UpdateActions() {
  NormalOptionsUpdate();
  CloseTabUpdate();
  CopyBodyUpdate();
  SelectAllBodyUpdate();
  PrintBodyUpdate();
  TextSearchUpdate();
  SearchSelectionUpdate();
  GotoPrevNextItemUpdate();
}
