/*
 * Writes a failed store outcome to both the in-memory diagnostic log and a file, as a single
 * timestamped line. A stored outcome writes nothing.
 */
#include "process/store_log.h"

#include "link/diagnostic_log.h"
#include "process/process_actions.h"

#include <QDateTime>
#include <QFile>

void LogStoreFailure(TDiagnosticLog& log, const QString& path, const TStoreOutcome& outcome)
{
    if (outcome.Stored)
        return;
    // Newlines in the outcome text become spaces, keeping one failure per line.
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) +
                         QStringLiteral(" БД: ") + QString(outcome.Text()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    log.Append(line);
    QFile file(path);
    // The file is opened in append mode on each call. If it cannot be opened, only the file write
    // is skipped.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line.toUtf8());
        file.write("\n", 1);
    }
}
