#pragma once
// Result keys by string-table id. The key is the text of the entry (StringText(id)); the
// ids only name it here. A key family shares one base id: base is the number, base + 1
// its text ("Т"), base + 2 the text with the unit ("ТЕ").

#include "evaluation/channel_data.h"

#include <QString>

namespace ResultKey {

// conclusion of a point or a channel, and the stand-in texts
constexpr int Conclusion = 900;                 // boolean
constexpr int ConclusionText = 901;             // "Годен" / "Не годен"
constexpr int OverloadText = 902;               // "Перегрузка"
constexpr int UndefinedText = 903;              // "?"
// why a point or a channel is not determined ("не задан класс допуска", ...)
constexpr int Reason = 1700;

// channel parameters
constexpr int ChannelNumber = 920;
constexpr int SignalType = 921;
constexpr int SensorSerial = 922;
constexpr int SignalUnit = 923;
constexpr int LowSignal = 924;                  // family 924-926
constexpr int HighSignal = 927;                 // family 927-929
constexpr int TcType = 930;
constexpr int TcClass = 931;
constexpr int ColdJunctionChannel = 932;
constexpr int EtcSerial = 933;
constexpr int WireScheme = 934;
constexpr int RtdType = 935;
constexpr int RtdClass = 936;
constexpr int RtdNominal = 937;
constexpr int EtrName = 938;
constexpr int TransferFunction = 939;
constexpr int LowMeasure = 940;                 // family 940-942
constexpr int HighMeasure = 943;                // family 943-945
constexpr int MeasureType = 946;
constexpr int MeasureUnits = 947;
constexpr int MaxError = 948;
constexpr int View = 949;
constexpr int SkipCount = 950;
constexpr int RtdMake = 951;
constexpr int ThermostatInstability = 953;
constexpr int MeterErrorLimit = 954;
constexpr int MeterResolution = 955;
constexpr int VerticalDifference = 956;
constexpr int HorizontalDifference = 957;

// channel conclusion extras of a series
constexpr int ChannelDateTime = 750;
constexpr int Range = 751;

// thermocouple point (families)
constexpr int TcEmf = 970;
constexpr int TcRefEmf = 973;
constexpr int TcColdJunction = 976;
constexpr int TcReducedEmf = 979;
constexpr int TcReducedRefEmf = 982;
constexpr int TcRefTemperature = 985;
constexpr int TcNominalEmf = 988;
constexpr int TcDeltaE = 991;
constexpr int TcTemperature = 994;
constexpr int TcDeltaT = 997;
constexpr int TcTolerance = 1000;

// resistance-thermometer point and channel (families)
constexpr int RtdRefTemperature = 1010;
constexpr int RtdResistance = 1013;
constexpr int RtdTemperature = 1016;
constexpr int RtdR0 = 1020;
constexpr int RtdDeltaR0 = 1023;
constexpr int RtdR0Tolerance = 1026;
constexpr int RtdDeltaR100 = 1029;
constexpr int RtdR100 = 1032;
constexpr int RtdW100 = 1035;
constexpr int RtdW100Min = 1038;
constexpr int RtdDeltaT = 1050;
constexpr int RtdTolerance = 1053;

// unified-signal point; the reference and the signal have "З" at base + 3 and "Е" at base + 4
constexpr int Reference = 1056;
constexpr int Signal = 1061;
constexpr int Variation = 1066;
constexpr int Error = 1069;

// set values of a point
constexpr int TargetValue = 1080;               // family 1080-1082, "З" 1083, "Е" 1084
constexpr int EtalonChannel = 1085;
constexpr int EtalonChannelText = 1086;
constexpr int MaxTargetError = 1087;            // family 1087-1089
constexpr int MaxTravel = 1090;                 // family 1090-1092

// uncertainty budget texts of a point
constexpr int BudgetU = 1166;
constexpr int BudgetRnsh = 1167;
constexpr int BudgetDeltaTUp = 1168;
constexpr int BudgetDeltaTDown = 1169;
constexpr int BudgetCoverageFactor = 1170;      // "k = 2,00"
constexpr int CoverageFactorText = 1990;        // its format
constexpr int BudgetUTemperature = 1343;        // U in °C, beside BudgetU in Ω

// Offsets inside a family.
constexpr int Text = 1, TextUnit = 2, Decimals = 3, Unit = 4;

} // namespace ResultKey

// Texts the evaluation writes as values, by string-table id.
namespace ResultText {
constexpr int None = 260;                       // "<нет>"
constexpr int Passed = 261;                     // "Годен"
constexpr int Failed = 262;                     // "Не годен"
constexpr int Undetermined = 1965;              // "не определено"
constexpr int Celsius = 250;
constexpr int Millivolt = 251;
constexpr int Ohm = 252;
constexpr int CelsiusPerMinute = 253;
} // namespace ResultText

// The result keys that hold a point's reference, measured value, deviation and permissible
// deviation, by process kind; 0 where the kind has no such key.
struct TPointKeys {
    int Reference = 0;
    int Measured = 0;
    int Deviation = 0;
    int Tolerance = 0;
};
TPointKeys PointKeysOf(uint8_t kind);

// The key of an id, with its hash (kept for the program's lifetime).
const TResultKey& Key(int id);

// Writes a family: the number as a double under `baseId`, its text with `decimals` digits
// (display pattern) under baseId + 1 and that text, a blank and `unit` under baseId + 2.
void SetFamily(TResultMap& map, int baseId, double value, int decimals, const QString& unit);

// A family whose value is not defined: an empty number and "?" for both texts.
void SetUndefinedFamily(TResultMap& map, int baseId);

// Writes the value under the key of `id`.
void SetKey(TResultMap& map, int id, TResultValue value);
