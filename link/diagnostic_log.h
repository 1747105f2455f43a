#pragma once
// The program-wide diagnostic log: an ordered list of text lines that the link, the
// reply handlers and the archive browser append to from the user-interface thread and
// the receive worker; the main window writes it to "Log.txt" when it closes.

#include <QString>
#include <QStringList>

namespace DiagnosticLog {

void Append(const QString& line);       // thread-safe
QStringList Lines();                    // a copy, in order
void Clear();
int Count();

// Writes every line followed by a line feed to `path`, replacing the file.
// Returns false when the file cannot be written; callers ignore that.
bool WriteTo(const QString& path);

} // namespace DiagnosticLog
