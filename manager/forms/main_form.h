// TVSHMainForm: the manager's main window. The list of registered
// dictionaries on the left, the selected dictionary's options on the right,
// the command buttons and two progress lines below, and the main menu. The
// window only shows and asks: the dictionaries themselves are a
// DictionaryShelf, the walk over a folder is DiscoverDictionaries.
#pragma once

#include <QMainWindow>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "index/index_progress.h"
#include "manager/dictionary_shelf.h"
#include "manager/forms/opened_windows.h"
#include "manager/index_run.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TVSHImportForm;
class TVSHPrefForm;
class TVSHVersionForm;

class TVSHMainForm : public QMainWindow, public ImportHost, private IndexRunProgress {
 public:
  // The interactions that wait for the user. Tests replace them, so that no
  // test waits for a dialog.
  struct Dialogs {
    // Yes/No question; true for Yes.
    std::function<bool(const QString& text, const QString& caption)> askYesNo;
    // Notice with an OK button.
    std::function<void(const QString& text, const QString& caption)> notify;
    // Folder chooser of "辞書を追加"; empty when cancelled.
    std::function<QString(const QString& caption)> chooseFolder;
    // Shows the preferences dialog modally; true when it ended with OK.
    std::function<bool(TVSHPrefForm& form)> runPrefDialog;
    // Shows the about box modally.
    std::function<void(TVSHVersionForm& form)> runVersionForm;
    // Shows the import dialog modally.
    std::function<void(TVSHImportForm& form)> runImportForm;
    // OpenDialog1 (caption, filter); empty when cancelled.
    std::function<QString(const QString& caption, const QString& filter)> chooseOpenFile;
    // SaveDialog1 (caption, filter, file name); empty when cancelled.
    std::function<QString(const QString& caption, const QString& filter, const QString& fileName)>
        chooseSaveFile;
    // Whether Ctrl is held now (the index run builds "OK" dictionaries again).
    std::function<bool()> controlHeld;
  };

  // Loads the dictionaries of the preference folder in effect and restores
  // the window's stored settings.
  explicit TVSHMainForm(QWidget* owner = nullptr, FormatTable formats = BuiltInFormats(),
                        EbBookInspector inspect = InspectEbBook);
  ~TVSHMainForm() override;

  // Registers one dictionary and shows it as the list's new last row (see
  // DictionaryShelf::AddDictionaryToList); a full list, a path too long for
  // the list, a list that could not be saved, a dictionary registered
  // already (shown selected, named with its path) and a local-id table that
  // could not be saved are told with a message (unless the caller reports
  // them itself, as the folder scan does: it takes the whole outcome in
  // *details). The import dialog registers through this too.
  AddResult AddDictionaryToList(const std::u16string& title, const std::string& formatName,
                                const std::string& sourcePath, const std::string& fingerprintFile,
                                const std::optional<std::string>& code, bool tellRefusal = true,
                                AddOutcome* details = nullptr);

  // ImportHost: the import dialog registers what it made here.
  QWidget* HostWindow() override { return this; }
  AddResult RegisterImported(const std::u16string& title, const std::string& formatName, const std::string& path,
                             const std::optional<std::string>& code) override {
    return AddDictionaryToList(title, formatName, path, path, code);
  }
  FormatTable ImportFormats() const override { return shelf.formats(); }

  void ShowDictionaryInfo();
  void UpdateButtons();
  void SetBusy(bool busy);
  bool IsBusy() const { return busy; }

  // The colour of a row's text: black while its source path names an
  // existing file or folder, red when it has gone. Asked at every painting.
  QColor RowTextColour(int row) const;
  // Where the path of a row parts from the other rows' paths
  // (DistinguishingPathStart): what its column keeps of a long path.
  size_t PathKeptFrom(int row) const;

  // Event handlers, named after their control and event.
  void AddDictionariesClick();
  void MakeIndexClick();
  void RemoveDictionariesClick();
  void RemoveAllIndexClick();
  void DicListViewSelectItem();
  void DicInfoItemClicked();
  void actionSelectAllExecute();
  void actionSelectAllUpdate();
  void menuOpenPrefClick();
  void Vocashelf1Click();
  void menuOpenUGClick();
  void menuNewUDClick();
  void menuAddUDClick();
  void menuOpenImportFormClick();
  void UDSaveInfoClick();
  void OpenGaijiReplaceFormClick();

