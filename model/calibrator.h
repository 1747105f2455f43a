#pragma once
// A verification process as a plain value: the process record, its general settings,
// generation channel, reference instruments and the channels and points of its current
// stage. It copies like any value and has no link, no thread and no effect beyond itself;
// what belongs to the run of the program (the database, the link, the program settings,
// the diagnostic log) is the session's.

#include "model/channel.h"
#include "model/datetime.h"
#include "model/registry_record.h"
#include "model/signal_kinds.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// Number of general inputs of the uncertainty budget (parameters 7-11).
constexpr int kUncertaintyCount = 5;
// Indexes into TGeneralSettings::Uncertainty.
enum UncertaintyInput : int {
    UThermostatInstability = 0,     // instability of the thermostat temperature
    UMeterErrorLimit = 1,           // error limit of the measuring instrument
    UMeterResolution = 2,           // resolution of the measuring instrument
    UHorizontalDifference = 3,      // horizontal temperature difference
    UVerticalDifference = 4,        // vertical temperature difference
};

// The certificate of a reference standard: its number and the last day it is valid, and the
// standard's registration number in the national register ("3.1.ZZZ.0001.2020"). Any of
// them may be unknown (empty text, null date); an unknown validity is no fault.
struct TReferenceCertificate {
    QString Number;
    QDate ValidUntil;
    QString RegisterNumber;
    bool operator==(const TReferenceCertificate&) const = default;
};

// General settings of a process (stored as general-settings parameters 0-12).
struct TGeneralSettings {
    uint8_t Stage = 0;
    QString ManagerText;
    QString ManagerFamily;
    QString ManagerName;
    QString ManagerPatronymic;
    float AirTemperature = 0.0f;    // °C
    float Humidity = 0.0f;          // %
    float Pressure = 0.0f;          // mm Hg
    int32_t DeviceId = 0;
    QString DeviceSerial;
    TReferenceCertificate DeviceCertificate;   // of the calibrator unit DeviceId; not a parameter
    QString DeviceText = QStringLiteral("0");
    TReferenceRegistry DeviceRegistry;  // the calibrator unit, as the registry knows it
    uint8_t SampleCount = 5;
    uint8_t ProcessType = 0;
    uint8_t ProcessKind = 0;
    uint8_t ArchiveKind = 0;        // 0 verification archive, 1 series archive
    std::array<double, kUncertaintyCount> Uncertainty{};
    int32_t EtrId = 0;
    std::array<uint8_t, 5> StageFlags{};   // stages 1-5 of a multi-function process; not stored
};

// The generation channel: the calibrator output or a virtual source.
struct TChannelGenerate {
    int32_t GenChanId = 0;
    uint8_t ChannelType = 1;        // 0 "Виртуальный", 1 "Прибор"
    uint8_t Signal = 2;
    QString Serial;                 // edited as "Комментарий"
    uint8_t VoltRange = 2;
    uint8_t CurrentType = 1;
    uint8_t ResistRange = 1;
    uint8_t RtdType = 0;
    uint8_t RtdNominal = 2;         // base 420
    uint8_t TcType = 4;
    uint8_t TcjChannel = 0;
    float GenValue = 20.0f;
    TReferenceCertificate Certificate;   // of the calibrator's output as a reference standard
    TReferenceRegistry Registry;    // the generation channel, as the registry knows it

    // Back to the defaults of type, signal, ranges and comment; the rest stays.
    void ResetDefaults();
};


// A reference platinum resistance thermometer ("ЭТС").
constexpr int kRefThermistorCoeffCount = 7;
enum RefThermistorCoeff : int {
    CoeffRttw = 0,          // resistance at the triple point of water, Ом
    CoeffA = 1,
    CoeffB = 2,
    CoeffC = 3,
    CoeffM = 4,
    CoeffInstability = 5,   // instability over the verification interval, °C
    CoeffGraduationU = 6,   // expanded uncertainty of the graduation, °C
};
struct TRefThermistorRec {
    QString Name;           // serial number
    std::array<double, kRefThermistorCoeffCount> Coeffs{};
    TReferenceCertificate Certificate;
    TReferenceRegistry Registry;
};

