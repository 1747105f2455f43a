#pragma once
// The store of channels with their 24 parameters, their measurements, and the verification
// points of a process stage. A light object over the connection, made where it is needed.

#include "db/database.h"
#include "model/calibrator.h"

#include <vector>

class TBrowseQuery;

// Number of parameter rows of a channel.
constexpr int kChannelParamCount = 24;

class TChannelStore
{
public:
    explicit TChannelStore(TDatabase& database) : Db(database) {}

    // ---- channels
    // The channels of a process stage into `list`, by channel number; its key is CHAN_ID.
    bool ListChannels(TBrowseQuery& list, TRowId partyId, int stage);
    std::vector<TRowId> ChannelIds(TRowId partyId, int stage);
    bool LoadChannel(TMeasureChannel& channel, const TCalibrator& process, TRowId chanId);
    bool LoadChannels(TCalibrator& process);
    TRowId LastChannelId(TRowId partyId, int stage, TMeasureChannel& channel);
    bool FindChannel(TMeasureChannel& channel, const TCalibrator& process);
    // Inserts the channel row, then its parameters and measurements under the new row.
    // On success the channel's ChanId is the new row's identifier; when the channel row
    // cannot be inserted nothing else is written and the result is false.
    bool InsertChannel(TMeasureChannel& channel, const TCalibrator& process);
    bool UpdateChannel(const TMeasureChannel& channel, const TCalibrator& process);
    bool DeleteChannel(TRowId chanId);
    bool RemoveChannelsOfParty(TRowId partyId);
    // The parameter rows of a channel into `list`, by number; its key is PARAM_NUMBER.
    bool ListChannelParams(TBrowseQuery& list, TRowId chanId);

    // ---- measurements
    int MeasureRowCount(TRowId chanId);
    // Point positions stored for a channel: one more than the highest stored Point_Number,
    // 0 when none is stored, -1 on error.
    int StoredPointPositions(TRowId chanId);
    bool DeleteMeasuresOfPoint(TRowId chanId, int position);
    bool LoadMeasure(TMIRTMeasure& measure, TRowId chanId, int position);
    bool LoadMeasures(TMeasureChannel& channel);
    bool InsertMeasure(const TMIRTMeasure& measure, TRowId chanId, int position);
    bool SaveMeasures(const TMeasureChannel& channel);

    // ---- points
    // The points of the process's stage into `list`, in stored order; its key is ID.
    bool ListPoints(TBrowseQuery& list, const TCalibrator& process);
    std::vector<TRowId> PointIds(TRowId partyId, int stage);
    bool LoadPoint(TTemperPointSettings& point, TRowId pointId);
    bool LoadPoints(TCalibrator& process);
    bool PointExists(TTemperPointSettings& point, const TCalibrator& process);
    int LastPointNumber(const TCalibrator& process);
    int CountPoints(TRowId partyId, int stage);
    TRowId FindPointId(TRowId partyId, int stage, int pointNumber);
    bool InsertPoint(const TTemperPointSettings& point);
    bool UpdatePoint(const TTemperPointSettings& point, TRowId pointId);
    bool DeletePoint(TRowId partyId, int stage, int pointNumber);
    bool DeletePointsOfParty(TRowId partyId);

private:
    TDatabase& Db;
};
