// Reference instruments: thermometers with their coefficients and thermocouples with their
// certificate values. Rows are never removed, only marked deleted.

#include "db/reference_store.h"

#include "db/browse_query.h"
#include "db/stored_values.h"

#include <algorithm>
#include <array>

namespace {

// Every thermometer has this same fixed number of coefficient rows. Insert, update and delete all
// walk the same range of numbers, so changing this count changes which rows each of them touches.
constexpr int kEtrParamCount = kRefThermistorCoeffCount;

// Certificate value k of a thermocouple: EMF of pair k/2 when k is even, its temperature when odd.
double EtcParamValue(const TRefThermocoupleCertRec& cert, int number)
{
    // A number outside the table gives 0.0 instead of reading past the array, so callers may walk
    // numbers up to kEtcParamCount without a check of their own.
    if (number < 0 || number >= kEtcParamCount)
        return 0.0;
    // Number 4 reads Table[2][0], the EMF of the third pair, and number 5 reads Table[2][1], its
    // temperature.
    return cert.Table[size_t(number / 2)][size_t(number % 2)];
}

int EtcParamCount(const TRefThermocoupleCertRec& cert)
{
    // Only the pairs the certificate declares are stored or loaded, never more than the table
    // holds. A PointCount of 3 gives 6 numbers, and a PointCount above kRefTcMaxPoints is cut to
    // kEtcParamCount.
    return std::min(2 * int(cert.PointCount), kEtcParamCount);
}

// One parameter row of a reference thermocouple's certificate.
const QString kInsertEtcParam = QStringLiteral("INSERT INTO ETC_Param_Table (ETC_Type, ETC_Param_Number, ETC_Param_Value, "
                                               "Deleted) VALUES (:ETC_Type_ID, :ETC_Param_Number, :ETC_Param_Value,:Deleted)");

// Bound values for kInsertEtcParam, with names that match its placeholders. Every new row starts
// as not deleted. Both InsertEtc and UpdateEtc use it, so both build a row the same way.
TSqlParams EtcParamRow(int etcId, const TRefThermocoupleCertRec& cert, int number)
{
    return {{QStringLiteral("ETC_Type_ID"), etcId},
            {QStringLiteral("ETC_Param_Number"), number},
            {QStringLiteral("ETC_Param_Value"), EtcParamValue(cert, number)},
            {QStringLiteral("Deleted"), 0}};
}


// The largest identifier of a directory and whether that row is marked deleted.
std::optional<int> LastDirectoryId(TDatabase& db, const QString& maxSql, const QString& rowSql, bool& liveRow)
{
    // Cleared first, so liveRow is false on every early return.
    liveRow = false;
    const auto last = db.SelectValue(maxSql, {});
    // When the maximum yields nothing, the function returns no value and liveRow stays false.
    if (!last)
        return std::nullopt;
    const int id = last->toInt();
    int deleted = 0;
    // The row with that identifier is read only for its Deleted mark. A failed read also gives no
    // value.
    if (!db.Select(rowSql, {{QStringLiteral("LastId"), id}},
                   [&](const QSqlQuery& row) { deleted = row.value(QStringLiteral("Deleted")).toInt(); }))
        return std::nullopt;
    // An identifier of 0, which is what toInt gives for a null maximum, never counts as live,
    // whatever its mark.
    liveRow = id != 0 && deleted == 0;
    return id;
}

} // namespace

// ---------------------------------------------------------------------------
// reference thermometers

bool TReferenceStore::ListEtrs(TBrowseQuery& list)
{
    // Rows marked deleted stay in the table but are kept out of the list by the Deleted filter,
    // and the list is in identifier order.
    return Db.OpenList(list, QStringLiteral("select * from ETR_TYPE_TABLE where Deleted=:Deleted\nORDER BY ETR_TYPE_ID"),
                       {{QStringLiteral("Deleted"), 0}}, QStringLiteral("ETR_TYPE_ID"));
}

