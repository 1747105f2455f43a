#pragma once
// The result record of a channel as the protocol and the windows read it: its parameters,
// the set values and results of every point and the channel's conclusion, written from
// what the evaluation decided (channel_result.h). Every result key and every text of a
// result is made here; the evaluation itself makes none. Results exist only for the
// device family 1.

#include "evaluation/channel_data.h"
#include "evaluation/channel_result.h"

#include <QString>

class TCalibrator;
struct TMeasureChannel;

// Empties the channel map and the point maps of record i.
void ClearChannelResults(TChannelDataStore& store, int channelIndex);

// The channel parameter keys of channel i; nothing unless the device type is 1.
void FillChannelParameters(const TCalibrator& process, int channelIndex, TResultMap& channelMap);

// How the set values of a point are written for a channel: with the channel's precision
// for another quantity than temperature in absolute values, else three decimals; the
// unit "%" of the range, "°C", or none for another quantity.
struct TTargetValueForm {
    int Decimals = 3;
    QString Unit;
};
TTargetValueForm TargetValueForm(const TCalibrator& process, const TMeasureChannel& channel);

// The set-value, reference and tolerance keys of point k as judged for channel i.
void FillPointValues(const TCalibrator& process, int channelIndex, int pointIndex, TResultMap& pointMap);

// The point maps and budgets of channel i from its evaluation, and the channel's reason
// when it is undetermined: the set values of every evaluated point, the keys of what was
// computed (those computed before the metrology stopped stay), "Причина" of a point
// without a verdict. The channel's parameters and conclusion are not written.
void DescribePoints(const TCalibrator& process, int channelIndex, const TChannelEvaluation& evaluation,
                    TChannelDataRec& record);

// The conclusion keys for the result of channel i; nothing for an undetermined result; a
// series channel gets its date and time and, for unified signals, its range.
void WriteConclusion(const TCalibrator& process, int channelIndex, int result, TResultMap& channelMap);

// The whole record of channel i, as the protocol reads it: parameters, points, conclusion.
void DescribeChannel(const TCalibrator& process, int channelIndex, const TChannelEvaluation& evaluation,
                     TChannelDataRec& record);

// The channel's verdict as the operator reads it on the results page and the protocol:
// "Годен", "Не годен" or "не определено"; empty for a series channel.
QString ChannelVerdictText(int result);

// What to tell the operator when a process exceeds the store.
QString EvaluationLimitText();
