// Channels with their 24 parameters, their measurements, and the verification points of a
// process stage.

#include "db/channel_store.h"

#include "db/browse_query.h"
#include "db/stored_values.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

// Measurement rows of a point: the readings, the cold-junction temperature, the maximum deviation.
enum MeasureValueType : int { ValueReading = 0, ValueColdJunction = 1, ValueMaxDeviation = 2 };

// Parameters 0-23 of a channel. The slot members (signal, thermocouple type, nominal) are
// those of the process's device type; any other device type stores 0 there.
std::array<double, kChannelParamCount> ChannelParamValues(const TMeasureChannel& c, int deviceType)
{
    // The index in this array is the stored Param_Number: value n is written as parameter n and
    // read back as v[n] by ApplyChannelParamValues, so both functions must list the members in the
    // same order.
    return {double(c.SignalType(deviceType)), double(c.SkipCount), c.LowSignal, c.HighSignal,
            double(c.TransferFunction), c.LowMeasure, c.HighMeasure, double(c.MeasureType),
            c.MaxError, double(c.View), double(c.Precision), double(c.TcType(deviceType)),
            double(c.TcClass), double(c.TcjChannel), c.TcjValue, double(c.RtdType),
            double(c.RtdMake), double(c.RtdClass), double(c.RtdNominal(deviceType)), double(c.WireScheme),
            double(c.EtalonRef), double(c.EtalonNumber), double(c.VoltRange), double(c.ResistRange)};
}

void ApplyChannelParamValues(TMeasureChannel& c, int deviceType, const TParamValues& v)
{
    // Stored values come back as doubles, so each small field is narrowed with TruncatedTo. The
    // setters that take the device type write only that type's slot.
    c.SetSignalType(deviceType, TruncatedTo<uint8_t>(v[0]));
    c.SkipCount = TruncatedTo<uint8_t>(v[1]);
    c.LowSignal = v[2];
    c.HighSignal = v[3];
    c.TransferFunction = TruncatedTo<uint8_t>(v[4]);
    c.LowMeasure = v[5];
    c.HighMeasure = v[6];
    c.MeasureType = TruncatedTo<uint8_t>(v[7]);
    c.MaxError = v[8];
    c.View = TruncatedTo<uint8_t>(v[9]);
    c.Precision = TruncatedTo<uint8_t>(v[10]);
    c.SetTcType(deviceType, TruncatedTo<uint8_t>(v[11]));
    c.TcClass = TruncatedTo<uint8_t>(v[12]);
    c.TcjChannel = TruncatedTo<uint8_t>(v[13]);
    c.TcjValue = v[14];
    c.RtdType = TruncatedTo<uint8_t>(v[15]);
    c.RtdMake = TruncatedTo<uint8_t>(v[16]);
    c.RtdClass = TruncatedTo<uint8_t>(v[17]);
    c.SetRtdNominal(deviceType, TruncatedTo<uint8_t>(v[18]));
    c.WireScheme = TruncatedTo<uint8_t>(v[19]);
    // The two etalon references are row identifiers, so they are read through v.Id rather than
    // narrowed from a double.
    c.EtalonRef = v.Id(20);
    c.EtalonNumber = v.Id(21);
    c.VoltRange = TruncatedTo<uint8_t>(v[22]);
    c.ResistRange = TruncatedTo<uint8_t>(v[23]);
}

// The values the channel row is written with, by insert and update alike.
TSqlParams ChannelRowParams(const TMeasureChannel& channel, const TCalibrator& process)
{
    // The party comes from the process and the stage from the channel. The reserve columns are
    // always written as 0 or an empty string, and ChanDateTime is split into separate date and
    // time columns.
    return {{QStringLiteral("Party_ID"), process.PartyId},
            {QStringLiteral("Stage_ID"), channel.Stage},
            {QStringLiteral("Reserve1_ID"), 0},
            {QStringLiteral("Reserve2_ID"), 0},
            {QStringLiteral("Channel_Number"), channel.ChannelNumber},
            {QStringLiteral("Serial"), channel.Serial},
            {QStringLiteral("Units"), channel.Units},
            {QStringLiteral("Reserve1"), QString()},
            {QStringLiteral("Reserve2"), QString()},
            {QStringLiteral("Reserve3"), QString()},
            {QStringLiteral("Chan_Date"), StoredDate(channel.ChanDateTime)},
            {QStringLiteral("Chan_Time"), StoredTime(channel.ChanDateTime)}};
}

TSqlParams PointRowParams(const TTemperPointSettings& point)
{
    // Unlike the channel row, the party is taken from the point itself. Deleted is always 0, so
    // UpdatePoint also clears a deletion mark on the row it rewrites.
    return {{QStringLiteral("Party_ID"), point.PartyId},
            {QStringLiteral("Stage_ID"), point.Stage},
            {QStringLiteral("Point_Number"), point.PointNumber},
            {QStringLiteral("Target_Value"), double(point.TargetValue)},
            {QStringLiteral("Max_Target_Error"), double(point.MaxTargetError)},
            {QStringLiteral("Max_Travel"), double(point.MaxTravel)},
            {QStringLiteral("Etalon_Type"), point.EtalonType},
            {QStringLiteral("Etalon_Channel"), point.EtalonChannel},
            {QStringLiteral("ETR_Sense"), point.EtrSense},
            {QStringLiteral("Sluch_Eff_RTD"), point.SluchEffRtd},
            {QStringLiteral("Sluch_Eff_Thermo"), point.SluchEffThermo},
            {QStringLiteral("Deleted"), 0}};
}

