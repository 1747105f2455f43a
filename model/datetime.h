#pragma once
// Dates and times are kept as day counts since 30 December 1899 with the time of day
// as fraction, as the database and the calibrator archive conversion expect.

#include <QDateTime>

using TDateTime = double;

// Local date and time to a day count; an invalid date-time gives 0.
TDateTime ToDayCount(const QDateTime& dateTime);
TDateTime ToDayCount(const QDate& date);

// Day count to local date and time, rounded to the millisecond.
QDateTime FromDayCount(TDateTime days);

// The current local date and time as a day count.
TDateTime NowDayCount();

// The date part (whole days) and the time part (fraction of a day).
double DatePart(TDateTime days);
double TimePart(TDateTime days);
