// The directories processes point into: reference thermometers, reference thermocouples,
// generation channels, operators and calibrator units. Directory rows are never removed,
// only marked deleted.

#include "db/data_module.h"
#include "db/stored_values.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kEtrParamCount = kRefThermistorCoeffCount;

std::array<double, kGenChannelParamCount> GenChannelParamValues(const TChannelGenerate& g)
{
    return {double(g.ChannelType), double(g.Signal), double(g.VoltRange), double(g.CurrentType),
            double(g.ResistRange), double(g.RtdType), double(g.RtdNominal), double(g.TcType),
            double(g.TcjChannel), double(g.GenValue)};
}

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

// Certificate value k of a thermocouple: EMF of pair k/2 when k is even, its temperature when odd.
double EtcParamValue(const TRefThermocoupleCertRec& cert, int number)
{
    if (number < 0 || number >= kEtcParamCount)
        return 0.0;
    return cert.Table[size_t(number / 2)][size_t(number % 2)];
}

int EtcParamCount(const TRefThermocoupleCertRec& cert)
{
    return std::min(2 * int(cert.PointCount), kEtcParamCount);
}

// One parameter row of a reference thermocouple's certificate.
const QString kInsertEtcParam = QStringLiteral("INSERT INTO ETC_Param_Table (ETC_Type, ETC_Param_Number, ETC_Param_Value, "
                                               "Deleted) VALUES (:ETC_Type_ID, :ETC_Param_Number, :ETC_Param_Value,:Deleted)");

TSqlParams EtcParamRow(int etcId, const TRefThermocoupleCertRec& cert, int number)
{
    return {{QStringLiteral("ETC_Type_ID"), etcId},
            {QStringLiteral("ETC_Param_Number"), number},
            {QStringLiteral("ETC_Param_Value"), EtcParamValue(cert, number)},
            {QStringLiteral("Deleted"), 0}};
}

// A validity date as bound: an unknown one is stored as null.
QVariant StoredValidity(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate));
}

TReferenceCertificate CertificateOfRow(const QVariantMap& row)
{
    return {row.value(QStringLiteral("CERTIFICATE_NUMBER")).toString(), row.value(QStringLiteral("VALID_UNTIL")).toDate()};
}

// The first row of a query by identifier; empty when there is none.
bool FirstRow(TDataModuleForm& db, const QString& sql, int id, QVariantMap& row)
{
    row.clear();
    bool seen = false;
    const bool ok = db.Select(sql, {{QStringLiteral("CurrentId"), id}}, [&](const QSqlQuery& q) {
        if (!seen)
            row = RowValues(q);
        seen = true;
    });
    return ok;
}

// The largest identifier of a directory and whether that row is marked deleted.
std::optional<int> LastDirectoryId(TDataModuleForm& db, const QString& maxSql, const QString& rowSql, bool& liveRow)
{
    liveRow = false;
    const auto last = db.SelectValue(maxSql, {});
    if (!last)
        return std::nullopt;
    const int id = last->toInt();
    int deleted = 0;
    if (!db.Select(rowSql, {{QStringLiteral("LastId"), id}},
                   [&](const QSqlQuery& row) { deleted = row.value(QStringLiteral("Deleted")).toInt(); }))
        return std::nullopt;
    liveRow = id != 0 && deleted == 0;
    return id;
}

} // namespace

// ---------------------------------------------------------------------------
// reference thermometers

bool TDataModuleForm::ListEtrs()
{
    return OpenBrowse(*Etrs, QStringLiteral("select * from ETR_TYPE_TABLE where Deleted=:Deleted\nORDER BY ETR_TYPE_ID"),
                      {{QStringLiteral("Deleted"), 0}});
}

int TDataModuleForm::CurrentEtrId() const
{
    return int(Etrs->CurrentId());
}

TPickList TDataModuleForm::EtrPickList()
{
    return PickList(QStringLiteral("SELECT * FROM ETR_Type_Table WHERE Deleted = :Deleted ORDER BY ETR_Type_ID"),
                    {{QStringLiteral("Deleted"), 0}}, QStringLiteral("ETR_Type_ID"),
                    [](const QSqlQuery& row) { return row.value(QStringLiteral("ETR_Type_Name")).toString(); });
}

