/*
 * Looks up references of a calibration process by identifier and turns them into display texts.
 * Both finders scan the process's Etalons in order and return a pointer into that vector, or null
 * for an identifier that is not above zero or not found. The text functions return an empty string
 * where nothing is found.
 */
#include "metrology/reference_texts.h"

#include "model/codes.h"
#include "model/string_table.h"

namespace {

constexpr int kTcjVirtualId = 246;   // "виртуальный"
constexpr int kTcjChannelId = 245;   // "канал %u"

} // namespace

const TEtalon* FindEtcById(const TCalibrator& process, int id)
{
    if (id <= 0)
        return nullptr;
    for (const TEtalon& etalon : process.Etalons)
        if (etalon.EtcId == id)
            return &etalon;
    return nullptr;
}

const TEtalon* FindEtrById(const TCalibrator& process, int id)
{
    if (id <= 0)
        return nullptr;
    for (const TEtalon& etalon : process.Etalons)
        if (etalon.EtrId == id)
            return &etalon;
    return nullptr;
}

QString TcjChannelText(uint8_t coldJunctionChannel)
{
    if (coldJunctionChannel == 0)
        return StringText(kTcjVirtualId);
    // The stored channel plus one is formatted, so stored channel 1 shows as 2.
    return StringFormat(kTcjChannelId, {coldJunctionChannel + 1});
}

QString EtcSerialText(const TCalibrator& process, int id)
{
    const TEtalon* etalon = FindEtcById(process, id);
    // The serial is trimmed of surrounding blanks before it is shown.
    return etalon ? etalon->Thermocouple.Serial.trimmed() : QString();
}

QString EtrNameText(const TCalibrator& process, int id)
{
    const TEtalon* etalon = FindEtrById(process, id);
    return etalon ? etalon->Thermistor.Name.trimmed() : QString();
}

QString CommonEtalonText(const TCalibrator& process)
{
    return process.ReferenceDescription();
}

QString PointEtalonText(const TCalibrator& process, int pointPosition)
{
    // A position outside Points yields an empty string rather than an out-of-range access.
    if (pointPosition < 0 || size_t(pointPosition) >= process.Points.size())
        return QString();
    const TTemperPointSettings& point = process.Points[size_t(pointPosition)];
    // A point names its own reference; "По точкам" is a mode of the process only.
    if (point.EtalonType == Codes::EtalonPerPoint)
        return QString();
    return Codes::EtalonModeDescription(point.EtalonType, point.EtalonChannel);
}
