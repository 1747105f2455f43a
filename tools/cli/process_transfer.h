#pragma once
// A whole process as a JSON document and back: what `export` writes, `import-json` stores
// as a new process and `update` applies to a stored one. The document carries its format
// version and every relation of the process by value (operator, calibrator unit, generation
// channel, reference thermometer and thermocouples), so it can move to another database;
// identifiers are written for reference only and never read back.

#include "model/calibrator.h"
#include "process/process_document.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ProcessTransfer {

// Version 2 added the protocol (number, owner, procedure) and the certificates of the
// reference instruments; a document of version 1 still reads, without them.
constexpr int kFormatVersion = 2;
constexpr int kOldestFormatVersion = 1;
inline const QString kFormatName = QStringLiteral("pelicor-process");

// What a document holds besides the process object: the directory entries by value.
using TRelations = TProcessRelations;

// A number for a document: a value that went through single precision (as most stored
// values do) with the fewest digits that give the same single back (0.1, not
// 0.10000000149011612); any other value as it is; null for a value that is not finite.
QJsonValue JsonNumber(double value);

enum class TOutcome { Done, BadInput, DatabaseError };

struct TResult {
    TOutcome Outcome = TOutcome::Done;
    QString Message;        // what went wrong, in the operator's language
    TRowId PartyId = 0;     // the process stored (import)
    QStringList Warnings;   // what the operator should know although it worked
};

// Loads process `partyId` whole with its relations. NotFound gives BadInput.
TResult Load(TDatabase& database, TRowId partyId, TCalibrator& process, TRelations& relations);

// The document of a loaded process.
QJsonObject ToJson(const TCalibrator& process, const TRelations& relations);

// Reads a document into a fresh process object; BadInput names the field that is missing,
// of the wrong type or out of range, or the format version that is not this one.
TResult FromJson(const QJsonObject& document, TCalibrator& process, TRelations& relations);

// Stores the read document as a new process (ImportProcess).
TResult Import(TDatabase& database, TCalibrator& process, const TRelations& relations);

// Applies the read document to stored process `partyId` (UpdateProcess).
TResult Update(TDatabase& database, TRowId partyId, TCalibrator& document, const TRelations& relations);

} // namespace ProcessTransfer
