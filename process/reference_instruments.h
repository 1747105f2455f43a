#pragma once
// The reference instruments the setup wizard collects for a process. The actions that
// store (save, discard, rebuild the points) are in process/process_actions.h.

class TCalibrator;
class TDatabase;

// The reference instruments of the process, one per reference channel in channel order:
// the reference thermocouple of an "ЭТП" channel, the reference thermometer of an "ЭТС"
// channel. False when one could not be read (it is left out).
bool CollectReferenceInstruments(TDatabase& database, TCalibrator& process);
