#pragma once
// The results of every channel and point of a loaded process as a JSON document: the same
// evaluation the protocol is prepared from, read back from the result store.

#include <QJsonObject>

class TCalibrator;

// For each channel: number, serial, verdict ("Годен", "Не годен", "не определено"),
// reason (why undetermined; empty otherwise) and its points with index (from 1), target,
// reference, measured, deviation, tolerance, uncertainty (kind ТС(ГОСТ 6651-2009) only),
// verdict and reason. A value the evaluation did not reach is null.
QJsonObject EvaluationJson(const TCalibrator& process);
