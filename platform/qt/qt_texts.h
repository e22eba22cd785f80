// Qt's own texts (the standard buttons of message boxes and dialogs, the
// file chooser, the context menu of an input) in Japanese, as the rest of
// the interface, whatever the system's language.
#pragma once

class QCoreApplication;

namespace platform {

// Installs Qt's Japanese translations into the application; false when
// they are not installed (Qt's texts then stay English).
bool InstallJapaneseQtTexts(QCoreApplication& app);

}  // namespace platform
