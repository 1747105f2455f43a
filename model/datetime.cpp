/*
 * Converts between Qt date-times and day counts measured from 30 December 1899, with the time of
 * day as a fraction. The conversions follow the sign convention of that format: the whole part
 * carries the sign, and the fraction always counts forward within the day. DatePart and TimePart
 * split a count along the same convention.
 */
#include "model/datetime.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;
} // namespace

TDateTime ToDayCount(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0.0;
    const qint64 days = kEpoch.daysTo(dateTime.date());
    const qint64 ms = dateTime.time().msecsSinceStartOfDay();
    // Before the epoch the fraction still counts forward within the day, as the
    // day-count convention has it: -1.25 is 29 December 1899, 06:00.
    const double fraction = double(ms) / double(kMsPerDay);
    // For a non-negative count, 2 days and 18:00 gives 2.75.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

TDateTime ToDayCount(const QDate& date)
{
    return date.isValid() ? double(kEpoch.daysTo(date)) : 0.0;
}

QDateTime FromDayCount(TDateTime days)
{
    // NaN or infinity maps to the epoch at midnight, not to an invalid date-time.
    if (!std::isfinite(days))
        return QDateTime(kEpoch, QTime(0, 0));
    const double whole = std::trunc(days);
    // trunc works toward zero, and the fraction is taken as a magnitude; -1.25 gives day -1 with 6
    // hours, which is 29 December 1899, 06:00.
    qint64 ms = std::llround(std::fabs(days - whole) * double(kMsPerDay));
    qint64 dayNumber = qint64(whole);
    // A fraction such as 0.9999999999 rounds to a full day; the carry moves one day away from
    // zero, matching the sign of the count.
    if (ms >= kMsPerDay) {   // rounding reached the next day
        ms -= kMsPerDay;
        dayNumber += days >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(dayNumber), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime NowDayCount()
{
    return ToDayCount(QDateTime::currentDateTime());
}

double DatePart(TDateTime days)
{
    return std::trunc(days);
}

double TimePart(TDateTime days)
{
    // fabs keeps the time part positive for negative counts: -1.25 gives 0.25, matching
    // FromDayCount.
    return std::fabs(days - std::trunc(days));
}
