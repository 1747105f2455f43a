#pragma once
// The windows the process list opens that live elsewhere: the archive browser, the
// process type selection, the setup wizard, the report preview and designer, and the
// file choices and document viewer of the desktop. The main window reaches them only
// through this interface, so that each can be replaced (and driven in tests).

#include <QString>

class QWidget;
class TCalibrator;
class TDiagnosticLog;
class TCalibratorLink;
#include "evaluation/channel_data.h"
class TDatabase;
enum class TWizardOpening;

// Files the operator picks.
// NewDatabase asks for the name of a file still to be made.
enum class TFileChoice { ReportTemplate, Database, NewDatabase };

class TWorkflowHooks
{
public:
    virtual ~TWorkflowHooks() = default;

    // "Чтение архива прибора" through `link`, logging to `log`: true when a record or series
    // was read and converted into the process; false leaves the process as it was.
    virtual bool BrowseArchive(TCalibrator& process, TCalibratorLink& link, TDiagnosticLog& log, QWidget* parent);
    // "Выбор типа процесса": true when confirmed.
    virtual bool ChooseProcessType(TCalibrator& process, QWidget* parent);
    // The setup wizard on a stored process, right after its import or to continue it: true
    // when it ended with the report request. A store that fails is logged to `log`.
    virtual bool RunSetupWizard(TCalibrator& process, TDatabase& database, TDiagnosticLog& log, TWizardOpening opening,
                                QWidget* parent);
    // The report preview and the report designer over the loaded process; an empty
    // template name is a new, empty template.
    // The preview numbers the protocol in `database` before it opens.
    virtual void PreviewReport(TCalibrator& process, TChannelDataStore& results, const QString& templateFile,
                               TDatabase& database, QWidget* parent);
    virtual void DesignReport(TCalibrator& process, TChannelDataStore& results, const QString& templateFile,
                              QWidget* parent);
    // The deviation charts and individual characteristics of an evaluated process.
    virtual void ShowDeviationChart(const TCalibrator& process, const TChannelDataStore& results, QWidget* parent);
    // An open-file dialog; an empty name when the operator cancelled.
    virtual QString ChooseFile(TFileChoice choice, const QString& nameFilter, const QString& startFolder,
                               QWidget* parent);
    // Opens a document with the desktop's viewer; false when that failed.
    virtual bool OpenDocument(const QString& path);
};

// The hooks in use when the main window is given none.
TWorkflowHooks& DefaultWorkflowHooks();
