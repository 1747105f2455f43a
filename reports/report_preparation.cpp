/*
 * Prepares a protocol for printing. TProtocolReport ties the report engine to data sets over one
 * process and one result store. PrepareReport reads the template, publishes the variables,
 * evaluates the channels and passes the point plans to the data sets. The free functions derive
 * the title, a file base name, and the question asked when a reference certificate was missing or
 * expired on the process date.
 */
#include "reports/report_preparation.h"

#include "evaluation/individual_characteristic.h"

#include "model/calibrator.h"
#include "metrology/reference_texts.h"
#include "model/codes.h"
#include "model/datetime.h"

#include "model/device_profile.h"
#include "reports/engine/render.h"
#include "reports/reference_standards.h"
#include "reports/report_variables.h"
#include "model/string_table.h"

TProtocolReport::TProtocolReport(TCalibrator& process, TChannelDataStore& results)
    : ProcessObject(process), Store(results), Sets(std::make_unique<TReportDataSets>(process, results))
{
    // Registering here gives the engine the data sets from the start; PrepareReport registers them
    // again, since it may have cleared the engine.
    Sets->RegisterWith(Engine);
}

// OwnStore is declared before Store and Sets, so it already exists when Store is bound to it and
// the data sets are built over it.
TProtocolReport::TProtocolReport(TCalibrator& process)
    : ProcessObject(process), OwnStore(std::make_unique<TChannelDataStore>()), Store(*OwnStore),
      Sets(std::make_unique<TReportDataSets>(process, *OwnStore))
{
    Sets->RegisterWith(Engine);
}

TProtocolReport::~TProtocolReport() = default;

TReportPreparation TProtocolReport::PrepareReport(const QString& templatePath)
{
    TReportPreparation result;
    // A process whose device profile has no results returns Prepared false, with no error, and
    // leaves the engine untouched.
    if (!DeviceProfileOf(ProcessObject.DeviceType).HasResults)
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
    // These are published after the template is read, so each of these categories replaces the one
    // the file brought.
    PublishReportVariables(ProcessObject, Engine.Variables());
    PublishProtocolIdentity(Identity, Engine.Variables());
    PublishProtocolStatements(ProcessObject, Engine.Variables());
    // The data sets get their point plans only from this evaluation, and the characteristics are
    // published from the same store afterwards.
    result.Evaluation = EvaluateProcess(ProcessObject, Store);
    Sets->TakePointPlans(result.Evaluation.Points);
    PublishCharacteristics(ProcessObject, Store);
    result.Prepared = true;
    return result;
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
    // Example: the number " 12/2025 " trims to "12/2025"; a blank number drops the "№" part
    // entirely.
    return n.isEmpty() ? QStringLiteral("%1 от %2").arg(TitleWords(process), date)
                       : QStringLiteral("%1 № %2 от %3").arg(TitleWords(process), n, date);
}

QString ProtocolFileBaseName(const TCalibrator& process, const QString& number)
{
    const QString date = FromDayCount(process.PartyDateTime).date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString n = FileNameFit(number.trimmed());
    const QString words = process.General.ProcessType == Codes::Series ? QStringLiteral("Серия")
                                                                       : QStringLiteral("Протокол");
    return n.isEmpty() ? QStringLiteral("%1 от %2").arg(words, date) : QStringLiteral("%1 %2 от %3").arg(words, n, date);
}

QString ExpiredReferenceQuestion(const TCalibrator& process)
{
    constexpr int kQuestionHead = 1334, kExpiredLine = 1335, kMissingLine = 1336, kQuestionTail = 1337;
    const QDate date = FromDayCount(process.PartyDateTime).date();
    QStringList lines;
    for (const TUsedStandard& standard : UsedReferenceStandards(process)) {
        const TReferenceCertificate& c = standard.Certificate;
        // A missing number is reported before any date check. An unknown validity date is not
        // listed, and a date equal to the process day still counts as valid.
        if (c.Number.trimmed().isEmpty())
            lines << StringFormat(kMissingLine, {UsedStandardLine(standard)});
        else if (c.ValidUntil.isValid() && c.ValidUntil < date)
            lines << StringFormat(kExpiredLine, {UsedStandardLine(standard)});
    }
    if (lines.isEmpty())
        return QString();
    return StringFormat(kQuestionHead, {date.toString(QStringLiteral("dd.MM.yyyy"))}) + QLatin1Char('\n') +
           lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + StringText(kQuestionTail);
}