int TDataModuleForm::LastEtrId(TEtalon& record)
{
    bool live = false;
    const auto id = LastDirectoryId(*this, QStringLiteral("SELECT MAX(ETR_Type_ID) AS LastId FROM ETR_Type_TABLE"),
                                    QStringLiteral("SELECT * FROM ETR_Type_Table WHERE ETR_Type_Id = :LastId"), live);
    if (id && !live)
        record.ResetThermistor();
    return id.value_or(0);
}

bool TDataModuleForm::LoadEtr(TEtalon& record, int etrId, const TCalibrator& process)
{
    QVariantMap row;
    const bool header = FirstRow(*this, QStringLiteral("SELECT * FROM ETR_Type_Table WHERE ETR_Type_Id = :CurrentId"), etrId, row);
    if (header) {
        record.EtrId = row.value(QStringLiteral("ETR_TYPE_ID")).toInt();
        record.Thermistor.Name = row.value(QStringLiteral("ETR_TYPE_NAME")).toString();
        record.Thermistor.Certificate = CertificateOfRow(row);
        record.PartyId = process.PartyId;
        record.Stage = process.General.Stage;
    }
    TParamValues values;
    const bool params = LoadParamValues(
        QStringLiteral("SELECT * FROM ETR_Param_TABLE WHERE ETR_Type = :CurrentType ORDER BY ETR_Param_Number"),
        {{QStringLiteral("CurrentType"), header ? int(record.EtrId) : etrId}}, QStringLiteral("ETR_Param_Value"),
        kEtrParamCount, values);
    if (params)
        for (size_t k = 0; k < values.size() && k < record.Thermistor.Coeffs.size(); ++k)
            record.Thermistor.Coeffs[k] = values[k];
    return header && params;
}

bool TDataModuleForm::InsertEtr(TEtalon& record)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return AsUnit([&] {
        std::optional<int> newId;
        const bool inserted = Select(
            QStringLiteral("INSERT INTO ETR_Type_Table (ETR_TYPE_NAME, Certificate_Number, Valid_Until, Deleted) VALUES "
                           "(:ETR_Type_Name, :Certificate_Number, :Valid_Until, :Deleted) RETURNING ETR_Type_ID"),
            {{QStringLiteral("ETR_Type_Name"), record.Thermistor.Name},
             {QStringLiteral("Certificate_Number"), record.Thermistor.Certificate.Number.trimmed()},
             {QStringLiteral("Valid_Until"), StoredValidity(record.Thermistor.Certificate.ValidUntil)},
             {QStringLiteral("Deleted"), 0}},
            [&](const QSqlQuery& row) { newId = row.value(0).toInt(); });
        // The coefficients belong to the row just inserted, whatever else was inserted meanwhile.
        if (!inserted || !newId)
            return false;
        record.EtrId = *newId;
        return ExecuteForNumbers(
            QStringLiteral("INSERT INTO ETR_Param_Table (ETR_Type, ETR_Param_Number, ETR_Param_Value, Deleted) VALUES "
                           "(:ETR_Type, :ETR_Param_Number, :ETR_Param_Value,:Deleted)"),
            kEtrParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("ETR_Type"), *newId},
                                  {QStringLiteral("ETR_Param_Number"), number},
                                  {QStringLiteral("ETR_Param_Value"), record.Thermistor.Coeffs[size_t(number)]},
                                  {QStringLiteral("Deleted"), 0}};
            });
    });
}

bool TDataModuleForm::UpdateEtr(const TEtalon& record)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return AsUnit([&] {
        if (!Execute(QStringLiteral("UPDATE ETR_Type_Table SET ETR_Type_Name=:Commentary, Certificate_Number=:Certificate_Number, "
                                    "Valid_Until=:Valid_Until where ETR_Type_ID = :CurrentId"),
                     {{QStringLiteral("Commentary"), record.Thermistor.Name},
                      {QStringLiteral("Certificate_Number"), record.Thermistor.Certificate.Number.trimmed()},
                      {QStringLiteral("Valid_Until"), StoredValidity(record.Thermistor.Certificate.ValidUntil)},
                      {QStringLiteral("CurrentId"), record.EtrId}}))
            return false;
        return ExecuteForNumbers(
            QStringLiteral("UPDATE ETR_Param_Table SET ETR_Param_Value=:Parameter_Value where ETR_Type = :CurrentId AND "
                           "ETR_Param_Number=:ETR_Param_Number"),
            kEtrParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Parameter_Value"), record.Thermistor.Coeffs[size_t(number)]},
                                  {QStringLiteral("CurrentId"), record.EtrId},
                                  {QStringLiteral("ETR_Param_Number"), number}};
            });
    });
}

