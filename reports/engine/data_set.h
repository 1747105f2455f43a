#pragma once
// The interface through which the report engine pulls rows from the program's data
// sets. A data set has a display name (templates refer to it by this name), a declared
// field list (what the designer offers), and either a row count set before the report
// runs ("counted" sets, walked by the engine) or its own navigation. The engine keeps
// the 0-based row number, RecNo, of every set; detail sets are not filtered by the
// engine: a detail set's rows follow the master's current row through the program's
// own cursors.
//
// The engine drives a set like this for every run of a data band:
//   First(); while (!Eof()) { ...GetValue(field) for each field printed...; Next(); }

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class TReportDataSet
{
public:
    TReportDataSet(QString name, QStringList fields);
    virtual ~TReportDataSet();
    TReportDataSet(const TReportDataSet&) = delete;
    TReportDataSet& operator=(const TReportDataSet&) = delete;

    const QString& Name() const { return DisplayName; }
    const QStringList& Fields() const { return FieldList; }
    // The name of the set as a component in template files (the "DataSet" attribute).
    QString ComponentName() const;

    // A counted set has RowCount() rows; a set with a negative count (the default)
    // walks itself through OnFirst/OnNext and ends when OnCheckEOF says so.
    void SetRowCount(int count) { Count = count; }
    int RowCount() const { return Count; }
    bool IsCounted() const { return Count >= 0; }

    // The engine's 0-based row number in the current run.
    int RecNo() const { return Row; }

    // Navigation as the engine (and the program's tests) call it.
    void First();
    void Next();
    void Prior();
    bool Eof();

    // The value of `field` on the current row; a null QVariant prints empty. Every
    // name a template asks for comes here, declared or not.
    virtual QVariant GetValue(const QString& field) = 0;

protected:
    // Callbacks of sets with their own navigation; counted sets may leave them alone.
    virtual void OnFirst() {}
    virtual void OnNext() {}
    virtual void OnPrior() {}
    // The set's answer whether the end is reached; no answer (nullopt) leaves the
    // engine's own: past the row count for counted sets, at once for the others.
    virtual std::optional<bool> OnCheckEOF() { return std::nullopt; }

private:
    QString DisplayName;
    QStringList FieldList;
    int Count = -1;
    int Row = 0;
};

// A data set over fixed rows: each row a map from field name to value. Useful for
// simple lists, previews of templates in the designer, and tests.
class TTableDataSet : public TReportDataSet
{
public:
    TTableDataSet(QString name, QStringList fields, QList<QVariantMap> rows = {});
    void SetRows(QList<QVariantMap> rows);
    const QList<QVariantMap>& Rows() const { return Data; }
    QVariant GetValue(const QString& field) override;

private:
    QList<QVariantMap> Data;
};
