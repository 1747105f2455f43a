#pragma once
// Store failures go to Log.txt as they happen, with what failed and the engine's reason.

#include <QString>

class TDiagnosticLog;
struct TStoreOutcome;

// Appends a dated line to the log file at `path` at once (a program stopped afterwards does
// not lose it) and to the diagnostic log `log`, which the main window may write there again
// at close. An unwritable file is not reported: the operator has already been told.
void LogStoreFailure(TDiagnosticLog& log, const QString& path, const TStoreOutcome& outcome);