bool TDataModuleForm::DeleteEtr(int etrId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return AsUnit([&] {
        const bool header = Execute(QStringLiteral("UPDATE ETR_Type_Table SET Deleted=:Deleted WHERE ETR_Type_ID=:ETRNo"),
                                    {{QStringLiteral("Deleted"), 1}, {QStringLiteral("ETRNo"), etrId}});
        const bool params = ExecuteForNumbers(
            QStringLiteral("UPDATE ETR_Param_Table SET Deleted=:Deleted WHERE (ETR_Type=:ETRNo) AND (ETR_Param_Number=:ParameterNumber)"),
            kEtrParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Deleted"), 1},
                                  {QStringLiteral("ETRNo"), etrId},
                                  {QStringLiteral("ParameterNumber"), number}};
            });
        return header && params;
    });
}

// ---------------------------------------------------------------------------
// reference thermocouples

bool TDataModuleForm::ListEtcs()
{
    return OpenBrowse(*Etcs, QStringLiteral("select * from ETC_TYPE_TABLE where Deleted=:Deleted\nORDER BY ETC_ID"),
                      {{QStringLiteral("Deleted"), 0}});
}

int TDataModuleForm::CurrentEtcId() const
{
    return int(Etcs->CurrentId());
}

TPickList TDataModuleForm::EtcPickList()
{
    return PickList(QStringLiteral("SELECT * FROM ETC_Type_Table WHERE Deleted = :Deleted ORDER BY ETC_ID"),
                    {{QStringLiteral("Deleted"), 0}}, QStringLiteral("ETC_ID"),
                    [](const QSqlQuery& row) { return row.value(QStringLiteral("ETC_Name")).toString(); });
}

int TDataModuleForm::LastEtcId(TEtalon& record)
{
    bool live = false;
    const auto id = LastDirectoryId(*this, QStringLiteral("SELECT MAX(ETC_ID) AS LastId FROM ETC_Type_TABLE"),
                                    QStringLiteral("SELECT * FROM ETC_Type_Table WHERE ETC_Id = :LastId"), live);
    if (id && !live)
        record.ResetThermocouple();
    return id.value_or(0);
}

bool TDataModuleForm::LoadEtc(TEtalon& record, int etcId, const TCalibrator& process)
{
    QVariantMap row;
    const bool header = FirstRow(*this, QStringLiteral("SELECT * FROM ETC_Type_Table WHERE ETC_Id = :CurrentId"), etcId, row);
    if (header) {
        record.EtcId = row.value(QStringLiteral("ETC_ID")).toInt();
        record.Thermocouple.Serial = row.value(QStringLiteral("ETC_NAME")).toString();
        record.Thermocouple.Type = uint8_t(row.value(QStringLiteral("ETC_TYPE")).toInt());
        record.Thermocouple.PointCount = uint8_t(row.value(QStringLiteral("ETC_POINT_COUNT")).toInt());
        record.Thermocouple.Certificate = CertificateOfRow(row);
        record.PartyId = process.PartyId;
        record.Stage = process.General.Stage;
    }
    TParamValues values;
    const bool params = LoadParamValues(
        QStringLiteral("SELECT * FROM ETC_Param_TABLE WHERE ETC_Type = :CurrentType ORDER BY ETC_Param_Number"),
        {{QStringLiteral("CurrentType"), header ? int(record.EtcId) : etcId}}, QStringLiteral("ETC_Param_Value"),
        EtcParamCount(record.Thermocouple), values);
    if (params) {
        for (size_t k = 0; k < values.size(); ++k)
            record.Thermocouple.Table[k / 2][k % 2] = values[k];
    }
    return header && params;
}

