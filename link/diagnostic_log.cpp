/*
 * Keeps the run's diagnostic lines in one list behind a mutex, so the receive worker and the
 * user-interface thread can append and read at once.
 */
#include "link/diagnostic_log.h"

#include <QFile>
#include <QMutexLocker>

void TDiagnosticLog::Append(const QString& line)
{
    QMutexLocker locker(&Lock);
    Store.append(line);
}

QStringList TDiagnosticLog::Lines() const
{
    QMutexLocker locker(&Lock);
    return Store;
}

void TDiagnosticLog::Clear()
{
    QMutexLocker locker(&Lock);
    Store.clear();
}

int TDiagnosticLog::Count() const
{
    QMutexLocker locker(&Lock);
    return int(Store.size());
}

bool TDiagnosticLog::WriteTo(const QString& path) const
{
    // This is a copy taken under the lock, so the file is written without holding the mutex; lines
    // appended meanwhile are left out.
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
