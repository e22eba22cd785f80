// The viewer's main window: one per process. Its constructor is the
// viewer's start-up (folders, dictionaries, search engine, window bus);
// FormCreate restores the window's saved state and shows it; closing saves
// it again.
//
// Controls, actions and handlers carry the names the rest of the viewer
// knows them by. The searches, the result lists and the page composer run
// on the Qt-free classes of viewer/ (search_driver, result_lists,
// headword_pieces, page_composer, entry_stepping, link_dispatcher,
// sound_playback, input_routing, version_check). Its parts are widgets of
// their own (SearchPanel, ResultPane, BodyTabs with the BodyFindBar), its
// sound and version check are hosts of their own (SoundHost,
// WindowVersionCheckHost), and its actions one table. The tool window
// (dictionary sets and menu, history, words, web searches) and the user
// dictionary editor are windows of their own that it creates hidden; they
// reach it through ToolWindowHost.
#pragma once

#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dic_list.h"
#include "dictionary/dictionary_registry.h"
#include "search/hit_order.h"
#include "search/merged_entries.h"
#include "search/search_engine.h"
#include "viewer/forms/opened_windows.h"
#include "viewer/forms/search_panel.h"
#include "viewer/forms/tool_window_host.h"
#include "viewer/page_composer.h"
#include "viewer/result_lists.h"
#include "viewer/search_driver.h"
#include "viewer/shown_results.h"
#include "viewer/startup.h"
#include "viewer/version_check.h"

class QAction;
class QActionGroup;
class QComboBox;
class QEvent;
class QMediaPlayer;
class QWheelEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolButton;

class BodyBrowser;
class BodyFindBar;
class BodyTabs;
class SoundHost;
class BodyPageComposer;
class ResultItemDelegate;
class ResultListModel;
class ApplicationEventsFilter;
class WindowVersionCheckHost;

namespace platform {
class WindowBus;
struct WindowMessage;
}  // namespace platform

struct LinkDecision;

// The class name every viewer window is found by.
inline constexpr char kMainWindowClass[] = "TVocabrineMainForm";

// True while the Escape key is held, as the window's key events tell it.
// Long searches poll it (SearchAbortCallback).
bool IsEscapeKeyDown();
// What a long search polls: lets the window's events through now and then
// (so that Escape and repaints arrive while the search holds the thread;
// other input is dropped meanwhile), then answers whether Escape was
// pressed since the search began or is held.
bool PollSearchAbort();

// The window's controls, menus and actions, under the names the rest of
// the viewer knows them by. The window holds them privately: other windows
// reach it through ToolWindowHost, the window tests through TestControls.
struct MainFormControls : SearchPanelControls {
  // ---- Controls ----
  QWidget* TopPanel = nullptr;
  QWidget* BottomPanel = nullptr;
  QSplitter* ListBodySplitter = nullptr;
  QTabWidget* ListPageControl = nullptr;
  QListView* AbcList = nullptr;
  QListView* EachDicList = nullptr;
  QListView* EachWordList = nullptr;
  QTabWidget* BodyPageControl = nullptr;
  BodyFindBar* FindBar = nullptr;
  BodyTabs* bodyTabs_ = nullptr;  // BodyPageControl and FindBar within it
  QFrame* NowSearchingPanel = nullptr;
  QFrame* NowSearchingLongPanel = nullptr;
  QProgressBar* LongSearchProgressBar = nullptr;

