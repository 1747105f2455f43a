#pragma once
// The store of what the national registry of verifications needs: the directory of
// instrument types ("Типы СИ"), the type, modification and export mark of each verified
// channel, the kind and marks of each process and the type numbers of the reference
// instruments (a standard's register number is its certificate's, kept with the instrument). Each lives in a table of its own keyed by the row it describes, so the
// process, channel and reference tables stay as they are. A light object over the
// connection.

#include "db/database.h"
#include "model/calibrator.h"

#include <map>
#include <optional>
#include <vector>

// Which reference instrument a register number belongs to.
enum class TRegistryReferenceKind : int { Thermometer = 1, Thermocouple = 2, GenerationChannel = 3, CalibratorUnit = 4 };

class TRegistryStore
{
public:
    explicit TRegistryStore(TDatabase& database) : Db(database) {}

    // ---- instrument types
    // Every live type, by name.
    std::optional<std::vector<TInstrumentType>> InstrumentTypes();
    // The type `id` (deleted ones too: a channel keeps naming its type); nothing when there
    // is no such row or the database fails.
    std::optional<TInstrumentType> InstrumentType(int32_t id);
    // Inserts (Id 0) or updates the type; the new identifier goes into `type`.
    bool SaveInstrumentType(TInstrumentType& type);
    bool DeleteInstrumentType(int32_t id);
    // The live type with this register number and name; inserted when there is none, a
    // modification it lacks added. Used when a file brings types in bulk.
    bool FindOrAddInstrumentType(TInstrumentType& type);

    // ---- a process, its channels and references
    // Fills the registry parts of a loaded process: the process's kind and marks, each
    // channel's type and export mark, and the type numbers of its reference
    // thermometers and thermocouples, generation channel and calibrator unit. A part never
    // stored keeps its default.
    bool LoadProcessRegistry(TCalibrator& process);
    // Stores the kind and marks of the process and the type of every channel (one unit).
    bool SaveProcessRegistry(const TCalibrator& process);
    // The type, modification and export mark of one stored channel; none when never stored.
    bool LoadChannelRegistry(TMeasureChannel& channel);
    // The kind and marks alone.
    bool SaveKindAndMarks(const TCalibrator& process);
    // The type and modification of a channel; its export mark stays.
    bool SaveChannelRegistry(const TMeasureChannel& channel);
    // The type number of one reference instrument.
    std::optional<TReferenceRegistry> ReferenceRegistry(TRegistryReferenceKind kind, int id);
    bool SaveReferenceRegistry(TRegistryReferenceKind kind, int id, const TReferenceRegistry& registry);
    // Marks the channels as exported on `date` into `fileName` (one unit).
    bool MarkExported(const std::vector<TRowId>& chanIds, const QDate& date, const QString& fileName);

private:
    // The registry rows of the channels `condition` picks (its parameter :Id is `id`), by channel.
    bool ChannelRegistries(const QString& condition, TRowId id, std::map<TRowId, TChannelRegistry>& stored);

    TDatabase& Db;
};
