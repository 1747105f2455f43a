// Day counts since 30 December 1899.
#include "model/datetime.h"

#include <gtest/gtest.h>

// Day 0 is 30 December 1899, so 1 January 1900 is day 2, and the time of day is the fraction:
// 18:00 adds 0.75. An invalid QDateTime maps to 0.0, the same value as the epoch.
TEST(DayCount, KnownDates)
{
    EXPECT_DOUBLE_EQ(ToDayCount(QDate(1899, 12, 30)), 0.0);
    EXPECT_DOUBLE_EQ(ToDayCount(QDate(1900, 1, 1)), 2.0);
    EXPECT_DOUBLE_EQ(ToDayCount(QDate(2012, 1, 1)), 40909.0);
    EXPECT_DOUBLE_EQ(ToDayCount(QDateTime(QDate(2026, 12, 13), QTime(18, 0))), 46369.75);
    EXPECT_DOUBLE_EQ(ToDayCount(QDateTime()), 0.0);
}

TEST(DayCount, RoundTripsToTheMillisecond)
{
    const QDateTime cases[] = {
        QDateTime(QDate(2026, 12, 13), QTime(9, 41, 27, 123)),
        QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
        QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
    };
    for (const QDateTime& dt : cases)
        EXPECT_EQ(FromDayCount(ToDayCount(dt)), dt) << dt.toString().toStdString();
    // Before day 0 the time fraction takes the date's sign. 29 December 1899 06:00 is day -1 and a
    // quarter, which gives -1.25 rather than the -0.75 of a plain offset from the epoch.
    EXPECT_DOUBLE_EQ(ToDayCount(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
}

TEST(DayCount, Parts)
{
    EXPECT_DOUBLE_EQ(DatePart(46369.75), 46369.0);
    EXPECT_DOUBLE_EQ(TimePart(46369.75), 0.75);
    // A fraction that rounds up to a whole day moves to the next day.
    EXPECT_EQ(FromDayCount(46369.9999999999), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
}
