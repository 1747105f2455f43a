#pragma once
// The result record of a channel: its parameters, the set values and results of every
// point and the channel's conclusion, rebuilt from the process in memory before a report
// is prepared. Results exist only for the device family 1.

#include "evaluation/channel_data.h"

#include <QString>
#include <vector>

class TAdditionalParameterEntry;
class TCalibrator;
struct TMeasureChannel;

// The outcome of EvaluateChannel.
enum TChannelResult : int { ChannelUndetermined = -1, ChannelFailed = 0, ChannelPassed = 1 };

// One evaluation run over a process. It carries the additional-parameter entry for the
// budget inputs of a kind-4 archive process and remembers the operator's answers, so the
// entry opens at most once per point and, once cancelled, the warning is shown once.
class TEvaluationRun
{
public:
    // Without an entry the inputs cannot be asked for: missing inputs give the warning.
    explicit TEvaluationRun(TAdditionalParameterEntry* entry = nullptr) : Entry(entry) {}

    // The missing-input check at point k: when the meter's error limit is 0 the inputs
    // count as missing and the entry opens on the point page (with the first channel);
    // cancelling it shows "Параметры не введены, результаты могут содержать ошибки!"
    // and the evaluation goes on with the values as they are.
    void CheckPointInputs(TCalibrator& process, int pointIndex);

private:
    TAdditionalParameterEntry* Entry = nullptr;
    std::vector<bool> AskedPoints;
    bool GivenUp = false;
};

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

// Evaluates every point of channel i (at most kMaxResultPoints) into the record and
// returns ChannelPassed, ChannelFailed or ChannelUndetermined. Errors inside a point are
// caught there: the keys written before stay, the channel becomes undetermined and the
// next point follows. Fills the channel's budget series for kind 4 and may write the
// ReferenceValue of points with a virtual reference.
int EvaluateChannel(TCalibrator& process, int channelIndex, TChannelDataRec& record, TEvaluationRun& run);
int EvaluateChannel(TCalibrator& process, int channelIndex, TChannelDataRec& record);

// The conclusion keys for the result of channel i; nothing for an undetermined result.
void WriteConclusion(const TCalibrator& process, int channelIndex, int result, TResultMap& channelMap);

struct TProcessEvaluation {
    int ChannelCount = 0;           // channels of the process
    int PointCount = 0;             // points of the process
    std::vector<int> Results;       // result of each evaluated channel position
    // The store holds 128 channels of 128 points; beyond that nothing is evaluated.
    bool Limited() const { return ChannelCount > kMaxResultChannels || PointCount > kMaxResultPoints; }
};

// The report preparation's pass over a process: for every channel position below the
// store's size, clear, fill the parameters, evaluate and write the conclusion. Nothing
// happens unless the device type is 1. The caller tells the operator when Limited().
TProcessEvaluation EvaluateProcess(TCalibrator& process, TChannelDataStore& store, TEvaluationRun& run);

// What to tell the operator when a process exceeds the store.
QString EvaluationLimitText();
