// pelicor-initdb: the deployment tool that creates a database with the program's tables.
//
//   pelicor-initdb PATH       create a database at PATH: a file path, or host:/path on a
//                             Firebird server (the server password is the setting DBPassword)
//   pelicor-initdb --default  create the embedded database in the user's data folder when it
//                             is missing, and make it the program's database when none is
//                             configured yet

#include "db/database_file.h"
#include "model/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace {

QTextStream& Out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& Err()
{
    static QTextStream stream(stderr);
    return stream;
}

int Usage()
{
    Err() << "usage: pelicor-initdb PATH | --default\n";
    return 2;
}

bool Create(const QString& path, const QString& password)
{
    QString error;
    if (!CreateDatabaseFile(path, password, &error)) {
        Err() << "pelicor-initdb: cannot create " << path << ": " << error << Qt::endl;
        return false;
    }
    Out() << "created " << path << Qt::endl;
    return true;
}

int CreateDefault()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir().mkpath(folder)) {
        Err() << "pelicor-initdb: cannot create " << folder << Qt::endl;
        return 1;
    }
    const QString path = QDir(folder).filePath(QStringLiteral("pelicor.fdb"));
    if (!QFileInfo::exists(path) && !Create(path, QString()))
        return 1;

    auto settings = OpenSettingsFile();
    const QString configured = settings->value(SettingNames::DBPath).toString();
    if (configured.isEmpty()) {
        settings->setValue(SettingNames::DBPath, path);
        settings->sync();
        if (settings->status() != QSettings::NoError) {
            Err() << "pelicor-initdb: cannot write " << settings->fileName() << Qt::endl;
            return 1;
        }
        Out() << "database: " << path << Qt::endl;
    } else {
        Out() << "database: " << configured << " (configured)" << Qt::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pelicor"));
    QCoreApplication::setOrganizationName(QString());
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || args[0].isEmpty())
        return Usage();
    if (args[0] == QStringLiteral("--default"))
        return CreateDefault();
    if (args[0].startsWith(QLatin1Char('-')))
        return Usage();
    const QString path = args[0];
    const QString password = IsServerPath(path) ? OpenSettingsFile()->value(SettingNames::DBPassword).toString() : QString();
    return Create(IsServerPath(path) ? path : QFileInfo(path).absoluteFilePath(), password) ? 0 : 1;
}
