#pragma once
// What a storing action changed in a process, as history rows (db/history_store.h), and the
// rules of an issued protocol: what it shows may change only as an amendment, with a reason.

#include "db/directory_store.h"
#include "db/history_store.h"
#include "model/registry_record.h"

#include <QString>
#include <utility>
#include <vector>

class TCalibrator;
class TDatabase;

// Every stored field of a process, its channels and readings, points, generation channel and
// reference thermometer that differs between `before` and `after`, with old and new value
// as text. Without `before` (a new process) every field counts, from empty.
std::vector<THistoryChange> ProcessChanges(const TCalibrator* before, const TCalibrator& after);

// One record's stored fields in a reading order: (field key, value as text). The keys are the
// history's own, stable in the database and in `pelicor-cli history --json`; the operator
// reads them through HistoryFieldName. One list per kind of record, used by the saves of a
// process and by the record actions alike.
using TFieldValues = std::vector<std::pair<QString, QString>>;
TFieldValues ChannelFields(const TMeasureChannel& channel);            // without its readings
TFieldValues ReadingFields(const TMIRTMeasure& measure);               // one point of a channel
TFieldValues PointFields(const TTemperPointSettings& point);
TFieldValues GenChannelFields(const TChannelGenerate& genChannel);
TFieldValues ThermometerFields(const TRefThermistorRec& thermometer);
TFieldValues ThermocoupleFields(const TRefThermocoupleCertRec& thermocouple);
TFieldValues ManagerFields(const TManagerNames& names);
TFieldValues DeviceFields(const TDeviceTexts& texts);
TFieldValues InstrumentTypeFields(const TInstrumentType& type);
TFieldValues GeneralSettingsFields(const TCalibrator& process);        // what a page's general settings store

// The rows of `record` for the fields whose value differs; a field one side lacks counts as
// empty there. In the order of `after`, then what only `before` has.
std::vector<THistoryChange> FieldChanges(const QString& record, const TFieldValues& before, const TFieldValues& after);

// The operator's name of a field key ("Commentary" -> "Комментарий", "Reading[3]" ->
// "Показание 3"); the key itself when the table has none.
QString HistoryFieldName(const QString& key);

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
