#pragma once
// Turns a verification record or a series read from the calibrator's archive into the
// process object: channels with their measurements, points, generation channel and date.
// Nothing is stored or logged here: the new-process flow stores, and the archive browser
// logs and shows the notices the conversion returns.

#include "link/archive_frames.h"
#include "model/signal_kinds.h"
#include "model/datetime.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TCalibrator;

// A record or a series as read from the calibrator's archive: a plain value, ready to
// become a process.
struct TArchiveRead {
    bool Series = false;
    int Place = 0;                      // place in its archive, from 0
    TArchiveHeader Header;              // the record's header, as accepted when its read began
    TCheckItemDataVector Points;        // the points received, in place order; numbered 1..n
    std::vector<int> MissingPoints;     // the calibrator's points that answered "EMPTY", from 1
    TSeriesMeasItemVector Items;        // a series' items
};

namespace ArchiveConversion {

// RTD type of an archive RTD code (0→0, 1→5, 2→1, 3→2, 4→7, 5→3, 6→8). A code the
// program does not know gives type 0 with `known` false.
uint8_t RtdTypeOf(uint8_t archiveCode, bool* known = nullptr);

// A value from the archive in the process's units, by the signal and detail 1 of its
// side: the millivolt ranges (voltage, detail 0 or 1) to volts, the kilo-ohm range
// (resistance, detail 1) to ohms; anything else as stored.
double Scale(TSignalKind signal, uint8_t detail1, double value);

// The date and time of a packed value; false (and 0) when it names no real date or time.
bool DateTimeOf(uint32_t packed, TDateTime& dateTime);

// Rebuild the process from a whole verification record or a whole series. They return
// what the operator should check: an RTD code the program does not know or a date that
// does not exist (the reading time is taken instead); empty when all is well. The points
// are numbered 1..n in the order read: readings are matched to points by position.
QStringList FromRecord(TCalibrator& process, const TArchiveHeader& header, const TCheckItemDataVector& points);
QStringList FromSeries(TCalibrator& process, const TSeriesMeasItemVector& items);

// A new process from what was read: the record or the series, with General.ArchiveKind
// set to match (0 record, 1 series).
QStringList FromRead(TCalibrator& process, const TArchiveRead& read);

} // namespace ArchiveConversion
