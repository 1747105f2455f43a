#pragma once
// The reference standards a process's points were actually measured against: the
// calibrator when its generation channel is a point's reference, the reference thermometer
// or thermocouple when a measuring channel carrying one is. A virtual reference is no
// standard. The protocol names these and no other; the question before printing covers
// each of them.

#include "model/calibrator.h"

#include <QString>
#include <vector>

struct TUsedStandard {
    QString Role;       // "Калибратор", "Эталонный термометр", "Эталонная термопара", ...
    QString Type;       // the calibrator family, "ЭТС", "ЭТП типа R"
    QString Serial;
    TReferenceCertificate Certificate;
    TReferenceRegistry Registry;    // its type number, when the registry knows it as an instrument
    bool operator==(const TUsedStandard&) const = default;
};

// Each standard once, in the order the points first use them.
std::vector<TUsedStandard> UsedReferenceStandards(const TCalibrator& process);

// One line per standard: role, type, serial, certificate, validity and register number
// ("не указано" for what is unknown); when no point used a standard, the line saying so.
QString UsedStandardsText(const TCalibrator& process);

// The line of one standard as the protocol and the questions name it.
QString UsedStandardLine(const TUsedStandard& standard);