// The members of a point from its Point_Param_Table row.
void ApplyPointRow(TTemperPointSettings& point, const QVariantMap& row)
{
    // Keys are upper case because the database names its columns that way. A column absent from
    // the map gives a null variant, which reads as 0. Numeric columns are narrowed by plain casts
    // to the member types.
    point.PartyId = row.value(QStringLiteral("PARTY_ID")).toLongLong();
    point.Stage = uint8_t(row.value(QStringLiteral("STAGE_ID")).toInt());
    point.Id = row.value(QStringLiteral("ID")).toLongLong();
    point.PointNumber = int16_t(row.value(QStringLiteral("POINT_NUMBER")).toInt());
    point.TargetValue = float(row.value(QStringLiteral("TARGET_VALUE")).toDouble());
    point.MaxTargetError = float(row.value(QStringLiteral("MAX_TARGET_ERROR")).toDouble());
    point.MaxTravel = float(row.value(QStringLiteral("MAX_TRAVEL")).toDouble());
    point.EtalonType = uint8_t(row.value(QStringLiteral("ETALON_TYPE")).toInt());
    point.EtalonChannel = uint8_t(row.value(QStringLiteral("ETALON_CHANNEL")).toInt());
    point.EtrSense = row.value(QStringLiteral("ETR_SENSE")).toDouble();
    point.SluchEffRtd = row.value(QStringLiteral("SLUCH_EFF_RTD")).toDouble();
    point.SluchEffThermo = row.value(QStringLiteral("SLUCH_EFF_THERMO")).toDouble();
}

// The identifiers a query lists; empty when it failed, and then `ok` (when given) is false.
std::vector<TRowId> IdList(TDatabase& db, const QString& sql, const TSqlParams& params, const QString& column,
                           bool* ok = nullptr)
{
    std::vector<TRowId> ids;
    const bool read = db.Select(sql, params, [&](const QSqlQuery& row) { ids.push_back(row.value(column).toLongLong()); });
    // A select that fails partway may already have pushed identifiers, so they are dropped to keep
    // the result empty on failure.
    if (!read)
        ids.clear();
    if (ok)
        *ok = read;
    return ids;
}

