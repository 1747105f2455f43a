// The directories a process points into besides the reference instruments: generation
// channels, operators and calibrator units. Rows are never removed, only marked deleted.

#include "db/directory_store.h"

#include "db/browse_query.h"
#include "db/stored_values.h"

#include <array>

namespace {

// Lists the ten parameters as doubles in Param_Number order: the array index is the stored
// Param_Number. ApplyGenChannelParamValues reads them back in the same order, so the two must
// change together.
std::array<double, kGenChannelParamCount> GenChannelParamValues(const TChannelGenerate& g)
{
    return {double(g.ChannelType), double(g.Signal), double(g.VoltRange), double(g.CurrentType),
            double(g.ResistRange), double(g.RtdType), double(g.RtdNominal), double(g.TcType),
            double(g.TcjChannel), double(g.GenValue)};
}

// The inverse of GenChannelParamValues: indices 0 to 8 are converted with TruncatedTo into the
// byte fields, and index 9, GenValue, is kept as a double. `v` needs at least
// kGenChannelParamCount values, which LoadGenChannel requests.
void ApplyGenChannelParamValues(TChannelGenerate& g, const TParamValues& v)
{
    g.ChannelType = TruncatedTo<uint8_t>(v[0]);
    g.Signal = TruncatedTo<uint8_t>(v[1]);
    g.VoltRange = TruncatedTo<uint8_t>(v[2]);
    g.CurrentType = TruncatedTo<uint8_t>(v[3]);
    g.ResistRange = TruncatedTo<uint8_t>(v[4]);
    g.RtdType = TruncatedTo<uint8_t>(v[5]);
    g.RtdNominal = TruncatedTo<uint8_t>(v[6]);
    g.TcType = TruncatedTo<uint8_t>(v[7]);
    g.TcjChannel = TruncatedTo<uint8_t>(v[8]);
    g.GenValue = v[9];
}

// `params` with the certificate columns of a reference standard bound.
TSqlParams CertificateParams(const TReferenceCertificate& certificate, TSqlParams params)
{
    // `params` is taken by value, extended with the certificate number and register number trimmed
    // of surrounding blanks plus the validity as StoredValidity gives it, and returned. The
    // callers pass their own columns in and send the result to the statement.
    params.push_back({QStringLiteral("Certificate_Number"), certificate.Number.trimmed()});
    params.push_back({QStringLiteral("Valid_Until"), StoredValidity(certificate.ValidUntil)});
    params.push_back({QStringLiteral("Register_Number"), certificate.RegisterNumber.trimmed()});
    return params;
}

} // namespace

// ---------------------------------------------------------------------------
// generation channels

bool TDirectoryStore::ListGenChannels(TBrowseQuery& list, int deviceType)
{
    // Only rows not marked deleted and of the given device type are listed, ordered by CHAN_ID.
    return Db.OpenList(list,
                      QStringLiteral("select *  from GEN_CHAN_TABLE where DELETED=:Deleted AND DEVICE_TYPE=:DeviceType ORDER BY CHAN_ID"),
                      {{QStringLiteral("Deleted"), 0}, {QStringLiteral("DeviceType"), deviceType}},
                      QStringLiteral("CHAN_ID"));
}

TPickList TDirectoryStore::GenChannelPickList(int deviceType)
{
    // Each entry's key is Chan_ID and its label is the channel's Serial; deleted rows and other
    // device types are left out.
    return Db.PickList(QStringLiteral("SELECT * FROM Gen_Chan_Table WHERE Deleted = :Deleted AND Device_Type=:DeviceType ORDER BY Chan_ID"),
                    {{QStringLiteral("Deleted"), 0}, {QStringLiteral("DeviceType"), deviceType}}, QStringLiteral("Chan_ID"),
                    [](const QSqlQuery& row) { return row.value(QStringLiteral("Serial")).toString(); });
}

int TDirectoryStore::LastGenChanId()
{
    // MAX runs over every row, deleted ones and all device types included. An empty table gives
    // NULL, whose toInt() is 0, the same result as a failed query.
    const auto last = Db.SelectValue(QStringLiteral("SELECT MAX(Chan_ID) AS LastId FROM Gen_Chan_TABLE"), {});
    return last ? last->toInt() : 0;
}