  // ---- Menus ----
  QMenu* DicMenu = nullptr;
  QMenu* MultiWordsPopupMenu = nullptr;
  QMenu* BodyPopupMenu = nullptr;
  QAction* menuNewWindow = nullptr;
  QAction* menuNewTab = nullptr;
  QAction* menuCloseTab = nullptr;
  QAction* CloseOtherTabs2 = nullptr;
  QAction* menuOpenToolsForm = nullptr;
  QAction* menuOpenUserDicEditor = nullptr;
  QAction* menuExit = nullptr;
  QAction* N9 = nullptr;  // "すべての辞書"
  QAction* menuNormalSearch = nullptr;
  QAction* menuCustomSearch = nullptr;
  QAction* MenuSearch = nullptr;
  QAction* RandomSearch = nullptr;
  QAction* menuIncrementalSearch = nullptr;
  QAction* menuSearchWordColoring = nullptr;
  QAction* CBSNone = nullptr;
  QAction* CBSOnActivate = nullptr;
  QAction* CBSAlways = nullptr;
  QAction* CBSAlwaysAndNotify = nullptr;
  QAction* ChangeLayout = nullptr;
  QAction* menuListAbc = nullptr;
  QAction* menuListEachDic = nullptr;
  QAction* menuListEachWord = nullptr;
  QAction* menuSoundAutoPlay = nullptr;
  QAction* menuOpenPref = nullptr;
  QAction* menuOpenUsersGuid = nullptr;
  QAction* menuOpenVocabrineHP = nullptr;
  QAction* menuCheckLatestVersion = nullptr;
  QAction* Vocabrine1 = nullptr;

  // ---- Actions ----
  QAction* DoSearch = nullptr;
  QAction* NewWindow = nullptr;
  QAction* NormalSearchMode = nullptr;
  QAction* CustomSearchMode = nullptr;
  QAction* UseForwardIndex = nullptr;
  QAction* UseBackwardIndex = nullptr;
  QAction* UseKeywordIndex = nullptr;
  QAction* UseFullTextIndex = nullptr;
  QAction* Exact = nullptr;
  QAction* EndingAdjustment = nullptr;
  QAction* LetterCorrection = nullptr;
  QAction* MultiWordPhrase = nullptr;
  QAction* MultiWordAnd = nullptr;
  QAction* MultiWordOr = nullptr;
  QAction* SearchSelection = nullptr;
  QAction* GotoPrevItem = nullptr;
  QAction* GotoNextItem = nullptr;
  QAction* CloseCurrentTab = nullptr;
  QAction* CloseOtherTabs = nullptr;
  QAction* EditCopy1 = nullptr;
  QAction* EditPaste1 = nullptr;
  QAction* EditSelectAll1 = nullptr;
  QAction* EditUndo1 = nullptr;
  QAction* EditCut1 = nullptr;
  QAction* CopyBody = nullptr;
  QAction* SelectAllBody = nullptr;
  QAction* PrintBody = nullptr;
  QAction* Forward = nullptr;
  QAction* Back = nullptr;
  QAction* TextSearch = nullptr;
};

class TVocabrineMainForm : public QMainWindow, public ToolWindowHost, private MainFormControls {
 public:
  explicit TVocabrineMainForm(QWidget* parent = nullptr);
  // Opens the dictionaries into registry (the process's registry above).
  explicit TVocabrineMainForm(DictionaryRegistry& registry, QWidget* parent = nullptr);
  ~TVocabrineMainForm() override;
  TVocabrineMainForm(const TVocabrineMainForm&) = delete;
  TVocabrineMainForm& operator=(const TVocabrineMainForm&) = delete;

  // This window on the window bus: its id, and the bus it listens on.
  QString windowId() const;
  platform::WindowBus& bus() const { return *bus_; }
  // The id with which this process's tool window signs its messages.
  QString toolsFormId() const;
  // The window's tool window and user dictionary editor (made hidden with it).
  ToolWindow* toolWindow() const { return toolsForm_.get(); }
  UserDicEditorWindow* userDicEditorWindow() const { return userDicEditor_.get(); }

  // ---- Life of the window ----
  void FormCreate();   // restores the saved state, then shows the window
  void FormClose();    // leaves the clipboard watch, saves the state
  void FormDestroy();  // stops sound; the last window empties the temp folder
  void menuExitClick();
  void menuNewWindowClick();
  void NewWindowExecute();
  void menuOpenToolsFormClick();
  void menuOpenUserDicEditorClick();

