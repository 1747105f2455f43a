#include "reports/report_preparation.h"

#include "db/data_module.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/string_table.h"
#include "reports/report_variables.h"

namespace {
constexpr int kTemplateFilterId = 45;   // "Файл шаблона (*.fr3)|*.fr3"
} // namespace

TProtocolReport::TProtocolReport(TCalibrator& process)
    : ProcessObject(process), Store(std::make_unique<TChannelDataStore>()),
      Sets(std::make_unique<TReportDataSets>(process, *Store))
{
    Sets->RegisterWith(Engine);
}

TProtocolReport::~TProtocolReport() = default;

TReportPreparation TProtocolReport::PrepareReport(const QString& templatePath, TAdditionalParameterEntry* entry)
{
    TReportPreparation result;
    if (ProcessObject.DeviceType != Codes::DeviceFerida)
        return result;
    if (templatePath.isEmpty())
        Engine.Clear();
    Sets->SetRowCounts();
    Sets->RegisterWith(Engine);
    if (!templatePath.isEmpty()) {
        // A template that cannot be read leaves the report as it was and stops here:
        // nothing would be printed from it.
        if (!Engine.LoadFromFile(templatePath)) {
            result.Error = Engine.LastError();
            result.Warnings = Engine.LoadWarnings();
            return result;
        }
        result.Warnings = Engine.LoadWarnings();
    }
    PublishReportVariables(ProcessObject, Engine.Variables());
    TEvaluationRun run(entry);
    result.Evaluation = EvaluateProcess(ProcessObject, *Store, run);
    result.Prepared = true;
    return result;
}

bool LoadProcessForReport(TDataModuleForm& db, TCalibrator& process, int partyId)
{
    if (partyId <= 0 || !db.LoadWholeProcess(process, partyId))
        return false;
    if (process.ArchiveSource)
        process.ArchiveOpened = 1;
    return true;
}

QString TemplateFileFilter()
{
    // "<description>|<patterns>" becomes "<description>" for a Qt file dialog, whose
    // description already names its patterns in brackets.
    const QString filter = StringText(kTemplateFilterId);
    return filter.section(QLatin1Char('|'), 0, 0);
}

QString TemplateFileExtension()
{
    return QStringLiteral("fr3");
}

QString ReportLoadFailureText()
{
    return QStringLiteral("Процесс не выбран или БД не отвечает!\nУбедитесь в подключении БД, выберите один из "
                          "сохраненных процессов\nи попробуйте снова.");
}

TReportCommandResult RunReportCommand(TReportCommand command, TDataModuleForm& db, TProtocolReport& protocol,
                                      int partyId, const QString& templatePath, TAdditionalParameterEntry* entry)
{
    TReportCommandResult result;
    const bool create = command == TReportCommand::CreateTemplate;
    if (!LoadProcessForReport(db, protocol.Process(), partyId)) {
        result.Message = ReportLoadFailureText();
        return result;
    }
    result.Preparation = protocol.PrepareReport(create ? QString() : templatePath, entry);
    if (!result.Preparation.Error.isEmpty()) {
        result.Message = result.Preparation.Error;
        result.Icon = TMessageIcon::Error;
        return result;
    }
    result.Ok = true;
    const bool designer = create || command == TReportCommand::ChangeTemplate;
    result.Window = designer ? TReportWindow::Designer : TReportWindow::Preview;
    if (result.Preparation.Evaluation.Limited())
        result.Message = EvaluationLimitText();
    return result;
}
