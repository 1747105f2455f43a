/*
 * Paints a deviation chart with a QPainter. ChartFrame places the plotting area inside the target
 * and leaves room for the title, the verdict row and the channel legend above, and for the tick
 * labels and axis label below and to the left; ChannelLegend decides how many legend rows that
 * takes. PaintDeviationChart then draws layer over layer: title, grid, tick and axis labels,
 * frame, tolerance envelopes, traces, markers, ±U bars, channel numbers at failed points, and the
 * legend. Every text passes through TTextWriter, which either draws the text or fills its outline.
 * The last three functions aim the painter at a QPicture, a QImage, or PNG or SVG bytes for a
 * file.
 */
#include "charts/chart_painter.h"

#include "metrology/number_format.h"
#include "model/string_table.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace {

namespace Id {
constexpr int Passed = 261, Failed = 262;
constexpr int Tolerance = 1964, Undetermined = 1965, PlusMinusU = 1966, NoPoints = 1968;
constexpr int SaveFailed = 1973;
constexpr int Channels = 1607;      // "Каналы:" before a legend of channel numbers
} // namespace Id

// Up to this many channels the legend names each ("Канал 2"); beyond, the numbers alone.
constexpr size_t kTitledLegendEntries = 8;

// Colours of the channels when several share one chart.
const QColor kSeriesColors[] = {{40, 40, 40}, {30, 80, 200}, {150, 40, 160}, {0, 130, 130}, {120, 90, 30}, {90, 90, 220}};

// The pixel size is the largest of 8, the caller's minimum, and the smaller of height/28 and
// width/45. For the protocol size 720×360 that is int(min(12.86, 16)) = 12 px, unless the minimum
// is larger. ChartFrame and PaintDeviationChart both call this with the same arguments, so the
// room they reserve and the text they draw agree.
QFont ChartFont(const QRectF& target, int minimumPixels)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(std::max({8, minimumPixels, int(std::min(target.height() / 28, target.width() / 45))}));
    return font;
}

// The channels' part of the legend, under the row of verdicts: one cell per channel in as
// many columns as the width holds and as many rows as the channels need, so that every
// channel of a chart of many keeps its entry.
struct TChannelLegend {
    bool NumbersOnly = false;       // a leading "Каналы:" cell, then the numbers
    // The number of series, plus one leading label cell when NumbersOnly is set.
    int Cells = 0;
    int Columns = 1;
    // Stays zero for fewer than two series, so ChartFrame reserves no legend rows and the
    // painter's cell loop draws nothing.
    int Rows = 0;
    // The room for a 1.3-line swatch, the widest entry and a 0.7-line gap.
    double CellWidth = 0;
};

// Numbers are one-based, so ChannelIndex 0 shows as "1".
QString LegendEntry(const TChartSeries& series, bool numbersOnly)
{
    return numbersOnly ? QString::number(series.ChannelIndex + 1) : series.Title;
}

TChannelLegend ChannelLegend(const TDeviationChart& chart, const QRectF& target, const QFontMetricsF& fm)
{
    TChannelLegend legend;
    if (chart.Series.size() < 2)
        return legend;
    const double line = fm.height();
    legend.NumbersOnly = chart.Series.size() > kTitledLegendEntries;
    double widest = legend.NumbersOnly ? fm.horizontalAdvance(StringText(Id::Channels)) - line * 1.3 : 0.0;
    for (const TChartSeries& s : chart.Series)
        widest = std::max(widest, fm.horizontalAdvance(LegendEntry(s, legend.NumbersOnly)));
    legend.CellWidth = line * 1.3 + widest + line * 0.7;
    legend.Cells = int(chart.Series.size()) + (legend.NumbersOnly ? 1 : 0);
    // There is at least one column even when one cell is wider than the target. The row count is
    // the ceiling of cells over columns.
    legend.Columns = std::max(1, int((target.width() - 2 * line) / legend.CellWidth));
    legend.Rows = (legend.Cells + legend.Columns - 1) / legend.Columns;
    return legend;
}