// A reference thermocouple certificate ("ЭТП"): up to ten pairs of EMF (mV) and temperature (°C).
constexpr int kRefTcMaxPoints = 10;
struct TRefThermocoupleCertRec {
    uint8_t Type = 0;       // 0 R, 1 S, 2 B
    QString Serial;
    uint8_t PointCount = 0; // 2..10 meaningful pairs
    std::array<std::array<float, 2>, kRefTcMaxPoints> Table{};   // {EMF mV, temperature °C}
    TReferenceCertificate Certificate;
    TReferenceRegistry Registry;
};

// The reference instruments of a process.
struct TEtalon {
    TRowId PartyId = 0;
    uint8_t Stage = 0;
    int32_t EtrId = 0;
    TRefThermistorRec Thermistor;
    int32_t EtcId = 0;
    TRefThermocoupleCertRec Thermocouple;

    void ResetThermistor();     // PartyId, Stage, EtrId, Name, Coeffs
    void ResetThermocouple();   // PartyId, Stage, EtcId, Type, Serial, PointCount, Table
};
using TEtalonVector = std::vector<TEtalon>;

// What a process's protocol says of itself besides the measurements. The number is given
// once, on the first print, and never changes; an empty procedure means the laboratory's
// default one.
struct TProtocolRecord {
    QString Number;
    QDate IssueDate;    // the day the number was given: the date of issue
    QString Owner;
    QString Procedure;
};

class TCalibrator
{
public:
    TCalibrator();

    // Set once the process, read from the calibrator's archive, has been opened to be
    // continued, printed or evaluated; its channels then count in the results and the
    // report data sets. Nothing in a run clears it on the working process.
    uint8_t ArchiveOpened = 0;
    // The calibrator family of the process, stored with it. The working process of the main
    // window carries the family the operator chose for the run, and a new process keeps it.
    uint8_t DeviceType = 0;
    TRowId PartyId = 0;
    int32_t PartyNumber = 0;
    int32_t ManagerId = 0;
    QString Commentary;             // at most 50 characters are stored
    TDateTime PartyDateTime = 0.0;
    uint8_t Condition = 0;
    TProtocolRecord Protocol;
    TProcessRegistry Registry;      // kind of verification and marks, for the registry
    TGeneralSettings General;
    TMeasureChannelVector Channels;
    TChannelGenerate GenChannel;
    uint8_t ToleranceMode = 0;      // 0 absolute value, 1 percent of the range
    uint8_t CommonEtalon = 2;       // reference-channel mode, "Виртуальный"
    uint8_t CommonEtalonChannel = 0;
    TTemperPointSettingsVector Points;
    TEtalonVector Etalons;
    uint8_t ArchiveSource = 0;      // 1 = built from the calibrator's archive

    // A channel's codes in the lists of this process's family.
    uint8_t SignalType(const TMeasureChannel& channel) const { return channel.SignalType(DeviceType); }
    uint8_t TcType(const TMeasureChannel& channel) const { return channel.TcType(DeviceType); }
    uint8_t RtdNominal(const TMeasureChannel& channel) const { return channel.RtdNominal(DeviceType); }
    // What a channel of this process is: its kind of signal, thermocouple type and R0.
    TChannelMeaning Meaning(const TMeasureChannel& channel) const { return ChannelMeaningOf(DeviceType, channel); }
    TSignalKind KindOf(const TMeasureChannel& channel) const { return Meaning(channel).Kind; }

    // "Канал измерения №N", "Канал генерации", "Виртуальный", "По точкам" or "".
    QString ReferenceDescription() const;

    // Removes the reference instruments of the current stage of this process.
    void RemoveStageEtalons();

    // Makes the object a new, unsaved process: every member of the process, its general
    // settings, generation channel, channels, points and reference instruments takes its
    // initial value. The device type and the ArchiveOpened mark stay: a new process is of
    // the family the operator works with. A process built from the calibrator's archive
    // starts from here, so nothing of the previously opened process (its reference
    // thermometer, uncertainty inputs, operator) is stored with it.
    void StartNewProcess();
};
