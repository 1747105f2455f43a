/*
 * Implements the row walk that the report engine drives on its data sets, plus a data set over
 * fixed rows. First, Next and Prior move the shared row number and then call the set's own hooks;
 * Eof decides the end. TTableDataSet sets the row count from its rows, so the base walk ends it.
 */
#include "reports/engine/data_set.h"

TReportDataSet::TReportDataSet(QString name, QStringList fields)
    : DisplayName(std::move(name)), FieldList(std::move(fields))
{
}

TReportDataSet::~TReportDataSet() = default;

QString TReportDataSet::ComponentName() const
{
    // Template files name a component; ours are the sets themselves.
    return QStringLiteral("UserDataSet_") + DisplayName;
}

void TReportDataSet::First()
{
    Row = 0;
    OnFirst();
}

void TReportDataSet::Next()
{
    ++Row;
    OnNext();
}

void TReportDataSet::Prior()
{
    if (Row > 0)
        --Row;
    OnPrior();
}

// A set's own answer wins; otherwise a counted set ends past its last row (count 3: rows 0, 1, 2
// print, Row 3 ends), and a set without a count ends at once.
bool TReportDataSet::Eof()
{
    if (const std::optional<bool> own = OnCheckEOF())
        return *own;
    return !IsCounted() || Row >= Count;
}

TTableDataSet::TTableDataSet(QString name, QStringList fields, QList<QVariantMap> rows)
    : TReportDataSet(std::move(name), std::move(fields))
{
    SetRows(std::move(rows));
}

void TTableDataSet::SetRows(QList<QVariantMap> rows)
{
    Data = std::move(rows);
    SetRowCount(int(Data.size()));
}

QVariant TTableDataSet::GetValue(const QString& field)
{
    if (RecNo() < 0 || RecNo() >= Data.size())
        return QVariant();
    return Data[RecNo()].value(field);
}
