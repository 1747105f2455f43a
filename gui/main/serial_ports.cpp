/*
 * Gathers the port names the list can offer: the serial ports Qt reports plus the numbered entries
 * of /dev/pts. Duplicates are removed, the names are sorted in natural order and cut to
 * kMaxPortNames. ConfiguredPortIndex then finds the stored port among those names.
 */
#include "gui/main/serial_ports.h"

#include "link/communicator.h"

#include <QDir>
#include <QSerialPortInfo>
#include <algorithm>

namespace {

// Compares case-insensitively, runs of digits by their value: ttyS2 < ttyS10.
bool PortNameLess(const QString& a, const QString& b)
{
    // Trace ttyS2 against ttyS10: the letters match up to the digit runs, the runs "2" and "10"
    // have lengths 1 and 2, so ttyS2 is less. Runs of equal length, such as 23 and 19, fall to a
    // plain compare of their digits.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Leading zeros aside, a longer run of digits is the larger number.
            while (i < a.size() && a[i] == QLatin1Char('0'))
                ++i;
            while (j < b.size() && b[j] == QLatin1Char('0'))
                ++j;
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            if (ei - i != ej - j)
                return ei - i < ej - j;
            const int c = QStringView(a).mid(i, ei - i).compare(QStringView(b).mid(j, ej - j));
            if (c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    // When a name runs out, the one with fewer characters left is less, so "tty" sorts before
    // "ttyS0". Equal names give false, as a strict ordering needs.
    return a.size() - i < b.size() - j;
}

} // namespace

void SortPortNames(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), PortNameLess);
}

bool ListPorts(TComPortsInfo& ports)
{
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
        // toUInt succeeds only on an all-digit name, so ptmx and every other non-numbered entry is
        // skipped.
        entry.toUInt(&numbered);
        if (numbered)
            names << QStringLiteral("pts/") + entry;
    }
    names.removeDuplicates();
    SortPortNames(names);
    ports.Names = names.mid(0, kMaxPortNames);
    ports.Count = int(ports.Names.size());
    return true;
}

int ConfiguredPortIndex(const TCalibratorLink& link, const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == link.PortName || TCalibratorLink::DevicePathOf(names[i]) == link.DevicePath)
            return i;
    }
    return -1;
}