bool TDataModuleForm::InsertEtc(TEtalon& record)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return AsUnit([&] {
        const TRefThermocoupleCertRec& cert = record.Thermocouple;
        std::optional<int> newId;
        const bool inserted = Select(
            QStringLiteral("INSERT INTO ETC_Type_Table (ETC_TYPE, ETC_NAME, ETC_POINT_COUNT, Certificate_Number, Valid_Until, "
                           "Deleted) VALUES (:ETC_Type, :ETC_Name, :ETC_Point_Count, :Certificate_Number, :Valid_Until, "
                           ":Deleted) RETURNING ETC_ID"),
            {{QStringLiteral("ETC_Type"), cert.Type},
             {QStringLiteral("ETC_Name"), cert.Serial},
             {QStringLiteral("ETC_Point_Count"), cert.PointCount},
             {QStringLiteral("Certificate_Number"), cert.Certificate.Number.trimmed()},
             {QStringLiteral("Valid_Until"), StoredValidity(cert.Certificate.ValidUntil)},
             {QStringLiteral("Deleted"), 0}},
            [&](const QSqlQuery& row) { newId = row.value(0).toInt(); });
        if (!inserted || !newId)
            return false;
        record.EtcId = *newId;
        return ExecuteForNumbers(kInsertEtcParam, EtcParamCount(cert),
                                 [&](int number) { return EtcParamRow(*newId, cert, number); });
    });
}

bool TDataModuleForm::UpdateEtc(const TEtalon& record)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return AsUnit([&] {
        const TRefThermocoupleCertRec& cert = record.Thermocouple;
        if (!Execute(QStringLiteral("UPDATE ETC_Type_Table SET ETC_Type=:Type, ETC_Name=:Serial, ETC_Point_Count=:PointCount, "
                                    "Certificate_Number=:Certificate_Number, Valid_Until=:Valid_Until where ETC_ID = :CurrentId"),
                     {{QStringLiteral("Type"), cert.Type},
                      {QStringLiteral("Serial"), cert.Serial},
                      {QStringLiteral("PointCount"), cert.PointCount},
                      {QStringLiteral("Certificate_Number"), cert.Certificate.Number.trimmed()},
                      {QStringLiteral("Valid_Until"), StoredValidity(cert.Certificate.ValidUntil)},
                      {QStringLiteral("CurrentId"), record.EtcId}}))
            return false;
        // A grown point count has no rows yet for its new numbers: those are inserted, so that
        // the certificate loads back with every pair.
        return RunGroup([&](TStatementGroup& group) {
            for (int number = 0; number < EtcParamCount(cert); ++number) {
                int updated = 0;
                if (!group.Exec(QStringLiteral("UPDATE ETC_Param_Table SET ETC_Param_Value=:Parameter_Value where ETC_Type = "
                                               ":CurrentId AND ETC_Param_Number=:ETC_Param_Number"),
                                {{QStringLiteral("Parameter_Value"), EtcParamValue(cert, number)},
                                 {QStringLiteral("CurrentId"), record.EtcId},
                                 {QStringLiteral("ETC_Param_Number"), number}},
                                &updated))
                    return false;
                if (updated == 0 && !group.Exec(kInsertEtcParam, EtcParamRow(record.EtcId, cert, number)))
                    return false;
            }
            return true;
        });
    });
}

bool TDataModuleForm::DeleteEtc(int etcId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return AsUnit([&] {
        const bool header = Execute(QStringLiteral("UPDATE ETC_Type_Table SET Deleted=:Deleted WHERE ETC_ID=:ETCNo"),
                                    {{QStringLiteral("Deleted"), 1}, {QStringLiteral("ETCNo"), etcId}});
        const bool params = ExecuteForNumbers(
            QStringLiteral("UPDATE ETC_Param_Table SET Deleted=:Deleted WHERE (ETC_Type=:ETCNo) AND (ETC_Param_Number=:ParameterNumber)"),
            kEtcParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Deleted"), 1},
                                  {QStringLiteral("ETCNo"), etcId},
                                  {QStringLiteral("ParameterNumber"), number}};
            });
        return header && params;
    });
}