// Steps of 1, 2 or 5 times a power of ten, about `count` of them over the span.
double TickStep(double span, int count)
{
    // Example: span 7.3 over 4 ticks gives a raw step of 1.825 and a power of 1, so the step is 2.
    // A count below 1 is treated as 1.
    const double raw = span / std::max(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

int StepDecimals(double step)
{
    // This gives just enough decimals to tell one step from the next: 0.5 gives 1, 0.02 gives 2,
    // and 2 gives 0. The 1e-9 keeps an exact power such as 0.1 at 1 decimal when log10 rounds
    // slightly past it. The result is clamped to 0..6.
    return std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 6);
}

std::vector<double> Ticks(double lo, double hi, double step)
{
    std::vector<double> ticks;
    // The ticks start at the first multiple of the step not below lo. The small tolerance admits a
    // last multiple lost to rounding, and the list is capped at 100 ticks. Values within a
    // billionth of a step of zero become exactly 0, so no "-0" label appears.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9 && ticks.size() < 100; v += step)
        ticks.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    return ticks;
}

void DrawMarker(QPainter& p, QPointF at, double r, TChartVerdict verdict)
{
    // Shapes differ as well as colours (filled circle, filled square, hollow circle), so a
    // monochrome print still tells the verdicts apart. The outline width grows with the radius,
    // from 1 px up.
    p.setPen(QPen(Qt::black, std::max(1.0, r / 4)));
    switch (verdict) {
    case TChartVerdict::Passed:
        p.setBrush(ChartColor::Passed);
        p.drawEllipse(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
        break;
    case TChartVerdict::Failed:
        p.setBrush(ChartColor::Failed);
        p.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
        break;
    case TChartVerdict::Undetermined:
        p.setPen(QPen(ChartColor::Undetermined, std::max(1.0, r / 3)));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
        break;
    }
}

// Texts as text (searchable in SVG and on screen), or as filled outlines for a picture
// that is replayed on devices of other resolutions, where recorded fonts change size.
struct TTextWriter {
    // The painter's current font and pen colour at each call decide the outline's font and its
    // fill.
    QPainter& P;
    bool Outlines = false;

    // QPainterPath::addText takes a baseline point, not a rectangle, so outline mode places the
    // baseline itself. Horizontally it puts the text left, centred or right by its advance.
    // Vertically, top alignment puts the ascent under the top, centre aligns the midpoint of
    // ascent and descent with the centre, and bottom keeps the descent above the bottom. No other
    // flags are applied in this mode.
    void operator()(const QRectF& r, int flags, const QString& text) const
    {
        if (!Outlines) {
            P.drawText(r, flags, text);
            return;
        }
        const QFontMetricsF fm(P.font());
        const double width = fm.horizontalAdvance(text);
        double x = r.left();
        if (flags & Qt::AlignHCenter)
            x = r.center().x() - width / 2;
        else if (flags & Qt::AlignRight)
            x = r.right() - width;
        double y = r.top() + fm.ascent();
        if (flags & Qt::AlignVCenter)
            y = r.center().y() + (fm.ascent() - fm.descent()) / 2;
        else if (flags & Qt::AlignBottom)
            y = r.bottom() - fm.descent();
        QPainterPath path;
        path.addText(QPointF(x, y), P.font(), text);
        P.fillPath(path, P.pen().color());
    }
};

QPen EnvelopePen(double width)
{
    return QPen(ChartColor::Envelope, width, Qt::DashLine);
}

} // namespace

// This is a linear map with y flipped, so larger values go up. An empty or reversed range puts the
// value in the middle. Example: XMin 0, XMax 100, Plot left 50 and width 600 map x = 25 to 200.
QPointF TChartFrame::Map(double x, double y) const
{
    const double fx = XMax > XMin ? (x - XMin) / (XMax - XMin) : 0.5;
    const double fy = YMax > YMin ? (y - YMin) / (YMax - YMin) : 0.5;
    return QPointF(Plot.left() + fx * Plot.width(), Plot.bottom() - fy * Plot.height());
}

TChartFrame ChartFrame(const TDeviationChart& chart, const QRectF& target, int minimumTextPixels)
{
    TChartFrame frame;
    chart.Bounds(frame.XMin, frame.XMax, frame.YMin, frame.YMax);
    const QFontMetricsF fm(ChartFont(target, minimumTextPixels));
    const double line = fm.height();
    // Title and legend above, tick labels and the axis label below and to the left.
    const TChannelLegend legend = ChannelLegend(chart, target, fm);
    frame.Plot = QRectF(target.left() + fm.horizontalAdvance(QStringLiteral("-0000,000")) + line * 1.5,
                        target.top() + line * (2.8 + legend.Rows), 0, 0);
    frame.Plot.setRight(target.right() - line);
    frame.Plot.setBottom(target.bottom() - line * 2.6);
    if (frame.Plot.width() < 10 || frame.Plot.height() < 10)
        frame.Plot = target.adjusted(2, 2, -2, -2);
    return frame;
}

void PaintDeviationChart(QPainter& p, const TDeviationChart& chart, const QRectF& target, bool textAsOutlines,
                         int minimumTextPixels)
{
    const TTextWriter write{p, textAsOutlines};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(target, Qt::white);
    const QFont font = ChartFont(target, minimumTextPixels);
    const QFontMetricsF fm(font);
    const double line = fm.height();
    // Line widths scale with the font height, at least 1 px, so lines keep their proportion at any
    // size.
    const double pen = std::max(1.0, line / 14);
    const TChartFrame f = ChartFrame(chart, target, minimumTextPixels);

    QFont titleFont = font;
    titleFont.setBold(true);
    p.setFont(titleFont);
    p.setPen(Qt::black);
    write(QRectF(target.left(), target.top(), target.width(), line * 1.3), Qt::AlignCenter, chart.Title);
    p.setFont(font);

    // Grid, tick labels and axis labels.
    const double xStep = TickStep(f.XMax - f.XMin, std::max(2, int(f.Plot.width() / (line * 5))));
    // This asks for about one x tick per five lines of plot width and one y tick per 2.5 lines of
    // height, at least two each. Example: a 600 px plot with 15 px lines asks for 8 x ticks.
    const double yStep = TickStep(f.YMax - f.YMin, std::max(2, int(f.Plot.height() / (line * 2.5))));
    // The grid is drawn first in light grey so the frame, the zero line and the data cover it.
    p.setPen(QPen(QColor(225, 225, 225), pen));
    for (double x : Ticks(f.XMin, f.XMax, xStep))
        p.drawLine(f.Map(x, f.YMin), f.Map(x, f.YMax));
    for (double y : Ticks(f.YMin, f.YMax, yStep))
        p.drawLine(f.Map(f.XMin, y), f.Map(f.XMax, y));
    p.setPen(Qt::black);
    for (double x : Ticks(f.XMin, f.XMax, xStep)) {
        const QPointF at = f.Map(x, f.YMin);
        write(QRectF(at.x() - line * 4, at.y() + line * 0.2, line * 8, line), Qt::AlignHCenter | Qt::AlignTop,
                   FormatPlain(StepDecimals(xStep), x));
    }
    for (double y : Ticks(f.YMin, f.YMax, yStep)) {
        const QPointF at = f.Map(f.XMin, y);
        // Y labels are right-aligned in the strip from the target's left edge to 0.3 lines short
        // of the plot.
        write(QRectF(target.left(), at.y() - line / 2, at.x() - target.left() - line * 0.3, line),
                   Qt::AlignRight | Qt::AlignVCenter, FormatPlain(StepDecimals(yStep), y));
    }
    write(QRectF(f.Plot.left(), f.Plot.bottom() + line * 1.3, f.Plot.width(), line * 1.2), Qt::AlignCenter,
               chart.XLabel);
    p.save();
    // Rotating by −90° about a point at the plot's vertical centre turns the rectangle centred on
    // x = 0 into a vertical strip along the left edge. The surrounding save and restore undo the
    // rotation.
    p.translate(target.left() + line * 0.1, f.Plot.center().y());
    p.rotate(-90);
    write(QRectF(-f.Plot.height() / 2, 0, f.Plot.height(), line), Qt::AlignCenter, chart.YLabel);
    p.restore();
    p.setPen(QPen(Qt::black, pen));
    p.setBrush(Qt::NoBrush);
    p.drawRect(f.Plot);
    // The zero line is drawn only when zero lies strictly inside the y range.
    if (f.YMin < 0 && f.YMax > 0)
        p.drawLine(f.Map(f.XMin, 0), f.Map(f.XMax, 0));

    p.save();
    // Clipping to the plot keeps envelopes, traces, bars and failed-point numbers off the tick
    // labels. The restore below lifts the clip before the "no points" text and the legend.
    p.setClipRect(f.Plot);
    const bool several = chart.Series.size() > 1;
    bool anyBar = false;
    for (const TChartSeries& s : chart.Series) {
        p.setPen(EnvelopePen(pen * 1.5));
        p.setBrush(Qt::NoBrush);
        for (const auto& run : s.Envelope) {
            // Tolerance is symmetric, so each run is drawn at +limit and at −limit. A
            // single-sample run becomes a dash one line wide, so it stays visible.
            for (double sign : {1.0, -1.0}) {
                QPolygonF poly;
                for (const QPointF& e : run)
                    poly << f.Map(e.x(), sign * e.y());
                if (poly.size() == 1)
                    p.drawLine(poly[0] - QPointF(line / 2, 0), poly[0] + QPointF(line / 2, 0));
                else
                    p.drawPolyline(poly);
            }
        }
    }
    for (size_t si = 0; si < chart.Series.size(); ++si) {
        const TChartSeries& s = chart.Series[si];
        const QColor color = kSeriesColors[si % std::size(kSeriesColors)];
        // The points are copied and stably sorted by set value, so the trace runs left to right.
        // Points with equal set values, such as the same value on the way up and down, keep their
        // order.
        std::vector<TChartPoint> ordered = s.Points;
        std::stable_sort(ordered.begin(), ordered.end(), [](const TChartPoint& a, const TChartPoint& b) { return a.X < b.X; });
        QPolygonF trace;
        for (const TChartPoint& pt : ordered)
            trace << f.Map(pt.X, pt.Y);
        // A single channel gets a grey trace. With several channels the six colours repeat from
        // the seventh channel on.
        p.setPen(QPen(several ? color : QColor(150, 150, 150), pen));
        p.drawPolyline(trace);
    }
    // The marker radius is a third of a line, at least 2.5 px. It also sets the offset of the
    // failed-point numbers and the size of the legend markers.
    const double r = std::max(2.5, line / 3);
    for (const TChartSeries& s : chart.Series)
        for (const TChartPoint& pt : s.Points)
            DrawMarker(p, f.Map(pt.X, pt.Y), r, pt.Verdict);
    // ±U over the markers, so that a bar shorter than a marker still shows.
    for (const TChartSeries& s : chart.Series) {
        for (const TChartPoint& pt : s.Points) {
            if (!pt.HasBar)
                continue;
            // anyBar adds the ±U entry to the legend only when some bar was drawn.
            anyBar = true;
            // BarLow and BarHigh are mapped as values, not as offsets from Y. Each bar end gets a
            // cap 2/3 of a line wide.
            const QPointF lo = f.Map(pt.X, pt.BarLow), hi = f.Map(pt.X, pt.BarHigh);
            p.setPen(QPen(ChartColor::Bar, pen * 1.5));
            p.drawLine(lo, hi);
            p.drawLine(lo - QPointF(line / 3, 0), lo + QPointF(line / 3, 0));
            p.drawLine(hi - QPointF(line / 3, 0), hi + QPointF(line / 3, 0));
        }
    }
    // With several channels a failed point carries its channel's number: colours repeat,
    // the number does not.
    if (several) {
        p.setPen(ChartColor::Failed);
        for (const TChartSeries& s : chart.Series) {
            const QString number = QString::number(s.ChannelIndex + 1);
            for (const TChartPoint& pt : s.Points) {
                if (pt.Verdict != TChartVerdict::Failed)
                    continue;
                const QPointF at = f.Map(pt.X, pt.Y);
                // The number sits up and to the right of the marker: its rectangle starts r to the
                // right and ends r above the point's centre.
                write(QRectF(at.x() + r, at.y() - r - line, fm.horizontalAdvance(number) + 2, line),
                      Qt::AlignLeft | Qt::AlignBottom, number);
            }
        }
    }
    p.restore();

    // When no series has points, the message is centred in the plot. This runs after the clip is
    // lifted, so the text is not cut.
    if (!chart.HasPoints()) {
        p.setPen(Qt::black);
        write(f.Plot, Qt::AlignCenter, StringText(Id::NoPoints));
    }

    // Legend in one row under the title.
    double x = target.left() + line;
    // The legend row starts 1.35 lines down, just under the 1.3-line title strip. ChartFrame's 2.8
    // lines cover the title, this row and a gap.
    const double y = target.top() + line * 1.35;
    // Each entry moves the shared x past its text plus one line, so the entries follow one
    // another. The marker lambda advances the same x before its label.
    const auto text = [&](const QString& t) {
        p.setPen(Qt::black);
        write(QRectF(x, y, fm.horizontalAdvance(t) + 2, line), Qt::AlignLeft | Qt::AlignVCenter, t);
        x += fm.horizontalAdvance(t) + line;
    };
    const auto marker = [&](TChartVerdict v, int id) {
        DrawMarker(p, QPointF(x + r, y + line / 2), r, v);
        x += 2 * r + line * 0.3;
        text(StringText(id));
    };
    marker(TChartVerdict::Passed, Id::Passed);
    marker(TChartVerdict::Failed, Id::Failed);
    marker(TChartVerdict::Undetermined, Id::Undetermined);
    p.setPen(EnvelopePen(pen * 1.5));
    // The envelope sample is a dashed stroke 1.5 lines long, followed by its label.
    p.drawLine(QPointF(x, y + line / 2), QPointF(x + line * 1.5, y + line / 2));
    x += line * 1.8;
    text(StringText(Id::Tolerance));
    if (anyBar) {
        p.setPen(QPen(ChartColor::Bar, pen * 1.5));
        p.drawLine(QPointF(x + line / 3, y + 1), QPointF(x + line / 3, y + line - 1));
        x += line;
        text(StringText(Id::PlusMinusU));
    }
    // The channels in columns under that row.
    const TChannelLegend legend = ChannelLegend(chart, target, fm);
    for (int cell = 0; cell < legend.Cells; ++cell) {
        // Cells fill row by row: cell c goes to column c % Columns and row c / Columns, starting
        // one line under the verdict row. Example: 11 cells in 13 columns all land in row 0.
        x = target.left() + line + (cell % legend.Columns) * legend.CellWidth;
        const double rowY = y + line * (1 + cell / legend.Columns);
        const auto cellText = [&](const QString& t) {
            p.setPen(Qt::black);
            write(QRectF(x, rowY, fm.horizontalAdvance(t) + 2, line), Qt::AlignLeft | Qt::AlignVCenter, t);
        };
        if (legend.NumbersOnly && cell == 0) {
            cellText(StringText(Id::Channels));
            continue;
        }
        // In numbers-only mode cell 0 holds the "Каналы:" label, so cell c shows series c − 1.
        const size_t si = size_t(cell - (legend.NumbersOnly ? 1 : 0));
        // The colour comes from the series' position in the chart, the same index the traces use,
        // so each swatch matches its trace.
        p.setPen(QPen(kSeriesColors[si % std::size(kSeriesColors)], pen * 2));
        p.drawLine(QPointF(x, rowY + line / 2), QPointF(x + line, rowY + line / 2));
        x += line * 1.3;
        cellText(LegendEntry(chart.Series[si], legend.NumbersOnly));
    }
    p.restore();
}

QPicture DeviationChartPicture(const TDeviationChart& chart, QSize size)
{
    QPicture picture;
    QPainter painter(&picture);
    // Texts are drawn as outlines, so they keep their size when the picture is replayed on a
    // printer or in a PDF.
    PaintDeviationChart(painter, chart, QRectF(QPointF(0, 0), size), true);
    painter.end();
    // The bounds are set to the full requested size, so a replay places the whole chart area.
    picture.setBoundingRect(QRect(QPoint(0, 0), size));
    return picture;
}

QImage DeviationChartImage(const TDeviationChart& chart, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintDeviationChart(painter, chart, QRectF(QPointF(0, 0), size));
    return image;
}

bool SaveDeviationChart(const TDeviationChart& chart, const QString& path, QSize size, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The suffix is compared case-insensitively, so ".SVG" also gives SVG. Any other suffix gives
    // PNG.
    if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(chart.Title);
        QPainter painter(&svg);
        PaintDeviationChart(painter, chart, QRectF(QPointF(0, 0), size));
        painter.end();
    } else {
        DeviationChartImage(chart, size).save(&buffer, "PNG");
    }
    QSaveFile file(path);
    // Everything is first rendered into memory, then written through QSaveFile, which replaces the
    // file only on commit. A failed write therefore leaves any earlier file as it was. Empty bytes
    // count as failure.
    const bool saved = !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
                    && file.commit();
    if (!saved && error)
        *error = StringFormat(Id::SaveFailed, {path, file.errorString()});
    return saved;
}
