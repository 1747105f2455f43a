#include "reports/reference_standards.h"

#include "evaluation/point_evaluation.h"
#include "metrology/reference_texts.h"
#include "model/codes.h"
#include "model/string_table.h"

#include <QStringList>

namespace {

constexpr int kCalibratorRole = 1320;          // "Калибратор"
constexpr int kThermometerRole = 1321;         // "Эталонный термометр"
constexpr int kThermocoupleRole = 1322;        // "Эталонная термопара"
constexpr int kSensorRole = 1323;              // "Эталонный датчик канала %u"
constexpr int kSerialFormat = 1324;            // "зав. № %s"
constexpr int kNoSerial = 1831;                // "зав. № не указан"
constexpr int kCertificateFormat = 1325;       // "свидетельство № %s"
constexpr int kNoCertificate = 1326;           // "свидетельство не указано"
constexpr int kValidUntilFormat = 1327;        // "действительно до %s"
constexpr int kNoValidity = 1328;              // "срок действия не указан"
constexpr int kRegisterFormat = 1329;          // "рег. № %s"
constexpr int kNoRegister = 1330;              // "рег. № не указан"
constexpr int kNoStandardUsed = 1331;          // no point used a standard
constexpr int kThermocoupleType = 1332;        // "ЭТП %s"
constexpr int kThermometerType = 1333;         // "ЭТС"

// The calibrator's certificate: its generation channel's where that has one of its own,
// else the unit's; the register number likewise.
TReferenceCertificate CalibratorCertificate(const TCalibrator& process)
{
    const TReferenceCertificate& channel = process.GenChannel.Certificate;
    const TReferenceCertificate& unit = process.General.DeviceCertificate;
    TReferenceCertificate c = channel.Number.trimmed().isEmpty() ? unit : channel;
    c.RegisterNumber = channel.RegisterNumber.trimmed().isEmpty() ? unit.RegisterNumber : channel.RegisterNumber;
    return c;
}

// The calibrator's type number likewise: its generation channel's, else the unit's.
TReferenceRegistry CalibratorRegistry(const TCalibrator& process)
{
    const TReferenceRegistry& channel = process.GenChannel.Registry;
    return channel.TypeNumber.trimmed().isEmpty() ? process.General.DeviceRegistry : channel;
}

// The standard of a measuring channel used as reference, or nothing when the position
// names no channel.
bool MeasuringStandard(const TCalibrator& process, size_t position, TUsedStandard& standard)
{
    if (position >= process.Channels.size())
        return false;
    const TMeasureChannel& channel = process.Channels[position];
    if (process.KindOf(channel) == TSignalKind::RefRtd) {
        const TEtalon* etalon = FindEtrById(process, channel.EtalonRef);
        standard.Role = StringText(kThermometerRole);
        standard.Type = StringText(kThermometerType);
        standard.Serial = etalon ? etalon->Thermistor.Name.trimmed() : QString();
        if (etalon) {
            standard.Certificate = etalon->Thermistor.Certificate;
            standard.Registry = etalon->Thermistor.Registry;
        }
        return true;
    }
    if (process.KindOf(channel) == TSignalKind::RefTc) {
        const TEtalon* etalon = FindEtcById(process, channel.EtalonNumber);
        standard.Role = StringText(kThermocoupleRole);
        if (etalon) {
            standard.Type = StringFormat(kThermocoupleType, {Codes::Text(Codes::RefTcTypeBase, etalon->Thermocouple.Type)});
            standard.Serial = etalon->Thermocouple.Serial.trimmed();
            standard.Certificate = etalon->Thermocouple.Certificate;
            standard.Registry = etalon->Thermocouple.Registry;
        }
        return true;
    }
    standard.Role = StringFormat(kSensorRole, {int(position + 1)});
    standard.Serial = channel.Serial.trimmed();
    return true;
}

} // namespace

std::vector<TUsedStandard> UsedReferenceStandards(const TCalibrator& process)
{
    std::vector<TUsedStandard> used;
    for (size_t k = 0; k < process.Points.size(); ++k) {
        TUsedStandard standard;
        switch (PointReferenceKind(process, int(k))) {
        case TReferenceKind::Generation:
            standard.Role = StringText(kCalibratorRole);
            standard.Type = Codes::Text(Codes::DeviceTypeBase, process.DeviceType);
            standard.Serial = process.General.DeviceSerial.trimmed();
            standard.Certificate = CalibratorCertificate(process);
            standard.Registry = CalibratorRegistry(process);
            break;
        case TReferenceKind::Measuring:
            if (!MeasuringStandard(process, process.Points[k].EtalonChannel, standard))
                continue;
            break;
        default: continue;
        }
        if (std::find(used.begin(), used.end(), standard) == used.end())
            used.push_back(standard);
    }
    return used;
}

QString UsedStandardLine(const TUsedStandard& s)
{
    QString head = s.Role;
    // A serial that says what it is ("ЭТС-100 № 517") stands alone.
    const bool serialNamesType = !s.Type.isEmpty() && s.Serial.startsWith(s.Type);
    if (!s.Type.isEmpty() && !serialNamesType)
        head += QLatin1Char(' ') + s.Type;
    // A serial nobody gave (a calibrator read from the archive before its unit is chosen)
    // is said to be missing, never left as a blank after the type.
    if (s.Serial.isEmpty())
        head += QStringLiteral(", ") + StringText(kNoSerial);
    else
        head += s.Serial.contains(QStringLiteral("№")) ? QLatin1Char(' ') + s.Serial
                                                      : QStringLiteral(", ") + StringFormat(kSerialFormat, {s.Serial});
    const TReferenceCertificate& c = s.Certificate;
    QStringList parts{head};
    parts << (c.Number.trimmed().isEmpty() ? StringText(kNoCertificate)
                                           : StringFormat(kCertificateFormat, {c.Number.trimmed()}));
    parts << (c.ValidUntil.isValid() ? StringFormat(kValidUntilFormat, {c.ValidUntil.toString(QStringLiteral("dd.MM.yyyy"))})
                                     : StringText(kNoValidity));
    parts << (c.RegisterNumber.trimmed().isEmpty() ? StringText(kNoRegister)
                                                   : StringFormat(kRegisterFormat, {c.RegisterNumber.trimmed()}));
    return parts.join(QStringLiteral("; "));
}

QString UsedStandardsText(const TCalibrator& process)
{
    const std::vector<TUsedStandard> used = UsedReferenceStandards(process);
    if (used.empty())
        return StringText(kNoStandardUsed);
    QStringList lines;
    for (const TUsedStandard& s : used)
        lines << UsedStandardLine(s);
    return lines.join(QLatin1Char('\n'));
}
