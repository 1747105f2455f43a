/*
 * Fills a stored process with values that differ from field to field, for round-trip tests of the
 * stores. SampleChannel and SamplePoint build one channel or one point in memory.
 * StoreSampleProcess writes the manager, device, party, generator channel, reference thermometer,
 * channels and points in turn. It stops with 0 at the first store call that fails.
 */
#pragma once
// A process with every part filled with values that tell the parts apart, for round trips.

#include "db/channel_store.h"
#include "db/directory_store.h"
#include "db/process_store.h"
#include "db/reference_store.h"

#include <QDateTime>

// A channel whose parameters are all different; `seed` makes channels differ from each other.
inline TMeasureChannel SampleChannel(int number, int points, int readings, float seed)
{
    // Each field holds a value distinct from the others, so a field swapped with another on the
    // way through the database shows up as a mismatch.
    TMeasureChannel c;
    c.Stage = 6;
    c.ChannelNumber = uint8_t(number);
    // The serial carries both the channel number and the seed, so two channels never share one.
    c.Serial = QStringLiteral("Д%1-%2").arg(number).arg(int(seed));
    c.Units = QStringLiteral("°C");
    c.ChanDateTime = ToDayCount(QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
    c.SignalCode = 4;
    c.SkipCount = 1;
    c.LowSignal = 4.0;
    c.HighSignal = 20.0;
    c.TransferFunction = 2;
    c.LowMeasure = -50.0;
    c.HighMeasure = 150.0;
    c.MeasureType = 1;
    c.MaxError = 0.25;
    c.View = 1;
    c.Precision = 3;
    c.TcTypeCode = 5;
    c.TcClass = 2;
    c.TcjChannel = 7;
    c.TcjValue = 0.5f;
    c.RtdType = 3;
    c.RtdMake = 1;
    c.RtdClass = 2;
    c.NominalCode = 6;
    c.WireScheme = 0;
    c.EtalonRef = 1;
    c.EtalonNumber = 2;
    c.VoltRange = 3;
    c.ResistRange = 1;
    // Each reading is seed + 10·point + 0.125·reading; with seed 1001, point 1, reading 2 gives
    // 1011.25. The steps 0.125, 0.0625 and 0.25 are exact binary fractions, so reloaded floats can
    // compare equal.
    for (int p = 0; p < points; ++p) {
        TMIRTMeasure m;
        for (int r = 0; r < readings; ++r)
            m.Samples.push_back({seed + p * 10.0f + r * 0.125f, 0});
        m.ColdJunction = 20.25f + p;
        m.MaxDeviation = 0.0625f * (p + 1);
        c.Measures.push_back(m);
    }
    return c;
}

// Takes PartyId and Stage from the process, so it must be called only after the party has been
// inserted.
inline TTemperPointSettings SamplePoint(const TCalibrator& process, int number)
{
    TTemperPointSettings p;
    p.PartyId = process.PartyId;
    p.Stage = process.General.Stage;
    p.PointNumber = int16_t(number);
    p.TargetValue = 100.0f * number;
    p.MaxTargetError = 0.5f;
    p.MaxTravel = 0.25f;
    p.EtalonType = 1;
    p.EtalonChannel = 3;
    p.EtrSense = 0.39;
    p.SluchEffRtd = 0.002;
    p.SluchEffThermo = 0.004;
    return p;
}

// Stores a whole process the way the new-process flow and the setup do; returns its identifier.
inline int StoreSampleProcess(TDatabase& db, TCalibrator& process, const QString& tag, int channels = 2,
                              int points = 3, int readings = 5)
{
    // These general settings are set before InsertPartyWithSettings, so they are the ones written
    // with the party.
    process.DeviceType = 1;
    process.Commentary = QStringLiteral("партия ") + tag;
    process.PartyDateTime = ToDayCount(QDateTime(QDate(2024, 3, 5), QTime(14, 15, 16, 789)));
    process.Condition = 2;
    process.CommonEtalon = 0;
    process.ArchiveSource = 1;
    process.General.ArchiveKind = 0;
    process.General.Stage = 6;
    process.General.AirTemperature = 21.5f;
    process.General.Humidity = 45.25f;
    process.General.Pressure = 750.5f;
    process.General.SampleCount = uint8_t(readings);
    process.General.ProcessType = 1;
    process.General.ProcessKind = 4;
    process.General.Uncertainty = {0.01, 0.02, 0.03, 0.04, 0.05};

    // The manager and the device are stored first because the party refers to their identifiers.
    int managerId = 0, deviceId = 0;
    if (!TDirectoryStore(db).InsertManager({QStringLiteral("Иванов") + tag, QStringLiteral("Пётр"), QStringLiteral("Сергеевич")}, &managerId))
        return 0;
    process.ManagerId = managerId;
    if (!TDirectoryStore(db).InsertDevice(process, {QStringLiteral("SN") + tag, QStringLiteral("лаборатория")}, &deviceId))
        return 0;
    process.General.DeviceId = deviceId;

    // The steps below use process.PartyId, so they all follow this insert.
    if (!TProcessStore(db).InsertPartyWithSettings(process))
        return 0;
    process.GenChannel.Serial = QStringLiteral("генератор ") + tag;
    process.GenChannel.Signal = 3;
    process.GenChannel.GenValue = 37.5f;
    if (!TDirectoryStore(db).InsertGenChannel(process.GenChannel, process.DeviceType))
        return 0;
    TEtalon etalon;
    etalon.Thermistor.Name = QStringLiteral("ЭТС ") + tag;
    etalon.Thermistor.Coeffs = {25.5, -0.001, 0.0002, 0.0, 0.5, 0.01, 0.02};
    if (!TReferenceStore(db).InsertEtr(etalon))
        return 0;
    process.General.EtrId = etalon.EtrId;
    // The party row is updated once the manager, generator channel, device and thermometer exist.
    if (!TProcessStore(db).UpdateGeneralSettings(process) || !TProcessStore(db).UpdatePartyColumn(process, PartyColumnManager, process.PartyId) ||
        !TProcessStore(db).UpdatePartyColumn(process, PartyColumnGenChannel, process.PartyId) ||
        !TProcessStore(db).UpdatePartyColumn(process, PartyColumnDevice, process.PartyId))
        return 0;
    process.Channels.clear();
    for (int n = 1; n <= channels; ++n) {
        // The seed is 1000·n + PartyId; for party 7, channel 2 gets 2007, so channels of different
        // parties differ too.
        process.Channels.push_back(SampleChannel(n, points, readings, float(n * 1000 + process.PartyId)));
        if (!TChannelStore(db).InsertChannel(process.Channels.back(), process))
            return 0;
    }
    process.Points.clear();
    // There are as many points as each channel has measurement sets, both given by `points`.
    for (int n = 1; n <= points; ++n) {
        process.Points.push_back(SamplePoint(process, n));
        if (!TChannelStore(db).InsertPoint(process.Points.back()))
            return 0;
    }
    return process.PartyId;
}