TPickList TReferenceStore::EtrPickList()
{
    // Each live thermometer appears under its name, keyed by its identifier, in identifier order.
    return Db.PickList(QStringLiteral("SELECT * FROM ETR_Type_Table WHERE Deleted = :Deleted ORDER BY ETR_Type_ID"),
                    {{QStringLiteral("Deleted"), 0}}, QStringLiteral("ETR_Type_ID"),
                    [](const QSqlQuery& row) { return row.value(QStringLiteral("ETR_Type_Name")).toString(); });
}

int TReferenceStore::LastEtrId(TEtalon& record)
{
    bool live = false;
    const auto id = LastDirectoryId(Db, QStringLiteral("SELECT MAX(ETR_Type_ID) AS LastId FROM ETR_Type_TABLE"),
                                    QStringLiteral("SELECT * FROM ETR_Type_Table WHERE ETR_Type_Id = :LastId"), live);
    // When the newest row is deleted, or the identifier is 0, the record's thermometer part is
    // reset and the identifier is still returned. After a failed read nothing is reset and 0 is
    // returned.
    if (id && !live)
        record.ResetThermistor();
    return id.value_or(0);
}

bool TReferenceStore::LoadEtr(TEtalon& record, int etrId, const TCalibrator& process)
{
    QVariantMap row;
    // When no header row is read, the record's identifier, name, certificate, party and stage keep
    // their previous values.
    const bool header = Db.FirstRow(QStringLiteral("SELECT * FROM ETR_Type_Table WHERE ETR_Type_Id = :CurrentId"), etrId, row);
    if (header) {
        record.EtrId = row.value(QStringLiteral("ETR_TYPE_ID")).toInt();
        record.Thermistor.Name = row.value(QStringLiteral("ETR_TYPE_NAME")).toString();
        record.Thermistor.Certificate = CertificateOfRow(row);
        // Party and stage come from the calibrator passed in, not from the stored row.
        record.PartyId = process.PartyId;
        record.Stage = process.General.Stage;
    }
    TParamValues values;
    // The coefficients are read even without a header. The key is then the requested etrId,
    // because record.EtrId was not set from a row.
    const bool params = Db.LoadParamValues(
        QStringLiteral("SELECT * FROM ETR_Param_TABLE WHERE ETR_Type = :CurrentType ORDER BY ETR_Param_Number"),
        {{QStringLiteral("CurrentType"), header ? int(record.EtrId) : etrId}}, QStringLiteral("ETR_Param_Value"),
        kEtrParamCount, values);
    // Copies at most as many values as both the result and the record hold. A short result leaves
    // the later coefficients unchanged.
    if (params)
        for (size_t k = 0; k < values.size() && k < record.Thermistor.Coeffs.size(); ++k)
            record.Thermistor.Coeffs[k] = values[k];
    // True only when both reads succeeded. A failed call may still have changed part of the
    // record.
    return header && params;
}