int TDirectoryStore::LastGenChanIdOfDevice(TChannelGenerate& genChannel, int deviceType)
{
    const TSqlParams params{{QStringLiteral("DeviceType"), deviceType}};
    // This count includes deleted rows, so a device type whose channels were all deleted still
    // counts as having channels.
    const auto count = Db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Gen_Chan_TABLE WHERE Device_Type=:DeviceType"), params);
    if (!count)
        return 0;
    // When the device type has never had a channel, `genChannel` is reset to its defaults and 0 is
    // returned. A failed count returns 0 above without resetting it.
    if (count->toInt() == 0) {
        genChannel.ResetDefaults();
        return 0;
    }
    const auto last = Db.SelectValue(QStringLiteral("SELECT MAX(Chan_ID) AS LastId FROM Gen_Chan_TABLE WHERE Device_Type=:DeviceType"), params);
    return last ? last->toInt() : 0;
}

// Unlike LastGenChanIdOfDevice, only channels not marked deleted are counted.
int TDirectoryStore::CountGenChannels(int deviceType)
{
    const auto count = Db.SelectValue(
        QStringLiteral("SELECT COUNT(*) FROM Gen_Chan_TABLE WHERE Device_Type=:DeviceType AND Deleted=:Deleted"),
        {{QStringLiteral("DeviceType"), deviceType}, {QStringLiteral("Deleted"), 0}});
    return count ? count->toInt() : 0;
}

bool TDirectoryStore::LoadGenChannel(TChannelGenerate& genChannel, int genChanId)
{
    QVariantMap row;
    // The header row is looked up by its id alone, so a channel marked deleted still loads.
    const bool header = Db.FirstRow(QStringLiteral("SELECT * FROM Gen_Chan_Table WHERE Chan_Id = :CurrentId"), genChanId, row);
    if (!header)
        return false;
    // The header fields are written before the parameters are read, so a false result can leave
    // `genChannel` with a new Serial, Certificate and GenChanId but its old parameters.
    genChannel.Serial = row.value(QStringLiteral("SERIAL")).toString();
    genChannel.Certificate = CertificateOfRow(row);
    genChannel.GenChanId = genChanId;
    TParamValues values;
    // Ordered by Param_Number, so position i in `values` is parameter number i, as
    // ApplyGenChannelParamValues expects.
    if (!Db.LoadParamValues(QStringLiteral("SELECT * FROM Gen_Chan_Param_TABLE WHERE Gen_Chan_ID = :CurrentID ORDER BY Param_Number"),
                         {{QStringLiteral("CurrentID"), genChanId}}, QStringLiteral("Param_Value"), kGenChannelParamCount,
                         values))
        return false;
    ApplyGenChannelParamValues(genChannel, values);
    return true;
}

bool TDirectoryStore::InsertGenChannel(TChannelGenerate& genChannel, int deviceType)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        std::optional<int> newId;
        // The insert returns the new Chan_ID as a result row, and the callback takes it from
        // there.
        const bool inserted = Db.Select(
            QStringLiteral("INSERT INTO Gen_Chan_Table (Device_Type, Serial, Certificate_Number, Valid_Until, Register_Number, "
                           "Deleted) VALUES (:Device_Type, :Serial, :Certificate_Number, :Valid_Until, :Register_Number, "
                           ":Deleted) RETURNING Chan_ID"),
            CertificateParams(genChannel.Certificate,
                              {{QStringLiteral("Device_Type"), deviceType},
                               {QStringLiteral("Serial"), genChannel.Serial},
                               {QStringLiteral("Deleted"), 0}}),
            [&](const QSqlQuery& row) { newId = row.value(0).toInt(); });
        // Without a returned identifier the parameter rows would have no owner, so the unit fails
        // here.
        if (!inserted || !newId)
            return false;
        genChannel.GenChanId = *newId;
        const auto values = GenChannelParamValues(genChannel);
        // The statement runs once per parameter number; each number serves both as Param_Number
        // and as the index into `values`.
        return Db.ExecuteForNumbers(
            QStringLiteral("INSERT INTO Gen_Chan_Param_Table (Gen_Chan_ID, Param_Number, Param_Value, Deleted) VALUES "
                           "(:GenChanID, :Param_Number, :Param_Value,:Deleted)"),
            kGenChannelParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("GenChanID"), *newId},
                                  {QStringLiteral("Param_Number"), number},
                                  {QStringLiteral("Param_Value"), values[size_t(number)]},
                                  {QStringLiteral("Deleted"), 0}};
            });
    });
}

