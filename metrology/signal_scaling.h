#pragma once
// Signals of a channel of a process of `deviceType`, by what its signal code means: names,
// units and decimals of the signal types, the transfer characteristic of a unified-signal
// channel in both directions, the mean of a measurement set and the reading shown for a
// channel. `View` 0 ("вторичный") shows the converted measured quantity, `View` 1
// ("первичный") the raw signal; value, text, decimals and unit of a reading always
// describe the same one.
//
// Functions marked "throws" raise TMetrologyError (metrology/metrology_error.h).

#include "model/channel.h"
#include "model/signal_kinds.h"

#include <QString>
#include <cstdint>

// |shown reading| above this, in the reading's own unit, is an overload.
constexpr double kOverloadLimit = 2750.0;
// A voltage channel whose range reaches beyond this many volts shows one decimal less.
constexpr double kVoltageRangeThreshold = 0.2;

enum TransferKind : uint8_t { TransferLinear = 0, TransferRoot = 1, TransferSquare = 2 };

// "нет", "ток", ... of the channel's signal code; empty for a code the family's list lacks.
QString SignalTypeName(int deviceType, const TMeasureChannel& channel);
// "мА", "В", "Ом", "°C" of the channel's signal code; empty for code 0 and unknown codes.
QString SignalUnitName(int deviceType, const TMeasureChannel& channel);
// Decimals of a raw signal of this kind; 0 for none.
int SignalDecimals(TSignalKind kind);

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

// Whether the channel shows its readings converted to the measured quantity: View 0 and a
// current, voltage or resistance signal.
bool IsConvertedReading(int deviceType, const TMeasureChannel& channel);

// Converts `value` in place when the channel shows converted readings; false on an
// overload. Throws like SignalToMeasure.
bool ConvertReading(int deviceType, const TMeasureChannel& channel, double& value);
// Text of the shown reading without a unit; false on an overload. Throws like
// SignalToMeasure.
bool ReadingText(int deviceType, const TMeasureChannel& channel, double value, QString& text);
// Text of the shown reading with its unit; a raw reading takes `decimals` digits. False
// on an overload. Throws like SignalToMeasure.
bool ReadingTextUnit(int deviceType, const TMeasureChannel& channel, int decimals, double value, QString& text);
// Decimals of the shown reading (at most 7).
int ReadingDecimals(int deviceType, const TMeasureChannel& channel);
// Unit of the shown reading; empty for a channel without signal.
QString ReadingUnit(int deviceType, const TMeasureChannel& channel);
