#pragma once
// The nine data sets through which protocol templates read a verification process: the
// channels, the points of a channel, the readings of a point, the reference instruments,
// the calibration pairs of the reference thermocouple, the verification points, the
// upward and downward runs of a channel side by side, and every channel and point as one
// flat list. They read the process in memory and the result store that the report
// preparation fills just before the engine runs; nothing is copied, every value is looked
// up when a template asks for it.

#include "evaluation/channel_data.h"
#include "evaluation/channel_evaluation.h"
#include "reports/engine/data_set.h"

#include <QVariant>
#include <array>
#include <memory>

class TCalibrator;
class TReport;

// The data sets in the order the engine registers them (and the designer lists them).
enum class TReportDataSetId : int {
    Channels = 0,        // "Каналы": the included channels
    Measures,            // "Измерения": the points of the current channel
    Samples,             // "Отсчеты": the readings of the current point
    RefThermometer,      // "Параметры ЭТС"
    RefThermocouple,     // "Параметры ЭТП"
    RefTcCalibration,    // "Градуировка ЭТП": the (E, T) pairs of the reference thermocouple
    VerificationPoints,  // "Точки поверки"
    UpDownMeasures,      // "ИзмеренияПО": point k of the upward run beside its mirror downward
    FlatMeasures,        // "Измерения2": every (included channel, point), channel-major
};
constexpr int kReportDataSetCount = 9;

// The positions the report side walks with; the data sets' First callbacks reset them.
struct TReportCursors {
    int Channel = 0;        // "Каналы": position in Channels of the current channel
    int Calibration = 0;    // "Градуировка ЭТП": index of the current (E, T) pair
    int FlatChannel = 0;    // "Измерения2": position in Channels
    int FlatPoint = 0;      // "Измерения2": index in Points
};

// A result value as the engine takes it: integers, numbers, dates, booleans and texts of
// their own kind; an empty value is null and prints empty.
QVariant ReportValue(const TResultValue& value);

// The data sets of one process and one result store, both owned by the caller and read
// as they are whenever a template asks.
class TReportDataSets
{
public:
    TReportDataSets(const TCalibrator& process, TChannelDataStore& results);
    // What the evaluation decided of the points: the point list reads it instead of asking
    // the evaluation again while printing. Until it is given, the points have no values.
    void TakePointPlans(std::vector<TPointPlan> plans);
    ~TReportDataSets();
    TReportDataSets(const TReportDataSets&) = delete;
    TReportDataSets& operator=(const TReportDataSets&) = delete;

    TReportDataSet& Set(TReportDataSetId id) { return *Sets[size_t(id)]; }
    // Display names and field lists come from the string table.
    static QString DisplayName(TReportDataSetId id);
    static QStringList DeclaredFields(TReportDataSetId id);

    // Whether the channel at `position` appears in "Каналы" and "Измерения2": the process
    // was opened from the archive (ArchiveOpened), the device type is 1, the channel's
    // signal suits the process kind, and the result store has a record for it.
    bool IsChannelIncluded(int position) const;

    // The row counts of the counted sets, from the process as it is now.
    void SetRowCounts();
    // Forgets the sets the report had and registers the nine in their order.
    void RegisterWith(TReport& report);

    TReportCursors Cursors;

    // What the data sets share (process, results, names); internal to the data sets.
    struct TContext;

private:
    std::unique_ptr<TContext> Context;
    std::array<std::unique_ptr<TReportDataSet>, kReportDataSetCount> Sets;
};
