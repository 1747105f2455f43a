#pragma once
// What the setup wizard writes when it rebuilds the points, collects the reference
// instruments, saves a whole process or discards a new one. Store operations only: the
// wizard decides what the operator is told.

class TCalibrator;
class TDataModuleForm;

// Reloads the process's points of its stage from the store, point number 1 upwards. Unless
// the process's reference is chosen per point, every point gets the process's reference
// (CommonEtalon, CommonEtalonChannel) and is written back. False when a store operation
// failed; the points read so far stay.
bool RebuildPoints(TDataModuleForm& database, TCalibrator& process);

// The reference instruments of the process, one per reference channel in channel order:
// the reference thermocouple of an "ЭТП" channel, the reference thermometer of an "ЭТС"
// channel. False when one could not be read (it is left out).
bool CollectReferenceInstruments(TDataModuleForm& database, TCalibrator& process);

// Writes the whole process: general settings, generation channel, channels (updated when
// stored under their number, else inserted), points (likewise), the process's own
// reference thermometer of a 2009-standard verification, and the process row column by
// column. With `complete` the process becomes completed ("Завершен"); the wizard decides
// that by its completion rule. Stops at the first failure and returns false; the process
// is then not marked completed in the store.
bool SaveWholeProcess(TDataModuleForm& database, TCalibrator& process, bool complete);

// Marks a process that was never completed deleted: its reference thermometer copy, its
// general settings, its generation channel and its row, each only after the previous one
// succeeded. Its channels and points stay in their tables. The thermometer and the
// generation channel are touched only when the process has its own (read from a
// verification record); otherwise their identifiers may name shared records.
bool DiscardProcess(TDataModuleForm& database, const TCalibrator& process);