void TDataModuleForm::RefreshReferenceLists(const TCalibrator& process)
{
    ListEtrs();
    ListEtcs();
    ListGenChannels(process.DeviceType);
}

// ---------------------------------------------------------------------------
// generation channels

bool TDataModuleForm::ListGenChannels(int deviceType)
{
    return OpenBrowse(*GenChannels,
                      QStringLiteral("select *  from GEN_CHAN_TABLE where DELETED=:Deleted AND DEVICE_TYPE=:DeviceType ORDER BY CHAN_ID"),
                      {{QStringLiteral("Deleted"), 0}, {QStringLiteral("DeviceType"), deviceType}});
}

int TDataModuleForm::CurrentGenChanId() const
{
    return int(GenChannels->CurrentId());
}

TPickList TDataModuleForm::GenChannelPickList(int deviceType)
{
    return PickList(QStringLiteral("SELECT * FROM Gen_Chan_Table WHERE Deleted = :Deleted AND Device_Type=:DeviceType ORDER BY Chan_ID"),
                    {{QStringLiteral("Deleted"), 0}, {QStringLiteral("DeviceType"), deviceType}}, QStringLiteral("Chan_ID"),
                    [](const QSqlQuery& row) { return row.value(QStringLiteral("Serial")).toString(); });
}

int TDataModuleForm::LastGenChanId()
{
    const auto last = SelectValue(QStringLiteral("SELECT MAX(Chan_ID) AS LastId FROM Gen_Chan_TABLE"), {});
    return last ? last->toInt() : 0;
}

int TDataModuleForm::LastGenChanIdOfDevice(TChannelGenerate& genChannel, int deviceType)
{
    const TSqlParams params{{QStringLiteral("DeviceType"), deviceType}};
    const auto count = SelectValue(QStringLiteral("SELECT COUNT(*) FROM Gen_Chan_TABLE WHERE Device_Type=:DeviceType"), params);
    if (!count)
        return 0;
    if (count->toInt() == 0) {
        genChannel.ResetDefaults();
        return 0;
    }
    const auto last = SelectValue(QStringLiteral("SELECT MAX(Chan_ID) AS LastId FROM Gen_Chan_TABLE WHERE Device_Type=:DeviceType"), params);
    return last ? last->toInt() : 0;
}

int TDataModuleForm::CountGenChannels(int deviceType)
{
    const auto count = SelectValue(
        QStringLiteral("SELECT COUNT(*) FROM Gen_Chan_TABLE WHERE Device_Type=:DeviceType AND Deleted=:Deleted"),
        {{QStringLiteral("DeviceType"), deviceType}, {QStringLiteral("Deleted"), 0}});
    return count ? count->toInt() : 0;
}

bool TDataModuleForm::LoadGenChannel(TChannelGenerate& genChannel, int genChanId)
{
    QVariantMap row;
    const bool header = FirstRow(*this, QStringLiteral("SELECT * FROM Gen_Chan_Table WHERE Chan_Id = :CurrentId"), genChanId, row);
    if (!header)
        return false;
    genChannel.Serial = row.value(QStringLiteral("SERIAL")).toString();
    genChannel.GenChanId = genChanId;
    TParamValues values;
    if (!LoadParamValues(QStringLiteral("SELECT * FROM Gen_Chan_Param_TABLE WHERE Gen_Chan_ID = :CurrentID ORDER BY Param_Number"),
                         {{QStringLiteral("CurrentID"), genChanId}}, QStringLiteral("Param_Value"), kGenChannelParamCount,
                         values))
        return false;
    ApplyGenChannelParamValues(genChannel, values);
    return true;
}

