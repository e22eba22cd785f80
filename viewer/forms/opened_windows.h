// The windows and dialogs that other windows of the viewer open, as their
// openers see them: a small interface each, and the function that makes or
// runs it (defined beside the window itself). Openers include this header,
// never the window's own, so that no window includes another's header.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/viewer_preferences.h"

class DictionaryRegistry;
class QWidget;
class ToolWindowHost;
class TURLEditForm;

// The tool window as its main window uses it.
class ToolWindow {
 public:
  virtual ~ToolWindow() = default;
  // The window itself: shown, hidden and placed by the main window.
  virtual QWidget& Widget() = 0;
  virtual void UpdateDicSetList() = 0;
  virtual void UpdateDicMenu() = 0;
  virtual void LoadHistory() = 0;
  virtual void LoadWords() = 0;
  virtual void LoadWebList() = 0;
  // See TToolsForm::FormDestroy.
  virtual void FormDestroy(bool otherWindowsOpen) = 0;
  virtual void ToolsPageControlChange() = 0;
  virtual void GetSearchDictionaryIds(std::vector<uint32_t>& ids) const = 0;
  virtual void GetDicMenuItemName(int32_t tag, std::u16string& name) const = 0;
  virtual void AddInputWords(const std::vector<std::u16string>& words) = 0;
  virtual void AutoWebSearch() = 0;
  virtual void AddHistory(const std::u16string& caption, const std::u16string& pageFileName) = 0;
  // Its lists: they take the list font.
  virtual std::vector<QWidget*> Lists() const = 0;
};
// The process's tool window for `host`, its lists loaded.
std::unique_ptr<ToolWindow> MakeToolWindow(ToolWindowHost& host, DictionaryRegistry& registry);

// The user dictionary editor as its main window uses it.
class UserDicEditorWindow {
 public:
  virtual ~UserDicEditorWindow() = default;
  virtual QWidget& Widget() = 0;
  virtual void RefreshWordList() = 0;
  // Around a change of the registry: see TUserDicEditorForm.
  virtual void ForgetDictionaries() = 0;
  virtual void UpdateDictionaries() = 0;
  // The controls that take the body's background colour.
  virtual std::vector<QWidget*> ColouredControls() const = 0;
};
std::unique_ptr<UserDicEditorWindow> MakeUserDicEditor(ToolWindowHost& host, DictionaryRegistry& registry);

// The preferences dialog over `current`, modal; the values accepted with OK,
// nothing on Cancel.
std::optional<ViewerPreferences> EditPreferences(QWidget* owner, const ViewerPreferences& current);

// The about box, modal.
void ShowAboutBox(QWidget* owner, const std::string& programPath);

// The URL editor over one web search's name and address, run by `run`
// (modally by default); true, with the fields changed, on OK.
using UrlEditorRun = std::function<bool(TURLEditForm&)>;
bool EditWebSearch(QWidget* owner, QString& name, QString& url, const UrlEditorRun& run);
bool RunUrlEditorModally(TURLEditForm& form);
