#pragma once
// The store of reference instruments: reference thermometers ("ЭТС") with their seven
// coefficients and reference thermocouples ("ЭТП") with their certificate values. Rows are
// never removed, only marked deleted. A light object over the connection.

#include "db/database.h"
#include "model/calibrator.h"

#include <optional>

class TBrowseQuery;

// The longest certificate number of a reference instrument the database keeps.
constexpr int kCertificateNumberLength = 50;
// Parameter numbers a reference thermocouple may have: two per certificate point.
constexpr int kEtcParamCount = 2 * kRefTcMaxPoints;

class TReferenceStore
{
public:
    explicit TReferenceStore(TDatabase& database) : Db(database) {}

    // ---- reference thermometers
    // The thermometers into `list`; its key is ETR_TYPE_ID.
    bool ListEtrs(TBrowseQuery& list);
    TPickList EtrPickList();
    int LastEtrId(TEtalon& record);
    bool LoadEtr(TEtalon& record, int etrId, const TCalibrator& process);
    // Inserts the thermometer and its seven coefficients under the new row; on success the
    // record's EtrId is the new identifier.
    bool InsertEtr(TEtalon& record);
    bool UpdateEtr(const TEtalon& record);
    bool DeleteEtr(int etrId);
    // Whether a live process other than `partyId`, or a channel of one, names thermometer
    // `etrId`; empty on error.
    std::optional<bool> EtrUsedElsewhere(int etrId, TRowId partyId);

    // ---- reference thermocouples
    // The thermocouples into `list`; its key is ETC_ID.
    bool ListEtcs(TBrowseQuery& list);
    TPickList EtcPickList();
    int LastEtcId(TEtalon& record);
    bool LoadEtc(TEtalon& record, int etcId, const TCalibrator& process);
    // Inserts the thermocouple and its certificate values under the new row; on success the
    // record's EtcId is the new identifier.
    bool InsertEtc(TEtalon& record);
    // Updates the certificate values and adds the rows that a grown point count needs.
    bool UpdateEtc(const TEtalon& record);
    bool DeleteEtc(int etcId);

private:
    TDatabase& Db;
};
