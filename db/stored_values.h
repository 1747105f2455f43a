#pragma once
// How members become column values and back.

#include "model/calibrator.h"
#include "model/datetime.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <vector>

// The date and the time of a date-time go to a DATE and a TIME column.
inline QVariant StoredDate(TDateTime value)
{
    return FromDayCount(value).date();
}
inline QVariant StoredTime(TDateTime value)
{
    return FromDayCount(value).time();
}

// The date of one column joined with the time of the other, to the second. A row that does
// not exist reads as 0.
inline TDateTime JoinedDateTime(const QVariant& date, const QVariant& time)
{
    const QDate day = date.toDate();
    if (!day.isValid())
        return 0.0;
    const QTime clock = time.toTime();
    const QTime seconds = clock.isValid() ? QTime(clock.hour(), clock.minute(), clock.second()) : QTime(0, 0);
    return ToDayCount(QDateTime(day, seconds));
}

// A parameter value that goes into an integer member: truncated toward zero.
template <typename T>
T TruncatedTo(float value)
{
    return static_cast<T>(static_cast<long long>(value));
}

// The values of a parameter table in their order. Each value reads through single
// precision, as the members hold them; an identifier kept among the values reads whole.
class TParamValues
{
public:
    std::vector<double> Raw;

    float operator[](size_t index) const { return static_cast<float>(Raw[index]); }
    int32_t Id(size_t index) const { return static_cast<int32_t>(static_cast<long long>(Raw[index])); }
    size_t size() const { return Raw.size(); }
};

// The columns of the current row by their upper-case names.
inline QVariantMap RowValues(const QSqlQuery& query)
{
    QVariantMap values;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        values.insert(record.fieldName(i).toUpper(), query.value(i));
    return values;
}

// A validity date as bound: an unknown one is stored as null.
inline QVariant StoredValidity(const QDate& date)
{
    return date.isValid() ? QVariant(date) : QVariant(QMetaType(QMetaType::QDate));
}

// The certificate columns every directory of reference standards has (Certificate_Number,
// Valid_Until, Register_Number), as read and as bound.
inline TReferenceCertificate CertificateOfRow(const QVariantMap& row)
{
    return {row.value(QStringLiteral("CERTIFICATE_NUMBER")).toString(), row.value(QStringLiteral("VALID_UNTIL")).toDate(),
            row.value(QStringLiteral("REGISTER_NUMBER")).toString()};
}
