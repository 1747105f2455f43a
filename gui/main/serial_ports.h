#pragma once
// The serial ports present on this machine: the system's serial devices (ttyS0,
// ttyUSB0, ttyACM0 …) and the pseudo-terminals under /dev/pts (pts/3), so that the
// calibrator simulator can be chosen like a real port. Names are short; the device
// that is opened is "/dev/" followed by the name.

#include <QStringList>

class TCalibratorLink;

// At most this many names are taken.
constexpr int kMaxPortNames = 256;

struct TComPortsInfo {
    QStringList Names;      // sorted case-insensitively, numbers in names by value
    int Count = 0;
};

// Lists the ports present. False when the system's device list cannot be read at all.
bool ListPorts(TComPortsInfo& ports);

// Sorts port names as the list shows them: case-insensitively, "ttyS2" before "ttyS10".
void SortPortNames(QStringList& names);

// Position of the link's configured port among `names`, matched by name or by device
// path; -1 when it is not there.
int ConfiguredPortIndex(const TCalibratorLink& link, const QStringList& names);
