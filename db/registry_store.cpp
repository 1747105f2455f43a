/*
 * Keeps the registry details of calibration work: a directory of instrument types, each process's
 * verification kind and marks, each channel's type, modification and export mark, and a type
 * number for each reference item. Type rows are only marked deleted, while the other tables are
 * written with UPDATE OR INSERT matched on their keys, so saving twice still leaves one row.
 * TypeOfRow turns both directory rows and joined channel rows into a TInstrumentType.
 * LoadProcessRegistry reads the process row, then all its channels in one query, then each
 * reference item, and stops at the first failure. Multi-row saves run as one unit.
 */
#include "db/registry_store.h"

#include <QSqlQuery>

#include <map>

namespace {

// Columns are read by their upper-case names. In the joined rows of ChannelRegistries, ID is the
// type's identifier.
TInstrumentType TypeOfRow(const QSqlQuery& row)
{
    TInstrumentType type;
    type.Id = row.value(QStringLiteral("ID")).toInt();
    type.Name = row.value(QStringLiteral("TYPE_NAME")).toString();
    type.RegisterNumber = row.value(QStringLiteral("REGISTER_NUMBER")).toString();
    type.Modifications = ModificationsOf(row.value(QStringLiteral("MODIFICATIONS")).toString());
    type.IntervalMonths = row.value(QStringLiteral("INTERVAL_MONTHS")).toInt();
    return type;
}

// Blank or whitespace-only text is stored as a null string value rather than an empty one. Any
// other text is stored trimmed.
QVariant NullableText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(trimmed);
}

} // namespace

std::optional<std::vector<TInstrumentType>> TRegistryStore::InstrumentTypes()
{
    std::vector<TInstrumentType> types;
    // Live types only, sorted by name and then by ID, so equal names keep a stable order.
    if (!Db.Select(QStringLiteral("SELECT * FROM Instrument_Type_Table WHERE Deleted = :Deleted ORDER BY Type_Name, ID"),
                   {{QStringLiteral("Deleted"), 0}}, [&](const QSqlQuery& row) { types.push_back(TypeOfRow(row)); }))
        return std::nullopt;
    return types;
}

std::optional<TInstrumentType> TRegistryStore::InstrumentType(int32_t id)
{
    std::optional<TInstrumentType> found;
    // No Deleted filter is used, so a deleted type is still found by its id. A missing row and a
    // failed read both give an empty result.
    if (!Db.Select(QStringLiteral("SELECT * FROM Instrument_Type_Table WHERE ID = :CurrentId"),
                   {{QStringLiteral("CurrentId"), id}}, [&](const QSqlQuery& row) { found = TypeOfRow(row); }))
        return std::nullopt;
    return found;
}

bool TRegistryStore::SaveInstrumentType(TInstrumentType& type)
{
    // Name and register number are trimmed for both the update and the insert.
    const TSqlParams values{{QStringLiteral("Type_Name"), type.Name.trimmed()},
                            {QStringLiteral("Register_Number"), type.RegisterNumber.trimmed()},
                            {QStringLiteral("Modifications"), ModificationsText(type.Modifications)},
                            {QStringLiteral("Interval_Months"), type.IntervalMonths}};
    // A nonzero Id updates that row. Deleted is not in the SET list, so saving a deleted type does
    // not revive it.
    if (type.Id != 0) {
        TSqlParams params = values;
        params.push_back({QStringLiteral("CurrentId"), type.Id});
        return Db.Execute(QStringLiteral("UPDATE Instrument_Type_Table SET Type_Name = :Type_Name, Register_Number = "
                                         ":Register_Number, Modifications = :Modifications, Interval_Months = "
                                         ":Interval_Months WHERE ID = :CurrentId"),
                          params);
    }
    TSqlParams params = values;
    params.push_back({QStringLiteral("Deleted"), 0});
    int newId = 0;
    // A new row starts live. Its returned key is written into type.Id only when the insert
    // succeeds.
    if (!Db.InsertReturningId(QStringLiteral("INSERT INTO Instrument_Type_Table (Type_Name, Register_Number, Modifications, "
                                             "Interval_Months, Deleted) VALUES (:Type_Name, :Register_Number, "
                                             ":Modifications, :Interval_Months, :Deleted) RETURNING ID"),
                              params, &newId))
        return false;
    type.Id = newId;
    return true;
}

