/*
 * Reads the stored settings into TProgramSettings and the calibrator link, and writes them back
 * one value at a time. Each read checks the value before using it, so a missing or bad entry keeps
 * what the target already held. The port indexes are checked against the lengths of the same text
 * lists the port settings use. Each write opens the settings file afresh and syncs it at once.
 */
#include "gui/main/settings.h"

#include "link/communicator.h"
#include "model/settings_file.h"
#include "model/string_table.h"

#include <QSettings>
#include <optional>

namespace {

QStringList TextsOfIds(int first, int last)
{
    QStringList texts;
    for (int id = first; id <= last; ++id)
        texts << StringText(id);
    return texts;
}

// An integer value, or nothing when it is absent or not a number.
std::optional<int> ReadInteger(QSettings& file, const QString& name)
{
    const QVariant value = file.value(name);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// An index into a list of `count` entries: the low 8 bits of the stored number, taken
// only when it names an entry, so that the port dialog always has something to show.
void ReadIndex(QSettings& file, const QString& name, int count, uint8_t& target)
{
    if (const auto number = ReadInteger(file, name)) {
        // The number is cut to its low byte first. 259 becomes 3 and is taken as the baud index,
        // since 3 < 10 entries; -1 becomes 255 and is rejected.
        const uint8_t index = uint8_t(*number & 0xFF);
        if (index < count)
            target = index;
    }
}

} // namespace

QStringList BaudRateTexts() { return TextsOfIds(5, 14); }
QStringList ParityTexts() { return TextsOfIds(50, 52); }
QStringList StopBitTexts() { return TextsOfIds(55, 56); }

void ReadSettings(TProgramSettings& settings, TCalibratorLink& link)
{
    const auto file = OpenSettingsFile();
    const QVariant path = file->value(SettingNames::DBPath);
    if (path.isValid())
        settings.DBPath = path.toString();
    if (const auto device = ReadInteger(*file, SettingNames::DefaultDevice))
        settings.DefaultDevice = uint8_t(*device & 0xFF);

    const QVariant port = file->value(SettingNames::DefaultDevicePort);
    if (port.isValid()) {
        link.PortName = port.toString();
        // An empty stored name clears the device path instead of deriving one from an empty name.
        link.DevicePath = link.PortName.isEmpty() ? QString() : TCalibratorLink::DevicePathOf(link.PortName);
    }
    ReadIndex(*file, SettingNames::DefaultDeviceBaudRate, int(BaudRateTexts().size()), link.BaudIndex);
    ReadIndex(*file, SettingNames::DefaultDeviceParity, int(ParityTexts().size()), link.ParityIndex);
    ReadIndex(*file, SettingNames::DefaultDeviceStopBit, int(StopBitTexts().size()), link.StopBitsIndex);
}

void WriteSetting(const QString& valueName, const QVariant& value)
{
    const auto file = OpenSettingsFile();
    file->setValue(valueName, value);
    // sync pushes the value to storage at once, not only when the QSettings object is destroyed.
    file->sync();
}

void WritePortSettings(const TCalibratorLink& link)
{
    WriteSetting(SettingNames::DefaultDevicePort, link.PortName);
    WriteSetting(SettingNames::DefaultDeviceBaudRate, int(link.BaudIndex));
    WriteSetting(SettingNames::DefaultDeviceParity, int(link.ParityIndex));
    WriteSetting(SettingNames::DefaultDeviceStopBit, int(link.StopBitsIndex));
}
