#pragma once
// Preparing a protocol: the report engine with the nine data sets over the process in
// memory and the result store, the variables, and the evaluation of every channel, done
// afresh before each preview or designer session. The windows (file dialog, preview,
// designer) belong to the widgets layer; what is here shows nothing.
//
//   if (!LoadProcess(db, process, partyId, TLoadFor::Report)) ...tell the operator...;   // process/
//   TProtocolReport protocol(process, results);   // the main window's result store
//   const TReportPreparation r = protocol.PrepareReport(templateFile);
//   if (!r.Error.isEmpty()) ...show r.Error, open nothing...;
//   if (r.Evaluation.Limited()) ...show EvaluationLimitText()...;
//   preview or design protocol.Report() (warn once when it ContainsScript()).

#include "evaluation/channel_data.h"
#include "evaluation/channel_evaluation.h"
#include "reports/engine/report.h"
#include "reports/report_data_sets.h"
#include "reports/report_variables.h"
#include "reports/template_scope.h"

#include <QString>
#include <QStringList>
#include <memory>

class TCalibrator;
class TDatabase;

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
    // The processes the template says it prints, and whether this one is among them.
    TTemplateScope Scope;
    bool Fits = true;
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

    // The laboratory and the protocol's number, owner and procedure, published to the
    // template with the process's own variables.
    TProtocolIdentity Identity;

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

// The protocol's title, "Протокол поверки № 12/2025 от 14.02.2025" ("№" left out while the
// protocol has no number; "Протокол серии измерений" for a series): the PDF's document title.
QString ProtocolTitle(const TCalibrator& process, const QString& number);
// A file name for the protocol made of its number and date, without extension and with
// the characters a file name cannot hold replaced: "Протокол 12-2025 от 2025-02-14".
QString ProtocolFileBaseName(const TCalibrator& process, const QString& number);

// The question before printing a protocol of `process` when a reference standard its
// points used had a certificate no longer valid on the process date, or none at all,
// naming each such standard; empty when every standard used has a certificate valid then
// or of unknown validity (and when no standard was used).
QString ExpiredReferenceQuestion(const TCalibrator& process);

