#pragma once
// A record or series read from the calibrator's archive becomes a new process, as "Читать
// архив" in the program and `pelicor-cli archive import` / `series import` do it: the type
// and kind are proposed, the process stored from the same record before is looked for, and
// the process is stored. What is decided is decided here; the window asks the operator and
// the command line answers from its arguments.
//
//   TArchiveReadImport import(database, process);      // after the read converted
//   if (import.StoredBefore() && !...ask import.AgainQuestion(), default "Нет"...) return;
//   ...the operator confirms type and kind (ConfirmArchiveProcessKind)...
//   const TStoreOutcome stored = import.Store(/*again*/ true);

#include "model/calibrator.h"
#include "process/process_actions.h"

#include <QString>

class TDatabase;

// A stored process named for the operator.
struct TStoredRecord {
    TRowId PartyId = 0;     // 0: none
    int PartyNumber = 0;
    explicit operator bool() const { return PartyId != 0; }
};

class TArchiveReadImport
{
public:
    // `process` holds what the read converted; it gets the proposed type and kind
    // (ProposeArchiveProcessType), and the process stored from the same record before (the
    // same device type and origin, sensor, date and time) is looked for.
    TArchiveReadImport(TDatabase& database, TCalibrator& process);

    // The process the same record or series was stored as before; none when it is new (or
    // the database did not answer: the store then tells why).
    const TStoredRecord& StoredBefore() const { return Before; }
    // The record named with the process it was stored as; empty when it was not stored before.
    QString StoredBeforeText() const;
    // The operator's question for a record stored before: "... уже считана (процесс № N).
    // Считать еще раз?"; empty when it was not.
    QString AgainQuestion() const;

    // Stores the process as a new one (StoreNewProcess; with `withSeriesChannels` the
    // channels of a series too, for no wizard follows). A record stored before, looked for
    // again now, is refused unless `again`: nothing is stored and StoredBefore() names it.
    TStoreOutcome Store(bool again, bool withSeriesChannels = false);

private:
    bool Find();

    TDatabase& Database;
    TCalibrator& Process;
    TStoredRecord Before;
};
