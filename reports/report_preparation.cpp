#include "reports/report_preparation.h"

#include "db/data_module.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/datetime.h"

#include <QRegularExpression>
#include "reports/report_variables.h"

TProtocolReport::TProtocolReport(TCalibrator& process, TChannelDataStore& results)
    : ProcessObject(process), Store(results), Sets(std::make_unique<TReportDataSets>(process, results))
{
    Sets->RegisterWith(Engine);
}

TProtocolReport::TProtocolReport(TCalibrator& process)
    : ProcessObject(process), OwnStore(std::make_unique<TChannelDataStore>()), Store(*OwnStore),
      Sets(std::make_unique<TReportDataSets>(process, *OwnStore))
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
    result.Scope = TemplateScopeOf(Engine.Template());
    result.Fits = result.Scope.Fits(ProcessObject.General.ProcessType, ProcessObject.General.ProcessKind);
    PublishReportVariables(ProcessObject, Engine.Variables());
    PublishProtocolIdentity(Identity, Engine.Variables());
    TEvaluationRun run(entry);
    result.Evaluation = EvaluateProcess(ProcessObject, Store, run);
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

namespace {

QString TitleWords(const TCalibrator& process)
{
    return process.General.ProcessType == Codes::Series ? QStringLiteral("Протокол серии измерений")
                                                        : QStringLiteral("Протокол поверки");
}

} // namespace

QString ProtocolTitle(const TCalibrator& process, const QString& number)
{
    const QString date = FromDayCount(process.PartyDateTime).date().toString(QStringLiteral("dd.MM.yyyy"));
    const QString n = number.trimmed();
    return n.isEmpty() ? QStringLiteral("%1 от %2").arg(TitleWords(process), date)
                       : QStringLiteral("%1 № %2 от %3").arg(TitleWords(process), n, date);
}

QString ProtocolFileBaseName(const TCalibrator& process, const QString& number)
{
    static const QRegularExpression unfit(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    const QString date = FromDayCount(process.PartyDateTime).date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString n = QString(number.trimmed()).replace(unfit, QStringLiteral("-"));
    const QString words = process.General.ProcessType == Codes::Series ? QStringLiteral("Серия")
                                                                       : QStringLiteral("Протокол");
    return n.isEmpty() ? QStringLiteral("%1 от %2").arg(words, date) : QStringLiteral("%1 %2 от %3").arg(words, n, date);
}