bool TDirectoryStore::UpdateGenChannel(const TChannelGenerate& genChannel, int deviceType, int genChanId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        // Device_Type is rewritten too, so an update can move a channel to another device type.
        const bool header = Db.Execute(
            QStringLiteral("UPDATE Gen_Chan_Table SET Device_Type=:Device_Type, Serial=:Serial, Certificate_Number="
                           ":Certificate_Number, Valid_Until=:Valid_Until, Register_Number=:Register_Number "
                           "where Chan_ID = :CurrentId"),
            CertificateParams(genChannel.Certificate, {{QStringLiteral("Device_Type"), deviceType},
                                                       {QStringLiteral("Serial"), genChannel.Serial},
                                                       {QStringLiteral("CurrentId"), genChanId}}));
        const auto values = GenChannelParamValues(genChannel);
        // The parameter rows are matched by channel and Param_Number; this statement runs even
        // when the header update failed.
        const bool params = Db.ExecuteForNumbers(
            QStringLiteral("UPDATE Gen_Chan_Param_Table SET Param_Value=:Parameter_Value where Gen_Chan_ID = :CurrentId AND "
                           "Param_Number=:Param_Number"),
            kGenChannelParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Parameter_Value"), values[size_t(number)]},
                                  {QStringLiteral("CurrentId"), genChanId},
                                  {QStringLiteral("Param_Number"), number}};
            });
        // Either part failing fails the whole unit.
        return header && params;
    });
}

bool TDirectoryStore::DeleteGenChannel(int genChanId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        // A soft delete: the header row and each of its parameter rows are flagged with Deleted=1,
        // and nothing is removed.
        const bool header = Db.Execute(QStringLiteral("UPDATE Gen_Chan_Table SET Deleted=:Deleted WHERE Chan_ID=:GenChanNo"),
                                    {{QStringLiteral("Deleted"), 1}, {QStringLiteral("GenChanNo"), genChanId}});
        const bool params = Db.ExecuteForNumbers(
            QStringLiteral("UPDATE Gen_Chan_Param_Table SET Deleted=:Deleted WHERE (Gen_Chan_ID=:GenChanNo) AND (Param_Number=:ParamNumber)"),
            kGenChannelParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Deleted"), 1},
                                  {QStringLiteral("GenChanNo"), genChanId},
                                  {QStringLiteral("ParamNumber"), number}};
            });
        // Both flags must be set for the unit to count as done.
        return header && params;
    });
}

// ---------------------------------------------------------------------------
// operators

bool TDirectoryStore::ListManagers(TBrowseQuery& list)
{
    // Only operators not marked deleted, ordered by ID.
    return Db.OpenList(list, QStringLiteral("select * from MANAGER_TABLE where Deleted=:Deleted\nORDER BY ID"),
                       {{QStringLiteral("Deleted"), 0}}, QStringLiteral("ID"));
}

TPickList TDirectoryStore::ManagerPickList()
{
    return Db.PickList(QStringLiteral("SELECT * FROM Manager_Table WHERE Deleted = :Deleted ORDER BY ID"),
                    {{QStringLiteral("Deleted"), 0}}, QStringLiteral("ID"), [](const QSqlQuery& row) {
                        // The label is the three name parts joined by single spaces, as "Family
                        // Name Patronymic". An empty part leaves a doubled or trailing space.
                        return row.value(QStringLiteral("Family")).toString() + QLatin1Char(' ') +
                               row.value(QStringLiteral("Name")).toString() + QLatin1Char(' ') +
                               row.value(QStringLiteral("Patronymic")).toString();
                    });
}

bool TDirectoryStore::LoadManager(int managerId, TManagerNames& names)
{
    QVariantMap row;
    // The row is looked up by id alone, deleted or not. On false, `names` is left untouched.
    if (!Db.FirstRow(QStringLiteral("SELECT * FROM Manager_Table WHERE Id = :CurrentId"), managerId, row))
        return false;
    names.Family = row.value(QStringLiteral("FAMILY")).toString();
    names.Name = row.value(QStringLiteral("NAME")).toString();
    names.Patronymic = row.value(QStringLiteral("PATRONYMIC")).toString();
    return true;
}

bool TDirectoryStore::InsertManager(const TManagerNames& names, int* newId)
{
    // The identifier comes back from the RETURNING clause of the same statement; `newId` may be
    // null when the caller does not need it.
    return Db.InsertReturningId(QStringLiteral("INSERT INTO Manager_Table (Family, Name, Patronymic, Deleted) VALUES "
                                            "(:Family,:Name,:Patronymic, :Deleted) RETURNING ID"),
                             {{QStringLiteral("Family"), names.Family},
                              {QStringLiteral("Name"), names.Name},
                              {QStringLiteral("Patronymic"), names.Patronymic},
                              {QStringLiteral("Deleted"), 0}},
                             newId);
}

bool TDirectoryStore::UpdateManager(const TManagerNames& names, int managerId)
{
    // Deleted is not touched, so an operator marked deleted stays deleted after an update.
    return Db.Execute(QStringLiteral("UPDATE Manager_Table SET Family=:Family, Name=:Name, Patronymic=:Patronymic where ID = :CurrentId"),
                   {{QStringLiteral("Family"), names.Family},
                    {QStringLiteral("Name"), names.Name},
                    {QStringLiteral("Patronymic"), names.Patronymic},
                    {QStringLiteral("CurrentId"), managerId}});
}