int CountOrZero(const std::optional<QVariant>& count)
{
    // A failed read counts as 0, which callers treat the same as no rows.
    return count ? count->toInt() : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// channels

bool TChannelStore::ListChannels(TBrowseQuery& list, TRowId partyId, int stage)
{
    // Ordered by channel number for display. The key column is CHAN_ID, so Locate moves the cursor
    // by channel identifier.
    return Db.OpenList(list,
                      QStringLiteral("select * from CHANNEL_TABLE where DELETED=:Deleted AND  PARTY_ID=:PartyNumber AND "
                                     "STAGE_ID=:StageNumber \nORDER BY CHANNEL_NUMBER"),
                      {{QStringLiteral("Deleted"), 0},
                       {QStringLiteral("PartyNumber"), partyId},
                       {QStringLiteral("StageNumber"), stage}},
                      QStringLiteral("CHAN_ID"));
}

std::vector<TRowId> TChannelStore::ChannelIds(TRowId partyId, int stage)
{
    // Ordered by identifier, unlike ListChannels, which orders by channel number.
    return IdList(Db,
                  QStringLiteral("SELECT * FROM Channel_Table WHERE Deleted = :Deleted AND Party_ID=:PartyNumber AND "
                                 "Stage_ID=:StageNumber ORDER BY Chan_ID"),
                  {{QStringLiteral("Deleted"), 0},
                   {QStringLiteral("PartyNumber"), partyId},
                   {QStringLiteral("StageNumber"), stage}},
                  QStringLiteral("Chan_ID"));
}

bool TChannelStore::LoadChannel(TMeasureChannel& channel, const TCalibrator& process, TRowId chanId)
{
    // The snapshot object lives until return, so every read below runs while it is held.
    TReadSnapshot snapshot(Db);
    QVariantMap row;
    bool ok = Db.Select(QStringLiteral("SELECT * FROM CHANNEL_Table WHERE Chan_Id = :CurrentId"),
                     {{QStringLiteral("CurrentId"), chanId}}, [&](const QSqlQuery& q) {
                         // Only the first row found is used. With no row, the header fields are
                         // set from an empty map and become zeros and empty strings.
                         if (row.isEmpty())
                             row = RowValues(q);
                     });
    if (ok) {
        channel.ChanId = row.value(QStringLiteral("CHAN_ID")).toLongLong();
        channel.Stage = uint8_t(row.value(QStringLiteral("STAGE_ID")).toInt());
        channel.ChannelNumber = uint8_t(row.value(QStringLiteral("CHANNEL_NUMBER")).toInt());
        channel.Serial = row.value(QStringLiteral("SERIAL")).toString();
        channel.Units = row.value(QStringLiteral("UNITS")).toString();
        channel.ChanDateTime = JoinedDateTime(row.value(QStringLiteral("CHAN_DATE")), row.value(QStringLiteral("CHAN_TIME")));
    }
    // The kChannelParamCount values are ordered by Param_Number and applied only when that read
    // succeeds. Otherwise the channel keeps its earlier parameter members.
    TParamValues values;
    const bool params = Db.LoadParamValues(QStringLiteral("SELECT * FROM Chan_Param_TABLE WHERE Chan_ID=:CurrentID ORDER BY Param_Number"),
                                        {{QStringLiteral("CurrentID"), chanId}}, QStringLiteral("Param_Value"),
                                        kChannelParamCount, values);
    if (params)
        ApplyChannelParamValues(channel, process.DeviceType, values);
    ok = ok && params;
    // The measurements do not change the result: a channel without them is still a channel.
    LoadMeasures(channel);
    return ok;
}

bool TChannelStore::LoadChannels(TCalibrator& process)
{
    // Three statements whatever the size of the process: the channel rows, then all their
    // parameters and all their measurements, each found through the index on its owner.
    // Any failed statement fails the load and leaves the process's channels as they were.
    TReadSnapshot snapshot(Db);
    // The same Deleted, party and stage filter drives all three statements, so each of them sees
    // the same set of channels.
    const TSqlParams owner{{QStringLiteral("Deleted"), 0},
                           {QStringLiteral("PartyID"), process.PartyId},
                           {QStringLiteral("StageID"), process.General.Stage}};
    // Built aside and moved into the process only at the very end. This is how a failed statement
    // leaves the process's channels untouched.
    TMeasureChannelVector channels;
    // Maps a channel identifier to its index in channels. The two later statements use it to route
    // each row to its channel.
    std::unordered_map<TRowId, size_t> byId;
    // Each statement finds its rows through the owner's index and sorts only them: the
    // channel is the driving table of the joins (a left join keeps the engine from walking a
    // whole table of readings), and "+ 0" keeps it from walking a whole primary key in order.
    // A load then takes the same time with one process stored or with thousands.
    if (!Db.Select(QStringLiteral("SELECT * FROM Channel_Table WHERE Deleted=:Deleted AND Party_ID=:PartyID AND "
                               "Stage_ID=:StageID ORDER BY Chan_ID + 0"),
                owner, [&](const QSqlQuery& q) {
                    const QVariantMap row = RowValues(q);
                    TMeasureChannel channel;
                    channel.ChanId = row.value(QStringLiteral("CHAN_ID")).toLongLong();
                    channel.Stage = uint8_t(row.value(QStringLiteral("STAGE_ID")).toInt());
                    channel.ChannelNumber = uint8_t(row.value(QStringLiteral("CHANNEL_NUMBER")).toInt());
                    channel.Serial = row.value(QStringLiteral("SERIAL")).toString();
                    channel.Units = row.value(QStringLiteral("UNITS")).toString();
                    channel.ChanDateTime = JoinedDateTime(row.value(QStringLiteral("CHAN_DATE")),
                                                          row.value(QStringLiteral("CHAN_TIME")));
                    byId.emplace(channel.ChanId, channels.size());
                    channels.push_back(std::move(channel));
                }))
        return false;
    // With no live channels, the function returns true without assigning, so process.Channels
    // keeps whatever it held before.
    if (channels.empty())
        return true;

    // Every channel starts with kChannelParamCount zeros, so a parameter that has no row reads as
    // 0.
    std::vector<TParamValues> params(channels.size());
    for (TParamValues& values : params)
        values.Raw.assign(size_t(kChannelParamCount), 0.0);
    // filled[i] is the next slot of channel i. Rows arrive ordered by Param_Number, so the n-th
    // row found fills slot n whatever number it carries. Example: rows numbered 0, 1 and 3 fill
    // slots 0, 1 and 2, and slot 3 stays 0.
    std::vector<size_t> filled(channels.size(), 0);
    if (!Db.Select(QStringLiteral("SELECT p.Chan_ID, p.Param_Value FROM Channel_Table c LEFT JOIN Chan_Param_Table p ON "
                               "p.Chan_ID = c.Chan_ID WHERE c.Deleted=:Deleted AND c.Party_ID=:PartyID AND "
                               "c.Stage_ID=:StageID ORDER BY p.Chan_ID, p.Param_Number"),
                owner, [&](const QSqlQuery& q) {
                    // The left join gives a channel without parameters one row whose Chan_ID is
                    // null and reads as 0. That row is skipped unless some channel has identifier
                    // 0.
                    const auto at = byId.find(q.value(0).toLongLong());
                    if (at == byId.end())
                        return;
                    size_t& next = filled[at->second];
                    // Rows beyond kChannelParamCount are ignored instead of growing the array.
                    if (next < params[at->second].Raw.size())
                        params[at->second].Raw[next++] = q.value(1).toDouble();
                }))
        return false;
    for (size_t i = 0; i < channels.size(); ++i)
        ApplyChannelParamValues(channels[i], process.DeviceType, params[i]);

    // Readings in the order they were stored; the cold-junction temperature and the maximum
    // deviation of a position are its first rows of their kind. Positions run from 0 to the
    // highest stored one, a gap giving an empty position.
    std::vector<std::vector<bool>> seenColdJunction(channels.size()), seenMaxDeviation(channels.size());
    if (!Db.Select(QStringLiteral("SELECT m.Chan_ID, m.Point_Number, m.Value_Type, m.FValue FROM Channel_Table c LEFT JOIN "
                               "Measure_Table m ON m.Chan_ID = c.Chan_ID WHERE c.Deleted=:Deleted AND "
                               "c.Party_ID=:PartyID AND c.Stage_ID=:StageID ORDER BY m.Chan_ID, m.Point_Number, m.ID"),
                owner, [&](const QSqlQuery& q) {
                    const auto at = byId.find(q.value(0).toLongLong());
                    const int position = q.value(1).toInt();
                    // Negative positions are dropped, and so are the left join's null rows for a
                    // channel without measurements, through the identifier check.
                    if (at == byId.end() || position < 0)
                        return;
                    TMeasureChannel& channel = channels[at->second];
                    auto& coldSeen = seenColdJunction[at->second];
                    auto& maxSeen = seenMaxDeviation[at->second];
                    // Measures grows to the highest position seen, and both seen-flag vectors grow
                    // with it. Positions skipped in between stay default measurements with no
                    // samples.
                    if (channel.Measures.size() <= size_t(position)) {
                        channel.Measures.resize(size_t(position) + 1);
                        coldSeen.resize(size_t(position) + 1, false);
                        maxSeen.resize(size_t(position) + 1, false);
                    }
                    TMIRTMeasure& measure = channel.Measures[size_t(position)];
                    const float value = float(q.value(3).toDouble());
                    switch (q.value(2).toInt()) {
                    // Readings are appended in ID order. The second member of each sample is
                    // always 0 here.
                    case ValueReading: measure.Samples.push_back({value, 0}); break;
                    case ValueColdJunction:
                        // Only the first cold-junction row of a position is kept, and later
                        // duplicates are ignored. A separate flag is needed because 0 is itself a
                        // valid stored value.
                        if (!coldSeen[size_t(position)])
                            measure.ColdJunction = value;
                        coldSeen[size_t(position)] = true;
                        break;
                    case ValueMaxDeviation:
                        if (!maxSeen[size_t(position)])
                            measure.MaxDeviation = value;
                        maxSeen[size_t(position)] = true;
                        break;
                    // Rows of any other value type are ignored.
                    default: break;
                    }
                }))
        return false;
    process.Channels = std::move(channels);
    return true;
}

TRowId TChannelStore::LastChannelId(TRowId partyId, int stage, TMeasureChannel& channel)
{
    // Counts rows in any Deleted state for this party and stage. A failed count returns 0 at once.
    const auto count = Db.SelectValue(
        QStringLiteral("SELECT COUNT(*) FROM Channel_Table WHERE Party_ID=:CurrentPartyID AND Stage_ID=:CurrentStageID"),
        {{QStringLiteral("CurrentPartyID"), partyId}, {QStringLiteral("CurrentStageID"), stage}});
    if (!count)
        return 0;
    // With channels in this party and stage, the highest of their identifiers is taken; with none,
    // the highest identifier in the whole table. Example: a party with no channels, in a table
    // holding identifiers up to 57, returns 57.
    const auto last = count->toInt() != 0
        ? Db.SelectValue(QStringLiteral("SELECT MAX(CHAN_ID) AS LastId FROM CHANNEL_TABLE WHERE Party_ID=:PartyNo AND Stage_ID=:StageNo"),
                      {{QStringLiteral("PartyNo"), partyId}, {QStringLiteral("StageNo"), stage}})
        : Db.SelectValue(QStringLiteral("SELECT MAX(CHAN_ID) AS LastId FROM CHANNEL_TABLE"), {});
    if (!last)
        return 0;
    const TRowId id = last->toLongLong();
    int deleted = 0;
    // Reads the Deleted flag of that row. When the identifier selects nothing, deleted stays 0.
    if (!Db.Select(QStringLiteral("SELECT * FROM CHANNEL_TABLE WHERE CHAN_Id = :LastId"), {{QStringLiteral("LastId"), id}},
                [&](const QSqlQuery& row) { deleted = row.value(QStringLiteral("Deleted")).toInt(); }))
        return 0;
    // MAX over no rows is null and reads as 0. The caller's channel is reset when that last row is
    // marked deleted or no identifier was found; otherwise it is left unchanged. The identifier is
    // returned in both cases.
    if (deleted != 0 || id == 0)
        channel.Reset();
    return id;
}

bool TChannelStore::FindChannel(TMeasureChannel& channel, const TCalibrator& process)
{
    const TSqlParams params{{QStringLiteral("Party_ID"), process.PartyId},
                            {QStringLiteral("Stage_ID"), channel.Stage},
                            {QStringLiteral("Channel_Number"), channel.ChannelNumber},
                            {QStringLiteral("Deleted"), 0}};
    // The count serves only as a pre-check. A failed count reads as 0 and reports the channel as
    // not found.
    const int count = CountOrZero(Db.SelectValue(
        QStringLiteral("SELECT COUNT(*) FROM Channel_Table WHERE Party_ID=:Party_ID AND Stage_ID=:Stage_ID AND "
                       "Channel_Number=:Channel_Number AND Deleted=:Deleted"),
        params));
    if (count == 0)
        return false;
    std::optional<TRowId> id;
    // The first live row with this party, stage and channel number supplies the identifier. Only
    // channel.ChanId is set. A failed select leaves id empty and returns false.
    Db.Select(QStringLiteral("SELECT * FROM CHANNEL_Table WHERE Party_ID=:Party_ID AND Stage_ID=:Stage_ID AND "
                          "Channel_Number=:Channel_Number AND Deleted=:Deleted"),
           params, [&](const QSqlQuery& row) {
               if (!id)
                   id = row.value(QStringLiteral("Chan_ID")).toLongLong();
           });
    if (!id)
        return false;
    channel.ChanId = *id;
    return true;
}

bool TChannelStore::InsertChannel(TMeasureChannel& channel, const TCalibrator& process)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        TSqlParams row = ChannelRowParams(channel, process);
        // Deleted is added only on insert, so UpdateChannel leaves the stored mark as it is.
        row.push_back({QStringLiteral("Deleted"), 0});
        std::optional<TRowId> newId;
        // The database generates the identifier, and the RETURNING clause gives it back, read
        // through a select in a statement group.
        const bool inserted = Db.RunGroup([&](TStatementGroup& group) {
            return group.Select(
                QStringLiteral("INSERT INTO Channel_Table (Party_ID, Stage_ID, Reserve1_ID, Reserve2_ID, Channel_Number, "
                               "Serial, Units, Reserve1, Reserve2, Reserve3, Chan_Date, Chan_Time, Deleted) VALUES (:Party_ID, "
                               ":Stage_ID, :Reserve1_ID, :Reserve2_ID, :Channel_Number, :Serial, :Units, :Reserve1, :Reserve2, "
                               ":Reserve3, :Chan_Date, :Chan_Time, :Deleted) RETURNING Chan_ID"),
                row, [&](const QSqlQuery& q) { newId = q.value(0).toLongLong(); });
        });
        // Parameters and measurements go under the row just inserted and nowhere else.
        if (!inserted || !newId)
            return false;
        // The identifier goes into the caller's channel first, because the parameter and
        // measurement rows below are keyed on it.
        channel.ChanId = *newId;
        const auto values = ChannelParamValues(channel, process.DeviceType);
        // Writes one row for each parameter number from 0 to kChannelParamCount-1, with the value
        // at the same index.
        const bool params = Db.ExecuteForNumbers(
            QStringLiteral("INSERT INTO Chan_Param_Table (Chan_ID, Param_Number, Param_Value, Deleted) VALUES (:Chan_ID, "
                           ":Param_Number, :Param_Value, :Deleted)"),
            kChannelParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Chan_ID"), channel.ChanId},
                                  {QStringLiteral("Param_Number"), number},
                                  {QStringLiteral("Param_Value"), values[size_t(number)]},
                                  {QStringLiteral("Deleted"), 0}};
            });
        // SaveMeasures is evaluated first and always runs. On a new channel nothing is stored yet,
        // so every position is inserted. Either failure fails the unit.
        return SaveMeasures(channel) && params;
    });
}

