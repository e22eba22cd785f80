// TEBGaijiReplaceForm: the manager's editor of one EB book's replacement
// texts. The full-width characters on the left ("全角"), the half-width ones
// on the right ("半角"), each line a character's picture, its code and its
// text; one selected character is shown enlarged with its text to edit.
// The tables and every rule live in GaijiReplaceEditor; the window shows
// them and saves both tables when it closes.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "manager/gaiji_replace.h"

class QAction;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The registry value that keeps the editor windows' placement.
inline constexpr char kGaijiFormPlacementValue[] = "eb_gaiji_form";

class TEBGaijiReplaceForm : public QWidget {
 public:
  // The interactions that wait for the user; tests replace them.
  struct Dialogs {
    // Save dialog with a suggested name and filter 1 (wide) or 2 (narrow);
    // empty when cancelled.
    std::function<QString(const QString& suggested, int filter)> chooseSaveFile;
    // Open dialog with filter 1 or 2; empty when cancelled.
    std::function<QString(int filter)> chooseOpenFile;
    // A notice with an OK button.
    std::function<void(const QString& text, const QString& caption)> notify;
    // Whether Ctrl is held now.
    std::function<bool()> ctrlHeld;
  };

  explicit TEBGaijiReplaceForm(QWidget* owner = nullptr);
  ~TEBGaijiReplaceForm() override;

  // Reads the book's tables and pictures from its working folder.
  void LoadGaijiLists(const VRDicListDBItem& item, const std::string& workingFolder, FormatTable formats);
  // Commits the edit boxes and writes both tables into the working folder;
  // a failure is told. False when a table could not be written.
  bool SaveTables();
  QString DicCode() const { return QString::fromStdString(editor.dicCode()); }

  // Event handlers, named after their controls; the side tells which half.
  void GaijiListClick(GaijiSide side);
  void ReplaceTextChanged(GaijiSide side);
  void RemoveExecute(GaijiSide side);
  void CopyListExecute(GaijiSide from);
  void ListSelectAllExecute();
  void SaveFileClick(GaijiSide side);
  void OpenFileClick(GaijiSide side);

  Dialogs dialogs;
  GaijiReplaceEditor editor;

  QListWidget* ZenkakuList = nullptr;
  QListWidget* HankakuList = nullptr;
  QLabel* ZenImageMini = nullptr;
  QLabel* ZenImageBig = nullptr;
  QLabel* HanImageMini = nullptr;
  QLabel* HanImageBig = nullptr;
  QLineEdit* ZenEdit = nullptr;
  QLineEdit* HanEdit = nullptr;
  QPushButton* OpenZenFile = nullptr;
  QPushButton* SaveZenFile = nullptr;
  QPushButton* OpenHanFile = nullptr;
  QPushButton* SaveHanFile = nullptr;
  QPushButton* Button3 = nullptr;  // ZenRemove
  QPushButton* Button6 = nullptr;  // HanRemove
  QPushButton* Button7 = nullptr;  // CopyLeftToRight
  QPushButton* Button8 = nullptr;  // CopyRightToLeft
  QAction* CopyLeftToRight = nullptr;
  QAction* CopyRightToLeft = nullptr;
  QAction* ZenRemove = nullptr;
  QAction* HanRemove = nullptr;
  QAction* ListSelectAll = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void FormCreate();
  void UpdateActions();
  // Redraws the list's lines from the table (picture, code, text).
  void RefreshList(GaijiSide side);
  void RefreshRow(GaijiSide side, QListWidgetItem* row);
  QListWidget* List(GaijiSide side) const { return side == GaijiSide::kWide ? ZenkakuList : HankakuList; }
  QLineEdit* Edit(GaijiSide side) const { return side == GaijiSide::kWide ? ZenEdit : HanEdit; }
  std::vector<uint32_t> SelectedCodes(GaijiSide side) const;

  bool suppressTextChange_ = false;
};