bool TDirectoryStore::DeleteManager(int managerId)
{
    // A soft delete: the row stays and only its flag changes.
    return Db.Execute(QStringLiteral("UPDATE Manager_Table SET Deleted=:Deleted WHERE ID=:ManNo"),
                   {{QStringLiteral("Deleted"), 1}, {QStringLiteral("ManNo"), managerId}});
}

// ---------------------------------------------------------------------------
// calibrator units

bool TDirectoryStore::ListDevices(TBrowseQuery& list, int deviceType)
{
    // Only units of the given device type that are not marked deleted, ordered by ID.
    return Db.OpenList(list,
                      QStringLiteral("select * from DEVICE_TYPE_TABLE where Deleted=:Deleted AND Device_type=:Device_type\nORDER BY ID"),
                      {{QStringLiteral("Deleted"), 0}, {QStringLiteral("Device_type"), deviceType}}, QStringLiteral("ID"));
}

TPickList TDirectoryStore::DevicePickList(const TCalibrator& process)
{
    // The device type comes from `process`, so the list matches the calibrator in use.
    return Db.PickList(QStringLiteral("SELECT * FROM Device_Type_Table WHERE Deleted = :Deleted AND Device_Type=:Device_Type ORDER BY ID"),
                    {{QStringLiteral("Deleted"), 0}, {QStringLiteral("Device_Type"), process.DeviceType}},
                    QStringLiteral("ID"), [](const QSqlQuery& row) {
                        // The label reads "№ <serial>, <commentary>".
                        return QStringLiteral("№ ") + row.value(QStringLiteral("Device_Serial")).toString() +
                               QStringLiteral(", ") + row.value(QStringLiteral("Commentary")).toString();
                    });
}

bool TDirectoryStore::LoadDevice(int deviceId, TDeviceTexts& texts)
{
    QVariantMap row;
    // The row is looked up by id alone. TypeNumber is never filled here; on false, `texts` is left
    // untouched.
    if (!Db.FirstRow(QStringLiteral("SELECT * FROM Device_Type_Table WHERE Id = :CurrentId"), deviceId, row))
        return false;
    texts.Serial = row.value(QStringLiteral("DEVICE_SERIAL")).toString();
    texts.Commentary = row.value(QStringLiteral("COMMENTARY")).toString();
    texts.Certificate = CertificateOfRow(row);
    return true;
}

bool TDirectoryStore::InsertDevice(const TCalibrator& process, const TDeviceTexts& texts, int* newId)
{
    // The device type comes from `process`; the certificate columns are added by
    // CertificateParams, and the new ID is returned through `newId` when one is given.
    return Db.InsertReturningId(QStringLiteral("INSERT INTO Device_Type_Table (Device_Type, Device_Serial, Commentary, "
                                            "Certificate_Number, Valid_Until, Register_Number, Deleted) VALUES (:Device_Type, "
                                            ":Device_Serial, :Commentary, :Certificate_Number, :Valid_Until, :Register_Number, "
                                            ":Deleted) RETURNING ID"),
                             CertificateParams(texts.Certificate, {{QStringLiteral("Device_Type"), process.DeviceType},
                                                                   {QStringLiteral("Device_Serial"), texts.Serial},
                                                                   {QStringLiteral("Commentary"), texts.Commentary},
                                                                   {QStringLiteral("Deleted"), 0}}),
                             newId);
}

bool TDirectoryStore::UpdateDevice(const TDeviceTexts& texts, int deviceId)
{
    // Device_Type and Deleted are left as stored: unlike a generation channel, an updated unit
    // keeps its device type.
    return Db.Execute(QStringLiteral("UPDATE Device_Type_Table SET Device_Serial=:Device_Serial, Commentary=:Commentary, "
                                     "Certificate_Number=:Certificate_Number, Valid_Until=:Valid_Until, "
                                     "Register_Number=:Register_Number where ID = :CurrentId"),
                      CertificateParams(texts.Certificate, {{QStringLiteral("Device_Serial"), texts.Serial},
                                                            {QStringLiteral("Commentary"), texts.Commentary},
                                                            {QStringLiteral("CurrentId"), deviceId}}));
}

bool TDirectoryStore::DeleteDevice(int deviceId)
{
    // A soft delete of the unit's row.
    return Db.Execute(QStringLiteral("UPDATE Device_Type_Table SET Deleted=:Deleted WHERE ID=:DeviceNo"),
                   {{QStringLiteral("Deleted"), 1}, {QStringLiteral("DeviceNo"), deviceId}});
}