bool TChannelStore::UpdateChannel(const TMeasureChannel& channel, const TCalibrator& process)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        TSqlParams row = ChannelRowParams(channel, process);
        // CurrentId selects the row. All other columns are rewritten from the same values an
        // insert would use, except Deleted.
        row.push_back({QStringLiteral("CurrentId"), channel.ChanId});
        const bool header = Db.Execute(
            QStringLiteral("UPDATE Channel_Table SET Party_ID=:Party_ID, Stage_ID=:Stage_ID, Reserve1_ID=:Reserve1_ID, "
                           "Reserve2_ID=:Reserve2_ID, Channel_Number=:Channel_Number, Serial=:Serial, Units=:Units, "
                           "Reserve1=:Reserve1, Reserve2=:Reserve2, Reserve3=:Reserve3, Chan_Date=:Chan_Date, "
                           "Chan_Time=:Chan_Time WHERE Chan_ID = :CurrentId"),
            row);
        const auto values = ChannelParamValues(channel, process.DeviceType);
        // Updates the existing parameter rows by number. A parameter that has no row is not
        // created here.
        const bool params = Db.ExecuteForNumbers(
            QStringLiteral("UPDATE Chan_Param_Table SET Param_Value=:Param_Value where Chan_ID = :CurrentId AND Param_Number=:Param_Number"),
            kChannelParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Param_Value"), values[size_t(number)]},
                                  {QStringLiteral("CurrentId"), channel.ChanId},
                                  {QStringLiteral("Param_Number"), number}};
            });
        // All three writes run whatever the earlier ones returned, and their combined result
        // decides the unit.
        const bool measures = SaveMeasures(channel);
        return header && params && measures;
    });
}

