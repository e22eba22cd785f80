// TVSHImportForm: the manager's import dialog. The user chooses a source (a
// Jamming DATA folder, an Eijiro word list, a tab-separated text or a text
// user dictionary), a target (a text or a binary user dictionary) and a
// name; the run command imports (RunImport), registers the new dictionary
// through the main window and closes the dialog. While the run works the
// dialog takes no input and cannot be closed.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class ImportHost;

class TVSHImportForm : public QDialog {
 public:
  // The interactions that wait for the user; tests replace them.
  struct Dialogs {
    // The folder browser; empty when cancelled.
    std::function<QString(const QString& caption)> chooseFolder;
    // OpenDialog: caption and filter; empty when cancelled.
    std::function<QString(const QString& caption, const QString& filter)> chooseOpenFile;
    // SaveDialog; empty when cancelled.
    std::function<QString()> chooseSaveFile;
    // A message with an OK button.
    std::function<void(const QString& text, const QString& caption)> notify;
    // A Yes/No question; true for Yes.
    std::function<bool(const QString& text, const QString& caption)> askYesNo;
  };

  // owner: the window that opened it, through which the run registers
  // what it made.
  explicit TVSHImportForm(ImportHost* owner);
  ~TVSHImportForm() override;

  // Event handlers, named after their control and event.
  void FormCreate();
  void ImportFileTypeClick();
  void ImportSelectPathClick();
  void ExportTypeClick();
  void ExportSelectPathClick();
  void DoExecuteExecute();

  bool IsRunning() const { return running_; }
  // Escape and the close box end the dialog, but not while a run works.
  void reject() override;
  // Steps the marquee bar once (the progress tick).
  void StepProgressBar();

  Dialogs dialogs;
  // The byte size of the chosen source (a Jamming folder: of its ".txt"
  // files); it decides whether the text target is offered.
  uint64_t SourceSize = 0;

  // Controls, named as the design names them.
  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* ImportFileType = nullptr;
  QButtonGroup* ImportFileTypeItems = nullptr;  // 0 Jamming, 1 Eijiro, 2 tab-separated, 3 VRText
  QGroupBox* ImportTextEncoding = nullptr;
  QButtonGroup* ImportTextEncodingItems = nullptr;  // 0 Shift-JIS, 1 ASCII, 2 UTF-8
  QWidget* ImportJirouOption = nullptr;
  QCheckBox* JirouRemoveYomi = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* ImportSelectPath = nullptr;
  QLabel* ImportPath = nullptr;
  QGroupBox* ExportPanel = nullptr;
  QGroupBox* ExportType = nullptr;
  QRadioButton* ExportTypeVRText = nullptr;
  QRadioButton* ExportTypeVRBinary = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* ExportDicName = nullptr;
  QLabel* Label4 = nullptr;
  QPushButton* ExportSelectPath = nullptr;
  QLabel* ExportPath = nullptr;
  QLabel* ProgressLabel = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QPushButton* button = nullptr;
  QAction* DoExecute = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  int SourceKind() const;
  void SetRunning(bool running);
  void Notify(const QString& text, const QString& caption);

  ImportHost* mainForm_;
  bool running_ = false;
  QString lastOpenFile_;
  QString lastSaveFile_;
};

// The dialog while it is shown, else null.
extern TVSHImportForm* VSHImportForm;
// Progress ticks made while the dialog was shown; never reset.
extern uint32_t ImportProgressCount;

// The progress tick of every importer and writer while the dialog is shown
// (nothing at all otherwise): steps the bar when the count before the call
// is a multiple of step, and lets pending window messages through every
// 1000th tick.
void StepImportProgress(unsigned step);
