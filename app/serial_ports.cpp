/*
 * Lists the serial ports the operator can choose and finds the configured one among them. Names
 * come from Qt's port list plus the numbered pseudo-terminals in /dev/pts. They are deduplicated,
 * sorted in natural order and capped at kMaxPortNames. ConfiguredPortIndex then matches the link's
 * port by name or by device path.
 */
#include "app/serial_ports.h"

#include "link/communicator.h"

#include <QCollator>
#include <QDir>
#include <QSerialPortInfo>
#include <algorithm>

void SortPortNames(QStringList& names)
{
    QCollator collator(QLocale::c());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode sorts "ttyUSB2" before "ttyUSB10"; the C locale keeps the order the same
    // whatever the system language.
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

bool ListPorts(TComPortsInfo& ports)
{
    // The result is emptied first, so a false return leaves no names behind.
    ports = {};
    const QDir dev(QStringLiteral("/dev"));
    if (!dev.exists())
        return false;

    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    // Pseudo-terminal ends are numbered; "ptmx" is the multiplexer, not a port.
    const QDir pts(QStringLiteral("/dev/pts"));
    for (const QString& entry : pts.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        bool numbered = false;
        // Only all-digit entries such as "0" pass; "ptmx" fails the conversion and is skipped.
        entry.toUInt(&numbered);
        if (numbered)
            names << QStringLiteral("pts/") + entry;
    }
    names.removeDuplicates();
    SortPortNames(names);
    // Names past kMaxPortNames are dropped after sorting, so the cut falls on the last names in
    // natural order.
    ports.Names = names.mid(0, kMaxPortNames);
    ports.Count = int(ports.Names.size());
    return true;
}

int ConfiguredPortIndex(const TRDLCommunicator& link, const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i) {
        // Returns the first match, or -1 when the configured port is not in the list.
        if (names[i] == link.PortName || TRDLCommunicator::DevicePathOf(names[i]) == link.DevicePath)
            return i;
    }
    return -1;
}
