#pragma once
// The diagnostic log of one run of the program: an ordered list of text lines that the
// link, its receive worker, the archive browser and the store-failure log append to from
// the user-interface thread and the receive worker; the main window writes it to "Log.txt"
// when it closes. The session owns the one the program uses and hands it to each part
// when that part is made; a test makes its own.

#include <QMutex>
#include <QString>
#include <QStringList>

class TDiagnosticLog
{
public:
    TDiagnosticLog() = default;
    TDiagnosticLog(const TDiagnosticLog&) = delete;
    TDiagnosticLog& operator=(const TDiagnosticLog&) = delete;

    void Append(const QString& line);       // thread-safe
    QStringList Lines() const;              // a copy, in order
    void Clear();
    int Count() const;

    // Writes every line followed by a line feed to `path`, replacing the file.
    // Returns false when the file cannot be written; callers ignore that.
    bool WriteTo(const QString& path) const;

private:
    mutable QMutex Lock;
    QStringList Store;
};
