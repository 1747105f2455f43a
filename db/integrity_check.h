#pragma once
// A look at the whole database for what no operator action should leave behind: completed
// processes without channels or points, rows whose owner row does not exist, process
// numbers given twice. Reads only.

#include <QString>
#include <optional>
#include <vector>

class TDatabase;

struct TIntegrityFinding {
    QString Kind;           // "completed-without-channels", "completed-without-points",
                            // "orphan-rows", "duplicate-number"
    QString Table;          // the table the rows are in
    int Id = 0;             // the process, or the missing owner of orphan rows
    int Number = 0;         // the process number (duplicates)
    int Count = 0;          // rows concerned
};

struct TIntegrityReport {
    bool Read = false;                          // false: the database failed
    std::optional<int> SchemaVersion;           // absent while the schema carries none
    std::vector<TIntegrityFinding> Findings;
    bool Clean() const { return Read && Findings.empty(); }
};

TIntegrityReport CheckIntegrity(TDatabase& database);
