#pragma once
// Signals of a channel of the device family 1 (Signal1, TcType1, RtdNominal1): names,
// units and decimals of the signal types, the transfer characteristic of a unified-signal
// channel in both directions, the mean of a measurement set and the reading shown for a
// channel. `View` 0 ("вторичный") shows the converted measured quantity, `View` 1
// ("первичный") the raw signal; value, text, decimals and unit of a reading always
// describe the same one.
//
// Functions marked "throws" raise TMetrologyError (metrology/metrology_error.h).

#include "model/channel.h"

#include <QString>
#include <cstdint>

// |shown reading| above this, in the reading's own unit, is an overload.
constexpr double kOverloadLimit = 2750.0;
// A voltage channel whose range reaches beyond this many volts shows one decimal less.
constexpr double kVoltageRangeThreshold = 0.2;

enum TransferKind : uint8_t { TransferLinear = 0, TransferRoot = 1, TransferSquare = 2 };

// "нет", "ток", ... of the channel's Signal1; empty for an unknown code.
QString SignalTypeName(const TMeasureChannel& channel);
// "мА", "В", "Ом", "°C" of the channel's Signal1; empty for code 0 and unknown codes.
QString SignalUnitName(const TMeasureChannel& channel);
// Decimals of a raw signal of type Signal1; 0 for an unknown code.
int SignalDecimals(uint8_t signal1);

// Nominal R0 in Ω of RtdNominal1 0..5 (50, 53, 100, 200, 500, 1000); 0 for another code.
double NominalR0(uint8_t rtdNominal1);

// Transfer characteristic F of a fraction x of the measured range: x, √x or x²; roots
// of negative arguments are taken as 0; an unknown kind gives 0.
double TransferForward(double x, uint8_t kind);
// Its inverse G: y, y² or √y, negative arguments taken as 0 (a signal below the range
// maps to the low end); an unknown kind gives 0.
double TransferInverse(double y, uint8_t kind);

// Signal expected at the fraction x of the measured range.
double ExpectedSignal(const TMeasureChannel& channel, double x);
// Measured quantity of the signal s. Throws when HighSignal equals LowSignal.
double SignalToMeasure(const TMeasureChannel& channel, double s);

// Mean of the readings of a set, summed and divided in single precision. Throws for a
// set without readings.
float SampleMean(const TMIRTMeasure& measure);

// Whether the channel shows its readings converted to the measured quantity: View 0 and
// Signal1 current, voltage or resistance.
bool IsConvertedReading(const TMeasureChannel& channel);

// Converts `value` in place when the channel shows converted readings; false on an
// overload. Throws like SignalToMeasure.
bool ConvertReading(const TMeasureChannel& channel, double& value);
// Text of the shown reading without a unit; false on an overload. Throws like
// SignalToMeasure.
bool ReadingText(const TMeasureChannel& channel, double value, QString& text);
// Text of the shown reading with its unit; a raw reading takes `decimals` digits. False
// on an overload. Throws like SignalToMeasure.
bool ReadingTextUnit(const TMeasureChannel& channel, int decimals, double value, QString& text);
// Decimals of the shown reading (at most 7).
int ReadingDecimals(const TMeasureChannel& channel);
// Unit of the shown reading; empty for a channel without signal.
QString ReadingUnit(const TMeasureChannel& channel);
