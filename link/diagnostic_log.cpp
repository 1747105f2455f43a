#include "link/diagnostic_log.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex& Lock()
{
    static QMutex mutex;
    return mutex;
}
QStringList& Store()
{
    static QStringList lines;
    return lines;
}
} // namespace

namespace DiagnosticLog {

void Append(const QString& line)
{
    QMutexLocker locker(&Lock());
    Store().append(line);
}

QStringList Lines()
{
    QMutexLocker locker(&Lock());
    return Store();
}

void Clear()
{
    QMutexLocker locker(&Lock());
    Store().clear();
}

int Count()
{
    QMutexLocker locker(&Lock());
    return int(Store().size());
}

bool WriteTo(const QString& path)
{
    const QStringList lines = Lines();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString& line : lines) {
        file.write(line.toUtf8());
        file.write("\n", 1);
    }
    return file.error() == QFileDevice::NoError && file.flush();
}

} // namespace DiagnosticLog
