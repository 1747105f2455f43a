#pragma once
// Texts that name the reference of a channel or a point, for the results and protocols.
// They never fail: an unknown code or a position past the list gives an empty text.

#include "model/calibrator.h"

#include <QString>
#include <cstdint>

// Cold-junction channel: "виртуальный" for code 0, else "канал N" with N = code + 1.
QString TcjChannelText(uint8_t coldJunctionChannel);
// The reference instrument of the process whose database id is `id`: a channel names its
// reference thermocouple ("ЭТП") and its reference thermometer ("ЭТС") by that id. The
// id 0 names none (never chosen); nullptr when the process does not hold it.
const TEtalon* FindEtcById(const TCalibrator& process, int id);
const TEtalon* FindEtrById(const TCalibrator& process, int id);
// Serial of the reference thermocouple with database id `id`, without surrounding blanks.
QString EtcSerialText(const TCalibrator& process, int id);
// Name of the reference thermometer with database id `id`, without surrounding blanks.
QString EtrNameText(const TCalibrator& process, int id);
// The process's reference choice: "Канал измерения №N", "Канал генерации", "Виртуальный",
// "По точкам".
QString CommonEtalonText(const TCalibrator& process);
// The reference of the point at position k: "Канал измерения №N", "Канал генерации",
// "Виртуальный".
QString PointEtalonText(const TCalibrator& process, int pointPosition);
