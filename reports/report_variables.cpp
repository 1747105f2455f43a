#include "reports/report_variables.h"

#include "metrology/reference_texts.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/datetime.h"
#include "model/string_table.h"
#include "reports/engine/template_model.h"
#include "reports/engine/value_format.h"

#include <QVariant>

QString QuotedLiteral(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString NameInitial(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QString() : trimmed.left(1) + QLatin1Char('.');
}

void PublishReportVariables(const TCalibrator& process, TReportVariables& variables)
{
    const TGeneralSettings& general = process.General;
    const QString category = StringText(kReportVariableCategoryId);
    // The laboratory conditions are numbers shown with one optional decimal, in the
    // operator's own decimal separator.
    const TFormatSettings format = TFormatSettings::System();
    const auto condition = [&format](float value) {
        return QVariant(FormatFloatPattern(QStringLiteral("0.#"), double(value), format));
    };
    const auto text = [](const QString& value) { return QVariant(QuotedLiteral(value)); };

    const QVariant values[] = {
        QVariant(FromDayCount(process.PartyDateTime)),                                       // 681
        QVariant(0),                                                                         // 682
        text(Codes::Text(Codes::ProcessTypeBase, general.ProcessType) + QLatin1Char(' ')
             + Codes::Text(Codes::ProcessKindBase, general.ProcessKind)),                    // 683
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
    static_assert(std::size(values) == kLastReportVariableId - kFirstReportVariableId + 1);

    variables.Clear();
    variables.AddCategory(category);
    for (int id = kFirstReportVariableId; id <= kLastReportVariableId; ++id)
        variables.AddVariable(category, StringText(id), values[id - kFirstReportVariableId]);
}