  // ---- Messages between windows and the clipboard ----
  // The window's message map: copy-data to WMCopyData, activation to the
  // front. Returns the answer to the sender.
  int32_t Dispatch(const platform::WindowMessage& message);
  int32_t WMCopyData(uint32_t code, const QString& sender, const QByteArray& data);
  void WMDrawClipboard();
  bool SearchClipboardText();
  QLineEdit* GetSearchInput(bool avoidFormula) const;
  void CheckDicMenuItem(QAction* item);
  void UpdateCaption();
  void ApplicationEventsActivate();
  void ApplicationEventsIdle();
  void BringToForeground();
  // The message hook: every key and mouse event of this window before its
  // control sees it; true stops it there.
  bool ApplicationEventsMessage(QEvent* event);
  // The wheel: over the body it scrolls two lines a notch; true when taken.
  bool WMMouseWheel(QWheelEvent* event);
  // The body menu at the body's corner, when the body has the focus.
  bool PopupBodyMenuAtBrowser();
  // The current search text: the normal input, or each shown custom row's.
  void GetSearchWords(std::vector<std::u16string>& words) const override;
  // Sends a copy-data message to every viewer window, this one included
  // (handled directly), and waits for each.
  void SendToAllWindows(uint32_t code, const QByteArray& data);

  // What the window does for the system beep (the tests count them).
  void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

  // The viewer windows open now, this one included.
  size_t OpenWindowCount() const;
  // Re-reads the dictionary list when the manager changed it: new and
  // changed dictionaries open, those gone close, and the menus, the lists
  // and the pages follow (RefreshShownResults). False when it is unchanged.
  bool ReloadDictionaryList();

  // ---- What the tool window and the editor ask of the window ----
  void NotifyToolListSaved(uint32_t code) override;
  void SetDicMenu(const std::vector<DicMenuItem>& items, size_t toCheck) override;
  std::optional<int32_t> CheckedDicMenuTag() const override;
  bool SearchInDicMenuItem(int32_t tag) override;
  std::optional<std::string> DictionaryName(uint32_t id) const override;
  void SearchText(const QString& text) override;
  void ShowPage(const QUrl& page, const QString& caption) override;

  // ---- Settings and preferences ----
  // "Software\Quillmarsh\Vocabrine\Forms_<n>" for the windows open now.
  bool GetWindowSettingsKey(std::string& key) const override;
  void menuOpenPrefClick();
  // The preferences the dialog shows, and what the window does with those
  // it accepted.
  ViewerPreferences FillPrefForm() const;
  void StorePrefForm(const ViewerPreferences& prefs);
  void UpdateEditShortcuts();
  void ApplyInputAndListFonts();
  void ApplyBackgroundColor();

  // ---- Search panel ----
  void DoSearchExecute();
  void ChangeSearchMode();
  void NormalOptionsExecute(QAction* action);
  void NormalOptionsUpdate();
  void NormalPushButtonClick(QToolButton* button);
  void NormalMultiWordsExecute(QAction* action);
  void NormalMultiWordsClick();
  void CustomRadioClicked();
  void CustomPlusMinusClicked(QToolButton* button);
  void CustomIndexSelectorChanged(QComboBox* selector);
  void CustomIndexSelectorClick(QComboBox* selector);
  void CustomInputEnter(QLineEdit* input);
  void ChangeLayoutClick();
  void MenuListClicked(QAction* item);
  void ListPageControlChange();
  QListView* GetActiveResultList() const;
  // With no row: the page of the query says that nothing was found (blank
  // when there was no query).
  void SelectFirstResult(const QString& query = QString());
  // The query as the user typed it: the normal input, or the filled custom
  // fields one after the other.
  QString SearchQueryText() const;
  void menuCBSSelection(QAction* item);
  void menuIncrementalSearchClick();

