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

// Applies the read document to stored process `partyId` (UpdateProcess): replaces the editable data of stored process `partyId` (comment, date, type and kind,
// conditions and budget inputs, operator, calibrator unit, reference thermometer, the
// parameters of every channel and point, a generation channel of its own) with the read
// document's, in one transaction. The document must describe the same process: the same
// device type and origin, the same channels and points in the same order, the same readings
// (readings are what the calibrator measured and never change).
// A change of what an issued protocol shows needs `reason`: it is refused (BadInput naming the
// protocol) without one, and with one the issued protocol is marked replaced.
TResult Update(TDatabase& database, TRowId partyId, TCalibrator& document, const TRelations& relations,
               const QString& reason = QString());

} // namespace ProcessTransfer
