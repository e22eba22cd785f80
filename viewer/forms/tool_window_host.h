// What the tool window and the user dictionary editor ask of the main
// window they belong to. The main window implements it, so that neither of
// them includes the main window's header.
#pragma once

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/dic_menu.h"

class ToolWindowHost {
 public:
  virtual ~ToolWindowHost() = default;

  // "Software\Quillmarsh\Vocabrine\Forms_<n>" for the windows open now;
  // false when the window has no slot.
  virtual bool GetWindowSettingsKey(std::string& key) const = 0;
  // Tells every viewer window that the tool window saved one of its lists
  // (codes 100 to 103): its own window inside the call, the others through
  // their sockets.
  virtual void NotifyToolListSaved(uint32_t code) = 0;

  // The dictionary menu, rebuilt from `items` with the item at `toCheck`
  // checked (none when out of range); an empty list leaves it empty.
  virtual void SetDicMenu(const std::vector<DicMenuItem>& items, size_t toCheck) = 0;
  // The tag of the checked dictionary menu item.
  virtual std::optional<int32_t> CheckedDicMenuTag() const = 0;
  // Checks the dictionary menu item of `tag` and searches the input's text
  // in it; false when no item has that tag.
  virtual bool SearchInDicMenuItem(int32_t tag) = 0;

  // The name the lists show for an open dictionary (UTF-8): its display
  // name, with what tells it apart where another open one has the same;
  // none when it is not open.
  virtual std::optional<std::string> DictionaryName(uint32_t id) const = 0;

  // Puts the text into the search input and searches it.
  virtual void SearchText(const QString& text) = 0;
  // Shows a page file in the body (a new tab when there is none) under the
  // tab caption given.
  virtual void ShowPage(const QUrl& page, const QString& caption) = 0;
  // The current search text: the normal input, or each shown custom row's.
  virtual void GetSearchWords(std::vector<std::u16string>& words) const = 0;
};
