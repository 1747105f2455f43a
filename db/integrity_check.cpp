#include "db/integrity_check.h"

#include "db/history_store.h"

#include "db/database.h"
#include "db/database_open.h"

#include <QSqlQuery>

namespace {

constexpr int kCompleted = 2;   // "Завершен"

// Rows of a child table whose owner column names no row of the owner table, grouped by
// the missing owner.
struct TOwnedTable {
    const char* Table;
    const char* OwnerColumn;
    const char* OwnerTable;
    const char* OwnerKey;
};

const TOwnedTable kOwnedTables[] = {
    {"General_Sett_Table", "PartyID", "Party_Table", "ID"},
    {"Channel_Table", "Party_ID", "Party_Table", "ID"},
    {"Point_Param_Table", "Party_ID", "Party_Table", "ID"},
    {"Chan_Param_Table", "Chan_ID", "Channel_Table", "Chan_ID"},
    {"Measure_Table", "Chan_ID", "Channel_Table", "Chan_ID"},
    {"Gen_Chan_Param_Table", "Gen_Chan_ID", "Gen_Chan_Table", "Chan_ID"},
    {"ETR_Param_Table", "ETR_Type", "ETR_Type_Table", "ETR_Type_ID"},
    {"ETC_Param_Table", "ETC_Type", "ETC_Type_Table", "ETC_ID"},
};

} // namespace

TIntegrityReport CheckIntegrity(TDatabase& database)
{
    TIntegrityReport report;
    bool ok = true;
    // An open database always has the version of this program's tables: another is refused.
    if (database.LastOpenResult().Kind == TDatabaseOpenKind::Opened)
        report.SchemaVersion = database.LastOpenResult().FoundVersion;

    // Completed processes that lack their channels or their points.
    const struct {
        const char* Kind;
        const char* Sql;
    } completed[] = {
        {"completed-without-channels",
         "SELECT p.ID, p.Party_Number FROM Party_Table p WHERE p.Deleted=:Deleted AND p.Condition=:Condition AND NOT "
         "EXISTS (SELECT 1 FROM Channel_Table c WHERE c.Party_ID=p.ID AND c.Deleted=:Deleted) ORDER BY p.ID"},
        {"completed-without-points",
         "SELECT p.ID, p.Party_Number FROM Party_Table p WHERE p.Deleted=:Deleted AND p.Condition=:Condition AND NOT "
         "EXISTS (SELECT 1 FROM Point_Param_Table t WHERE t.Party_ID=p.ID AND t.Deleted=:Deleted) ORDER BY p.ID"},
    };
    for (const auto& query : completed) {
        ok = ok && database.Select(QLatin1String(query.Sql),
                                   {{QStringLiteral("Deleted"), 0}, {QStringLiteral("Condition"), kCompleted}},
                                   [&](const QSqlQuery& row) {
                                       report.Findings.push_back({QLatin1String(query.Kind), QStringLiteral("Party_Table"),
                                                                  row.value(0).toLongLong(), row.value(1).toInt(), 1});
                                   });
    }

    // Only fixed table and column names make up these statements.
    for (const TOwnedTable& t : kOwnedTables) {
        const QString sql = QStringLiteral("SELECT c.%2, COUNT(*) FROM %1 c WHERE NOT EXISTS (SELECT 1 FROM %3 o WHERE "
                                           "o.%4=c.%2) GROUP BY c.%2 ORDER BY c.%2")
                                .arg(QLatin1String(t.Table), QLatin1String(t.OwnerColumn), QLatin1String(t.OwnerTable),
                                     QLatin1String(t.OwnerKey));
        ok = ok && database.Select(sql, {}, [&](const QSqlQuery& row) {
            report.Findings.push_back({QStringLiteral("orphan-rows"), QLatin1String(t.Table), row.value(0).toLongLong(), 0,
                                       row.value(1).toInt()});
        });
    }

    // A process number identifies a protocol: two live processes of one device type must not
    // share it. The tables refuse a second one; this still looks, as a check of the check.
    // Numbers an older version gave twice were kept by the upgrade, each further process in a
    // slot of its own (Number_Slot above 0): a note, for they are as the upgrade left them.
    ok = ok && database.Select(
        QStringLiteral("SELECT Device_Type, Party_Number, COUNT(*), SUM(CASE WHEN Number_Slot = 0 THEN 1 ELSE 0 END) "
                       "FROM Party_Table WHERE Deleted=:Deleted GROUP BY Device_Type, Party_Number HAVING COUNT(*) > 1 "
                       "ORDER BY Device_Type, Party_Number"),
        {{QStringLiteral("Deleted"), 0}}, [&](const QSqlQuery& row) {
            const bool legacy = row.value(3).toInt() <= 1;
            (legacy ? report.Notes : report.Findings)
                .push_back({legacy ? QStringLiteral("legacy-duplicate-number") : QStringLiteral("duplicate-number"),
                            QStringLiteral("Party_Table"), row.value(0).toLongLong(), row.value(1).toInt(),
                            row.value(2).toInt()});
        });
    // The chain of the history and the issued protocols, as they were stored.
    std::optional<THistoryBreak> broken;
    std::vector<TIssuedProtocol> mismatched;
    ok = ok && THistoryStore(database).VerifyChain(broken) && THistoryStore(database).VerifyIssued(mismatched);
    if (broken)
        report.Findings.push_back({QStringLiteral("history-chain"), QStringLiteral("History_Table"), broken->RowId, 0, 1});
    for (const TIssuedProtocol& p : mismatched)
        report.Findings.push_back(
            {QStringLiteral("issued-protocol-hash"), QStringLiteral("Issued_Protocol_Table"), p.Id, 0, 1, p.Number});
    report.Read = ok;
    return report;
}