bool TReferenceStore::InsertEtr(TEtalon& record)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        std::optional<int> newId;
        // RETURNING hands back the key generated by this insert, and the callback captures it into
        // newId.
        const bool inserted = Db.Select(
            QStringLiteral("INSERT INTO ETR_Type_Table (ETR_TYPE_NAME, Certificate_Number, Valid_Until, Register_Number, Deleted) "
                           "VALUES (:ETR_Type_Name, :Certificate_Number, :Valid_Until, :Register_Number, :Deleted) "
                           "RETURNING ETR_Type_ID"),
            {{QStringLiteral("ETR_Type_Name"), record.Thermistor.Name},
             {QStringLiteral("Certificate_Number"), record.Thermistor.Certificate.Number.trimmed()},
             {QStringLiteral("Valid_Until"), StoredValidity(record.Thermistor.Certificate.ValidUntil)},
             {QStringLiteral("Register_Number"), record.Thermistor.Certificate.RegisterNumber.trimmed()},
             {QStringLiteral("Deleted"), 0}},
            [&](const QSqlQuery& row) { newId = row.value(0).toInt(); });
        // The coefficients belong to the row just inserted, whatever else was inserted meanwhile.
        if (!inserted || !newId)
            return false;
        // The record learns its identifier here, before its coefficient rows are written under the
        // same key.
        record.EtrId = *newId;
        // The callback builds the values for each coefficient number. The same number also indexes
        // Coeffs, so the count must not exceed the record's coefficient array.
        return Db.ExecuteForNumbers(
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

bool TReferenceStore::UpdateEtr(const TEtalon& record)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        // The placeholder named Commentary carries the thermometer's name. The identifier itself
        // is never changed.
        if (!Db.Execute(QStringLiteral("UPDATE ETR_Type_Table SET ETR_Type_Name=:Commentary, Certificate_Number=:Certificate_Number, "
                                    "Valid_Until=:Valid_Until, Register_Number=:Register_Number where ETR_Type_ID = :CurrentId"),
                     {{QStringLiteral("Commentary"), record.Thermistor.Name},
                      {QStringLiteral("Certificate_Number"), record.Thermistor.Certificate.Number.trimmed()},
                      {QStringLiteral("Valid_Until"), StoredValidity(record.Thermistor.Certificate.ValidUntil)},
                      {QStringLiteral("Register_Number"), record.Thermistor.Certificate.RegisterNumber.trimmed()},
                      {QStringLiteral("CurrentId"), record.EtrId}}))
            return false;
        // Only coefficient rows that already exist are changed. Unlike UpdateEtc, no insert
        // follows here when an UPDATE matches nothing.
        return Db.ExecuteForNumbers(
            QStringLiteral("UPDATE ETR_Param_Table SET ETR_Param_Value=:Parameter_Value where ETR_Type = :CurrentId AND "
                           "ETR_Param_Number=:ETR_Param_Number"),
            kEtrParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Parameter_Value"), record.Thermistor.Coeffs[size_t(number)]},
                                  {QStringLiteral("CurrentId"), record.EtrId},
                                  {QStringLiteral("ETR_Param_Number"), number}};
            });
    });
}

std::optional<bool> TReferenceStore::EtrUsedElsewhere(int etrId, TRowId partyId)
{
    // Parameter 12 of the general settings is the process's thermometer, parameter 20 of a
    // channel the thermometer of an "ЭТС" channel.
    const auto count = Db.SelectValue(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM General_Sett_Table s JOIN Party_Table p ON p.ID = s.PartyID "
                       "WHERE s.Param_Number = 12 AND s.Param_Value = :Settings_Etr AND s.PartyID <> :Settings_Party "
                       "AND p.Deleted = 0) + (SELECT COUNT(*) FROM Chan_Param_Table cp JOIN Channel_Table c ON "
                       "c.Chan_ID = cp.Chan_ID JOIN Party_Table p ON p.ID = c.Party_ID WHERE cp.Param_Number = 20 AND "
                       "cp.Param_Value = :Channel_Etr AND c.Party_ID <> :Channel_Party AND c.Deleted = 0 AND "
                       "p.Deleted = 0) FROM RDB$DATABASE"),
        {{QStringLiteral("Settings_Etr"), double(etrId)},
         {QStringLiteral("Settings_Party"), partyId},
         {QStringLiteral("Channel_Etr"), double(etrId)},
         {QStringLiteral("Channel_Party"), partyId}});
    // A failed query gives no value, so the caller can tell an error apart from "unused".
    if (!count)
        return std::nullopt;
    return count->toLongLong() > 0;
}

