#pragma once
// Channels, verification points and measurements of the current stage of a process.
// Channels and points are positional: measurement set k of a channel belongs to point k.

#include "model/datetime.h"
#include "model/registry_record.h"

#include <QString>
#include <cstdint>
#include <vector>

// The identifier the database issues to a process, a channel, a point or a reading row: a
// 64-bit number, as the tables hold it; the program never narrows it.
using TRowId = qint64;

// The readings of one channel at one point are counted by an 8-bit number ("Количество
// отсчетов"): a point holds at most this many.
constexpr int kMaxPointReadings = 255;

// One reading.
struct TMIRTMeasureRec {
    float Value = 0.0f;
    uint8_t Empty = 0;     // 1 = no reading; never stored, every loaded reading has 0
};
using TMIRTMeasureRecVector = std::vector<TMIRTMeasureRec>;

// The readings of one channel at one point position.
struct TMIRTMeasure {
    TMIRTMeasureRecVector Samples;
    float ColdJunction = 0.0f;      // cold-junction temperature of the point, °C
    uint8_t ColdJunctionFlag = 0;   // 0 = ColdJunction is valid
    float MaxDeviation = 0.0f;      // maximum deviation from the nominal characteristic

    void CopyFrom(const TMIRTMeasure& other) { *this = other; }
};
using TMIRTMeasureVector = std::vector<TMIRTMeasure>;

// One unit under test or one reference instrument connected to the calibrator.
// The signal, thermocouple type and nominal resistance are codes of the lists of the
// process's calibrator family; SignalType(), TcType() and RtdNominal() read them for a
// family that has lists, and model/signal_kinds.h says what they mean.
struct TMeasureChannel {
    uint8_t Keep = 1;               // 0 = deleted by the setup; only then Remove drops it
    uint8_t Stage = 0;
    TRowId ChanId = 0;
    uint8_t ChannelNumber = 1;
    QString Serial;                 // "Номер датчика", 10 characters stored
    uint8_t TransferFunction = 0;   // par. 4, base 180
    double LowMeasure = 0.0;        // par. 5 "НП ИВ"
    double HighMeasure = 1.0;       // par. 6 "ВП ИВ"
    uint8_t MeasureType = 0;        // par. 7, base 190
    uint8_t View = 0;               // par. 9, base 200
    uint8_t Precision = 1;          // par. 10, digits after the decimal point
    QString Units;
    double MaxError = 0.1;          // par. 8 "Допуск"
    uint8_t SignalCode = 0;         // par. 0, in the family's signal list
    uint8_t VoltRange = 0;          // par. 22
    uint8_t ResistRange = 0;        // par. 23
    double LowSignal = 0.0;         // par. 2 "НП сигнала"
    double HighSignal = 1.0;        // par. 3 "ВП сигнала"
    uint8_t TcTypeCode = 0;         // par. 11, base 130
    uint8_t TcClass = 0;            // par. 12, base 220
    uint8_t TcjChannel = 0;         // par. 13 "Канал Тхс"
    float TcjValue = 0.0f;          // par. 14
    uint8_t RtdType = 0;            // par. 15, base 160
    uint8_t RtdClass = 3;           // par. 17, base 210
    uint8_t NominalCode = 0;        // par. 18, in the family's nominal list
    uint8_t WireScheme = 1;         // par. 19, base 175
    uint8_t RtdMake = 0;            // par. 16, base 170
    int32_t EtalonNumber = 0;       // par. 21, reference thermocouple of an "ЭТП" channel
    int32_t EtalonRef = 0;          // par. 20, reference thermometer of an "ЭТС" channel
    uint8_t SkipCount = 0;          // par. 1 "Пропуск измерений"
    TMIRTMeasureVector Measures;    // one record per point position
    TDateTime ChanDateTime = 0.0;
    TChannelRegistry Registry;      // type and modification of the instrument, its export

    // The codes as a family with channel lists reads and writes them; a family without
    // lists reads 0 and writes nothing.
    uint8_t SignalType(int deviceType) const;
    void SetSignalType(int deviceType, uint8_t code);
    uint8_t TcType(int deviceType) const;
    void SetTcType(int deviceType, uint8_t code);
    uint8_t RtdNominal(int deviceType) const;
    void SetRtdNominal(int deviceType, uint8_t code);

    // Sets the reset values; keeps Stage, ChanId, ResistRange and ChanDateTime.
    void Reset();
    void CopyFrom(const TMeasureChannel& other) { *this = other; }
};
using TMeasureChannelVector = std::vector<TMeasureChannel>;

// Removes the channel at `index` when its Keep is 0; otherwise nothing happens.
// Returns whether it was removed. An index past the list is refused.
bool RemoveChannel(TMeasureChannelVector& channels, size_t index);

// One verification point.
struct TTemperPointSettings {
    TRowId PartyId = 0;
    uint8_t Stage = 6;
    TRowId Id = 1;
    int16_t PointNumber = 1;
    float TargetValue = 50.0f;      // "Целевое значение", °C
    float ReferenceValue = 0.0f;    // filled by the evaluation, not stored
    float MaxTargetError = 0.1f;    // "Отклонение, °С"
    float MaxTravel = 10.0f;        // "Ход, °С/мин"
    uint8_t EtalonType = 0;         // 0 measuring channel, 1 generation channel, 2 virtual
    uint8_t EtalonChannel = 2;      // 0-based position of the reference measuring channel
    double EtrSense = 0.1;          // sensitivity of the reference thermometer, Ом/°С
    double SluchEffRtd = 0.01;      // u(r lab2), Ом
    double SluchEffThermo = 0.05;   // u(r lab1), Ом
};
using TTemperPointSettingsVector = std::vector<TTemperPointSettings>;
