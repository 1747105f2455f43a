/*
 * Writes and reads the hash-chained history and the issued protocols through TDatabase. Append
 * fits each text to its column, then takes a block of identifiers and the previous hash from the
 * single head row in one UPDATE. It hashes the new rows one after another and records the last
 * hash back in the head. VerifyChain walks every row by identifier, recomputing the same
 * HistoryRowHash, and compares the result with the head's Last_ID. Issued protocols store a
 * SHA-256 of their PDF beside it, and VerifyIssued recomputes that hash.
 */
#include "db/history_store.h"

#include "db/database.h"
#include "db/win1251_text.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QVariant>

#include <unistd.h>
#include <pwd.h>

namespace {

// As wide as the columns; a longer text is cut before it is hashed, so the stored row and
// its hash always agree.
constexpr int kNameLength = 255;
// Widths in characters, applied with QString::left before the code page check.
constexpr int kUserLength = 100;
constexpr int kActionLength = 40;
constexpr int kValueLength = 1000;

// A text the history can hold: every character the code page lacks becomes '?', and it is cut
// to the column's width.
QString Storable(const QString& text, int length)
{
    // The text is cut first, so the '?' substitution never changes its length. The loop rescans
    // until FirstCharacterOutsideWin1251 reports none, one character per pass.
    QString result = text.left(length);
    for (int at = FirstCharacterOutsideWin1251(result); at >= 0; at = FirstCharacterOutsideWin1251(result))
        result[at] = QLatin1Char('?');
    return result;
}

QString TimeText(const QDateTime& time)
{
    // This exact text, milliseconds included, goes into every row hash; another format would make
    // stored rows fail VerifyChain.
    return time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// The order must match ReadColumns in RowOf and the VALUES list in Append.
const QString kRowColumns = QStringLiteral(
    "ID, Changed_At, Operator_Name, Workstation_User, Action_Code, Party_ID, Record_Name, Field_Name, Old_Value, "
    "New_Value, Reason, Previous_Hash, Row_Hash");

// Reads the columns of the row in the order the statement names them into `fields`.
template <typename... T>
void ReadColumns(const QSqlQuery& q, T&... fields)
{
    // A comma fold runs left to right, so the first field gets column 0, the next column 1, and so
    // on.
    int at = 0;
    ((fields = q.value(at++).template value<T>()), ...);
}

THistoryRow RowOf(const QSqlQuery& q)
{
    THistoryRow row;
    ReadColumns(q, row.Id, row.ChangedAt, row.Operator, row.WorkstationUser, row.Action, row.PartyId, row.Record,
                row.Field, row.Old, row.New, row.Reason, row.PreviousHash, row.RowHash);
    // Trimmed so trailing spaces around the stored hashes do not spoil comparisons with computed
    // ones.
    row.PreviousHash = row.PreviousHash.trimmed();
    row.RowHash = row.RowHash.trimmed();
    return row;
}

QString Sha256(const QByteArray& bytes)
{
    // 64 lower-case hex characters.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Eleven columns, indices 0 to 10. The last one is the number of a protocol whose Replaces_ID
// points at this one.
const QString kIssuedColumns = QStringLiteral(
    "p.ID, p.Party_ID, p.Protocol_Number, p.Issued_At, p.Issued_By, p.Workstation_User, p.Pdf_Hash, p.Replaces_ID, "
    "p.Replaced, p.Replace_Reason, (SELECT FIRST 1 n.Protocol_Number FROM Issued_Protocol_Table n WHERE "
    "n.Replaces_ID = p.ID)");

TIssuedProtocol IssuedOf(const QSqlQuery& q, bool withPdf)
{
    TIssuedProtocol p;
    ReadColumns(q, p.Id, p.PartyId, p.Number, p.IssuedAt, p.IssuedBy, p.WorkstationUser, p.PdfHash, p.ReplacesId,
                p.Replaced, p.ReplaceReason, p.ReplacedByNumber);
    p.PdfHash = p.PdfHash.trimmed();
    // With a PDF, IssuedWhere appends p.Pdf after the eleven columns, so it is column 11.
    if (withPdf)
        p.Pdf = q.value(11).toByteArray();
    return p;
}

// The issued protocols that `condition` (a fixed text of this file, with its parameters) selects.
bool IssuedWhere(TDatabase& db, const QString& condition, const TSqlParams& params, bool withPdf,
                 std::vector<TIssuedProtocol>& protocols)
{
    protocols.clear();
    // condition also carries its ORDER BY, since it ends the statement.
    return db.Select(QStringLiteral("SELECT ") + kIssuedColumns + (withPdf ? QStringLiteral(", p.Pdf") : QString()) +
                         QStringLiteral(" FROM Issued_Protocol_Table p WHERE ") + condition,
                     params, [&](const QSqlQuery& q) { protocols.push_back(IssuedOf(q, withPdf)); });
}

} // namespace

QString HistoryChainStart()
{
    // As wide as a real hash, so the first row's PreviousHash has the same form as every other
    // one.
    return QString(64, QLatin1Char('0'));
}

QString HistoryRowHash(const THistoryRow& row)
{
    // Fields apart by a unit separator, which no stored text holds.
    const QChar separator(0x1f);
    // RowHash itself is left out. A PartyId of 0 enters as "0". Changing any listed field, or
    // their order, changes the hash.
    const QStringList fields{row.PreviousHash,     QString::number(row.Id), TimeText(row.ChangedAt),
                             row.Operator,         row.WorkstationUser,     row.Action,
                             QString::number(row.PartyId), row.Record,     row.Field,
                             row.Old,              row.New,                 row.Reason};
    return Sha256(fields.join(separator).toUtf8());
}

QString WorkstationUserName()
{
    QString name;
    // Takes the account name of the process's user, falling back to $USER when there is no entry
    // or its name is empty.
    if (const passwd* entry = getpwuid(getuid()))
        name = QString::fromLocal8Bit(entry->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    // Cut to 100 characters and to the code page, like every other stored text.
    return Storable(name, kUserLength);
}

bool THistoryStore::Append(const THistoryEntry& entry)
{
    std::vector<THistoryRow> rows;
    THistoryRow common;
    common.Operator = Storable(entry.Operator, kNameLength);
    common.WorkstationUser = WorkstationUserName();
    common.Action = Storable(entry.Action, kActionLength);
    common.PartyId = entry.PartyId;
    common.Reason = Storable(entry.Reason, kValueLength);
    // An entry with no changes still leaves one row, for the action itself, with empty Record,
    // Field, Old and New.
    if (entry.Changes.empty())
        rows.push_back(common);
    for (const THistoryChange& change : entry.Changes) {
        THistoryRow row = common;
        row.Record = Storable(change.Record, kNameLength);
        row.Field = Storable(change.Field, kNameLength);
        row.Old = Storable(change.Old, kValueLength);
        row.New = Storable(change.New, kValueLength);
        rows.push_back(std::move(row));
    }
    return Db.AsUnit([&] {
        return Db.RunGroup([&](TStatementGroup& group) {
            // Taking the identifiers moves the head row: a second writer waits for this unit or
            // loses a conflict and runs again, so the chain never forks.
            qint64 last = 0;
            QString previous;
            QDateTime now;
            bool found = false;
            // Last_ID is raised by the number of rows in the same statement that reads it. The old
            // hash and the server's time come back with it, so all rows of one entry share one
            // ChangedAt.
            if (!group.Select(QStringLiteral("UPDATE History_Head_Table SET Last_ID = Last_ID + :Count WHERE Head_ID = 1 "
                                             "RETURNING Last_ID, Last_Hash, LOCALTIMESTAMP"),
                              {{QStringLiteral("Count"), qint64(rows.size())}}, [&](const QSqlQuery& q) {
                                  last = q.value(0).toLongLong();
                                  previous = q.value(1).toString().trimmed();
                                  now = q.value(2).toDateTime();
                                  found = true;
                              }) ||
                !found)
                return false;
            // The identifiers are the block just taken: with Last_ID at 10 and three rows, 13
            // comes back and the rows get 11, 12 and 13.
            qint64 id = last - qint64(rows.size());
            for (THistoryRow& row : rows) {
                row.Id = ++id;
                row.ChangedAt = now;
                row.PreviousHash = previous;
                // Each row hashes its predecessor's hash, and the next row takes this hash as its
                // previous one.
                row.RowHash = HistoryRowHash(row);
                previous = row.RowHash;
                if (!group.Exec(QStringLiteral("INSERT INTO History_Table (") + kRowColumns +
                                    QStringLiteral(") VALUES (:ID, :At, :Operator, :User, :Action, :Party, :Record, "
                                                   ":Field, :Old, :New, :Reason, :Previous, :Hash)"),
                                {{QStringLiteral("ID"), row.Id},
                                 {QStringLiteral("At"), row.ChangedAt},
                                 {QStringLiteral("Operator"), row.Operator},
                                 {QStringLiteral("User"), row.WorkstationUser},
                                 {QStringLiteral("Action"), row.Action},
                                 {QStringLiteral("Party"), row.PartyId ? QVariant(row.PartyId)
                                                                       : QVariant(QMetaType(QMetaType::LongLong))},
                                 {QStringLiteral("Record"), row.Record},
                                 {QStringLiteral("Field"), row.Field},
                                 {QStringLiteral("Old"), row.Old},
                                 {QStringLiteral("New"), row.New},
                                 {QStringLiteral("Reason"), row.Reason},
                                 {QStringLiteral("Previous"), row.PreviousHash},
                                 {QStringLiteral("Hash"), row.RowHash}}))
                    return false;
            }
            // The head keeps the last row's hash, where the next Append continues the chain.
            return group.Exec(QStringLiteral("UPDATE History_Head_Table SET Last_Hash = :Hash WHERE Head_ID = 1"),
                              {{QStringLiteral("Hash"), previous}});
        });
    });
}

bool THistoryStore::Rows(TRowId partyId, std::vector<THistoryRow>& rows)
{
    rows.clear();
    const QString sql = QStringLiteral("SELECT ") + kRowColumns + QStringLiteral(" FROM History_Table") +
                        (partyId ? QStringLiteral(" WHERE Party_ID = :Party") : QString()) + QStringLiteral(" ORDER BY ID");
    TSqlParams params;
    if (partyId)
        params.push_back({QStringLiteral("Party"), partyId});
    return Db.Select(sql, params, [&](const QSqlQuery& q) { rows.push_back(RowOf(q)); });
}

bool THistoryStore::VerifyChain(std::optional<THistoryBreak>& broken)
{
    broken.reset();
    QString previous = HistoryChainStart();
    qint64 expectedId = 1;
    const bool read = Db.Select(QStringLiteral("SELECT ") + kRowColumns + QStringLiteral(" FROM History_Table ORDER BY ID"),
                                {}, [&](const QSqlQuery& q) {
                                    // After the first break the remaining rows are only read, not
                                    // checked.
                                    if (broken)
                                        return;
                                    const THistoryRow row = RowOf(q);
                                    // Identifiers must run 1, 2, 3 with no gap. The checks go in
                                    // order: a gap, then a link that does not match, then content
                                    // that does not match.
                                    if (row.Id != expectedId)
                                        broken = THistoryBreak{expectedId, QStringLiteral("missing")};
                                    else if (row.PreviousHash != previous)
                                        broken = THistoryBreak{row.Id, QStringLiteral("previous-hash")};
                                    else if (HistoryRowHash(row) != row.RowHash)
                                        broken = THistoryBreak{row.Id, QStringLiteral("content")};
                                    previous = row.RowHash;
                                    ++expectedId;
                                });
    if (!read)
        return false;
    if (broken)
        return true;
    // Rows cut off at the end: the head remembers how far the chain went.
    const auto head = Db.SelectValue(QStringLiteral("SELECT Last_ID FROM History_Head_Table WHERE Head_ID = 1"), {});
    if (!head)
        return false;
    // Rows 1 to 7 intact leave expectedId at 8. If the head says 9, rows 8 and 9 are gone, so the
    // break is reported at 8.
    if (head->toLongLong() >= expectedId)
        broken = THistoryBreak{expectedId, QStringLiteral("missing")};
    return true;
}

bool THistoryStore::StoreIssued(TRowId partyId, const QString& number, const QByteArray& pdf, const QString& issuedBy,
                                qint64 replacesId, qint64* newId)
{
    qint64 id = 0;
    // The PDF's hash is computed here, and Issued_At comes from the server's clock.
    const bool ok = Db.RunGroup([&](TStatementGroup& group) {
        return group.Select(QStringLiteral("INSERT INTO Issued_Protocol_Table (Party_ID, Protocol_Number, Issued_At, "
                                           "Issued_By, Workstation_User, Pdf, Pdf_Hash, Replaces_ID) VALUES (:Party, "
                                           ":Number, LOCALTIMESTAMP, :By, :User, :Pdf, :Hash, :Replaces) RETURNING ID"),
                            {{QStringLiteral("Party"), partyId},
                             {QStringLiteral("Number"), number},
                             {QStringLiteral("By"), Storable(issuedBy, kNameLength)},
                             {QStringLiteral("User"), WorkstationUserName()},
                             {QStringLiteral("Pdf"), pdf},
                             {QStringLiteral("Hash"), Sha256(pdf)},
                             {QStringLiteral("Replaces"),
                              replacesId ? QVariant(replacesId) : QVariant(QMetaType(QMetaType::LongLong))}},
                            [&](const QSqlQuery& q) { id = q.value(0).toLongLong(); });
    });
    // newId gets 0 when no identifier came back.
    if (newId)
        *newId = id;
    // Success needs an identifier from RETURNING as well as a group that ran.
    return ok && id != 0;
}

bool THistoryStore::Issued(TRowId partyId, std::vector<TIssuedProtocol>& protocols, bool withPdf)
{
    return IssuedWhere(Db, QStringLiteral("p.Party_ID = :Party ORDER BY p.ID"), {{QStringLiteral("Party"), partyId}},
                       withPdf, protocols);
}

// The outer optional is empty when reading fails, the inner one when the process has no unreplaced
// protocol. With several unreplaced protocols, the descending order picks the one with the highest
// ID.
std::optional<std::optional<TIssuedProtocol>> THistoryStore::CurrentIssued(TRowId partyId, bool withPdf)
{
    std::vector<TIssuedProtocol> protocols;
    if (!IssuedWhere(Db, QStringLiteral("p.Party_ID = :Party AND p.Replaced = 0 ORDER BY p.ID DESC"),
                     {{QStringLiteral("Party"), partyId}}, withPdf, protocols))
        return std::nullopt;
    if (protocols.empty())
        return std::optional<TIssuedProtocol>();
    return std::optional<TIssuedProtocol>(std::move(protocols.front()));
}

bool THistoryStore::CurrentlyIssued(std::vector<TIssuedProtocol>& protocols)
{
    return IssuedWhere(Db, QStringLiteral("p.Replaced = 0 ORDER BY p.ID"), {}, false, protocols);
}

bool THistoryStore::MarkReplaced(qint64 issuedId, const QString& reason)
{
    int rows = 0;
    // Replaced = 0 in the condition makes a second marking, or an unknown ID, touch no row, so the
    // result is false.
    return Db.Execute(QStringLiteral("UPDATE Issued_Protocol_Table SET Replaced = 1, Replace_Reason = :Reason WHERE ID = :ID "
                                     "AND Replaced = 0"),
                      {{QStringLiteral("Reason"), Storable(reason, kValueLength)}, {QStringLiteral("ID"), issuedId}}, &rows) &&
           rows == 1;
}

bool THistoryStore::VerifyIssued(std::vector<TIssuedProtocol>& mismatched)
{
    mismatched.clear();
    return Db.Select(QStringLiteral("SELECT ") + kIssuedColumns +
                         QStringLiteral(", p.Pdf FROM Issued_Protocol_Table p ORDER BY p.ID"),
                     {}, [&](const QSqlQuery& q) {
                         TIssuedProtocol p = IssuedOf(q, true);
                         // Each PDF is read whole to rehash it. Its bytes are dropped before it is
                         // kept, so only the stored fields of mismatched protocols are returned.
                         if (Sha256(p.Pdf) != p.PdfHash) {
                             p.Pdf.clear();
                             mismatched.push_back(std::move(p));
                         }
                     });
}