bool TReferenceStore::DeleteEtr(int etrId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        // The header mark and the coefficient marks are both attempted even when the first fails.
        // The unit fails if either one did.
        const bool header = Db.Execute(QStringLiteral("UPDATE ETR_Type_Table SET Deleted=:Deleted WHERE ETR_Type_ID=:ETRNo"),
                                    {{QStringLiteral("Deleted"), 1}, {QStringLiteral("ETRNo"), etrId}});
        // Every coefficient number is marked, using the same fixed count as the insert.
        const bool params = Db.ExecuteForNumbers(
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

bool TReferenceStore::ListEtcs(TBrowseQuery& list)
{
    // Deleted thermocouples are filtered out just as deleted thermometers are, and the list is in
    // ETC_ID order.
    return Db.OpenList(list, QStringLiteral("select * from ETC_TYPE_TABLE where Deleted=:Deleted\nORDER BY ETC_ID"),
                       {{QStringLiteral("Deleted"), 0}}, QStringLiteral("ETC_ID"));
}

TPickList TReferenceStore::EtcPickList()
{
    return Db.PickList(QStringLiteral("SELECT * FROM ETC_Type_Table WHERE Deleted = :Deleted ORDER BY ETC_ID"),
                    {{QStringLiteral("Deleted"), 0}}, QStringLiteral("ETC_ID"),
                    [](const QSqlQuery& row) { return row.value(QStringLiteral("ETC_Name")).toString(); });
}

int TReferenceStore::LastEtcId(TEtalon& record)
{
    bool live = false;
    const auto id = LastDirectoryId(Db, QStringLiteral("SELECT MAX(ETC_ID) AS LastId FROM ETC_Type_TABLE"),
                                    QStringLiteral("SELECT * FROM ETC_Type_Table WHERE ETC_Id = :LastId"), live);
    // As for thermometers, a deleted newest row or a zero identifier resets only the thermocouple
    // part of the record.
    if (id && !live)
        record.ResetThermocouple();
    return id.value_or(0);
}

bool TReferenceStore::LoadEtc(TEtalon& record, int etcId, const TCalibrator& process)
{
    QVariantMap row;
    const bool header = Db.FirstRow(QStringLiteral("SELECT * FROM ETC_Type_Table WHERE ETC_Id = :CurrentId"), etcId, row);
    if (header) {
        record.EtcId = row.value(QStringLiteral("ETC_ID")).toInt();
        record.Thermocouple.Serial = row.value(QStringLiteral("ETC_NAME")).toString();
        record.Thermocouple.Type = uint8_t(row.value(QStringLiteral("ETC_TYPE")).toInt());
        // The point count read here decides below how many certificate values are loaded. Both it
        // and the type are narrowed to uint8_t.
        record.Thermocouple.PointCount = uint8_t(row.value(QStringLiteral("ETC_POINT_COUNT")).toInt());
        record.Thermocouple.Certificate = CertificateOfRow(row);
        record.PartyId = process.PartyId;
        record.Stage = process.General.Stage;
    }
    TParamValues values;
    // The count is computed after PointCount was set from the row, so a stored count of 4 loads 8
    // values. Without a header, the record's earlier count applies.
    const bool params = Db.LoadParamValues(
        QStringLiteral("SELECT * FROM ETC_Param_TABLE WHERE ETC_Type = :CurrentType ORDER BY ETC_Param_Number"),
        {{QStringLiteral("CurrentType"), header ? int(record.EtcId) : etcId}}, QStringLiteral("ETC_Param_Value"),
        EtcParamCount(record.Thermocouple), values);
    if (params) {
        // Value k goes to pair k/2, column k%2, which reverses EtcParamValue.
        for (size_t k = 0; k < values.size(); ++k)
            record.Thermocouple.Table[k / 2][k % 2] = values[k];
    }
    return header && params;
}

bool TReferenceStore::InsertEtc(TEtalon& record)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        // cert refers into the record, so the values written are the record's as they stand now.
        const TRefThermocoupleCertRec& cert = record.Thermocouple;
        std::optional<int> newId;
        const bool inserted = Db.Select(
            QStringLiteral("INSERT INTO ETC_Type_Table (ETC_TYPE, ETC_NAME, ETC_POINT_COUNT, Certificate_Number, Valid_Until, "
                           "Register_Number, Deleted) VALUES (:ETC_Type, :ETC_Name, :ETC_Point_Count, :Certificate_Number, "
                           ":Valid_Until, :Register_Number, :Deleted) RETURNING ETC_ID"),
            {{QStringLiteral("ETC_Type"), cert.Type},
             {QStringLiteral("ETC_Name"), cert.Serial},
             {QStringLiteral("ETC_Point_Count"), cert.PointCount},
             {QStringLiteral("Certificate_Number"), cert.Certificate.Number.trimmed()},
             {QStringLiteral("Valid_Until"), StoredValidity(cert.Certificate.ValidUntil)},
             {QStringLiteral("Register_Number"), cert.Certificate.RegisterNumber.trimmed()},
             {QStringLiteral("Deleted"), 0}},
            [&](const QSqlQuery& row) { newId = row.value(0).toInt(); });
        // With no returned key, no parameter rows are written and the unit fails.
        if (!inserted || !newId)
            return false;
        record.EtcId = *newId;
        // Only the declared pairs get rows. A certificate of 5 points writes numbers 0 to 9.
        return Db.ExecuteForNumbers(kInsertEtcParam, EtcParamCount(cert),
                                 [&](int number) { return EtcParamRow(*newId, cert, number); });
    });
}

