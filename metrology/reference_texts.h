#pragma once
// Texts that name the reference of a channel or a point, for the results and protocols.
// They never fail: an unknown code or a position past the list gives an empty text.

#include "model/calibrator.h"

#include <QString>
#include <cstdint>

// Cold-junction channel: "виртуальный" for code 0, else "канал N" with N = code + 1.
QString TcjChannelText(uint8_t coldJunctionChannel);
// Serial of the reference thermocouple at position n of Etalons, without surrounding blanks.
QString EtcSerialText(const TCalibrator& process, int position);
// Name of the reference thermometer at position n of Etalons, without surrounding blanks.
QString EtrNameText(const TCalibrator& process, int position);
// The process's reference choice: "Канал измерения №N", "Канал генерации", "Виртуальный",
// "По точкам".
QString CommonEtalonText(const TCalibrator& process);
// The reference of the point at position k: "Канал измерения №N", "Канал генерации",
// "Виртуальный".
QString PointEtalonText(const TCalibrator& process, int pointPosition);