  // ---- Search drivers and result lists ----
  // False when no index kind is chosen; the caller says so once the search
  // no longer holds the window.
  bool RunNormalSearch();
  void TellNoIndexKind();
  // A close asked for while a search held the window, done now that it ended.
  void CloseIfAskedDuringSearch();
  void RunCustomSearch();
  void ClearResults();
  void FillAbcList();
  void FillEachDicList();
  void FillEachWordList();
  void ApplyListFont(QListView* list);
  void AbcListClick();
  // A press on a tree list's row at x (row coordinates); true when it
  // opened or closed a group, which then changes no selection.
  bool TreeListMouseDown(QListView* list, int row, int x);
  void TreeListClick(QListView* list);
  // Left and Right on a tree list: opens or closes its one selected group.
  void ToggleSelectedGroupRow();
  // The rows selected in a list, top to bottom.
  std::vector<size_t> SelectedRows(QListView* list) const;
  // Composes the entries into a page and shows it in the current body tab
  // (a new tab when there is none, or with allowNewTab while Alt is held).
  void ShowEntries(const std::vector<VRMergedDicEntry>& entries, bool allowNewTab);
  void MenuSearchClick();
  void RandomSearchClick();
  void SearchSelectionExecute();
  void SearchSelectionUpdate();
  void GotoPrevNextItemExecute(QAction* action);
  void GotoPrevNextItemUpdate();
  // The dictionaries to search: those of the checked dictionary menu item.
  void GetSearchDictionaryIds(std::vector<uint32_t>& ids) const;
  // The name the caption shows for a dictionary menu tag.
  QString GetDicMenuItemName(int tag) const;

  // ---- Links, sound, help ----
  bool WebBrowserBeforeNavigate2(BodyBrowser& browser, const QUrl& url, bool linkClicked);
  void WebBrowserNavigateComplete2(BodyBrowser& browser, const QUrl& url);
  void UpdateTabCaption(BodyBrowser& browser);
  void menuSoundAutoPlayClick();
  void menuSearchWordColoringClick();
  // One version check; silent (the automatic one) tells only of a newer
  // version. The window keeps answering meanwhile: silent returns at once
  // and the check ends when the site has answered; from the menu a box says
  // that it waits and can stop it, and the call returns when it has ended.
  void CheckLatestVersion(bool silent);
  // An automatic check waits for its site.
  bool VersionCheckRunning() const { return versionCheck_ != nullptr; }
  void menuOpenUsersGuidClick();
  void menuOpenVocabrineHPClick();
  void menuCheckLatestVersionClick();
  void Vocabrine1Click();
  void StopMediaPlayer();
  // Plays the sound a link target names (absolute, or relative to the
  // preference folder); quiet: a failure stays silent. True when it started.
  bool PlayLinkedSound(const std::string& target, bool quiet);

  // ---- Body tabs and browser commands ----
  BodyBrowser* NewBodyTab();
  BodyBrowser* GetCurrentBrowser(bool create);
  void menuNewTabClick();
  void CloseTabUpdate();
  void CloseCurrentTabExecute();
  void CloseOtherTabsExecute();
  void CopyBodyExecute();
  void CopyBodyUpdate();
  void SelectAllBodyExecute();
  void SelectAllBodyUpdate();
  void PrintBodyExecute();
  void PrintBodyUpdate();
  void TextSearchExecute();
  void TextSearchUpdate();
  void BackExecute();
  void ForwardExecute();
  void WebBrowserCommandStateChange(BodyBrowser& browser, int command, bool enable);
  // Runs every update handler (the actions' enabled states).
  void UpdateActions();

  // ---- State (names as the rest of the viewer uses them) ----
  std::vector<VRDicListDBItem> dicList;
  std::unique_ptr<CVRSearchEngine> searchEngine;
  std::array<CustomFieldRow, 5> customFields;
  int numCustomFields = 5;
  bool customSearchMode = false;
  QLineEdit* lastFocusedInput = nullptr;
  int lastListWidth = 183;
  int lastListHeight = 100;
  int ftsIndexSize = 4;
  int incrementalSearchMin = 4;
  bool ignoreFocus = false;
  bool bodyFocused = false;
  bool focusCheckPending = false;
  bool externalSearch = false;
  bool incrementalSearchRunning = false;
  StartSettings startSettings;
  std::vector<uint32_t> searchDictionaryIds;
  std::vector<VRSearchResultItem> searchHits;
  std::vector<std::u16string> searchWords;
  std::vector<VREachDicListItem> dicGroups;
  std::vector<VREachWordListItem> wordGroups;
  // The rows of the two grouped lists, with their remembered selections
  // and pending group toggles.
  EachDicResultList eachDicRows{dicGroups};
  EachWordResultList eachWordRows{wordGroups};
  int treeGlyphWidth = 12;
  IncrementalSearchGate incrementalSearch;
  // The viewer's program file: the user's guide, the manager and the
  // RealAudio player lie beside it, and the version check reads its version.
  std::string programPath;
  // How long the version check waits for the web site.
  int versionCheckTimeoutMs = kLatestVersionTimeoutMs;