bool TRegistryStore::DeleteInstrumentType(int32_t id)
{
    return Db.Execute(QStringLiteral("UPDATE Instrument_Type_Table SET Deleted = :Deleted WHERE ID = :CurrentId"),
                      {{QStringLiteral("Deleted"), 1}, {QStringLiteral("CurrentId"), id}});
}

bool TRegistryStore::FindOrAddInstrumentType(TInstrumentType& type)
{
    return Db.AsUnit([&] {
        std::optional<TInstrumentType> found;
        const bool read = Db.Select(
            QStringLiteral("SELECT * FROM Instrument_Type_Table WHERE Deleted = :Deleted AND Register_Number = :Register_Number "
                           "AND Type_Name = :Type_Name ORDER BY ID"),
            {{QStringLiteral("Deleted"), 0},
             {QStringLiteral("Register_Number"), type.RegisterNumber.trimmed()},
             {QStringLiteral("Type_Name"), type.Name.trimmed()}},
            [&](const QSqlQuery& row) {
                // Several live rows may share a name and register number. Only the first by ID is
                // used.
                if (!found)
                    found = TypeOfRow(row);
            });
        if (!read)
            return false;
        if (!found) {
            // Id is cleared so that SaveInstrumentType inserts a new row instead of updating
            // whatever id the caller passed.
            type.Id = 0;
            return SaveInstrumentType(type);
        }
        // The stored type gains what the file brings; its interval is the file's when given.
        TInstrumentType merged = *found;
        // Modifications are merged in order. For example, stored {A, B} plus file {B, C} gives {A,
        // B, C}.
        for (const QString& modification : type.Modifications)
            if (!merged.Modifications.contains(modification))
                merged.Modifications << modification;
        // An interval of 0 or less in the file keeps the stored one.
        if (type.IntervalMonths > 0)
            merged.IntervalMonths = type.IntervalMonths;
        type = merged;
        // The caller's type becomes the merged one in every case. It is written back only when it
        // differs from the stored row.
        return merged == *found || SaveInstrumentType(type);
    });
}

bool TRegistryStore::ChannelRegistries(const QString& condition, TRowId id, std::map<TRowId, TChannelRegistry>& stored)
{
    // `condition` is appended to the statement as text, and :Id is the only placeholder that gets
    // bound.
    return Db.Select(QStringLiteral("SELECT r.Chan_ID, r.Instrument_Type_ID, r.Modification, r.Exported_On, r.Export_File, "
                                    "t.ID, t.Type_Name, t.Register_Number, t.Modifications, t.Interval_Months FROM "
                                    "Channel_Registry_Table r LEFT JOIN Instrument_Type_Table t ON t.ID = r.Instrument_Type_ID "
                                    "WHERE ") + condition,
                     {{QStringLiteral("Id"), id}}, [&](const QSqlQuery& row) {
                         TChannelRegistry r;
                         r.Modification = row.value(QStringLiteral("MODIFICATION")).toString();
                         r.ExportedOn = row.value(QStringLiteral("EXPORTED_ON")).toDate();
                         r.ExportFile = row.value(QStringLiteral("EXPORT_FILE")).toString();
                         // The LEFT JOIN leaves ID null when a channel has no type or its type row
                         // is gone. In that case Type keeps its default.
                         if (!row.value(QStringLiteral("ID")).isNull())
                             r.Type = TypeOfRow(row);
                         stored[row.value(QStringLiteral("CHAN_ID")).toLongLong()] = r;
                     });
}