bool TChannelStore::DeleteChannel(TRowId chanId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        // Marked only: the row stays, the lists no longer show it.
        const bool header = Db.Execute(QStringLiteral("UPDATE Channel_Table SET Deleted=:Deleted WHERE Chan_ID=:ChanNo"),
                                    {{QStringLiteral("Deleted"), 1}, {QStringLiteral("ChanNo"), chanId}});
        // Every parameter row is marked, number by number. The measurement rows stay as they are.
        const bool params = Db.ExecuteForNumbers(
            QStringLiteral("UPDATE Chan_Param_Table SET Deleted=:Deleted WHERE (Chan_ID=:ChanNo) AND (Param_Number=:ParameterNumber)"),
            kChannelParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Deleted"), 1},
                                  {QStringLiteral("ChanNo"), chanId},
                                  {QStringLiteral("ParameterNumber"), number}};
            });
        return header && params;
    });
}

bool TChannelStore::RemoveChannelsOfParty(TRowId partyId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        // Every stage, live or marked deleted: the channels go for good.
        std::vector<TRowId> ids;
        if (!Db.Select(QStringLiteral("SELECT * FROM Channel_Table WHERE Party_ID=:PartyID ORDER BY Chan_ID"),
                    {{QStringLiteral("PartyID"), partyId}},
                    [&](const QSqlQuery& row) { ids.push_back(row.value(QStringLiteral("Chan_ID")).toLongLong()); }))
            return false;
        bool ok = true;
        for (TRowId chanId : ids) {
            // A channel whose measurements could not all be removed keeps its row and its
            // parameters, so that nothing is left behind without an owner.
            bool removed = true;
            // -1 means the position count failed, which fails this channel. 0 means there are no
            // measurements, and the loop is skipped.
            const int positions = StoredPointPositions(chanId);
            removed = positions >= 0;
            // Positions are removed from 0 up to the highest stored one, stopping at the first
            // failure.
            for (int position = 0; removed && position < positions; ++position)
                removed = DeleteMeasuresOfPoint(chanId, position);
            // Parameters are removed before the channel row, and each step runs only when all
            // earlier ones succeeded.
            removed = removed && Db.Execute(QStringLiteral("DELETE FROM Chan_Param_Table WHERE Chan_ID=:ChanID"),
                                         {{QStringLiteral("ChanID"), chanId}});
            removed = removed && Db.Execute(QStringLiteral("DELETE FROM Channel_Table WHERE Chan_ID=:ChanID"),
                                         {{QStringLiteral("ChanID"), chanId}});
            // A failed channel does not stop the others from being removed, but the unit's result
            // becomes false.
            ok = ok && removed;
        }
        return ok;
    });
}

