#pragma once
// The upload of verification results to the national registry ("ФГИС «Аршин»"): one
// `result` per channel with a verdict, in the registry's bulk-upload document. Every
// result is checked before anything is written (a channel "не определено", a missing
// type, modification, owner, cipher, procedure or condition, an expired reference, a text
// longer than the registry takes); the document is checked against the registry's schema
// before the file is written; the channels written are marked with the date and the file.
//
//   TArshinBatch batch = CollectArshinResults(db, ids, options);
//   if (!batch.Refusals.empty() && !skipIncomplete) ...list batch.Refusals, write nothing...;
//   const TArshinWriteOutcome written = WriteArshinFile(db, batch.Results, path, today);

#include "db/database.h"
#include "model/calibrator.h"
#include "model/laboratory.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// The namespace of the registry's bulk upload.
inline const QString kArshinNamespace = QStringLiteral("urn://fgis-arshin.gost.ru/module-verifications/import/2020-06-19");

struct TArshinOptions {
    TLaboratoryIdentity Laboratory;   // cipher, default procedure and marks
    bool WithProtocol = false;        // embed each process's issued protocol (PDF)
    bool Again = false;               // channels exported before go again
};

// One result: a channel with a verdict, with everything the registry is told of it.
struct TArshinResult {
    TRowId PartyId = 0;
    int PartyNumber = 0;
    TRowId ChanId = 0;
    int ChannelNumber = 0;
    QString TypeNumber;               // number of the approved type
    QString Serial;
    QString Modification;
    QString Cipher;
    QString Owner;
    QDate Verified;
    QDate ValidUntil;                 // null for an unfit instrument
    bool Primary = false;
    bool Fit = false;
    QString Sticker;
    bool MarkPassport = false;
    bool MarkInstrument = false;
    QString Reasons;                  // why unfit
    QString Procedure;
    QString Metrologist;              // empty when the process names no operator
    QStringList StandardNumbers;      // references known by their register number as standards
    std::vector<std::pair<QString, QString>> Instruments;   // references as instruments: type number, serial
    QString Temperature;
    QString Pressure;
    QString Humidity;
    QByteArray ProtocolPdf;           // empty unless embedded
    QString ProtocolFileName;
};

// Why a result, or a whole process, cannot go to the registry.
struct TArshinRefusal {
    int PartyNumber = 0;
    int ChannelNumber = 0;            // 0: the whole process
    QString Reason;
    bool ExportedBefore = false;      // complete, but exported before (goes with Again)
    // "Процесс № 12, канал 3: не выбран тип СИ".
    QString Text() const;
};

struct TArshinBatch {
    std::vector<TArshinResult> Results;     // complete, ready to be written
    std::vector<TArshinRefusal> Refusals;   // in order of process and channel
    QString DatabaseError;                  // not empty: a process could not be read
};

// The verification processes (of the families with results) dated `from` to `to`, oldest
// first; nothing when the database fails.
std::optional<std::vector<TRowId>> VerificationsBetween(TDatabase& db, const QDate& from, const QDate& to);

// Reads each process and checks every channel with a verdict.
TArshinBatch CollectArshinResults(TDatabase& db, const std::vector<TRowId>& partyIds, const TArshinOptions& options);
// The same for one process in memory, loaded for a report with its registry parts; `db`
// gives its issued protocol.
void CollectProcessResults(TDatabase& db, TCalibrator& process, const TArshinOptions& options, TArshinBatch& batch);

// The process's current issued protocol, byte for byte as it was stored when issued; empty
// with the reason in `error` when it was never issued (printing issues it), when it was
// replaced and the new one is not issued yet, or when the database fails. The one place that
// says where the embedded protocol comes from.
QByteArray IssuedProtocolPdf(TDatabase& db, const TCalibrator& process, QString* error);

// The bulk-upload document of the results.
QByteArray ArshinDocument(const std::vector<TArshinResult>& results);
// What the registry's schema finds wrong with `document`; empty when it is valid.
QString ArshinSchemaProblem(const QByteArray& document);

struct TArshinWriteOutcome {
    bool Written = false;
    QString Text;                     // what to tell the operator, done or not
};
// Checks the document of `results` against the schema, writes it to `path` and marks the
// channels exported on `date` into the file's name; nothing is written when the schema
// refuses it, and the file is removed again when the marks cannot be stored.
TArshinWriteOutcome WriteArshinFile(TDatabase& db, const std::vector<TArshinResult>& results, const QString& path,
                                    const QDate& date);
