/*
 * Resolves the program's folders. The user's data folder lies under the platform's
 * application-data location and is created on demand. Shipped files are taken from beside the
 * installed binary when a Template folder exists there, otherwise from the source tree.
 */
#include "gui/widgets/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Paths {

void SetApplicationNames()
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Pelicor"));
}

QString UserDataFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/Pelicor");
    // mkpath also creates any missing parent folders and does nothing when the folder already
    // exists, so every caller gets a folder that exists.
    QDir().mkpath(folder);
    return folder;
}

QString ProgramDataFolder()
{
    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QStringLiteral(PELICOR_DATA_FROM_BIN));
    // The Template folder decides the choice, so an install that lacks it falls back to the source
    // tree.
    if (QFileInfo(installed + QStringLiteral("/Template")).isDir())
        return installed;
    return QStringLiteral(PELICOR_SOURCE_DIR);
}

QString TemplateFolder()
{
    const QString base = ProgramDataFolder();
    const QString installed = base + QStringLiteral("/Template");
    if (QFileInfo(installed).isDir())
        return installed;
    return base + QStringLiteral("/templates");
}

QStringList ManualCandidates()
{
    const QString own = QStringLiteral("/Help/Руководство оператора.pdf");
    return {ProgramDataFolder() + QStringLiteral("/Help/Ранта_Сельва-7 Руководство.pdf"), ProgramDataFolder() + own,
            QCoreApplication::applicationDirPath() + own};
}

QString ManualPath()
{
    const QStringList candidates = ManualCandidates();
    for (const QString& path : candidates) {
        if (QFileInfo::exists(path))
            return path;
    }
    // When no manual exists, the first candidate is still returned, so the caller always gets a
    // path to try.
    return candidates.constFirst();
}

QString LogFilePath()
{
    return UserDataFolder() + QStringLiteral("/Log.txt");
}

} // namespace Paths
