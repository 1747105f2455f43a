#pragma once
// What a storing action changed in a process, as history rows (db/history_store.h), and the
// rules of an issued protocol: what it shows may change only as an amendment, with a reason.

#include "db/history_store.h"

#include <QString>
#include <vector>

class TCalibrator;
class TDatabase;

// Every stored field of a process, its channels and readings, points, generation channel and
// reference thermometer that differs between `before` and `after`, with old and new value
// as text. Without `before` (a new process) every field counts, from empty.
std::vector<THistoryChange> ProcessChanges(const TCalibrator* before, const TCalibrator& after);

// The process itself as a record of the history ("процесс").
QString ProcessRecordName();

// A channel of the process as a record of the history ("канал 3").
QString ChannelRecordName(int channelNumber);

// The operator chosen in the process, as the history names them.
QString ProcessOperatorName(const TCalibrator& process);

// Adds the history rows of `action` on a process; a step of the open unit.
bool WriteProcessHistory(TDatabase& database, const char* action, const TCalibrator& process,
                         std::vector<THistoryChange> changes, const QString& reason = QString());

// The operator's name of a history action (from the string table); the code itself when unknown.
QString HistoryActionName(const QString& code);
