#pragma once
// Resistance thermometers: the ratio W = R(t)/R0 of the nine types and its inverse, the
// sensitivity dW/dt, the permissible deviations by class, and the reference platinum
// thermometer (ЭТС) of a process with its ITS-90 deviation function.
//
// Type codes: 0 Pt 1.3910, 1 Pt 1.3850, 2 Cu 1.4280, 3 Cu 1.4260, 4 Ni 1.6170 (ГОСТ 6651-94);
// 5 Pt 1.3910, 6 Pt 1.3850, 7 Cu 1.4280, 8 Ni 1.6170 (ГОСТ 6651-2009).
// Class codes: 0 AA, 1 A, 2 B, 3 C. Make: 0 wire-wound, 1 film.
//
// Functions marked "throws" raise TMetrologyError (metrology/metrology_error.h).

#include "model/calibrator.h"

#include <cstdint>

constexpr uint8_t kRtdTypeCount = 9;

enum RtdClassCode : uint8_t { RtdClassAA = 0, RtdClassA = 1, RtdClassB = 2, RtdClassC = 3 };
enum RtdMakeCode : uint8_t { RtdMakeWire = 0, RtdMakeFilm = 1 };

// W at t °C for type 0..8. Throws for a type above 8 and when the result is not finite.
float RtdRatio(uint8_t rtdType, float t);

// t °C at the ratio W; 0 for a type above 8. Throws when a closed form meets the root of
// a negative number or the result is not finite.
float RtdTemperature(uint8_t rtdType, float w);

// dW/dt in 1/°C at t °C for types 5..8; 0 for the other types.
float RtdSensitivity(uint8_t rtdType, float t);

// Permissible deviation in °C; false, and `tolerance` untouched, when the type, class,
// make and t have none.
bool RtdTolerance(uint8_t rtdType, uint8_t classCode, double t, double& tolerance, uint8_t make);

// Permissible deviation of R0 in percent; false when not defined.
bool RtdR0Tolerance(uint8_t rtdType, uint8_t classCode, double& percent);

// Least permissible W100; false when not defined.
bool RtdW100Min(uint8_t rtdType, uint8_t classCode, double& w100);

// t90 in °C of the reference thermometer at R Ω. Throws for a zero Rттв, for a ratio
// whose sixth root is not defined (below zero) and when the result is not finite.
float RefPrtTemperature(const TRefThermistorRec& thermometer, double resistance);

// Whether the type is a platinum one (Callendar–Van Dusen form), and its nominal C, the
// coefficient of (t − 100)·t³ below 0 °C; 0 for the other types.
bool RtdIsPlatinum(uint8_t rtdType);
double RtdNominalC(uint8_t rtdType);
