/*
 * Probes a named database on a throwaway TDatabase and reports its open result and whether the
 * program's tables are there.
 */
#include "db/database_check.h"

#include "db/database.h"

TDatabaseCheck CheckDatabase(const QString& path, const TDatabaseLogin& login)
{
    TDatabaseCheck check;
    TDatabase probe;
    if (IsServerPath(path))
        probe.SetLogin(login);
    const bool opened = probe.OpenDatabase(path);
    check.Open = probe.LastOpenResult();
    if (!opened)
        return check;
    // A missing table makes the query fail and gives an empty optional; the count itself is not
    // used.
    check.HasProgramTables = probe.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Party_Table"), {}).has_value();
    probe.CloseDatabase();
    return check;
}