  Dialogs dialogs;
  DictionaryShelf shelf;

  // Controls, named as the design names them.
  QTreeWidget* DicListView = nullptr;
  QPushButton* MakeIndex = nullptr;
  QPushButton* AddDictionaries = nullptr;
  QCheckBox* SearchSubFolder = nullptr;
  QPushButton* RemoveAllIndex = nullptr;
  QPushButton* RemoveDictionaries = nullptr;
  QLabel* ProgressLabel = nullptr;
  QLabel* ProgressLabel2 = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QWidget* panelDicInfo = nullptr;
  QGroupBox* panelIndex = nullptr;
  QCheckBox* UseForwardIndex = nullptr;
  QCheckBox* UseBackwardIndex = nullptr;
  QCheckBox* UseKeywordIndex = nullptr;
  QCheckBox* UseMenuIndex = nullptr;
  QCheckBox* UseFullTextIndex = nullptr;
  QGroupBox* EBBodyDividing = nullptr;
  QButtonGroup* EBBodyDividingItems = nullptr;
  QGroupBox* panelEBReplaceGaiji = nullptr;
  QPushButton* OpenGaijiReplaceForm = nullptr;
  QGroupBox* panelVRBinary = nullptr;
  QCheckBox* VRBHeadToKeyword = nullptr;
  QGroupBox* panelUDInfo = nullptr;
  QLineEdit* UDTitle = nullptr;
  QLineEdit* UDCopyright = nullptr;
  QPushButton* UDSaveInfo = nullptr;
  QAction* actionSelectAll = nullptr;
  QAction* menuExit = nullptr;
  QMenu* FileMenu = nullptr;
  QMenu* EditMenu = nullptr;
  QMenu* ToolMenu = nullptr;
  QMenu* HelpMenu = nullptr;

  // Set by the preferences command when the preference folder changed,
  // just before it closes the window: closing then keeps dic_list as it is.
  bool prefFolderChanged = false;
  // Set while the information panel is filled, so that the states set by
  // code write nothing back.
  bool fillingInfoPanel = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The busy filter over every event of the application.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void FillList();
  void AppendRow(const VRDicListDBItem& item);
  // The name column from the list (DistinguishingNames) and what the path
  // column keeps of each path; after every change of the rows.
  void RefreshNames();
  // The index run over the rows (ascending), its progress and its closing message.
  void RunIndex(const std::vector<size_t>& rows);
  void FormCreate();
  // Saves dic_list (unless the preference folder changed) and the window's
  // settings. False when the list could not be saved and the user chose to
  // keep the window open.
  bool FormClose();
  // Tells that dic_list could not be saved, naming the records it lacks
  // (nothing when it lacks none).
  void NotifyUnsaved();
  std::vector<size_t> SelectedRows() const;
  int BodyDividingChoice() const;
  void SetBodyDividingChoice(int index);
  void Notify(const QString& text, const QString& caption);

  // ShelfProgress, IndexRunProgress
  void StepProgress() override;
  void ShowProgressText(const std::u16string& text) override;
  void ShowStepText(const std::u16string& text) override;
  void DictionaryStarted(size_t position, size_t total) override;
  void RowStarted(size_t row) override;
  void RowStatusChanged(size_t row) override;
  void ListSaved() override;

  bool busy = false;
  std::vector<size_t> pathKeptFrom_;  // by row, from RefreshNames
  // When the tick last stepped the bar and let window messages through.
  class Pace {
   public:
    // True, and the time taken, when at least `pause` has passed since
    // the last time this said true.
    bool Due(std::chrono::milliseconds pause) {
      const auto now = std::chrono::steady_clock::now();
      if (now - last_ < pause) return false;
      last_ = now;
      return true;
    }

   private:
    std::chrono::steady_clock::time_point last_{};
  };
  Pace barPace_, messagePace_;
  MainProgressTick progressTick_;
};

// The main window of the running manager; the import dialog registers its
// dictionaries through it. Set by the program entry.
extern TVSHMainForm* VSHMainForm;
