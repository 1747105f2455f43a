/*
 * Builds the text table shown for a stored channel: one label and value pair per parameter number,
 * with each label taken from a fixed array and each value formatted by the parameter's kind. The
 * signal code (parameter 0) chooses the signal kind through SignalKindOf. That kind, together with
 * the resistance-thermometer type (parameter 15), decides which rows past 0 and 1 are filled; the
 * other rows keep "---". Codes become text through the code tables, and counts and serials are
 * printed without decimals.
 */
#include "gui/wizard/channel_param_view.h"

#include "metrology/number_format.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"
#include "model/signal_kinds.h"

#include <QStringList>
#include <array>
#include <set>

namespace {

// Indexed by parameter number, so these 22 labels must stay in the numbering that ChannelParamRows
// and ApplyingRows use; an inserted or moved label shifts every label after it.
const std::array<QString, kShownChannelParams> kLabels{
    StringText(StringId::kLabelSignal),        QStringLiteral("Проп. измерений"), StringText(StringId::kLabelLowSignal),
    StringText(StringId::kLabelHighSignal),    QStringLiteral("Перед. хар-ка"),   QStringLiteral("НП измерения"),
    QStringLiteral("ВП измерения"),  StringText(StringId::kLabelMeasureType),   QStringLiteral("Макс. ошибка"),
    QStringLiteral("Величина"),      QStringLiteral("Зн. после зап."),  StringText(StringId::kLabelTcType),
    StringText(StringId::kLabelTcClass),      StringText(StringId::kLabelColdJunctionChannel),       QStringLiteral("Тхс"),
    StringText(StringId::kLabelRtdType),        QStringLiteral("Тип платины"),     StringText(StringId::kLabelRtdClass),
    StringText(StringId::kLabelRtdNominal),    QStringLiteral("Сх. измер."),      StringText(StringId::kLabelEtrSerial),
    StringText(StringId::kLabelEtcSerial),
};

// The view names a signal by its code-table text, capitalised ("Ток 4-20", "ТС"); "нет"
// stays as it is.
QString SignalName(int deviceType, int code)
{
    // A code outside 0 .. SignalCount-1 of the device's profile, negative ones included, gives an
    // empty name without a code-table lookup.
    if (code < 0 || code >= DeviceProfileOf(deviceType).SignalCount)
        return QString();
    QString text = Codes::SignalText(deviceType, code);
    // Only codes above 0 with non-empty text get an upper-case first letter, so the text of code 0
    // stays as stored.
    if (code > 0 && !text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString TransferName(int code)
{
    static const QStringList names{QStringLiteral("линейная"), QStringLiteral("корнев."), QStringLiteral("квадрат.")};
    // Codes 0, 1 and 2 map to the three short names; any other code, such as 3 or -1, gives an
    // empty text.
    return code >= 0 && code < names.size() ? names.at(code) : QString();
}

// Rows beyond 0 and 1 that apply to a signal.
std::set<int> ApplyingRows(TSignalKind kind, int rtdType)
{
    // Each kind lists the parameter numbers it uses; a kind not listed yields an empty set, so
    // only rows 0 and 1 are filled for it.
    switch (kind) {
    case TSignalKind::Current:
    case TSignalKind::Voltage: return {2, 3, 4, 5, 6, 7, 8, 9, 10};
    case TSignalKind::Resistance: return {2, 3, 19};
    case TSignalKind::Tc: return {11, 12, 13};
    case TSignalKind::Rtd:
        // Thermometer types 5 and 6 also show row 16; every other type skips it.
        if (rtdType == 5 || rtdType == 6)
            return {15, 16, 17, 18, 19};
        return {15, 17, 18, 19};
    case TSignalKind::RefTc: return {13, 21};
    case TSignalKind::RefRtd: return {19, 20};
    default: return {};
    }
}

} // namespace

std::vector<TParamRow> ChannelParamRows(int deviceType, const std::vector<double>& values)
{
    // A number past the end of values reads as 0.0, so a short vector shows its missing parameters
    // as code 0 or zero instead of failing.
    auto value = [&values](int number) { return size_t(number) < values.size() ? values[size_t(number)] : 0.0; };
    // The int conversion truncates toward zero, so a stored 2.9 is read as code 2.
    auto code = [&value](int number) { return int(value(number)); };
    const int ownNominalBase = DeviceProfileOf(deviceType).NominalBase;
    // A device profile whose nominal base is 0 falls back to Codes::NominalBase1 for row 18.
    const int nominalBase = ownNominalBase ? ownNominalBase : Codes::NominalBase1;
    // Worked out once before the loop; code(15) is passed for every signal, but only the Rtd case
    // reads it.
    const std::set<int> applying = ApplyingRows(SignalKindOf(deviceType, code(0)), code(15));

    std::vector<TParamRow> rows;
    for (int number = 0; number < kShownChannelParams; ++number) {
        // Kept for every row past 1 that the signal's set does not contain.
        QString text = QStringLiteral("---");
        if (number == 0)
            text = SignalName(deviceType, code(0));
        else if (number == 1)
            text = FormatPlain(0, value(1));
        else if (applying.count(number)) {
            switch (number) {
            case 4: text = TransferName(code(4)); break;
            case 7: text = Codes::Text(Codes::MeasureTypeBase, code(7)); break;
            case 9: text = Codes::Text(Codes::ViewBase, code(9)); break;
            case 10:
            case 20:
            // Rows 10, 20 and 21 are printed with zero decimals.
            case 21: text = FormatPlain(0, value(number)); break;
            case 11: text = Codes::Text(Codes::TcTypeBase, code(11)); break;
            case 12: text = Codes::Text(Codes::TcClassBase, code(12)); break;
            case 13:
                // Channel 0 shows as the virtual junction, the same 0 that FillColdJunctionList
                // gives "Виртуальный"; any other value shows as "Канал N".
                text = code(13) == 0 ? QStringLiteral("Виртуальный") : QStringLiteral("Канал ") + QString::number(code(13));
                break;
            case 15: text = Codes::Text(Codes::RtdTypeBase, code(15)); break;
            case 16: text = Codes::Text(Codes::RtdMakeBase, code(16)); break;
            case 17: text = Codes::Text(Codes::RtdClassBase, code(17)); break;
            case 18: text = Codes::Text(nominalBase, code(18)); break;
            case 19: text = Codes::Text(Codes::WireSchemeBase, code(19)); break;
            default: text = FormatPlain(1, value(number)); break;    // the signal and measured limits, the error
            }
        }
        // Exactly kShownChannelParams rows come back in parameter order, whatever the size of
        // values.
        rows.emplace_back(kLabels[size_t(number)], text);
    }
    return rows;
}
