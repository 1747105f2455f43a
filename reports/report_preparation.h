#pragma once
// Preparing a protocol: the report engine with the nine data sets over the process in
// memory and the result store, the variables, and the evaluation of every channel, done
// afresh before each preview or designer session. The windows (file dialog, preview,
// designer) belong to the widgets layer; what is here shows nothing.
//
//   if (!LoadProcessForReport(db, process, partyId)) ...tell the operator...;
//   TProtocolReport protocol(process, results);   // the main window's result store
//   const TReportPreparation r = protocol.PrepareReport(templateFile);
//   if (!r.Error.isEmpty()) ...show r.Error, open nothing...;
//   if (r.Evaluation.Limited()) ...show EvaluationLimitText()...;
//   preview or design protocol.Report() (warn once when it ContainsScript()).

#include "evaluation/channel_data.h"
#include "evaluation/channel_evaluation.h"
#include "reports/engine/report.h"
#include "reports/report_data_sets.h"

#include <QString>
#include <QStringList>
#include <memory>

class TCalibrator;
class TDataModuleForm;

// What a preparation did.
struct TReportPreparation {
    // False when nothing was prepared: the device type is not 1 (the engine keeps the report
    // it had), or the template could not be read (Error says why).
    bool Prepared = false;
    QString Error;
    // What the template's reading noticed (encoding repaired, script kept but not run).
    QStringList Warnings;
    // The evaluation of the channels; Limited() when the process exceeds the result store
    // (EvaluationLimitText() tells the operator).
    TProcessEvaluation Evaluation;
};

// The report engine and the data sets over one process object and one result store.
class TProtocolReport
{
public:
    // Over the caller's result store (the main window's), or over one of its own.
    TProtocolReport(TCalibrator& process, TChannelDataStore& results);
    explicit TProtocolReport(TCalibrator& process);
    ~TProtocolReport();
    TProtocolReport(const TProtocolReport&) = delete;
    TProtocolReport& operator=(const TProtocolReport&) = delete;

    TCalibrator& Process() { return ProcessObject; }
    TReport& Report() { return Engine; }
    TReportDataSets& DataSets() { return *Sets; }
    TChannelDataStore& Results() { return Store; }

    // For device type 1: an empty template when `templatePath` is empty; the row counts;
    // the nine data sets registered in their order; the template read from the file; the
    // variables published anew (the file's own are replaced); every channel cleared,
    // filled, evaluated and concluded. Nothing is asked: inputs never entered leave their
    // points undetermined, with the reason in the protocol.
    TReportPreparation PrepareReport(const QString& templatePath);

private:
    TCalibrator& ProcessObject;
    std::unique_ptr<TChannelDataStore> OwnStore;
    TChannelDataStore& Store;
    std::unique_ptr<TReportDataSets> Sets;
    TReport Engine;
};

// Loads process `partyId` whole for a report, with the reference instruments its channels
// name (the reference thermometer and the reference thermocouple certificate, by database
// id); a process read from the calibrator's archive is marked ArchiveOpened, so its
// channels appear in the data sets. False when there is no such process or the database
// fails.
bool LoadProcessForReport(TDataModuleForm& db, TCalibrator& process, int partyId);
