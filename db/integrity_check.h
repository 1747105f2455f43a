#pragma once
// A look at the whole database for what no operator action should leave behind: completed
// processes without channels or points, rows whose owner row does not exist, process
// numbers given twice, a history whose chain of hashes breaks, an issued protocol whose PDF
// no longer has its hash. Numbers an older version gave twice, which its upgrade kept
// (protocols were printed with them), are noted, not found. Reads only.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class TDatabase;

struct TIntegrityFinding {
    QString Kind;           // "completed-without-channels", "completed-without-points",
                            // "orphan-rows", "duplicate-number", "history-chain" (the
                            // first row where the chain of the history breaks),
                            // "issued-protocol-hash" (a stored PDF that lost its hash);
                            // of a note
                            // "legacy-duplicate-number"
    QString Table;          // the table the rows are in
    qint64 Id = 0;          // the process, or the missing owner of orphan rows; for a
                            // number given twice the device type
    int Number = 0;         // the process number (duplicates)
    int Count = 0;          // rows concerned
    QString Name;           // the protocol number (issued-protocol-hash)
};

struct TIntegrityReport {
    bool Read = false;                          // false: the database failed
    std::optional<int> SchemaVersion;           // absent while the schema carries none
    std::vector<TIntegrityFinding> Findings;
    std::vector<TIntegrityFinding> Notes;       // what is as it should be, though unusual
    bool Clean() const { return Read && Findings.empty(); }
};

TIntegrityReport CheckIntegrity(TDatabase& database);
