#pragma once
// A process read from the calibrator's archive is proposed with a process type and kind
// before it is stored (StoreNewProcess). Shared by "Читать архив" in the program and by the
// command-line tool; nothing here shows anything.

#include <cstdint>

class TCalibrator;

// The standard of a thermometer of type `rtdType` (Codes::RtdTypeBase): a type above 4 is
// one of the 2009 standard (Codes::Rtd2009), another one of the 1994 standard (Rtd1994).
uint8_t RtdStandardOf(uint8_t rtdType);

// The process kind of a process just read from the archive, from its first channel:
// a current, voltage or resistance signal is a unified-signal instrument, a thermometer of
// a type above 4 one of the 2009 standard, another thermometer one of the 1994 standard,
// a thermocouple a thermocouple; none without a channel or for another signal.
uint8_t ArchiveProcessKind(const TCalibrator& process);

// The type and kind proposed for a process converted from the archive of a device of
// type 1: a verification record is a verification, a series a series, the kind as above.
// Other processes keep theirs. The process becomes a new one ("Новый").
void ProposeArchiveProcessType(TCalibrator& process);

// The operator's choice of kind for a process read from the archive. Choosing the 2009
// standard for thermometers recorded with a 1994 type proposes the 2009 type with the same
// coefficients for each of them (Pt 1,3850 becomes Pt 1,3850(6651-2009)); the operator
// may still change it.
void ConfirmArchiveProcessKind(TCalibrator& process, uint8_t kind);
