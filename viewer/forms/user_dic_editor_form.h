// The user dictionary editor ("ユーザー辞書エディタ"): lists the entries of
// one of the text user dictionaries the viewer opened, shows one entry's
// headword, body and index keys, and adds, replaces and removes entries
// (each change rewrites the dictionary file). The rules for turning the
// fields into an entry live in userdic/user_dic_editor.h.
#pragma once

#include <QMainWindow>

#include <optional>
#include <vector>

#include "dictionary/dictionary_registry.h"
#include "userdic/user_dic_editor.h"
#include "viewer/forms/opened_windows.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class ToolWindowHost;

class TUserDicEditorForm : public QMainWindow, public UserDicEditorWindow {
 public:
  TUserDicEditorForm(ToolWindowHost& host, DictionaryRegistry& registry);

  QWidget& Widget() override { return *this; }
  std::vector<QWidget*> ColouredControls() const override;

  void FormShow();
  void FormHide();
  void RefreshWordList() override;
  void ApplyFonts();
  void DicSelectorSelect();
  // fromClick: a real click in the list (a click below the rows starts a new entry).
  void WordListClick(bool fromClick);
  void SetBodyText(const std::string& text, bool isHtml);
  void NewItemExecute();
  void SaveItemExecute();
  void RemoveItemExecute();
  void RemoveItemUpdate();
  void ModeMenuClick(QAction* sender);
  void UseHeadWordAsFirstIndexExecute();
  void UseHeadWordAsFirstIndexUpdate();
  void HTMLModeExecute();

  // The registry is about to change: the editor lets go of the dictionaries
  // it borrows (and remembers which one it shows).
  void ForgetDictionaries() override;
  // After the change: lists the text user dictionaries open now, keeping the
  // one on show when it is still there.
  void UpdateDictionaries() override;

  // The selected row of the word list, or -1.
  int SelectedRow() const;
  CVRDictionary* CurrentDictionary() const;

  bool firstShow = true;
  int customTopHeight = 265;
  std::vector<CVRDictionary*> textDics;  // borrowed from the registry

  QWidget* panelLeft = nullptr;
  QComboBox* DicSelector = nullptr;
  QListWidget* WordList = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* Panel2 = nullptr;
  QSplitter* RightSplitter = nullptr;
  QWidget* panelRightTop = nullptr;
  QLineEdit* HeadWord = nullptr;
  QPlainTextEdit* Body = nullptr;
  QWidget* panelRightBottom = nullptr;
  QSplitter* Splitter3 = nullptr;
  QWidget* panelIndexLeft = nullptr;
  QPlainTextEdit* FIndex = nullptr;
  QWidget* Panel8 = nullptr;
  QPlainTextEdit* KIndex = nullptr;

  QAction* NewItem = nullptr;
  QAction* SaveItem = nullptr;
  QAction* RemoveItem = nullptr;
  QAction* menuNormalMode = nullptr;
  QAction* menuCustomMode = nullptr;
  QAction* UseHeadWordAsFirstIndex = nullptr;
  QAction* HTMLMode = nullptr;
  QAction* EditUndo = nullptr;
  QAction* EditCut = nullptr;
  QAction* EditCopy = nullptr;
  QAction* EditPaste = nullptr;
  QAction* EditSelectAll = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void CreateMenus();
  void Refuse(const QString& text, const QString& caption);
  void ListDictionaries();

  ToolWindowHost& main_;
  DictionaryRegistry& registry_;
  std::optional<uint32_t> keptId_;  // the dictionary on show while the registry changes
};

// The editor behind the main window's view of it (for tests).
inline TUserDicEditorForm* UserDicEditorOf(UserDicEditorWindow* window) {
  return static_cast<TUserDicEditorForm*>(window);
}