bool TChannelStore::ListChannelParams(TBrowseQuery& list, TRowId chanId)
{
    // Keyed by PARAM_NUMBER, so Locate in this list moves to a parameter by its number, not by a
    // row identifier.
    return Db.OpenList(list,
                      QStringLiteral("select * from CHAN_PARAM_TABLE where DELETED=:Deleted AND  Chan_ID=:ChannelNumber ORDER BY Param_NUMBER"),
                      {{QStringLiteral("Deleted"), 0}, {QStringLiteral("ChannelNumber"), chanId}},
                      QStringLiteral("PARAM_NUMBER"));
}

// ---------------------------------------------------------------------------
// measurements

int TChannelStore::MeasureRowCount(TRowId chanId)
{
    // Counts the rows of every value type at every position.
    return CountOrZero(Db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Measure_Table WHERE Chan_ID=:Chan_ID"),
                                   {{QStringLiteral("Chan_ID"), chanId}}));
}

int TChannelStore::StoredPointPositions(TRowId chanId)
{
    // Positions run from 0 to the highest stored one; a gap still counts as a position.
    const auto last = Db.SelectValue(QStringLiteral("SELECT MAX(Point_Number) AS LastNo FROM Measure_Table WHERE Chan_ID=:Chan_ID"),
                                  {{QStringLiteral("Chan_ID"), chanId}});
    if (!last)
        return -1;
    // MAX over no rows is null, which gives 0 positions. Example: a highest stored Point_Number of
    // 4 gives 5 positions, 0 to 4, whether or not each of them has rows.
    return last->isNull() ? 0 : last->toInt() + 1;
}

bool TChannelStore::DeleteMeasuresOfPoint(TRowId chanId, int position)
{
    // Removes the rows of every value type at that position.
    return Db.Execute(QStringLiteral("DELETE FROM Measure_Table WHERE Chan_ID=:Chan_ID AND Point_Number=:Point_Number"),
                   {{QStringLiteral("Chan_ID"), chanId}, {QStringLiteral("Point_Number"), position}});
}

bool TChannelStore::LoadMeasure(TMIRTMeasure& measure, TRowId chanId, int position)
{
    // Cleared first so that a reused measurement does not keep old readings.
    measure.Samples.clear();
    // The three selects run as one statement group, and any failure returns false.
    return Db.RunGroup([&](TStatementGroup& group) {
        auto params = [&](int type) {
            return TSqlParams{{QStringLiteral("Chan_ID"), chanId},
                              {QStringLiteral("Point_Number"), position},
                              {QStringLiteral("Value_type"), type}};
        };
        if (!group.Select(QStringLiteral("SELECT * FROM Measure_Table WHERE Chan_ID=:Chan_ID AND Point_Number=:Point_Number "
                                         "AND Value_type=:Value_type ORDER BY ID"),
                          params(ValueReading), [&](const QSqlQuery& row) {
                              measure.Samples.push_back({float(row.value(QStringLiteral("FValue")).toDouble()), 0});
                          }))
            return false;
        const QString single = QStringLiteral(
            "SELECT * FROM Measure_Table WHERE Chan_ID=:Chan_ID AND Point_Number=:Point_Number AND Value_type=:Value_type");
        // The target takes the first row of the given type, or 0 when there is none.
        auto firstValue = [&](int type, float& target) {
            std::optional<float> value;
            const bool ok = group.Select(single, params(type), [&](const QSqlQuery& row) {
                if (!value)
                    value = float(row.value(QStringLiteral("FValue")).toDouble());
            });
            target = value.value_or(0.0f);
            return ok;
        };
        if (!firstValue(ValueColdJunction, measure.ColdJunction))
            return false;
        // The flag is not among the stored columns, so every load sets it to 0.
        measure.ColdJunctionFlag = 0;
        return firstValue(ValueMaxDeviation, measure.MaxDeviation);
    });
}

bool TChannelStore::LoadMeasures(TMeasureChannel& channel)
{
    // Loads position by position. A position inside a gap gives a measurement with no samples and
    // zero values.
    channel.Measures.clear();
    const int positions = StoredPointPositions(channel.ChanId);
    for (int position = 0; position < positions; ++position) {
        TMIRTMeasure measure;
        if (!LoadMeasure(measure, channel.ChanId, position))
            return false;
        channel.Measures.push_back(std::move(measure));
    }
    // A failed position count returns false with no measurements. Zero positions succeed with an
    // empty list.
    return positions >= 0;
}

bool TChannelStore::InsertMeasure(const TMIRTMeasure& measure, TRowId chanId, int position)
{
    const QString sql = QStringLiteral("INSERT INTO Measure_Table (Chan_ID, Point_Number, Value_Type, FValue, FEmpty) VALUES "
                                       "(:Chan_ID, :Point_Number, :Value_Type, :FValue, :FEmpty)");
    auto params = [&](int type, float value) {
        return TSqlParams{{QStringLiteral("Chan_ID"), chanId},
                          {QStringLiteral("Point_Number"), position},
                          {QStringLiteral("Value_Type"), type},
                          {QStringLiteral("FValue"), double(value)},
                          {QStringLiteral("FEmpty"), 0}};
    };
    // Readings are written first, in Samples order, then one cold-junction row and one
    // maximum-deviation row. Their IDs keep that order for the loaders. FEmpty is always 0.
    return Db.RunGroup([&](TStatementGroup& group) {
        for (const TMIRTMeasureRec& sample : measure.Samples) {
            if (!group.Exec(sql, params(ValueReading, sample.Value)))
                return false;
        }
        return group.Exec(sql, params(ValueColdJunction, measure.ColdJunction)) &&
               group.Exec(sql, params(ValueMaxDeviation, measure.MaxDeviation));
    });
}

