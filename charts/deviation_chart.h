#pragma once
// The deviation chart of a verification: for every point of a channel its deviation from
// the reference (ΔT in °C, or the error in % of the span for unified signals) over the set
// value, marked passed, failed or not determined, with the permissible deviation as an
// envelope and, for the 2009 resistance-thermometer method, the deviation widened by the
// expanded uncertainty as a bar. Built from the evaluated result records, never from a
// second evaluation; drawn by chart_painter.h.

#include "evaluation/channel_data.h"
#include "evaluation/channel_evaluation.h"

#include <QPointF>
#include <QString>
#include <vector>

class TCalibrator;

enum class TChartVerdict { Passed, Failed, Undetermined };

struct TChartPoint {
    int PointIndex = 0;             // position in the process's points
    double X = 0.0;                 // set value
    double Y = 0.0;                 // deviation
    bool HasLimit = false;          // the point's own permissible deviation
    double Limit = 0.0;
    bool HasBar = false;            // deviation widened by ±U
    double BarLow = 0.0, BarHigh = 0.0;
    TChartVerdict Verdict = TChartVerdict::Undetermined;
};

struct TChartSeries {
    int ChannelIndex = 0;
    QString Title;                  // "Канал 2"
    std::vector<TChartPoint> Points;            // in the order of the points
    // The permissible deviation over the set value, as runs of (x, limit) where it is
    // defined; drawn as +limit and −limit.
    std::vector<std::vector<QPointF>> Envelope;
};

struct TDeviationChart {
    QString Title;
    QString XLabel;                 // "Заданное значение, °C"
    QString YLabel;                 // "ΔT, °C" or "Погрешность, %"
    std::vector<TChartSeries> Series;

    bool HasPoints() const;
    // The ranges every drawn item fits in, with the zero line and a margin; never empty.
    void Bounds(double& xMin, double& xMax, double& yMin, double& yMax) const;
};

// The chart of channel i, or of every channel that has points (channelIndex −1), from a
// store that EvaluateProcess has filled for this process.
TDeviationChart BuildDeviationChart(const TCalibrator& process, const TChannelDataStore& store, int channelIndex);

// Evaluates every channel of the process into the store and fits the characteristics, for
// the charts and the windows that show them. It never asks the operator: budget inputs the
// archive lacks stay as they are (the setup wizard and the report preparation ask for them).
TProcessEvaluation EvaluateForCharts(const TCalibrator& process, TChannelDataStore& store);
