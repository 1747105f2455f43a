#pragma once
// The record buttons of the setup wizard and of the directories ("Добавить", "Изменить",
// "Удалить" on channels, points, reference thermometers and thermocouples, generation
// channels, operators and calibrator units) and the storing of a page's general settings,
// each one unit of work run through RunStoreUnit. An action returns an outcome (stored or
// not, the row's identifier, the message the operator is told when not) and, when it
// stored, sends a change notice saying what changed. The windows listen to the notices and
// refresh what changed; they never write to the stores themselves.
//
// The drafts (`NewThermometer`, `LoadChannel`, ...) read what an editor opens with; they
// store nothing. A reference instrument, generation channel or calibrator unit is read and
// stored with the number of its type as a measuring instrument (`Registry.TypeNumber`,
// `TDeviceTexts::TypeNumber`), in the same unit as the record itself.

#include "db/directory_store.h"
#include "model/calibrator.h"
#include "model/registry_record.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class TDatabase;

// What kind of record a change touched.
enum class TRecordKind {
    Channel,
    Point,
    Thermometer,        // reference thermometer ("ЭТС")
    Thermocouple,       // reference thermocouple ("ЭТП")
    GenChannel,
    Manager,            // operator ("Список поверителей")
    Device,             // calibrator unit ("Список приборов")
    GeneralSettings,    // the general settings of a process
    InstrumentType,     // a type of measuring instrument ("Типы СИ")
    Process,            // a whole process: saved, discarded, deleted or annulled
};

enum class TChangeKind { Added, Edited, Deleted };

// One stored change: the record kind, what happened to it and its row. A change of the
// general settings names the process.
struct TRecordChange {
    TRecordKind Record = TRecordKind::Channel;
    TChangeKind Kind = TChangeKind::Edited;
    TRowId Id = 0;
    bool operator==(const TRecordChange&) const = default;
};
Q_DECLARE_METATYPE(TRecordChange)

// Where the record actions announce what they stored. Whoever shows a list of those
// records connects to `Changed` and refreshes that list.
class TChangeNotices : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void Announce(const TRecordChange& change) { Q_EMIT Changed(change); }
Q_SIGNALS:
    void Changed(const TRecordChange& change);
};

// What a record action did.
struct TRecordOutcome {
    bool Stored = false;
    TRowId Id = 0;          // the row added, edited or deleted
    int MessageId = 0;      // when not stored: the string id of what the operator is told
    QString EngineReason;   // when not stored: the database engine's own message
    // When not stored because the record is a standard that issued protocols name: their
    // numbers. The action runs again with the operator's reason, as an amendment.
    QString ReasonNeededFor;
    explicit operator bool() const { return Stored; }
    // What the operator is told when not stored.
    QString Message() const;
};

class TRecordActions
{
public:
    // `notices` may be null: the actions then tell nobody.
    TRecordActions(TDatabase& database, TChangeNotices* notices);

    // ---- reference thermometers and thermocouples (shared directories)
    // A new one starts from the values of the one added last.
    TEtalon NewThermometer(const TCalibrator& process);
    bool LoadThermometer(int id, const TCalibrator& process, TEtalon& record);
    TRecordOutcome AddThermometer(TEtalon& record);     // gives the record its id
    // An edit of a standard (reference thermometer or thermocouple, generation channel,
    // calibrator unit) that an issued, not replaced protocol names as a standard used is an
    // amendment: without `reason` it is refused (ReasonNeededFor); with it those protocols
    // are marked replaced in the same unit.
    TRecordOutcome EditThermometer(const TEtalon& record, const QString& reason = QString());
    TRecordOutcome DeleteThermometer(int id);
    TEtalon NewThermocouple(const TCalibrator& process);
    bool LoadThermocouple(int id, const TCalibrator& process, TEtalon& record);
    TRecordOutcome AddThermocouple(TEtalon& record);
    TRecordOutcome EditThermocouple(const TEtalon& record, const QString& reason = QString());
    TRecordOutcome DeleteThermocouple(int id);

