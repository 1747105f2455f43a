#pragma once
// Code tables: every enumerated property of a process, channel, point or generation
// channel is a small unsigned number shown through the string table; the text of
// code c in a table with base b is string b + c.

#include <QString>
#include <cstdint>

namespace Codes {

// Bases of the code tables in the string table.
enum Base : int {
    ProcessTypeBase = 20,
    ProcessKindBase = 30,
    DeviceTypeBase = 40,
    SignalBase3 = 100,          // channel signal, device type 3
    SignalBase1 = 110,          // channel signal, device type 1
    SignalUnitBase1 = 120,      // signal units, device type 1
    TcTypeBase = 130,
    RefTcTypeBase = 150,
    RtdTypeBase = 160,
    RtdMakeBase = 170,
    WireSchemeBase = 175,
    TransferFunctionBase = 180,
    MeasureTypeBase = 190,
    ViewBase = 200,
    RtdClassBase = 210,
    TcClassBase = 220,
    ToleranceModeBase = 230,
    UnitLabelBase = 250,        // 0 "°C", 1 "мВ", 2 "Ом", 3 "°C/мин"
    NominalBase3 = 410,         // nominal resistance, device type 3
    NominalBase1 = 420,         // nominal resistance, device type 1 and generation channels
    GenChannelTypeBase = 430,
    GenSignalBase = 435,
    GenVoltRangeBase = 445,
    VoltRangeBase2 = 450,       // the second voltage-range list
    GenResistRangeBase = 460,
    GenCurrentTypeBase = 470,
    ToleranceModeBase2 = 485,
    SignalUnitBase3 = 650,      // signal units, device type 3
};

// Device types.
enum DeviceType : uint8_t { NoDevice = 0, DeviceFerida = 1, DeviceRanta02 = 2, DeviceTornek = 3 };

// Process types and kinds.
enum ProcessType : uint8_t { NoProcessType = 0, Verification = 1, Series = 2, Multimeter = 3 };
enum ProcessKind : uint8_t {
    NoProcessKind = 0,
    UnifiedInput = 1,       // "Универсальный вход"
    Thermocouple = 2,       // "ТП"
    Rtd1994 = 3,            // "ТС (ГОСТ 6651-94)"
    Rtd2009 = 4,            // "ТС (ГОСТ 6651-2009)"
    MultiFunction = 5,      // "Многофункциональный прибор"
};

// Channel signal codes of device type 1 (base 110).
enum Signal1 : uint8_t {
    Sig1None = 0, Sig1Current = 1, Sig1Voltage = 2, Sig1Resistance = 3,
    Sig1Rtd = 4, Sig1Tc = 5, Sig1RefTc = 6, Sig1RefRtd = 7,
};

// Channel signal codes of device type 3 (base 100).
enum Signal3 : uint8_t {
    Sig3None = 0, Sig3Current0_20 = 1, Sig3Current4_20 = 2, Sig3Voltage = 3, Sig3Resistance = 4,
    Sig3Tc = 5, Sig3Rtd = 6, Sig3RefTc = 7, Sig3RefRtd = 8,
};

// Reference-channel modes of a process (CommonEtalon) and point reference types (EtalonType).
enum EtalonMode : uint8_t { EtalonMeasuring = 0, EtalonGeneration = 1, EtalonVirtual = 2, EtalonPerPoint = 3 };

// The resistance-thermometer type of the 2009 standard with the same coefficients as a
// type of the 1994 standard (Pt 1,3910, Pt 1,3850, Cu 1,4280, Ni 1,6170); the type itself
// when it is a 2009 type already or has no such twin (Cu 1,4260).
uint8_t Rtd2009TypeOf(uint8_t rtdType);

// Text of code `code` in the table with base `base`: string base + code.
QString Text(int base, int code);

// Device-type dependent lists. Only device types 1 and 3 have channel lists; for any
// other type the base is 0, the count 0 and every text empty.
int SignalListBase(int deviceType);
int SignalCount(int deviceType);               // codes offered: 0 .. count-1
QString SignalText(int deviceType, int code);
QString SignalUnit(int deviceType, int code);  // code 0 gives ""
int TcTypeCount(int deviceType);               // 13 for type 1, 12 for type 3
QString TcTypeText(int code);
int NominalListBase(int deviceType);
int NominalCount(int deviceType);
QString NominalText(int deviceType, int code);

// Generation-channel signal: codes 1 and 2 take ids 437 and 436.
QString GenSignalText(int code);
int GenSignalId(int code);

// The process's type and kind as one phrase, as protocols and questions name it:
// "Поверка: универсальный вход", "Поверка: ТС (ГОСТ 6651-94)". A kind's name that is a word
// starts lower case inside the phrase; an abbreviation ("ТП", "ТС (…)") stays as it is.
QString KindInPhrase(int kind);
QString ProcessTitle(const QString& types, const QString& kinds);
QString ProcessTitle(int type, int kind);

// Process list texts.
QString ProcessTypeShort(int code);             // "Поверка", "Серия", "Мультиметр", ""
QString ProcessKindShort(int code);             // "УВ", "ТП", "ТС(6651-94)", ...
QString ConditionText(int code);                // "Новый", "Сохранен" (saved, not completed), "Завершен"
QString OriginText(int itIsArchiveData);        // "АРМ", "Архив поверки", "Архив серии", ""

// The stored origin byte: ArchiveKind in the high nibble, ArchiveSource in the low one.
uint8_t OriginByte(uint8_t archiveKind, uint8_t archiveSource);

// Status-bar and device-dialog label of a device type ("Прибор не выбран" for 0).
QString DeviceLabel(int deviceType);

// Short forms of the reference choices.
QString MeasuringChannelDescription(int channelIndex0);   // "Канал измерения №" + (index + 1)
// A reference-channel mode (EtalonMode): "Канал измерения №N" with the channel for mode 0,
// "Канал генерации", "Виртуальный", "По точкам"; "" for another mode.
QString EtalonModeDescription(int mode, int channelIndex0);

} // namespace Codes
