#pragma once
// Where the program finds its shipped files and keeps the user's own.

#include <QString>
#include <QStringList>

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

// The operator's manual F1 opens: the separately delivered manual when it is there,
// otherwise the program's own (share/pelicor/Help when installed, Help/ in the build
// folder). The first of ManualCandidates() that exists; the delivered one when none does.
QString ManualPath();
QStringList ManualCandidates();

// The diagnostic log written at close.
QString LogFilePath();

} // namespace Paths
