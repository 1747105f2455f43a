#pragma once
// Where the program finds its shipped files and keeps the user's own.

#include <QString>

namespace Paths {

// Organisation and application names used by the settings file and the data folders.
void SetApplicationNames();

// The user's data folder (embedded database, Log.txt); created when missing.
QString UserDataFolder();

// Folder of the shipped files: <prefix>/share/pelicor when installed, the source tree
// when the program runs from its build folder.
QString ProgramDataFolder();

// The shipped report templates: the start folder of the template dialog.
QString TemplateFolder();

// The operator's manual.
QString ManualPath();

// The diagnostic log written at close.
QString LogFilePath();

} // namespace Paths
