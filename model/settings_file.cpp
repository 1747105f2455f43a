#include "model/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// On Linux the native format is an INI file named Settings.conf.
std::unique_ptr<QSettings> MakeSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pelicor"),
                                       QStringLiteral("Settings"));
}
} // namespace

QString SettingsFilePath()
{
    return MakeSettings()->fileName();
}

std::unique_ptr<QSettings> OpenSettingsFile()
{
    auto settings = MakeSettings();
    const QString path = settings->fileName();
    if (!QFileInfo::exists(path)) {
        // Create it empty with owner-only permissions before anything is written to it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return settings;
}
