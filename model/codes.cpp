/*
 * Turns small numeric codes of processes, devices, channels and references into display text. Most
 * texts come from the string table as base plus code. The device-dependent list bases and counts
 * are read from the device profile, so a family without lists yields base 0 and empty texts. A few
 * short list labels are fixed literals instead. The process title joins a type text and a
 * lower-cased kind text through a string-table format.
 */
#include "model/codes.h"

#include "model/device_profile.h"
#include "model/string_table.h"

namespace Codes {

// Codes 3 and anything above 4 pass through unchanged, so calling this on a 2009 type gives the
// same type back.
uint8_t Rtd2009TypeOf(uint8_t rtdType)
{
    switch (rtdType) {
    case 0: return 5;       // Pt 1,3910
    case 1: return 6;       // Pt 1,3850
    case 2: return 7;       // Cu 1,4280
    case 4: return 8;       // Ni 1,6170
    default: return rtdType;
    }
}

QString Text(int base, int code)
{
    return StringText(base + code);
}

int SignalListBase(int deviceType)
{
    return DeviceProfileOf(deviceType).SignalBase;
}

int SignalCount(int deviceType)
{
    return DeviceProfileOf(deviceType).SignalCount;
}

// A base of 0 marks a family without a signal list; the check keeps the lookup away from string 0
// + code.
QString SignalText(int deviceType, int code)
{
    const int base = SignalListBase(deviceType);
    return base ? Text(base, code) : QString();
}

QString SignalUnit(int deviceType, int code)
{
    const int base = DeviceProfileOf(deviceType).SignalUnitBase;
    // Code 0 is the "no signal" entry and has no unit, so it stays empty even when the family has
    // a unit list.
    return code == 0 || base == 0 ? QString() : Text(base, code);
}

int TcTypeCount(int deviceType)
{
    return DeviceProfileOf(deviceType).TcTypeCount;
}

QString TcTypeText(int code)
{
    return Text(TcTypeBase, code);
}

int NominalListBase(int deviceType)
{
    return DeviceProfileOf(deviceType).NominalBase;
}

int NominalCount(int deviceType)
{
    return DeviceProfileOf(deviceType).NominalCount;
}

QString NominalText(int deviceType, int code)
{
    const int base = NominalListBase(deviceType);
    return base ? Text(base, code) : QString();
}

int GenSignalId(int code)
{
    switch (code) {
    case 1: return 437;
    case 2: return 436;
    // Code 0 and codes from 3 up read consecutive strings from the base; for example, code 3 reads
    // string 438.
    default: return GenSignalBase + code;
    }
}

QString GenSignalText(int code)
{
    return StringText(GenSignalId(code));
}

QString ProcessTypeShort(int code)
{
    switch (code) {
    case Verification: return QStringLiteral("Поверка");
    case Series: return QStringLiteral("Серия");
    case Multimeter: return QStringLiteral("Мультиметр");
    default: return QString();
    }
}

QString KindInPhrase(int kind)
{
    const QString name = Text(ProcessKindBase, kind);
    // Only a capital followed by a small letter counts as a word, so "Универсальный вход" becomes
    // "универсальный вход", while "ТП" keeps both capitals.
    if (name.size() > 1 && name.at(0).isUpper() && name.at(1).isLower())
        return name.left(1).toLower() + name.mid(1);
    return name;
}

QString ProcessTitle(const QString& types, const QString& kinds)
{
    constexpr int kTitleFormat = 1830;     // "%s: %s"
    // When either part is empty, plain concatenation returns the other part alone, with no stray
    // separator.
    if (types.isEmpty() || kinds.isEmpty())
        return types + kinds;
    return StringFormat(kTitleFormat, {types, kinds});
}

QString ProcessTitle(int type, int kind)
{
    // NoProcessKind gives an empty kind, so the title is the type text alone.
    return ProcessTitle(Text(ProcessTypeBase, type), kind == NoProcessKind ? QString() : KindInPhrase(kind));
}

QString ProcessKindShort(int code)
{
    switch (code) {
    case UnifiedInput: return QStringLiteral("УВ");
    case Thermocouple: return QStringLiteral("ТП");
    case Rtd1994: return QStringLiteral("ТС(6651-94)");
    case Rtd2009: return QStringLiteral("ТС(6651-09)");
    case MultiFunction: return QStringLiteral("Многофункц.");
    default: return QString();
    }
}

QString ConditionText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("Новый");
    case 1: return QStringLiteral("Сохранен");
    case 2: return QStringLiteral("Завершен");
    default: return QString();
    }
}

QString OriginText(int itIsArchiveData)
{
    // Only the two known origins are named; any other kind (32 and up) shows nothing.
    if (itIsArchiveData < 0 || itIsArchiveData >= 32)
        return QString();
    // A low nibble of 0 (bytes 0 and 16) means the record was made at the workstation, whatever
    // the archive kind.
    if ((itIsArchiveData & 0x0F) == 0)
        return QStringLiteral("АРМ");
    // Bytes 1 to 15 have kind 0 in the high nibble; bytes 17 to 31 have kind 1.
    if (itIsArchiveData < 16)
        return QStringLiteral("Архив поверки");
    return QStringLiteral("Архив серии");
}

uint8_t OriginByte(uint8_t archiveKind, uint8_t archiveSource)
{
    // For example, kind 1 with source 3 gives 19, which OriginText shows as "Архив серии"; the
    // uint8_t cast keeps only the low eight bits, so a kind above 15 wraps.
    return uint8_t(archiveKind * 16 + archiveSource);
}

QString DeviceLabel(int deviceType)
{
    // 0 and any type without a profile row get the "not chosen" label rather than a string-table
    // lookup.
    if (!IsKnownDevice(deviceType))
        return QStringLiteral("Прибор не выбран");
    return Text(DeviceTypeBase, deviceType);
}

// The index is 0-based and the label is 1-based, so index 0 shows "№1".
QString MeasuringChannelDescription(int channelIndex0)
{
    return QStringLiteral("Канал измерения №") + QString::number(channelIndex0 + 1);
}

QString EtalonModeDescription(int mode, int channelIndex0)
{
    switch (mode) {
    case EtalonMeasuring: return MeasuringChannelDescription(channelIndex0);
    case EtalonGeneration: return QStringLiteral("Канал генерации");
    case EtalonVirtual: return QStringLiteral("Виртуальный");
    case EtalonPerPoint: return QStringLiteral("По точкам");
    default: return QString();
    }
}

} // namespace Codes
