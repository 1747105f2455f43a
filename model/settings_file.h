#pragma once
// The program's settings file: ~/.config/Pelicor/Settings.conf (INI), readable by its
// owner only. The value names and their defaults are fixed; the program, the
// deployment tool and the tests all reach the file through here.

#include <QSettings>
#include <QString>
#include <cstdint>
#include <memory>

namespace SettingNames {
inline const QString DBPath = QStringLiteral("DBPath");
inline const QString DefaultDevice = QStringLiteral("DefaultDevice");
inline const QString DefaultDevicePort = QStringLiteral("DefaultDevicePort");
inline const QString DefaultDeviceBaudRate = QStringLiteral("DefaultDeviceBaudRate");
inline const QString DefaultDeviceParity = QStringLiteral("DefaultDeviceParity");
inline const QString DefaultDeviceStopBit = QStringLiteral("DefaultDeviceStopBit");
// The database user on a Firebird server: a program user that pelicor-initdb --add-user made;
// absent, the server's administrator SYSDBA. A file on this computer is opened without it.
inline const QString DBUser = QStringLiteral("DBUser");
// Password of that user; embedded access needs none. Never logged or shown.
inline const QString DBPassword = QStringLiteral("DBPassword");
// Group of the folders last used per kind of file (LastFolder/Report, LastFolder/Chart, ...).
inline const QString LastFolder = QStringLiteral("LastFolder");
} // namespace SettingNames

// The program's own settings as read at start and changed by the operator's choices;
// the port values live in the link. The session holds the one of the run.
struct TProgramSettings {
    QString DBPath;
    uint8_t DefaultDevice = 0;      // device type to use without asking; 0 = ask
};

// Opens the settings file (created on first write) and makes sure only its owner can
// read it, since it may hold a database server password.
std::unique_ptr<QSettings> OpenSettingsFile();

// Path of the settings file.
QString SettingsFilePath();
