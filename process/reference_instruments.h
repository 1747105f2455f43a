#pragma once
// The reference instruments the setup wizard collects for a process. The actions that
// store (save, discard, rebuild the points) are in process/process_actions.h.

class TCalibrator;
class TDatabase;

// The reference instruments of the process, one per reference channel in channel order:
// the reference thermocouple of an "ЭТП" channel, the reference thermometer of an "ЭТС"
// channel. False when one could not be read (it is left out).
bool CollectReferenceInstruments(TDatabase& database, TCalibrator& process);

// The reference thermometer and reference thermocouple certificate that the process's
// reference channels name by database id, unless the process already holds them. The
// protocol's reference sets read the first entry, so an instrument goes there while its
// part of that entry is empty. An id the store does not know is left out: the evaluation
// then says which reference is missing. Part of loading a process for its report
// (LoadProcess with TLoadFor::Report).
void LoadNamedReferenceInstruments(TDatabase& database, TCalibrator& process);
