/*
 * Turns a process and its protocol identity into template variables in three categories: sixteen
 * process parameters, thirteen identity texts, and four statements covering standards, decision
 * rule, uncertainty and scope. Each Publish function removes its category and adds it afresh, so
 * repeated preparation replaces values instead of duplicating them and leaves other categories
 * alone. Texts go through QuotedLiteral and become literals of the template language, while dates
 * and counts stay plain values. Values are paired with names by position, so each value array must
 * keep the order of its name list.
 */
#include "reports/report_variables.h"

#include "metrology/reference_texts.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "model/string_table.h"
#include "reports/reference_standards.h"
#include "reports/engine/template_model.h"
#include "reports/engine/value_format.h"

#include <QVariant>

// Example: O'Brien becomes 'O''Brien'; an empty text gives '', so the variable still holds a valid
// literal.
QString QuotedLiteral(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString NameInitial(const QString& name)
{
    const QString trimmed = name.trimmed();
    // Only the first UTF-16 unit is kept: "  Иван " gives "И.".
    return trimmed.isEmpty() ? QString() : trimmed.left(1) + QLatin1Char('.');
}

void PublishReportVariables(const TCalibrator& process, TReportVariables& variables)
{
    const TGeneralSettings& general = process.General;
    const QString category = StringText(kReportVariableCategoryId);
    // The laboratory conditions are numbers shown with one optional decimal, written as
    // the protocol writes numbers.
    const TFormatSettings format = TFormatSettings::Russian();
    const auto condition = [&format](float value) {
        return QVariant(FormatFloatPattern(QStringLiteral("0.#"), double(value), format));
    };
    // Every text parameter, names and serials included, goes through the quoting, so it reads as
    // data inside expressions.
    const auto text = [](const QString& value) { return QVariant(QuotedLiteral(value)); };

    // Element k is the value of string id 681 + k, as the trailing numbers mark, so moving or
    // inserting an element puts later names onto the wrong values; the date is published as a
    // QDateTime value, not a quoted text.
    const QVariant values[] = {
        QVariant(FromDayCount(process.PartyDateTime)),                                       // 681
        QVariant(0),                                                                         // 682
        text(Codes::ProcessTitle(general.ProcessType, general.ProcessKind)),                 // 683
        QVariant(int(general.ProcessKind)),                                                  // 684
        QVariant(int(process.Points.size())),                                                // 685
        text(CommonEtalonText(process)),                                                     // 686
        text(Codes::Text(Codes::ToleranceModeBase2, process.ToleranceMode)),                 // 687
        QVariant(int(general.SampleCount)),                                                  // 688
        text(Codes::Text(Codes::DeviceTypeBase, process.DeviceType)),                        // 689
        condition(general.AirTemperature),                                                   // 690
        condition(general.Humidity),                                                         // 691
        condition(general.Pressure),                                                         // 692
        text(general.ManagerFamily),                                                         // 693
        text(NameInitial(general.ManagerName)),                                              // 694
        text(NameInitial(general.ManagerPatronymic)),                                        // 695
        text(general.DeviceSerial),                                                          // 696
    };
    // Catches a count change: the sixteen ids from 681 to 696 need exactly sixteen values.
    static_assert(std::size(values) == kLastReportVariableId - kFirstReportVariableId + 1);

    variables.RemoveCategory(category);
    variables.AddCategory(category);
    for (int id = kFirstReportVariableId; id <= kLastReportVariableId; ++id)
        variables.AddVariable(category, StringText(id), values[id - kFirstReportVariableId]);
}

namespace {
// The identity's variables: the names templates print as [Имя].
const QString kIdentityCategory = QStringLiteral("Реквизиты протокола");
const QString kOrganisation = QStringLiteral("Организация");
const QString kLaboratory = QStringLiteral("Лаборатория");
const QString kAccreditation = QStringLiteral("Аттестат аккредитации");
const QString kAddress = QStringLiteral("Адрес лаборатории");
const QString kHead = QStringLiteral("Руководитель лаборатории");
const QString kNumber = QStringLiteral("Номер протокола");
const QString kOwner = QStringLiteral("Владелец");
const QString kProcedure = QStringLiteral("Методика поверки");
const QString kThermometerCertificate = QStringLiteral("Свидетельство ЭТС");
const QString kThermometerValidity = QStringLiteral("ЭТС действительно до");
const QString kThermocoupleCertificate = QStringLiteral("Свидетельство ЭТП");
const QString kThermocoupleValidity = QStringLiteral("ЭТП действительно до");
const QString kIssueDate = QStringLiteral("Дата выдачи");

// An invalid date, such as a certificate without a validity, prints as an empty text.
QString DateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
} // namespace

QString CertificateText(const TReferenceCertificate& certificate)
{
    const QString number = certificate.Number.trimmed();
    const QString until = DateText(certificate.ValidUntil);
    // There are four cases: number and date give the full phrase, a number alone gives
    // "свидетельство № 12-345", a date alone gives "свидетельство действительно до 01.03.2026",
    // and neither gives an empty text.
    if (number.isEmpty())
        return until.isEmpty() ? QString() : QStringLiteral("свидетельство действительно до %1").arg(until);
    return until.isEmpty() ? QStringLiteral("свидетельство № %1").arg(number)
                           : QStringLiteral("свидетельство № %1 действительно до %2").arg(number, until);
}

TProtocolIdentity ProtocolIdentityOf(const TCalibrator& process, const TLaboratoryIdentity& laboratory)
{
    TProtocolIdentity identity;
    identity.Laboratory = laboratory;
    identity.Number = process.Protocol.Number;
    identity.Owner = process.Protocol.Owner;
    identity.Procedure = process.Protocol.Procedure;
    // IssueDate stays null until the protocol is numbered, and DateText then prints it empty.
    identity.IssueDate = process.Protocol.IssueDate;
    // The protocol prints the reference instruments of the first entry.
    if (!process.Etalons.empty()) {
        const TEtalon& reference = process.Etalons.front();
        // A zero id leaves the certificate default-constructed, so its variables print empty.
        if (reference.EtrId != 0)
            identity.Thermometer = reference.Thermistor.Certificate;
        if (reference.EtcId != 0)
            identity.Thermocouple = reference.Thermocouple.Certificate;
    }
    return identity;
}

QString ProtocolIdentityCategory()
{
    return kIdentityCategory;
}

QStringList ProtocolIdentityVariableNames()
{
    // This order is the order in which PublishProtocolIdentity pairs values, with each
    // instrument's certificate and validity side by side.
    return {kOrganisation, kLaboratory, kAccreditation, kAddress, kHead, kNumber, kOwner, kProcedure,
            kThermometerCertificate, kThermometerValidity, kThermocoupleCertificate, kThermocoupleValidity, kIssueDate};
}

void PublishProtocolIdentity(const TProtocolIdentity& identity, TReportVariables& variables)
{
    const TLaboratoryIdentity& lab = identity.Laboratory;
    // A procedure that is blank after trimming falls back to the laboratory's, so a process
    // without its own prints the default.
    const QString procedure = identity.Procedure.trimmed().isEmpty() ? lab.Procedure : identity.Procedure;
    const QString values[] = {lab.Organisation,
                              lab.Laboratory,
                              lab.Accreditation,
                              lab.Address,
                              lab.Head,
                              identity.Number,
                              identity.Owner,
                              procedure,
                              CertificateText(identity.Thermometer),
                              DateText(identity.Thermometer.ValidUntil),
                              CertificateText(identity.Thermocouple),
                              DateText(identity.Thermocouple.ValidUntil),
                              DateText(identity.IssueDate)};
    const QStringList names = ProtocolIdentityVariableNames();
    // There are thirteen values for the thirteen names; the loop runs over the names and indexes
    // values by the same position, so the counts must agree.
    static_assert(std::size(values) == 13);
    variables.RemoveCategory(kIdentityCategory);
    variables.AddCategory(kIdentityCategory);
    // Trimming before quoting keeps stray spaces out of the printed texts, and a value containing
    // a quote still yields one literal.
    for (qsizetype i = 0; i < names.size(); ++i)
        variables.AddVariable(kIdentityCategory, names[i], QuotedLiteral(values[i].trimmed()));
}

namespace {
const QString kStatementsCategory = QStringLiteral("Эталоны и решение");
const QString kStandards = QStringLiteral("Эталоны");
const QString kDecisionRule = QStringLiteral("Правило принятия решения");
const QString kUncertaintyNote = QStringLiteral("Неопределённость измерений");
const QString kResultsScope = QStringLiteral("Область действия результатов");

constexpr int kSimpleAcceptance = 1338;
constexpr int kGuardBandedAcceptance = 1339;
constexpr int kNoBudget = 1340;
constexpr int kResultsRelateToItems = 1341;
constexpr int kSeriesNoDecision = 1342;
} // namespace

QString ProtocolStatementsCategory()
{
    return kStatementsCategory;
}

QStringList ProtocolStatementNames()
{
    return {kStandards, kDecisionRule, kUncertaintyNote, kResultsScope};
}

void PublishProtocolStatements(const TCalibrator& process, TReportVariables& variables)
{
    // A series lists readings and judges nothing. Of the verifications, resistance
    // thermometers after ГОСТ 6651-2009 are judged with the expanded uncertainty of each
    // point (a guard band w = U); the other kinds judge the deviation alone and have no
    // uncertainty budget.
    const bool series = process.General.ProcessType == Codes::Series;
    // Worked cases: a series takes the no-decision rule and no note. A verification of kind
    // Rtd2009 takes the guard-banded rule and no note, since U is printed. Any other verification
    // takes simple acceptance with the no-budget note.
    const bool guardBanded = !series && process.General.ProcessKind == Codes::Rtd2009;
    const int rule = series ? kSeriesNoDecision : guardBanded ? kGuardBandedAcceptance : kSimpleAcceptance;
    // Positions must follow ProtocolStatementNames: standards, rule, uncertainty note, results
    // scope.
    const QString values[] = {UsedStandardsText(process), StringText(rule),
                              series || guardBanded ? QString() : StringText(kNoBudget),
                              StringText(kResultsRelateToItems)};
    const QStringList names = ProtocolStatementNames();
    variables.RemoveCategory(kStatementsCategory);
    variables.AddCategory(kStatementsCategory);
    // Statements are quoted untrimmed; an empty note still publishes its variable, as ''.
    for (qsizetype i = 0; i < names.size(); ++i)
        variables.AddVariable(kStatementsCategory, names[i], QuotedLiteral(values[i]));
}
