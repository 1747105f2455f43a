#include "reports/report_preparation.h"

#include "evaluation/individual_characteristic.h"

#include "db/process_store.h"
#include "db/reference_store.h"
#include "model/calibrator.h"
#include "metrology/reference_texts.h"
#include "model/codes.h"
#include "model/datetime.h"

#include "model/device_profile.h"
#include "reports/engine/render.h"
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

TReportPreparation TProtocolReport::PrepareReport(const QString& templatePath)
{
    TReportPreparation result;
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
    PublishReportVariables(ProcessObject, Engine.Variables());
    PublishProtocolIdentity(Identity, Engine.Variables());
    result.Evaluation = EvaluateProcess(ProcessObject, Store);
    Sets->TakePointPlans(result.Evaluation.Points);
    PublishCharacteristics(ProcessObject, Store);
    result.Prepared = true;
    return result;
}

namespace {

// The reference thermometer and reference thermocouple certificate that the process's
// reference channels name by database id, unless the process already holds them. The
// protocol's reference sets read the first entry, so an instrument goes there while its
// part of that entry is empty. An id the store does not know is left out: the evaluation
// then says which reference is missing.
void LoadReferenceInstruments(TDatabase& db, TCalibrator& process)
{
    for (const TMeasureChannel& channel : process.Channels) {
        if (!channel.Keep)
            continue;
        const bool thermometer = process.KindOf(channel) == TSignalKind::RefRtd;
        const bool thermocouple = process.KindOf(channel) == TSignalKind::RefTc;
        if (!thermometer && !thermocouple)
            continue;
        const int id = thermometer ? channel.EtalonRef : channel.EtalonNumber;
        if (id <= 0 || (thermometer ? FindEtrById(process, id) : FindEtcById(process, id)))
            continue;
        TEtalon loaded;
        loaded.ResetThermistor();
        loaded.ResetThermocouple();
        if (!(thermometer ? TReferenceStore(db).LoadEtr(loaded, id, process) : TReferenceStore(db).LoadEtc(loaded, id, process)))
            continue;
        if (process.Etalons.empty()) {
            process.Etalons.push_back(loaded);
            continue;
        }
        TEtalon& first = process.Etalons.front();
        if (thermometer && first.EtrId == 0) {
            first.EtrId = loaded.EtrId;
            first.Thermistor = loaded.Thermistor;
        } else if (thermocouple && first.EtcId == 0) {
            first.EtcId = loaded.EtcId;
            first.Thermocouple = loaded.Thermocouple;
        } else {
            process.Etalons.push_back(loaded);
        }
    }
}

} // namespace

bool LoadProcessForReport(TDatabase& db, TCalibrator& process, TRowId partyId)
{
    if (partyId <= 0 || !TProcessStore(db).LoadWholeProcess(process, partyId))
        return false;
    LoadReferenceInstruments(db, process);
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
    const QString date = FromDayCount(process.PartyDateTime).date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString n = FileNameFit(number.trimmed());
    const QString words = process.General.ProcessType == Codes::Series ? QStringLiteral("Серия")
                                                                       : QStringLiteral("Протокол");
    return n.isEmpty() ? QStringLiteral("%1 от %2").arg(words, date) : QStringLiteral("%1 %2 от %3").arg(words, n, date);
}

QString ExpiredReferenceQuestion(const TCalibrator& process)
{
    const QDate date = FromDayCount(process.PartyDateTime).date();
    const auto expired = [&](const TReferenceCertificate& c) { return c.ValidUntil.isValid() && c.ValidUntil < date; };
    QStringList lines;
    const auto add = [&](const QString& line) {
        if (!lines.contains(line))
            lines << line;
    };
    // "ЭТС 12", or the name as it is when it says what it is ("ЭТС-100 № 517").
    const auto named = [](const QString& kind, const QString& name) {
        const QString n = name.trimmed();
        return n.startsWith(kind) ? n : (kind + QLatin1Char(' ') + n).trimmed();
    };
    for (const TEtalon& reference : process.Etalons) {
        if (reference.EtrId != 0 && expired(reference.Thermistor.Certificate))
            add(QStringLiteral("%1: %2").arg(named(QStringLiteral("ЭТС"), reference.Thermistor.Name),
                                             CertificateText(reference.Thermistor.Certificate)));
        if (reference.EtcId != 0 && expired(reference.Thermocouple.Certificate))
            add(QStringLiteral("%1: %2").arg(named(QStringLiteral("ЭТП"), reference.Thermocouple.Serial),
                                             CertificateText(reference.Thermocouple.Certificate)));
    }
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("На дату поверки %1 истёк срок действия свидетельства эталона:\n%2\nПечатать протокол?")
        .arg(date.toString(QStringLiteral("dd.MM.yyyy")), lines.join(QLatin1Char('\n')));
}
