#pragma once
// A process read from the calibrator's archive is proposed with a process type and kind
// before it is stored (StoreNewProcess). Shared by "Читать архив" in the program and by the
// command-line tool; nothing here shows anything.

#include <cstdint>

class TCalibrator;

// The process kind of a process just read from the archive, from its first channel:
// a current, voltage or resistance signal is a unified-signal instrument, a thermometer of
// a type above 4 one of the 2009 standard, another thermometer one of the 1994 standard,
// a thermocouple a thermocouple; none without a channel or for another signal.
uint8_t ArchiveProcessKind(const TCalibrator& process);

// The type and kind proposed for a process converted from the archive of a device of
// type 1: a verification record is a verification, a series a series, the kind as above.
// Other processes keep theirs. The process becomes a new one ("Новый").
void ProposeArchiveProcessType(TCalibrator& process);