bool TRegistryStore::LoadChannelRegistry(TMeasureChannel& channel)
{
    std::map<TRowId, TChannelRegistry> stored;
    if (!ChannelRegistries(QStringLiteral("r.Chan_ID = :Id"), channel.ChanId, stored))
        return false;
    // A channel with no registry row gets an empty TChannelRegistry, which replaces what it held.
    channel.Registry = stored.count(channel.ChanId) ? stored[channel.ChanId] : TChannelRegistry();
    return true;
}

bool TRegistryStore::LoadProcessRegistry(TCalibrator& process)
{
    // Stored is set only when a process row exists. Without one, the process's registry keeps its
    // earlier values.
    bool ok = Db.Select(QStringLiteral("SELECT * FROM Party_Registry_Table WHERE Party_ID = :Party_ID"),
                        {{QStringLiteral("Party_ID"), process.PartyId}}, [&](const QSqlQuery& row) {
                            TProcessRegistry& r = process.Registry;
                            r.Kind = row.value(QStringLiteral("VERIFICATION_KIND")).toInt() == 1 ? TVerificationKind::Primary
                                                                                                : TVerificationKind::Periodic;
                            r.MarkPassport = row.value(QStringLiteral("MARK_PASSPORT")).toInt() != 0;
                            r.MarkInstrument = row.value(QStringLiteral("MARK_INSTRUMENT")).toInt() != 0;
                            r.Sticker = row.value(QStringLiteral("STICKER_NUMBER")).toString();
                            r.Stored = true;
                        });
    // One read for every channel of the process, whatever their number.
    std::map<TRowId, TChannelRegistry> stored;
    // Skipped once the process read has failed.
    ok = ok && ChannelRegistries(QStringLiteral("r.Chan_ID IN (SELECT Chan_ID FROM Channel_Table WHERE Party_ID = :Id)"),
                                 process.PartyId, stored);
    for (TMeasureChannel& channel : process.Channels) {
        const auto it = stored.find(channel.ChanId);
        // Channels not yet stored (ChanId 0), or with no registry row, keep their registry as it
        // was.
        if (channel.ChanId != 0 && it != stored.end())
            channel.Registry = it->second;
    }
    // Each lookup is skipped after an earlier failure or for a non-positive id, so the first
    // failure stops the rest.
    const auto load = [&](TRegistryReferenceKind kind, int id, TReferenceRegistry& into) {
        if (!ok || id <= 0)
            return;
        const auto registry = ReferenceRegistry(kind, id);
        ok = registry.has_value();
        if (registry)
            into = *registry;
    };
    for (TEtalon& etalon : process.Etalons) {
        load(TRegistryReferenceKind::Thermometer, etalon.EtrId, etalon.Thermistor.Registry);
        load(TRegistryReferenceKind::Thermocouple, etalon.EtcId, etalon.Thermocouple.Registry);
    }
    load(TRegistryReferenceKind::GenerationChannel, process.GenChannel.GenChanId, process.GenChannel.Registry);
    load(TRegistryReferenceKind::CalibratorUnit, process.General.DeviceId, process.General.DeviceRegistry);
    return ok;
}

bool TRegistryStore::SaveChannelRegistry(const TMeasureChannel& channel)
{
    // The export mark is the export's alone: a save of the channel leaves it as it is.
    const TChannelRegistry& r = channel.Registry;
    // Exported_On and Export_File are not in the column list, so a channel that already has a row
    // keeps its export mark.
    return Db.Execute(QStringLiteral("UPDATE OR INSERT INTO Channel_Registry_Table (Chan_ID, Instrument_Type_ID, Modification) "
                                     "VALUES (:Chan_ID, :Instrument_Type_ID, :Modification) MATCHING (Chan_ID)"),
                      {{QStringLiteral("Chan_ID"), channel.ChanId},
                       {QStringLiteral("Instrument_Type_ID"), r.Type.Id},
                       {QStringLiteral("Modification"), NullableText(r.Modification)}});
}

