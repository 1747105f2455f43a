#pragma once
// Draws a deviation chart with a QPainter onto any paint device: a widget, an image for
// PNG, an SVG generator, or a QPicture that a protocol replays as vector drawing. No
// widgets here; the windows and the report engine call it.
//
// What is drawn, so that a printed chart reads without colour: passed points are filled
// circles, failed points filled squares, undetermined points hollow circles; the
// permissible deviation is a dashed envelope above and below zero; ±U is a bar with caps,
// drawn over the markers. Several channels on one chart: a legend of channels in columns
// and each failed point labelled with its channel's number.

#include "charts/deviation_chart.h"

#include <QColor>
#include <QImage>
#include <QPicture>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace ChartColor {
inline const QColor Passed{0, 150, 60};
inline const QColor Failed{210, 30, 30};
inline const QColor Undetermined{130, 130, 130};
inline const QColor Envelope{230, 120, 0};
inline const QColor Bar{30, 80, 200};
} // namespace ChartColor

// Where the chart's values land inside a target rectangle.
struct TChartFrame {
    QRectF Plot;                    // the plotting area
    double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
    QPointF Map(double x, double y) const;
};
// `minimumTextPixels`: the texts are at least this tall (a window passes its own font's
// size, so that the chart's texts follow the screen's scale); 0 sizes them by the target.
TChartFrame ChartFrame(const TDeviationChart& chart, const QRectF& target, int minimumTextPixels = 0);

// `textAsOutlines` draws the texts as filled outlines (for pictures replayed elsewhere).
void PaintDeviationChart(QPainter& painter, const TDeviationChart& chart, const QRectF& target,
                         bool textAsOutlines = false, int minimumTextPixels = 0);

// The chart as the protocols get it: a vector picture of `size` (px at 96 dpi), its texts
// as outlines so that they keep their size on a printer or in a PDF.
constexpr QSize kProtocolChartSize{720, 360};
QPicture DeviationChartPicture(const TDeviationChart& chart, QSize size = kProtocolChartSize);

QImage DeviationChartImage(const TDeviationChart& chart, QSize size);

// Saves the chart as PNG or SVG by the file's suffix (anything but ".svg" is PNG). False,
// with the reason in `error`, when the file cannot be written; nothing half-written stays.
bool SaveDeviationChart(const TDeviationChart& chart, const QString& path, QSize size, QString* error = nullptr);
