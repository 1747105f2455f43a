#pragma once
// The program's six settings: the database path, the device type to use without
// asking and the calibrator port (name, baud, parity and stop-bit indexes). They are
// read once when the main window is first shown and written only when the operator
// confirms a choice.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

class TCalibratorLink;
struct TProgramSettings;

// The three lists of the port settings; an index into them is what is stored.
QStringList BaudRateTexts();    // "2400" … "115200", index 3 = "9600"
QStringList ParityTexts();      // "Нет", "Нечетный", "Четный"
QStringList StopBitTexts();     // "1", "2"

// Reads the six values into the program settings (path and device type) and the link
// (port). A value that is missing, unreadable or outside its list leaves its target as
// it was; the device type keeps the low 8 bits of what is stored.
void ReadSettings(TProgramSettings& settings, TCalibratorLink& link);

// Writes `value` (an integer, a boolean or a text) under `valueName`. A failed write is
// lost silently: the next start reads what was there before.
void WriteSetting(const QString& valueName, const QVariant& value);

// Writes the link's port name and its three indexes, in that order.
void WritePortSettings(const TCalibratorLink& link);
