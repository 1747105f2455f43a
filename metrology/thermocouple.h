#pragma once
// Thermocouples: reference functions EMF(t) and t(EMF) of the thirteen types, the
// permissible deviation by tolerance class, and the reference thermocouple (ЭТП) of a
// process with its calibration certificate. EMF is in volts at these functions, in
// millivolts inside the tables; temperatures in °C.
//
// Two codings of the type exist: the list code a channel stores (0 R, 1 S, 2 B, 3 N,
// 4 K, 5 T, 6 J, 7 E, 8 L, 9 M, 10 A-1, 11 A-2, 12 A-3) and the table code of the
// coefficient tables (0 R, 1 S, 2 B, 3 J, 4 T, 5 E, 6 K, 7 N, 8 A-1, 9 A-2, 10 A-3,
// 11 L, 12 M). TcTableCode maps the first to the second.
//
// Functions marked "throws" raise TMetrologyError (metrology/metrology_error.h).

#include "model/calibrator.h"

#include <cstdint>

constexpr uint8_t kTcTypeCount = 13;

// Table code of a list code; a code above 12 comes back unchanged.
uint8_t TcTableCode(uint8_t listCode);

// EMF in volts of the type with table code 0..12 at t °C. Throws for a table code
// above 12 and when the result is not a finite number.
float TcEmf(uint8_t tableCode, float t);

// Temperature in °C of the type with table code 0..12 at an EMF in volts. Throws like
// TcEmf.
float TcTemperature(uint8_t tableCode, float emfVolts);

// t(EMF) with a flag for an EMF beyond the published inverse function of the type (type K
// below −5.891 mV, that is below −200 °C, or above 54.886 mV): the polynomial still gives
// a number there, but no standard vouches for it. Throws like TcTemperature.
struct TTcInverse {
    float Temperature = 0.0f;
    bool OutsideRange = false;
};
TTcInverse TcInverse(uint8_t tableCode, float emfVolts);

// Permissible deviation in °C for the list code, the tolerance class code (0 "1", 1 "2",
// 2 "3"; a higher class takes the values of type M) and t. False, and `tolerance`
// untouched, when the tolerance is not defined for them.
bool TcTolerance(uint8_t listCode, uint8_t classCode, double t, double& tolerance);

// Sensitivity in V/°C of a reference thermocouple type (0 R, 1 S, 2 B) near t °C;
// 0 for an unknown type.
double RefTcSensitivity(uint8_t refType, double t);

// Temperature in °C of a reference thermocouple from its EMF in volts, through the
// certificate point nearest in EMF. Throws for a certificate without points and for a
// zero sensitivity (unknown type).
double RefTcTemperature(const TRefThermocoupleCertRec& certificate, double emfVolts);