bool TChannelStore::SaveMeasures(const TMeasureChannel& channel)
{
    // Only the positions whose rows differ from those stored are written again: a re-save of
    // a completed process leaves its readings where they are.
    using TRows = std::vector<std::pair<int, double>>;   // value type and value, in stored order
    return Db.AsUnit([&] {
        std::vector<TRows> stored;
        // Groups everything stored for the channel by position, in insertion order, in the same
        // (type, value) shape that rowsOf builds.
        if (!Db.Select(QStringLiteral("SELECT Point_Number, Value_Type, FValue FROM Measure_Table WHERE Chan_ID=:Chan_ID "
                                   "ORDER BY Point_Number, ID"),
                    {{QStringLiteral("Chan_ID"), channel.ChanId}}, [&](const QSqlQuery& q) {
                        const int position = q.value(0).toInt();
                        if (position < 0)
                            return;
                        if (stored.size() <= size_t(position))
                            stored.resize(size_t(position) + 1);
                        stored[size_t(position)].push_back({q.value(1).toInt(), q.value(2).toDouble()});
                    }))
            return false;
        // Builds the rows a measurement would be stored as, in the order InsertMeasure writes
        // them. Equality with the stored rows therefore means that nothing at that position needs
        // writing.
        auto rowsOf = [](const TMIRTMeasure& measure) {
            TRows rows;
            for (const TMIRTMeasureRec& sample : measure.Samples)
                rows.push_back({ValueReading, double(sample.Value)});
            rows.push_back({ValueColdJunction, double(measure.ColdJunction)});
            rows.push_back({ValueMaxDeviation, double(measure.MaxDeviation)});
            return rows;
        };
        // Walks the longer of the stored and in-memory position lists. Example: with 3 positions
        // stored and 2 in memory, positions 0 and 1 are compared and rewritten if they changed,
        // and position 2 is deleted.
        const size_t positions = std::max(stored.size(), channel.Measures.size());
        for (size_t position = 0; position < positions; ++position) {
            // A position with no stored rows counts as not stored, so it is only inserted.
            const bool isStored = position < stored.size() && !stored[position].empty();
            const bool isNew = position < channel.Measures.size();
            if (isStored && isNew && stored[position] == rowsOf(channel.Measures[position]))
                continue;
            // A changed position is deleted whole and then inserted again. A position that is only
            // stored is deleted, and one that is only in memory is inserted.
            if (isStored && !DeleteMeasuresOfPoint(channel.ChanId, int(position)))
                return false;
            if (isNew && !InsertMeasure(channel.Measures[position], channel.ChanId, int(position)))
                return false;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// points

bool TChannelStore::ListPoints(TBrowseQuery& list, const TCalibrator& process)
{
    // Keyed by the row ID, so Locate moves to a point by its identifier.
    return Db.OpenList(list,
                      QStringLiteral("select * from POINT_PARAM_TABLE where Deleted=:Deleted AND Party_ID=:PartyID AND "
                                     "Stage_ID=:StageID\nORDER BY ID"),
                      {{QStringLiteral("Deleted"), 0},
                       {QStringLiteral("PartyID"), process.PartyId},
                       {QStringLiteral("StageID"), process.General.Stage}},
                      QStringLiteral("ID"));
}

std::vector<TRowId> TChannelStore::PointIds(TRowId partyId, int stage)
{
    return IdList(Db,
                  QStringLiteral("SELECT * FROM Point_Param_Table WHERE Deleted = :Deleted AND Party_ID=:PartyNumber AND "
                                 "Stage_ID=:StageNumber ORDER BY ID"),
                  {{QStringLiteral("Deleted"), 0},
                   {QStringLiteral("PartyNumber"), partyId},
                   {QStringLiteral("StageNumber"), stage}},
                  QStringLiteral("ID"));
}

bool TChannelStore::LoadPoint(TTemperPointSettings& point, TRowId pointId)
{
    QVariantMap row;
    // Only the first row found is kept. With no row, the point is set from an empty map.
    if (!Db.Select(QStringLiteral("SELECT * FROM Point_Param_Table WHERE ID = :CurrentId"),
                {{QStringLiteral("CurrentId"), pointId}}, [&](const QSqlQuery& q) {
                    if (row.isEmpty())
                        row = RowValues(q);
                }))
        return false;
    ApplyPointRow(point, row);
    return true;
}

bool TChannelStore::LoadPoints(TCalibrator& process)
{
    // One statement through the index on the owner. "ID + 0" keeps the engine from walking
    // the whole primary-key index for the order.
    TTemperPointSettingsVector points;
    if (!Db.Select(QStringLiteral("SELECT * FROM Point_Param_Table WHERE Deleted=:Deleted AND Party_ID=:PartyID AND "
                               "Stage_ID=:StageID ORDER BY ID + 0"),
                {{QStringLiteral("Deleted"), 0},
                 {QStringLiteral("PartyID"), process.PartyId},
                 {QStringLiteral("StageID"), process.General.Stage}},
                [&](const QSqlQuery& q) {
                    TTemperPointSettings point;
                    ApplyPointRow(point, RowValues(q));
                    points.push_back(point);
                }))
        return false;
    // An empty result leaves the process's earlier points in place instead of clearing them.
    if (!points.empty())
        process.Points = std::move(points);
    return true;
}

bool TChannelStore::PointExists(TTemperPointSettings& point, const TCalibrator& process)
{
    const TSqlParams params{{QStringLiteral("Party_ID"), process.PartyId},
                            {QStringLiteral("Stage_ID"), point.Stage},
                            {QStringLiteral("Point_Number"), point.PointNumber}};
    // Counts points in any Deleted state, with the party taken from the process rather than from
    // the point.
    if (CountOrZero(Db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Point_Param_Table WHERE Party_ID=:Party_ID AND "
                                               "Stage_ID=:Stage_ID AND Point_Number=:Point_Number"),
                                params)) == 0)
        return false;
    std::optional<TRowId> id;
    Db.Select(QStringLiteral("SELECT * FROM Point_Param_Table WHERE Party_ID=:Party_ID AND Stage_ID=:Stage_ID AND "
                          "Point_Number=:Point_Number"),
           params, [&](const QSqlQuery& row) {
               if (!id)
                   id = row.value(QStringLiteral("ID")).toLongLong();
           });
    if (!id)
        return false;
    // Only the identifier is written into the point.
    point.Id = *id;
    return true;
}

int TChannelStore::LastPointNumber(const TCalibrator& process)
{
    // No matching point gives a null MAX, which reads as 0, the same as a failed read.
    return CountOrZero(Db.SelectValue(
        QStringLiteral("SELECT MAX(Point_Number) AS LastNo FROM Point_Param_Table WHERE Deleted=:Deleted AND "
                       "Party_ID=:PartyID AND Stage_ID=:StageID"),
        {{QStringLiteral("Deleted"), 0},
         {QStringLiteral("PartyID"), process.PartyId},
         {QStringLiteral("StageID"), process.General.Stage}}));
}

int TChannelStore::CountPoints(TRowId partyId, int stage)
{
    // Counts live points only, unlike PointExists.
    return CountOrZero(Db.SelectValue(
        QStringLiteral("SELECT COUNT(*) FROM Point_Param_Table WHERE Party_ID=:PartyID AND Stage_ID=:StateID AND Deleted=:Deleted"),
        {{QStringLiteral("PartyID"), partyId}, {QStringLiteral("StateID"), stage}, {QStringLiteral("Deleted"), 0}}));
}

TRowId TChannelStore::FindPointId(TRowId partyId, int stage, int pointNumber)
{
    // Rows marked deleted are included. The first identifier found is returned, or 0 when there is
    // none or the read failed.
    const std::vector<TRowId> ids = IdList(
        Db,
        QStringLiteral("SELECT * FROM Point_Param_Table WHERE Party_ID = :PartyID AND Stage_ID = :StageID AND Point_Number = :Point_Number"),
        {{QStringLiteral("PartyID"), partyId}, {QStringLiteral("StageID"), stage}, {QStringLiteral("Point_Number"), pointNumber}},
        QStringLiteral("ID"));
    return ids.empty() ? 0 : ids.front();
}

bool TChannelStore::InsertPoint(const TTemperPointSettings& point)
{
    // Party and stage come from the point. The new identifier is not read back.
    return Db.Execute(QStringLiteral("INSERT INTO Point_Param_Table (Party_ID, Stage_ID, Point_Number, Target_Value, "
                                  "Max_Target_Error, Max_Travel, Etalon_Type, Etalon_Channel, ETR_Sense, Sluch_Eff_RTD, "
                                  "Sluch_Eff_Thermo, Deleted) VALUES (:Party_ID, :Stage_ID, :Point_Number, :Target_Value, "
                                  ":Max_Target_Error, :Max_Travel, :Etalon_Type, :Etalon_Channel, :ETR_Sense, "
                                  ":Sluch_Eff_RTD, :Sluch_Eff_Thermo, :Deleted)"),
                   PointRowParams(point));
}

bool TChannelStore::UpdatePoint(const TTemperPointSettings& point, TRowId pointId)
{
    TSqlParams params = PointRowParams(point);
    // The point's values are written to the row chosen by pointId, and Deleted is set back to 0.
    params.push_back({QStringLiteral("CurrentID"), pointId});
    return Db.Execute(QStringLiteral("UPDATE Point_Param_Table SET Party_ID=:Party_ID, Stage_ID=:Stage_ID, "
                                  "Point_Number=:Point_Number, Target_Value=:Target_Value, "
                                  "Max_Target_Error=:Max_Target_Error, Max_Travel=:Max_Travel, Etalon_Type=:Etalon_Type, "
                                  "Etalon_Channel=:Etalon_Channel, ETR_Sense=:ETR_Sense, Sluch_Eff_RTD=:Sluch_Eff_RTD, "
                                  "Sluch_Eff_Thermo=:Sluch_Eff_Thermo, Deleted=:Deleted where ID=:CurrentID"),
                   params);
}

bool TChannelStore::DeletePoint(TRowId partyId, int stage, int pointNumber)
{
    // Removes the rows for good, unlike DeleteChannel, which only marks them. Every row with that
    // number in the party and stage goes.
    return Db.Execute(
        QStringLiteral("DELETE FROM Point_Param_Table WHERE Party_ID=:PartyID AND Stage_ID=:StageID AND Point_Number = :PointNo"),
        {{QStringLiteral("PartyID"), partyId}, {QStringLiteral("StageID"), stage}, {QStringLiteral("PointNo"), pointNumber}});
}

bool TChannelStore::DeletePointsOfParty(TRowId partyId)
{
    // Covers every stage of the party and rows in every Deleted state.
    return Db.Execute(QStringLiteral("DELETE FROM Point_Param_Table WHERE Party_ID=:PartyID"),
                   {{QStringLiteral("PartyID"), partyId}});
}
