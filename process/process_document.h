#pragma once
// A whole process as a document carries it from one database to another: the process with
// its directory entries by value (operator, calibrator unit, generation channel, reference
// thermometer and thermocouples). Storing a document as a new process and applying one to a
// stored process are units of work here; reading and writing the document's text is the
// caller's (`pelicor-cli` reads and writes JSON).

#include "db/directory_store.h"
#include "model/calibrator.h"
#include "process/process_actions.h"

#include <QStringList>
#include <optional>
#include <vector>

// What a document holds besides the process object: the directory entries by value. A
// store finds each entry by its values and adds it when the database has none like it.
struct TProcessRelations {
    std::optional<TManagerNames> Operator;
    std::optional<TDeviceTexts> Unit;
    bool HasGenChannel = false;
    std::optional<TRefThermistorRec> Thermometer;                        // the process's own
    std::vector<std::optional<TRefThermistorRec>> ChannelThermometers;    // of "ЭТС" channels
    std::vector<std::optional<TRefThermocoupleCertRec>> ChannelThermocouples;  // of "ЭТП" channels
};

// "Import": stores the document as a new process, in one unit. Refused (naming the limit or
// the repeated number) when the document holds more channels or points than the program
// handles or repeats a channel or point number. A protocol number the database gave to
// another protocol is dropped (the process is numbered anew at its first print), with a
// warning. On success the process holds its new identifiers; on failure it is the document
// as read.
TStoreOutcome ImportProcess(TDatabase& database, TCalibrator& process, const TProcessRelations& relations,
                            QStringList& warnings);

// "Update": replaces the editable data of stored process `partyId` (comment, date, type and
// kind, conditions and budget inputs, protocol owner and procedure, operator, calibrator
// unit, reference thermometer, the parameters of every channel and point, a generation
// channel of its own) with the document's, in one unit. Refused, naming the document's
// field, when the document describes another process: another device type or origin, other
// channels or points or their order, other readings (readings are what the calibrator
// measured and never change), a shared generation channel changed. NotFound when there is
// no such process. A protocol number is not changed (a warning says so when the document
// has another). A change of what an issued protocol shows needs `reason`: without one it is
// refused with ReasonNeededFor naming the protocol; with one the issued protocol is marked
// replaced. Every changed field is written to the history with the reason.
TStoreOutcome UpdateProcess(TDatabase& database, TRowId partyId, const TCalibrator& document,
                            const TProcessRelations& relations, const QString& reason, QStringList& warnings);

// The registry's parts of a document (instrument types, kind and marks of the verification,
// register numbers), stored for a process just stored or updated from it (within its unit): the types into
// the directory "Типы СИ" (found or added), the kind and marks, each channel's type, the
// register numbers the document gives. A channel's export mark stays as it was stored.
bool StoreRegistryParts(TDatabase& database, TCalibrator& process, const TProcessRelations& relations);
