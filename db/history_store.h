#pragma once
// The history of every stored change (History_Table) and the protocols as they were issued
// (Issued_Protocol_Table).
//
// A unit of work that stores adds its history rows through THistoryStore::Append, inside the
// unit, so that the rows are stored with the change or not at all. A row says when (the
// server's time), who (the operator chosen in the process and the workstation's system user),
// which action, which process and record, and one changed field with its old and new value.
// Rows are never changed: the database's triggers refuse it. Each row carries the SHA-256 of
// the row before it and of its own content, so a row changed or removed outside the program
// breaks the chain, and VerifyHistoryChain names the first row where it breaks.

#include "model/channel.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class TDatabase;

// The codes of the actions the history tells apart (the operator reads their names from the
// string table, HistoryActionName).
namespace HistoryAction {
inline constexpr const char* Create = "create";          // a new process (workstation or archive)
inline constexpr const char* ImportJson = "import-json"; // a new process from a JSON file
inline constexpr const char* Save = "save";              // the wizard's save
inline constexpr const char* Points = "points";          // the points rebuilt
inline constexpr const char* Discard = "discard";        // "Выход" without saving
inline constexpr const char* Delete = "delete";          // "Удалить процесс"
inline constexpr const char* Update = "update";          // pelicor-cli update
inline constexpr const char* Number = "number";          // the protocol number given
inline constexpr const char* Issue = "issue";            // the protocol issued (PDF stored)
inline constexpr const char* Replace = "replace";        // the issued protocol marked replaced
inline constexpr const char* Annul = "annul";            // the process annulled
inline constexpr const char* Directory = "directory";    // a record of the directories
inline constexpr const char* Export = "export";          // results exported to the registry of verifications
} // namespace HistoryAction

// One changed field of a record; an empty Field for an action on the whole record.
struct THistoryChange {
    QString Record;     // "процесс", "канал 3", "канал 3, точка 2", ...
    QString Field;
    QString Old;
    QString New;
};

// What a unit of work did, as its history rows tell it.
struct THistoryEntry {
    QString Action;     // a HistoryAction code
    TRowId PartyId = 0; // the process; 0 for a record of the directories
    QString Operator;   // the operator chosen in the process
    QString Reason;     // the operator's reason, for an amendment or an annulment
    std::vector<THistoryChange> Changes;   // none: one row for the action itself
};

// One stored row.
struct THistoryRow {
    qint64 Id = 0;
    QDateTime ChangedAt;
    QString Operator;
    QString WorkstationUser;
    QString Action;
    TRowId PartyId = 0;
    QString Record;
    QString Field;
    QString Old;
    QString New;
    QString Reason;
    QString PreviousHash;
    QString RowHash;
};

// The hash of the row that starts the chain stands for "no row before".
QString HistoryChainStart();
// The SHA-256 (lower-case hex) of a row: its previous hash and every field of its content.
QString HistoryRowHash(const THistoryRow& row);
// The system user name of this workstation, as far as the database's code page holds it.
QString WorkstationUserName();

// Where the chain breaks: the identifier of the first row that does not hold, and why.
struct THistoryBreak {
    qint64 RowId = 0;
    QString Why;
};

// One issued protocol as stored; Pdf is read only on request.
struct TIssuedProtocol {
    qint64 Id = 0;
    TRowId PartyId = 0;
    QString Number;
    QDateTime IssuedAt;
    QString IssuedBy;
    QString WorkstationUser;
    QString PdfHash;
    QByteArray Pdf;
    qint64 ReplacesId = 0;
    bool Replaced = false;
    QString ReplaceReason;
    QString ReplacedByNumber;   // the number of the protocol issued in its place, if any
};

class THistoryStore
{
public:
    explicit THistoryStore(TDatabase& database) : Db(database) {}

    // Adds the rows of `entry` at the end of the chain; a step of the open unit.
    bool Append(const THistoryEntry& entry);
    // The rows of a process (0: every row), oldest first.
    bool Rows(TRowId partyId, std::vector<THistoryRow>& rows);
    // The first row that breaks the chain; nothing when it holds. False when not read.
    bool VerifyChain(std::optional<THistoryBreak>& broken);

    // ---- issued protocols
    // Stores the protocol `number` of the process as issued: its PDF, the PDF's hash, the
    // server's time and who issued it; `replacesId` names the protocol it replaces.
    bool StoreIssued(TRowId partyId, const QString& number, const QByteArray& pdf, const QString& issuedBy,
                     qint64 replacesId, qint64* newId = nullptr);
    // The protocols of a process, oldest first, without their PDF (`withPdf`: with it).
    bool Issued(TRowId partyId, std::vector<TIssuedProtocol>& protocols, bool withPdf = false);
    // The issued protocol of the process that is not replaced, if any.
    std::optional<std::optional<TIssuedProtocol>> CurrentIssued(TRowId partyId, bool withPdf);
    // Every issued protocol that is not replaced, oldest first, without their PDF.
    bool CurrentlyIssued(std::vector<TIssuedProtocol>& protocols);
    // Marks the protocol replaced, with the reason.
    bool MarkReplaced(qint64 issuedId, const QString& reason);
    // Every issued protocol whose PDF no longer has its stored hash: their identifiers.
    bool VerifyIssued(std::vector<TIssuedProtocol>& mismatched);

private:
    TDatabase& Db;
};