    // ---- channels of the process's stage; the process in memory follows what is stored
    // A new channel starts from the newest of this stage (else the newest of all), with the
    // next number and without readings.
    TMeasureChannel NewChannel(const TCalibrator& process);
    // A stored channel as an editor opens it; `withoutReadings` for a copy.
    bool LoadChannel(TRowId chanId, const TCalibrator& process, TMeasureChannel& channel, bool withoutReadings = false);
    // The stored channels of the process, into the process (the channels page of a process
    // that holds none yet).
    bool LoadChannels(TCalibrator& process);
    TRecordOutcome AddChannel(TCalibrator& process, TMeasureChannel& channel);
    // A copy that replaces the stored channel `replaced` of the same number: it takes the
    // copied parameters and keeps its own readings.
    TRecordOutcome ReplaceChannel(TCalibrator& process, TMeasureChannel& channel, TRowId replaced);
    TRecordOutcome EditChannel(TCalibrator& process, const TMeasureChannel& channel);
    TRecordOutcome DeleteChannel(TCalibrator& process, TRowId chanId);
    // A channel is stored with its instrument type and modification (the registry's side).
    // The types it may be ("Типы СИ"); nothing when the database fails.
    std::optional<std::vector<TInstrumentType>> InstrumentTypes();
    // The type and modification proposed for a channel of `process` with signal slot
    // `signalType`: those of the previous process's channel with that signal; none when it
    // has no such channel with a type.
    TChannelRegistry ProposedRegistry(const TCalibrator& process, uint8_t signalType);

    // ---- generation channels (shared directory of the device type). Which one the process
    // uses is chosen in the list and settled when the channels step is left; an edit of the
    // one the process holds changes its copy too.
    TChannelGenerate NewGenChannel(const TCalibrator& process);
    bool LoadGenChannel(int id, const TCalibrator& process, TChannelGenerate& genChannel);
    TRecordOutcome AddGenChannel(const TCalibrator& process, TChannelGenerate& genChannel);
    TRecordOutcome EditGenChannel(TCalibrator& process, const TChannelGenerate& genChannel, int id,
                                  const QString& reason = QString());
    TRecordOutcome DeleteGenChannel(int id);

    // ---- points of the process's stage. Points are positional (the readings of point k are
    // the k-th of every channel): a new one is the next number, and only the last one goes.
    TTemperPointSettings NewPoint(const TCalibrator& process);
    bool LoadPoint(TRowId pointId, TTemperPointSettings& point);
    // The row of the stage's last point; 0 when there is none.
    TRowId LastPointId(const TCalibrator& process);
    TRecordOutcome AddPoint(TCalibrator& process, TTemperPointSettings& point);
    TRecordOutcome EditPoint(TCalibrator& process, const TTemperPointSettings& point, TRowId pointId);
    TRecordOutcome DeleteLastPoint(TCalibrator& process);

    // ---- operators and calibrator units
    bool LoadManager(int id, TManagerNames& names);
    TRecordOutcome AddManager(const TManagerNames& names);
    TRecordOutcome EditManager(const TManagerNames& names, int id);
    TRecordOutcome DeleteManager(int id);
    bool LoadDevice(int id, TDeviceTexts& texts);
    TRecordOutcome AddDevice(const TCalibrator& process, const TDeviceTexts& texts);
    TRecordOutcome EditDevice(const TDeviceTexts& texts, int id, const QString& reason = QString());
    TRecordOutcome DeleteDevice(int id);

    // ---- the general settings of a page the operator leaves, with the kind of verification
    //      and its marks once the process has its own (Registry.Stored)
    TRecordOutcome StoreGeneralSettings(const TCalibrator& process);

    // ---- types of measuring instruments ("Типы СИ"); a type without Id is added and gets one
    TRecordOutcome SaveInstrumentType(TInstrumentType& type);
    TRecordOutcome DeleteInstrumentType(int32_t id);

private:
    // The record's fields before and after the change (process/process_history.h): none
    // before an add, none after a delete.
    struct TFields {
        std::vector<std::pair<QString, QString>> Before, After;
    };
    // Runs `body` as one unit of work for `change`; `body` may set the change's row (an
    // insert learns it) and lists the record's fields. Every record change of the program
    // passes here inside its unit, so whatever must be written along with each change goes
    // here too: its history rows (the change, then one per changed field) and, for a
    // standard, the amendment of the issued protocols that name it. On success the change
    // is announced.
    TRecordOutcome Store(TRecordChange change, const std::function<bool(TRecordChange&, TFields&)>& body,
                         const QString& reason = QString());
    // The reference thermometers and thermocouples, told apart by `kind`.
    bool LoadStoredReference(TRecordKind kind, int id, TEtalon& stored);
    TRecordOutcome EditReference(TRecordKind kind, const TEtalon& record, const QString& reason);
    TRecordOutcome DeleteReference(TRecordKind kind, int id);

    TDatabase& Database;
    TChangeNotices* Notices;
};
