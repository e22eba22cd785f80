// The windows that the manager's main window opens, as it sees them: the
// function that runs or opens each (defined beside the window itself), and
// what the import dialog asks of the window that opened it. The main window
// includes this header, never theirs, and they never include its header.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "dictionary/dic_list.h"
#include "manager/dictionary_shelf.h"

class QWidget;
class TVSHImportForm;

// What the import dialog asks of the window that opened it: registering
// the dictionary it made (see TVSHMainForm::AddDictionaryToList).
class ImportHost {
 public:
  virtual ~ImportHost() = default;
  // The window the dialog belongs to.
  virtual QWidget* HostWindow() = 0;
  virtual AddResult RegisterImported(const std::u16string& title, const std::string& formatName,
                                     const std::string& path, const std::optional<std::string>& code) = 0;
  // The format table it registers by.
  virtual FormatTable ImportFormats() const = 0;
};

// The import dialog for `host`, run by `run` (modally: ExecImportForm); the
// global VSHImportForm names it meanwhile.
void RunImportForm(ImportHost& host, const std::function<void(TVSHImportForm&)>& run);
void ExecImportForm(TVSHImportForm& form);

// The external-character list editor of the record's dictionary: an open
// one comes to the front, otherwise a new one opens with its lists loaded
// (the book's own texts by its row of `formats`), its caption the
// dictionary's name as the list shows it.
void OpenGaijiReplaceEditor(QWidget* owner, const VRDicListDBItem& item, const std::string& workingFolder,
                            const std::string& caption, FormatTable formats);
// Closes every open list editor (each saves what it holds as it closes).
void CloseGaijiReplaceEditors();