bool TRegistryStore::SaveKindAndMarks(const TCalibrator& process)
{
    const TProcessRegistry& r = process.Registry;
    return Db.Execute(QStringLiteral("UPDATE OR INSERT INTO Party_Registry_Table (Party_ID, Verification_Kind, Mark_Passport, "
                                     "Mark_Instrument, Sticker_Number) VALUES (:Party_ID, :Verification_Kind, :Mark_Passport, "
                                     ":Mark_Instrument, :Sticker_Number) MATCHING (Party_ID)"),
                      {{QStringLiteral("Party_ID"), process.PartyId},
                       {QStringLiteral("Verification_Kind"), r.Kind == TVerificationKind::Primary ? 1 : 0},
                       {QStringLiteral("Mark_Passport"), r.MarkPassport ? 1 : 0},
                       {QStringLiteral("Mark_Instrument"), r.MarkInstrument ? 1 : 0},
                       {QStringLiteral("Sticker_Number"), NullableText(r.Sticker)}});
}

bool TRegistryStore::SaveProcessRegistry(const TCalibrator& process)
{
    return Db.AsUnit([&] {
        if (!SaveKindAndMarks(process))
            return false;
        // Channels with ChanId 0 have no key to match on and are skipped. The first failed save
        // fails the whole unit.
        for (const TMeasureChannel& channel : process.Channels)
            if (channel.ChanId != 0 && !SaveChannelRegistry(channel))
                return false;
        return true;
    });
}

std::optional<TReferenceRegistry> TRegistryStore::ReferenceRegistry(TRegistryReferenceKind kind, int id)
{
    TReferenceRegistry registry;
    // When there is no row, the result is a default registry with an empty TypeNumber. Only a
    // failed read gives no value.
    if (!Db.Select(QStringLiteral("SELECT * FROM Reference_Registry_Table WHERE Reference_Kind = :Kind AND Reference_ID = :Id"),
                   {{QStringLiteral("Kind"), int(kind)}, {QStringLiteral("Id"), id}}, [&](const QSqlQuery& row) {
                       registry.TypeNumber = row.value(QStringLiteral("TYPE_NUMBER")).toString();
                   }))
        return std::nullopt;
    return registry;
}

bool TRegistryStore::SaveReferenceRegistry(TRegistryReferenceKind kind, int id, const TReferenceRegistry& registry)
{
    return Db.Execute(QStringLiteral("UPDATE OR INSERT INTO Reference_Registry_Table (Reference_Kind, Reference_ID, "
                                     "Type_Number) VALUES (:Kind, :Id, :Type_Number) MATCHING (Reference_Kind, Reference_ID)"),
                      {{QStringLiteral("Kind"), int(kind)},
                       {QStringLiteral("Id"), id},
                       {QStringLiteral("Type_Number"), NullableText(registry.TypeNumber)}});
}

bool TRegistryStore::MarkExported(const std::vector<TRowId>& chanIds, const QDate& date, const QString& fileName)
{
    return Db.AsUnit([&] {
        for (const TRowId id : chanIds) {
            // Only the export columns are written. A channel with a row keeps its type and
            // modification, while a channel without one gets a row that holds just the export
            // mark. The file name is cut to kExportFileLength characters.
            if (!Db.Execute(QStringLiteral("UPDATE OR INSERT INTO Channel_Registry_Table (Chan_ID, Exported_On, Export_File) "
                                           "VALUES (:Chan_ID, :Exported_On, :Export_File) MATCHING (Chan_ID)"),
                            {{QStringLiteral("Chan_ID"), id},
                             {QStringLiteral("Exported_On"), date},
                             {QStringLiteral("Export_File"), fileName.left(kExportFileLength)}}))
                return false;
        }
        return true;
    });
}