bool TReferenceStore::UpdateEtc(const TEtalon& record)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        const TRefThermocoupleCertRec& cert = record.Thermocouple;
        if (!Db.Execute(QStringLiteral("UPDATE ETC_Type_Table SET ETC_Type=:Type, ETC_Name=:Serial, ETC_Point_Count=:PointCount, "
                                    "Certificate_Number=:Certificate_Number, Valid_Until=:Valid_Until, Register_Number=:Register_Number "
                                    "where ETC_ID = :CurrentId"),
                     {{QStringLiteral("Type"), cert.Type},
                      {QStringLiteral("Serial"), cert.Serial},
                      {QStringLiteral("PointCount"), cert.PointCount},
                      {QStringLiteral("Certificate_Number"), cert.Certificate.Number.trimmed()},
                      {QStringLiteral("Valid_Until"), StoredValidity(cert.Certificate.ValidUntil)},
                      {QStringLiteral("Register_Number"), cert.Certificate.RegisterNumber.trimmed()},
                      {QStringLiteral("CurrentId"), record.EtcId}}))
            return false;
        // A grown point count has no rows yet for its new numbers: those are inserted, so that
        // the certificate loads back with every pair.
        return Db.RunGroup([&](TStatementGroup& group) {
            // The loop runs up to the current count. Rows beyond it, left by a larger earlier
            // count, are neither updated nor marked deleted.
            for (int number = 0; number < EtcParamCount(cert); ++number) {
                int updated = 0;
                // `updated` receives the number of rows the UPDATE changed. Zero means this number
                // has no row yet.
                if (!group.Exec(QStringLiteral("UPDATE ETC_Param_Table SET ETC_Param_Value=:Parameter_Value where ETC_Type = "
                                               ":CurrentId AND ETC_Param_Number=:ETC_Param_Number"),
                                {{QStringLiteral("Parameter_Value"), EtcParamValue(cert, number)},
                                 {QStringLiteral("CurrentId"), record.EtcId},
                                 {QStringLiteral("ETC_Param_Number"), number}},
                                &updated))
                    return false;
                // When the count grows from 3 to 5 points, numbers 0–5 are updated, while 6–9
                // match nothing and are inserted as live rows.
                if (updated == 0 && !group.Exec(kInsertEtcParam, EtcParamRow(record.EtcId, cert, number)))
                    return false;
            }
            return true;
        });
    });
}

bool TReferenceStore::DeleteEtc(int etcId)
{
    // One unit: stored whole or not at all, also as a step of a larger unit.
    return Db.AsUnit([&] {
        const bool header = Db.Execute(QStringLiteral("UPDATE ETC_Type_Table SET Deleted=:Deleted WHERE ETC_ID=:ETCNo"),
                                    {{QStringLiteral("Deleted"), 1}, {QStringLiteral("ETCNo"), etcId}});
        // All kEtcParamCount numbers are marked, not just the certificate's. This also covers rows
        // left by any earlier, larger point count.
        const bool params = Db.ExecuteForNumbers(
            QStringLiteral("UPDATE ETC_Param_Table SET Deleted=:Deleted WHERE (ETC_Type=:ETCNo) AND (ETC_Param_Number=:ParameterNumber)"),
            kEtcParamCount, [&](int number) {
                return TSqlParams{{QStringLiteral("Deleted"), 1},
                                  {QStringLiteral("ETCNo"), etcId},
                                  {QStringLiteral("ParameterNumber"), number}};
            });
        return header && params;
    });
}
