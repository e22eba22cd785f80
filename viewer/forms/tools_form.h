// The tool window ("Vocabrine -Tools") beside each main window: dictionary
// sets and the dictionary menu built from them, the history of shown pages,
// the searched words and the web searches. Its four lists live in shared
// files of the preference folder (viewer/tool_files.h holds their formats
// and rules); after rewriting one, the window tells every viewer window to
// reload it (codes 100 to 103 over the window bus, its own main window
// directly).
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "viewer/forms/opened_windows.h"
#include "viewer/tool_files.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTabWidget;
class ToolWindowHost;
class TURLEditForm;

class TToolsForm : public QWidget, public ToolWindow {
 public:
  TToolsForm(ToolWindowHost& host, DictionaryRegistry& registry);
  ~TToolsForm() override;
  TToolsForm(const TToolsForm&) = delete;
  TToolsForm& operator=(const TToolsForm&) = delete;

  // ---- What the main window asks of it ----
  QWidget& Widget() override { return *this; }
  std::vector<QWidget*> Lists() const override;

  // ---- Frame ----
  void Init();  // history, words, web searches
  void FormShow();
  void FormHide();
  // The end of the window: page files no history lists are deleted, unless
  // other viewer windows are still open (they may show any page; the last
  // window to end cleans up).
  void FormDestroy(bool otherWindowsOpen) override;
  void ToolsPageControlChange() override;
  void SelectAllUpdate();
  void SelectAllExecute();
  void NotifyMainWindows(uint32_t code);

  // ---- Dictionary sets and the dictionary menu ----
  void LoadDicSets();
  void SaveDicSets();
  void UpdateDicSetList() override;
  void FillDicSetList();
  void FillDicCheckList();
  void UpdateDicMenu() override;
  void GetSearchDictionaryIds(std::vector<uint32_t>& ids) const override;
  void GetDicMenuItemName(int32_t tag, std::u16string& name) const override;
  void dicDicSetListClick();
  void dicDicSetListDblClick();
  void dicDicSetListDragDrop(int dragged, std::optional<int> rowUnderPoint);
  void dicDicListClick();
  void dicDicListClickCheck(QListWidgetItem* item);
  void dicDicListDragDrop(int dragged, std::optional<int> rowUnderPoint);
  void dicSearchClick();
  void dicNewSetClick();
  void dicRemoveSetClick();
  void dicSaveSetClick();

  // ---- History ----
  void AddHistory(const std::u16string& caption, const std::u16string& pageFileName) override;
  void LoadHistory() override;
  void SaveHistory();
  void hisListBoxClick();
  void hisRemoveClick();
  void hisShowClick();

  // ---- Words ----
  void AddInputWords(const std::vector<std::u16string>& words) override;
  void LoadWords() override;
  void SaveWords();
  void wordListBoxClick();
  void wordRemoveClick();
  void wordSearchClick();

  // ---- Web searches ----
  void LoadWebList() override;
  void SaveWebList();
  void AutoWebSearch() override;
  void OpenWebSearch(const std::u16string& urlTemplate);
  void webCheckListBoxClick();
  void webCheckListBoxClickCheck();
  void webAutoSearchClick();
  void webSearchClick();
  void webNewItemClick();
  void webEditItemClick();
  void webRemoveItemClick();
  void webCheckListBoxDragDrop(int dragged, std::optional<int> rowUnderPoint);

  // ---- State ----
  bool firstShow = true;
  std::vector<VRDicSet> dicSets;

  // The one-line input box of the set names: caption, prompt and text; the
  // confirmed text, nothing on Cancel. Tests replace it.
  std::function<std::optional<QString>(const QString&, const QString&, const QString&)> inputBox;
  // Runs the URL editor modally; true on OK. Tests replace it.
  UrlEditorRun runUrlEditor;

  // ---- Controls ----
  QTabWidget* ToolsPageControl = nullptr;
  QWidget* DicSheet = nullptr;
  QWidget* HistorySheet = nullptr;
  QWidget* WordSheet = nullptr;
  QWidget* WebSheet = nullptr;
  QSplitter* dicSplitter = nullptr;
  QListWidget* dicDicSetList = nullptr;
  QListWidget* dicDicList = nullptr;
  QPushButton* dicSearch = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QPushButton* dicNewSet = nullptr;
  QPushButton* dicRemoveSet = nullptr;
  QPushButton* dicSaveSet = nullptr;
  QListWidget* hisListBox = nullptr;
  QPushButton* hisRemove = nullptr;
  QPushButton* hisShow = nullptr;
  QListWidget* wordListBox = nullptr;
  QPushButton* wordRemove = nullptr;
  QPushButton* wordSearch = nullptr;
  QListWidget* webCheckListBox = nullptr;
  QCheckBox* webAutoSearch = nullptr;
  QPushButton* webSearch = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QPushButton* webNewItem = nullptr;
  QPushButton* webEditItem = nullptr;
  QPushButton* webRemoveItem = nullptr;
  QAction* SelectAll = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  std::string FilePath(const char* name) const;
  std::vector<uint32_t> OpenIds() const;
  std::optional<std::string> OpenName(uint32_t id) const;
  int SelectedRow(const QListWidget* list) const;
  std::vector<HistoryRecord> HistoryRows() const;
  std::vector<std::u16string> WordRows() const;
  WebSearchList WebRows() const;
  void SetHistoryRows(const std::vector<HistoryRecord>& rows);
  void SetWordRows(const std::vector<std::u16string>& rows);
  // Writes a tool file whole; false when it could not be written, which
  // the user is told, with the file, once until it can be written again.
  [[nodiscard]] bool WriteToolFile(const char* name, const std::string& bytes);
  bool ReadToolFile(const char* name, std::string& bytes) const;

  ToolWindowHost& main_;
  DictionaryRegistry& registry_;
  bool filling_ = false;  // check marks set by a fill are no user's clicks
  std::set<std::string> unwritten_;  // tool files whose last write failed
};

// The process's tool window (the main window's).
extern TToolsForm* ToolsForm;

// The tool window behind the main window's view of it (for tests).
inline TToolsForm* ToolsFormOf(ToolWindow* window) { return static_cast<TToolsForm*>(window); }
