#pragma once
// The report engine as the program uses it: a template, the data sets the program
// registers, the variables, and the run that lays the bands out into a prepared report.
//
//   TReport report;
//   report.ClearDataSets();
//   report.AddDataSet(&channels);            // in the order the designer should list them
//   if (!report.LoadFromFile(path)) ShowError(report.LastError());
//   report.Variables().Clear();
//   report.Variables().AddVariable(category, name, value);
//   TPreparedReport prepared = report.Prepare();
//   if (prepared.ContainsScript) ...warn once...; ExportPdf(prepared, file, &error);

#include "reports/engine/data_set.h"
#include "reports/engine/prepared_report.h"
#include "reports/engine/template_model.h"
#include "reports/engine/value_format.h"

#include <QDateTime>
#include <memory>
#include <vector>

struct TTemplateReadResult;

class TReport
{
public:
    TReport();
    ~TReport();

    // --- the template ---
    // An empty report with the presets of new templates (the registered data sets
    // stay registered and are listed in it).
    void Clear();
    // Replaces the template; on failure the previous one stays and LastError() says why.
    bool LoadFromFile(const QString& path);
    bool LoadFromData(const QByteArray& bytes);
    bool SaveToFile(const QString& path);
    TReportTemplate& Template() { return *Model; }
    const TReportTemplate& Template() const { return *Model; }
    QString LastError() const { return Error; }
    // What the last load noticed (encoding repaired, scripts kept but not run ...).
    QStringList LoadWarnings() const { return Warnings; }
    bool ContainsScript() const { return Model->ContainsScript(); }

    // --- data ---
    // Registers a set (not owned; it must outlive the report's runs) and lists it in
    // the template. Bands bind to registered sets by display name, whether the
    // template lists them or not.
    void AddDataSet(TReportDataSet* set);
    // Forgets every registered set and empties the template's list.
    void ClearDataSets();
    const std::vector<TReportDataSet*>& DataSets() const { return Sets; }
    // By display name: exact first, then ignoring case.
    TReportDataSet* FindDataSet(const QString& name) const;

    // The template's variables (categories and values); a run reads them from here.
    TReportVariables& Variables() { return Model->Variables; }

    // --- running ---
    // Number and date forms ([Date], [Time] are taken from StartTime, or from the
    // clock when it is not set).
    TFormatSettings Format = TFormatSettings::Russian();
    QDateTime StartTime;
    // Safety limits: a run stops (with a warning) at this many pages, and a data
    // band at this many rows of one run.
    int MaxPages = 5000;
    int MaxRowsPerBand = 100000;

    TPreparedReport Prepare();

private:
    // Takes a read template in place of the current one; a failed read keeps the current.
    bool Adopt(TTemplateReadResult&& read);

    std::unique_ptr<TReportTemplate> Model;
    std::vector<TReportDataSet*> Sets;
    QString Error;
    QStringList Warnings;
};
