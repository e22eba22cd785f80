// Handing files, web addresses and new program instances to the desktop,
// never through a shell command line.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::qt {

// Opens a local file with the user's default program for it.
bool OpenWithDefaultProgram(const QString& path);
// Opens a web address (http or https only) in the default browser.
bool OpenWebAddress(const QString& url);
// Starts the program at path with the arguments, detached from this process.
bool StartProgram(const QString& path, const QStringList& arguments = {});
// The full path of the running program.
QString ProgramPath();

}  // namespace platform::qt