bool TDataModuleForm::InsertGenChannel(TChannelGenerate& genChannel, int deviceType)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return AsUnit([&] {
        std::optional<int> newId;
        const bool inserted = Select(
            QStringLiteral("INSERT INTO Gen_Chan_Table (Device_Type, Serial, Deleted) VALUES (:Device_Type, :Serial, :Deleted) "
                           "RETURNING Chan_ID"),
            {{QStringLiteral("Device_Type"), deviceType}, {QStringLiteral("Serial"), genChannel.Serial}, {QStringLiteral("Deleted"), 0}},
            [&](const QSqlQuery& row) { newId = row.value(0).toInt(); });
        if (!inserted || !newId)
            return false;
        genChannel.GenChanId = *newId;
        const auto values = GenChannelParamValues(genChannel);
        return ExecuteForNumbers(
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

bool TDataModuleForm::UpdateGenChannel(const TChannelGenerate& genChannel, int deviceType, int genChanId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return AsUnit([&] {
        const bool header = Execute(
            QStringLiteral("UPDATE Gen_Chan_Table SET Device_Type=:Device_Type, Serial=:Serial where Chan_ID = :CurrentId"),
            {{QStringLiteral("Device_Type"), deviceType}, {QStringLiteral("Serial"), genChannel.Serial}, {QStringLiteral("CurrentId"), genChanId}});
        const auto values = GenChannelParamValues(genChannel);
        const bool params = ExecuteForNumbers(
            QStringLiteral("UPDATE Gen_Chan_Param_Table SET Param_Value=:Parameter_Value where Gen_Chan_ID = :CurrentId AND "
                           "Param_Number=:Param_Number"),
            kGenChannelParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Parameter_Value"), values[size_t(number)]},
                                  {QStringLiteral("CurrentId"), genChanId},
                                  {QStringLiteral("Param_Number"), number}};
            });
        return header && params;
    });
}

bool TDataModuleForm::DeleteGenChannel(int genChanId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return AsUnit([&] {
        const bool header = Execute(QStringLiteral("UPDATE Gen_Chan_Table SET Deleted=:Deleted WHERE Chan_ID=:GenChanNo"),
                                    {{QStringLiteral("Deleted"), 1}, {QStringLiteral("GenChanNo"), genChanId}});
        const bool params = ExecuteForNumbers(
            QStringLiteral("UPDATE Gen_Chan_Param_Table SET Deleted=:Deleted WHERE (Gen_Chan_ID=:GenChanNo) AND (Param_Number=:ParamNumber)"),
            kGenChannelParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Deleted"), 1},
                                  {QStringLiteral("GenChanNo"), genChanId},
                                  {QStringLiteral("ParamNumber"), number}};
            });
        return header && params;
    });
}

// ---------------------------------------------------------------------------
// operators

bool TDataModuleForm::ListManagers()
{
    return OpenBrowse(*Managers, QStringLiteral("select * from MANAGER_TABLE where Deleted=:Deleted\nORDER BY ID"),
                      {{QStringLiteral("Deleted"), 0}});
}

int TDataModuleForm::CurrentManagerId() const
{
    return int(Managers->CurrentId());
}

TPickList TDataModuleForm::ManagerPickList()
{
    return PickList(QStringLiteral("SELECT * FROM Manager_Table WHERE Deleted = :Deleted ORDER BY ID"),
                    {{QStringLiteral("Deleted"), 0}}, QStringLiteral("ID"), [](const QSqlQuery& row) {
                        return row.value(QStringLiteral("Family")).toString() + QLatin1Char(' ') +
                               row.value(QStringLiteral("Name")).toString() + QLatin1Char(' ') +
                               row.value(QStringLiteral("Patronymic")).toString();
                    });
}

bool TDataModuleForm::LoadManager(int managerId, TManagerNames& names)
{
    QVariantMap row;
    if (!FirstRow(*this, QStringLiteral("SELECT * FROM Manager_Table WHERE Id = :CurrentId"), managerId, row))
        return false;
    names.Family = row.value(QStringLiteral("FAMILY")).toString();
    names.Name = row.value(QStringLiteral("NAME")).toString();
    names.Patronymic = row.value(QStringLiteral("PATRONYMIC")).toString();
    return true;
}

bool TDataModuleForm::InsertManager(const TManagerNames& names, int* newId)
{
    return InsertReturningId(QStringLiteral("INSERT INTO Manager_Table (Family, Name, Patronymic, Deleted) VALUES "
                                            "(:Family,:Name,:Patronymic, :Deleted) RETURNING ID"),
                             {{QStringLiteral("Family"), names.Family},
                              {QStringLiteral("Name"), names.Name},
                              {QStringLiteral("Patronymic"), names.Patronymic},
                              {QStringLiteral("Deleted"), 0}},
                             newId);
}