  // The window's sound player, made at its first sound.
  QMediaPlayer* mediaPlayer() const;

  // The controls, for the window tests.
  friend MainFormControls& TestControls(TVocabrineMainForm& form) { return form; }
  friend const MainFormControls& TestControls(const TVocabrineMainForm& form) { return form; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateControls();
  void ConnectHandlers();
  void RestoreSettings();
  void SaveSettings(const std::string& key);
  void SetTopPanelHeight(int height);
  int LastCustomInputBottom() const;
  void ShowWaitingPanel(QFrame* panel);
  // A full-text search was asked for, and no chosen dictionary has a
  // full-text index.
  bool FullTextAskedWithoutIndex() const;
  void ConnectResultList(QListView* list);
  // The list's click handler, run once after the selection changes that one
  // event brought (a press, a key, a drag step).
  void ScheduleListClick(QListView* list);
  void RunListClick(QListView* list);
  ResultListModel* ModelOf(const QListView* list) const;
  ResultItemDelegate* DelegateOf(const QListView* list) const;
  QString WordGroupCaption(uint32_t group) const;
  // The menu and random searches: no panel, no counts, no words recorded.
  void RunListSearch(const std::function<void()>& search);
  void PlaceWaitingPanel(QFrame* panel);
  void UpdateBackForward();
  void FocusChanged(QWidget* now);
  QToolButton* PairedButton(QAction* action) const;
  QAction* PairedAction(QToolButton* button) const;
  BodyBrowser* BrowserAt(int index) const;
  // The current tab's browser when it shows a page; the body commands act on it.
  BodyBrowser* CurrentDocument();
  // Carries out what the link dispatcher decided, after the navigation it
  // cancelled has returned.
  void CarryOutLink(const LinkDecision& decision);
  // The browser of the current tab when the widget is inside it.
  BodyBrowser* BrowserAround(const QWidget* widget);
  // Gives the input the focus with its whole text selected.
  void ActivateInput(QLineEdit* input);
  QLineEdit* SearchInputAt(int index) const;
  int SearchInputIndex(const QLineEdit* input) const;
  // The height of a text line of the window's font: the body's scroll step.
  int LineHeight() const;

  // The context of every connection to the window's handlers: dropped
  // first when the window goes, which ends them all.
  std::unique_ptr<QObject> context_;
  DictionaryRegistry& registry_;
  std::unique_ptr<platform::WindowBus> bus_;
  std::unique_ptr<ApplicationEventsFilter> applicationEvents_;
  QObject* bodyProfile_ = nullptr;  // the web profile of the body tabs, made with the first tab
  std::vector<std::pair<QToolButton*, QAction*>> optionPairs_;
  ResultListModel* abcModel_ = nullptr;
  ResultListModel* eachDicModel_ = nullptr;
  ResultListModel* eachWordModel_ = nullptr;
  ResultItemDelegate* abcDelegate_ = nullptr;
  ResultItemDelegate* eachDicDelegate_ = nullptr;
  ResultItemDelegate* eachWordDelegate_ = nullptr;
  QListView* pendingListClick_ = nullptr;
  bool useSmallLetter_ = true;  // headwords of EachWordList lower-cased
  // The by-headword rows' captions, made when first drawn (each asks a
  // dictionary for a headword).
  mutable std::vector<std::optional<QString>> wordGroupCaptions_;
  std::unique_ptr<BodyPageComposer> composer_;
  std::unique_ptr<ToolWindow> toolsForm_;
  std::unique_ptr<UserDicEditorWindow> userDicEditor_;
  bool clipboardWatched_ = false;
  std::unique_ptr<SoundHost> sound_;
  // The automatic version check while its site is asked; the check from the
  // menu runs inside its own call (menuCheckRunning_).
  std::unique_ptr<WindowVersionCheckHost> versionCheck_;
  bool menuCheckRunning_ = false;
  int wheelRemainder_ = 0;    // wheel turns short of a notch, kept for the next

  std::function<void()> beep_;
  bool closed_ = false;
  bool closeAfterSearch_ = false;
  bool noDictionaries_ = false;  // told once the window is up
  // Registered dictionaries that could not be opened at start: told once,
  // in one box, when the window is up (not again when the list is re-read,
  // which every open window does at the same moment).
  std::vector<VRDicListDBItem> unopenedAtStart_;

  void CreateSearchEngine();
  // Watches the dictionary list and the index folder; what the manager
  // changed is taken once it has settled (FollowDictionaryFiles).
  void WatchDictionaryList(const std::string& prefFolder);
  void FollowDictionaryFiles();
  // After the dictionaries or their index files changed: the tabs that show
  // a page of a dictionary gone go blank; the search behind the lists runs
  // again and the counts, lists and page show what it finds now, or, where
  // it cannot run again, all of them are cleared.
  void RefreshShownResults(const std::vector<VRDicListDBItem>& gone);
  // The hits of the rows chosen in the active list, top to bottom (a group
  // row's in its order); *groupRows: all of those rows are group rows.
  std::vector<VRSearchResultItem> SelectedHits(bool* groupRows) const;
  // Chooses the rows of keptReading_ in the active list again and shows
  // their page, unless the current tab shows it still; false (and nothing
  // chosen) when the list does not hold them all.
  bool ShowKeptReading();
  // The dictionaries of the page at the address that are not open now,
  // each with what a page says of it; none when all are open (or the page
  // is no dictionary's).
  std::vector<GoneDictionaryNote> ClosedDictionariesOf(const QUrl& page) const;
  // Shows in the browser's tab the page that says why those entries are not
  // shown, captioned after it.
  void ShowDictionaryGone(BodyBrowser& browser, const std::vector<GoneDictionaryNote>& gone);
  NormalSearchRequest ReadNormalSearchRequest() const;
  CustomSearchRequest ReadCustomSearchRequest() const;
  void ShowNormalCount(NormalSearchOutcome outcome);
  void ShowCustomCounts(const CustomSearchResult& result);
  void ClearCounts();
  ShownSearch shownSearch_;  // what the lists show, to run it again
  ShownPages shownPages_;    // the entries of the pages composed
  // What the user was reading when a change of the manager's filled the
  // lists anew: the hits of the rows chosen then, chosen again (their page
  // shown) once the lists hold them all, as when the book being indexed
  // comes back; forgotten when the user chooses or searches anew.
  std::vector<VRSearchResultItem> keptReading_;
  bool keptGroupRows_ = false;  // chosen as group rows of a grouped list
  // The records that left the dictionary list since the window opened, by
  // id: what a page of theirs names.
  std::map<uint32_t, VRDicListDBItem> leftDictionaries_;
  // The source path of each open dictionary, whose last name stands in for
  // a title that is empty (ShownTitle).
  std::map<uint32_t, std::string> dictionarySources_;
  bool refreshingView_ = false;  // a refresh shows an entry again: no history, no sound
  bool indexChanged_ = false;    // the index folder changed since the last look
  // What tells open dictionaries of one title apart (DistinguishingParts),
  // by id; made when the dictionaries open.
  void UpdateDictionaryNames();
  // That part of the dictionary, empty when its title is its own.
  const std::string& DictionaryPart(uint32_t id) const;
  // "（part）" after the headword of a hit row, the history's caption and
  // the page footer: empty for a dictionary whose title is its own.
  QString DictionaryMark(uint32_t id) const;
  // Without a stored placement: the window and its tool window side by
  // side, level, on the screen (later windows of the program a step lower
  // and to the right).
  void PlaceOnFirstStart();
  std::map<uint32_t, std::string> dictionaryParts_;
};

// The process's main window, set by the program entry.
extern TVocabrineMainForm* VocabrineMainForm;
