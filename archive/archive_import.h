#pragma once
// A process read from the calibrator's archive becomes a stored process: the process type
// and kind it is proposed with, and the store of the new process with everything the
// conversion gave it. Shared by "Читать архив" in the program and by the command-line
// tool; nothing here shows anything.

#include <cstdint>

class TCalibrator;
class TDataModuleForm;

// The process kind of a process just read from the archive, from its first channel:
// a current, voltage or resistance signal is a unified-signal instrument, a thermometer of
// a type above 4 one of the 2009 standard, another thermometer one of the 1994 standard,
// a thermocouple a thermocouple; none without a channel or for another signal.
uint8_t ArchiveProcessKind(const TCalibrator& process);

// The type and kind proposed for a process converted from the archive of a device of
// type 1: a verification record is a verification, a series a series, the kind as above.
// Other processes keep theirs. The process becomes a new one ("Новый").
void ProposeArchiveProcessType(TCalibrator& process);

// Stores the new process whose type and kind are confirmed: the process row and its
// general settings; for a verification record also its generation channel, its channels
// with their readings, its points and, for a thermometer verification by the 2009
// standard, a copy of the newest reference thermometer (a blank one of its own when the
// directory has none). The channels of a series are stored by the setup wizard when it
// saves; without a wizard to follow (`withSeriesChannels`) they are stored here too. All
// of it is one transaction: false leaves the database as it was. On success the process
// carries its new identifiers and number.
bool StoreNewProcess(TDataModuleForm& database, TCalibrator& process, bool withSeriesChannels = false);