bool TDataModuleForm::UpdateManager(const TManagerNames& names, int managerId)
{
    return Execute(QStringLiteral("UPDATE Manager_Table SET Family=:Family, Name=:Name, Patronymic=:Patronymic where ID = :CurrentId"),
                   {{QStringLiteral("Family"), names.Family},
                    {QStringLiteral("Name"), names.Name},
                    {QStringLiteral("Patronymic"), names.Patronymic},
                    {QStringLiteral("CurrentId"), managerId}});
}

bool TDataModuleForm::DeleteManager(int managerId)
{
    return Execute(QStringLiteral("UPDATE Manager_Table SET Deleted=:Deleted WHERE ID=:ManNo"),
                   {{QStringLiteral("Deleted"), 1}, {QStringLiteral("ManNo"), managerId}});
}

// ---------------------------------------------------------------------------
// calibrator units

bool TDataModuleForm::ListDevices(int deviceType)
{
    return OpenBrowse(*Devices,
                      QStringLiteral("select * from DEVICE_TYPE_TABLE where Deleted=:Deleted AND Device_type=:Device_type\nORDER BY ID"),
                      {{QStringLiteral("Deleted"), 0}, {QStringLiteral("Device_type"), deviceType}});
}

int TDataModuleForm::CurrentDeviceId() const
{
    return int(Devices->CurrentId());
}

TPickList TDataModuleForm::DevicePickList(const TCalibrator& process)
{
    return PickList(QStringLiteral("SELECT * FROM Device_Type_Table WHERE Deleted = :Deleted AND Device_Type=:Device_Type ORDER BY ID"),
                    {{QStringLiteral("Deleted"), 0}, {QStringLiteral("Device_Type"), process.DeviceType}},
                    QStringLiteral("ID"), [](const QSqlQuery& row) {
                        return QStringLiteral("№ ") + row.value(QStringLiteral("Device_Serial")).toString() +
                               QStringLiteral(", ") + row.value(QStringLiteral("Commentary")).toString();
                    });
}

bool TDataModuleForm::LoadDevice(int deviceId, TDeviceTexts& texts)
{
    QVariantMap row;
    if (!FirstRow(*this, QStringLiteral("SELECT * FROM Device_Type_Table WHERE Id = :CurrentId"), deviceId, row))
        return false;
    texts.Serial = row.value(QStringLiteral("DEVICE_SERIAL")).toString();
    texts.Commentary = row.value(QStringLiteral("COMMENTARY")).toString();
    return true;
}

bool TDataModuleForm::InsertDevice(const TCalibrator& process, const TDeviceTexts& texts, int* newId)
{
    return InsertReturningId(QStringLiteral("INSERT INTO Device_Type_Table (Device_Type, Device_Serial, Commentary, Deleted) "
                                            "VALUES (:Device_Type,:Device_Serial,:Commentary, :Deleted) RETURNING ID"),
                             {{QStringLiteral("Device_Type"), process.DeviceType},
                              {QStringLiteral("Device_Serial"), texts.Serial},
                              {QStringLiteral("Commentary"), texts.Commentary},
                              {QStringLiteral("Deleted"), 0}},
                             newId);
}

bool TDataModuleForm::UpdateDevice(const TDeviceTexts& texts, int deviceId)
{
    return Execute(QStringLiteral("UPDATE Device_Type_Table SET Device_Serial=:Device_Serial, Commentary=:Commentary where ID = :CurrentId"),
                   {{QStringLiteral("Device_Serial"), texts.Serial},
                    {QStringLiteral("Commentary"), texts.Commentary},
                    {QStringLiteral("CurrentId"), deviceId}});
}

bool TDataModuleForm::DeleteDevice(int deviceId)
{
    return Execute(QStringLiteral("UPDATE Device_Type_Table SET Deleted=:Deleted WHERE ID=:DeviceNo"),
                   {{QStringLiteral("Deleted"), 1}, {QStringLiteral("DeviceNo"), deviceId}});
}
