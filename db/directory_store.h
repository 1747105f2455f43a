#pragma once
// The store of the directories a process points into besides the reference instruments:
// generation channels, operators and calibrator units. Rows are never removed, only marked
// deleted. A light object over the connection.

#include "db/database.h"
#include "model/calibrator.h"

#include <QString>

class TBrowseQuery;

// Number of parameter rows of a generation channel.
constexpr int kGenChannelParamCount = 10;

// An operator's names as kept in Manager_Table.
struct TManagerNames {
    QString Family;
    QString Name;
    QString Patronymic;
};

// A calibrator unit as kept in Device_Type_Table.
struct TDeviceTexts {
    QString Serial;
    QString Commentary;
    TReferenceCertificate Certificate;   // of the unit as a reference standard
    // The number of the unit's type as a measuring instrument ("12345-06"): kept by the
    // registry store, read and written with the unit by the record actions, not here.
    QString TypeNumber;
};

class TDirectoryStore
{
public:
    explicit TDirectoryStore(TDatabase& database) : Db(database) {}

    // ---- generation channels
    // The generation channels of a device type into `list`; its key is CHAN_ID.
    bool ListGenChannels(TBrowseQuery& list, int deviceType);
    TPickList GenChannelPickList(int deviceType);
    int LastGenChanId();
    int LastGenChanIdOfDevice(TChannelGenerate& genChannel, int deviceType);
    int CountGenChannels(int deviceType);
    bool LoadGenChannel(TChannelGenerate& genChannel, int genChanId);
    // Inserts the generation channel and its ten parameters under the new row; on success
    // its GenChanId is the new identifier.
    bool InsertGenChannel(TChannelGenerate& genChannel, int deviceType);
    bool UpdateGenChannel(const TChannelGenerate& genChannel, int deviceType, int genChanId);
    bool DeleteGenChannel(int genChanId);

    // ---- operators
    // The operators into `list`; its key is ID.
    bool ListManagers(TBrowseQuery& list);
    TPickList ManagerPickList();
    bool LoadManager(int managerId, TManagerNames& names);
    // `newId`, when given, receives the new row's identifier from the insert itself.
    bool InsertManager(const TManagerNames& names, int* newId = nullptr);
    bool UpdateManager(const TManagerNames& names, int managerId);
    bool DeleteManager(int managerId);

    // ---- calibrator units
    // The units of a device type into `list`; its key is ID.
    bool ListDevices(TBrowseQuery& list, int deviceType);
    TPickList DevicePickList(const TCalibrator& process);
    bool LoadDevice(int deviceId, TDeviceTexts& texts);
    bool InsertDevice(const TCalibrator& process, const TDeviceTexts& texts, int* newId = nullptr);
    bool UpdateDevice(const TDeviceTexts& texts, int deviceId);
    bool DeleteDevice(int deviceId);

private:
    TDatabase& Db;
};
