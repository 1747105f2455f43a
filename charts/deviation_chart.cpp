/*
 * Turns the evaluated result records of a verification process into deviation chart data. For each
 * channel whose signal suits the process kind, SeriesOf reads each point's set value, deviation
 * and conclusion from its result map, adds a ±U bar where an uncertainty budget exists, and
 * samples a tolerance envelope from a limit function chosen by the process kind.
 * BuildDeviationChart takes one channel or all of them and composes the title and axis labels.
 * Bounds gives the painter its value ranges with margins. EvaluateForCharts fills the store the
 * charts read.
 */
#include "charts/deviation_chart.h"

#include "evaluation/channel_evaluation.h"
#include "evaluation/individual_characteristic.h"
#include "evaluation/point_evaluation.h"
#include "evaluation/result_keys.h"
#include "metrology/resistance_thermometer.h"
#include "metrology/thermocouple.h"
#include "model/calibrator.h"
#include "model/codes.h"
#include "model/device_profile.h"
#include "model/string_ids.h"
#include "model/string_table.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

namespace Id {
constexpr int SetValue = 1961;          // "Заданное значение"
constexpr int DeltaT = 1962;            // "ΔT, °C"
constexpr int Error = 1963;             // "Погрешность, %"
constexpr int AllChannels = 1967;       // "Все каналы"
constexpr int Sensor = 1608;            // "датчик %s"
constexpr int Protocol = 1609;          // "протокол № %s"
} // namespace Id

// That makes 80 equal intervals, so 81 evenly spaced samples, with each point's own set value
// added on top.
constexpr int kEnvelopeSteps = 80;

// Absent, empty and text values give nothing, so SeriesOf skips a point instead of plotting it at
// zero.
std::optional<double> Number(const TResultMap& map, int id)
{
    const TResultValue* v = map.Find(Key(id).Text);
    if (!v || v->IsEmpty() || v->Kind() == TResultKind::Text)
        return std::nullopt;
    return v->ToNumber();
}

// The permissible deviation of a channel at a set value, when defined there.
using TLimitFunction = std::function<std::optional<double>(double)>;

// Runs of (x, limit) over the span of the points, sampled evenly and at every point, split
// where the limit is not defined.
std::vector<std::vector<QPointF>> SampleEnvelope(const std::vector<TChartPoint>& points, const TLimitFunction& limit)
{
    // Example: points at 0 and 100 give samples every 1.25, and sorting with unique drops the
    // duplicates where a point falls on a sample. Where the limit is undefined or not finite, the
    // current run closes, so the painter leaves a gap rather than bridging it. When all points
    // share one x, the samples collapse to a single one, and the run is a single sample.
    std::vector<std::vector<QPointF>> runs;
    if (points.empty())
        return runs;
    std::vector<double> xs;
    const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                              [](const TChartPoint& a, const TChartPoint& b) { return a.X < b.X; });
    for (int s = 0; s <= kEnvelopeSteps; ++s)
        xs.push_back(lo->X + (hi->X - lo->X) * s / kEnvelopeSteps);
    for (const TChartPoint& p : points)
        xs.push_back(p.X);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<QPointF> run;
    for (double x : xs) {
        const std::optional<double> l = limit(x);
        if (l && std::isfinite(*l)) {
            run.emplace_back(x, *l);
        } else if (!run.empty()) {
            runs.push_back(std::move(run));
            run.clear();
        }
    }
    if (!run.empty())
        runs.push_back(std::move(run));
    return runs;
}

// Only a Boolean conclusion decides the verdict. A missing value or any other kind gives
// Undetermined, drawn as a hollow circle.
TChartVerdict VerdictOf(const TResultMap& map)
{
    const TResultValue* v = map.Find(Key(ResultKey::Conclusion).Text);
    if (!v || v->Kind() != TResultKind::Boolean)
        return TChartVerdict::Undetermined;
    return v->ToBoolean() ? TChartVerdict::Passed : TChartVerdict::Failed;
}

// One channel's series, or nothing when its signal does not suit the process kind.
std::optional<TChartSeries> SeriesOf(const TCalibrator& process, const TChannelDataRec& record, int i)
{
    const TMeasureChannel& channel = process.Channels[size_t(i)];
    const uint8_t kind = process.General.ProcessKind;
    // Processes that are not verifications, and channels whose signal does not suit the kind, give
    // no series.
    if (process.General.ProcessType != Codes::Verification || !SignalSuitsKind(kind, process.KindOf(channel)))
        return std::nullopt;
    // These keys serve any kind other than unified input and thermocouple.
    int deviationId = ResultKey::RtdDeltaT, limitId = ResultKey::RtdTolerance;
    TLimitFunction limit;
    if (kind == Codes::UnifiedInput) {
        deviationId = ResultKey::Error;
        // limitId 0 makes each point take its limit from the function: the channel's MaxError at
        // every set value, such as 0.5, which gives a flat envelope.
        limitId = 0;
        const double maxError = channel.MaxError;
        limit = [maxError](double) { return std::optional<double>(maxError); };
    } else if (kind == Codes::Thermocouple) {
        deviationId = ResultKey::TcDeltaT;
        limitId = ResultKey::TcTolerance;
        // The tolerance depends on the thermocouple type and class at each set value. It is
        // undefined where TcTolerance returns false.
        limit = [type = process.Meaning(channel).TcType, cls = channel.TcClass](double x) -> std::optional<double> {
            double l = 0;
            return TcTolerance(type, cls, x, l) ? std::optional<double>(l) : std::nullopt;
        };
    } else {
        limit = [type = channel.RtdType, cls = channel.RtdClass, make = channel.RtdMake](double x) -> std::optional<double> {
            double l = 0;
            return RtdTolerance(type, cls, x, l, make) ? std::optional<double>(l) : std::nullopt;
        };
    }

    TChartSeries series;
    series.ChannelIndex = i;
    series.Title = StringFormat(StringId::kFmtChannel, {unsigned(i + 1)});
    // Only points both defined by the process and within kMaxResultPoints are read.
    const int count = std::min<int>(int(process.Points.size()), kMaxResultPoints);
    for (int k = 0; k < count; ++k) {
        const TResultMap& map = record.Points[size_t(k)];
        const std::optional<double> x = Number(map, ResultKey::TargetValue);
        const std::optional<double> y = Number(map, deviationId);
        if (!x || !y)
            continue;
        TChartPoint p;
        p.PointIndex = k;
        p.X = *x;
        p.Y = *y;
        // For thermocouple and resistance thermometer kinds, the point takes the limit stored in
        // its result map. The envelope always comes from the function.
        const std::optional<double> l = limitId ? Number(map, limitId) : limit(p.X);
        p.HasLimit = l.has_value();
        p.Limit = l.value_or(0.0);
        p.Verdict = VerdictOf(map);
        if (const auto& budget = record.Budgets[size_t(k)]) {
            p.HasBar = true;
            p.BarLow = budget->DeltaTDown;
            p.BarHigh = budget->DeltaTUp;
        }
        series.Points.push_back(p);
    }
    series.Envelope = SampleEnvelope(series.Points, limit);
    return series;
}

} // namespace

bool TDeviationChart::HasPoints() const
{
    return std::any_of(Series.begin(), Series.end(), [](const TChartSeries& s) { return !s.Points.empty(); });
}

void TDeviationChart::Bounds(double& xMin, double& xMax, double& yMin, double& yMax) const
{
    // yMin and yMax start at 0 and are never reset, so the y range always includes zero. The x
    // range starts from the first finite value. Bars and both signs of each envelope sample are
    // included, and non-finite values are skipped.
    bool any = false;
    xMin = yMin = 0;
    xMax = yMax = 0;
    const auto take = [&](double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (!any) {
            xMin = xMax = x;
            any = true;
        }
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    };
    for (const TChartSeries& s : Series) {
        for (const TChartPoint& p : s.Points) {
            take(p.X, p.Y);
            if (p.HasBar) {
                take(p.X, p.BarLow);
                take(p.X, p.BarHigh);
            }
        }
        for (const auto& run : s.Envelope)
            for (const QPointF& e : run) {
                take(e.x(), e.y());
                take(e.x(), -e.y());
            }
    }
    // Without any finite data, the x range defaults to 0..100.
    if (!any) {
        xMin = 0;
        xMax = 100;
    }
    // A margin of a twentieth on each side, and room when everything sits on one value.
    const double dx = xMax - xMin > 0 ? (xMax - xMin) / 20 : std::max(1.0, std::fabs(xMax) / 10);
    const double dy = yMax - yMin > 0 ? (yMax - yMin) / 20 : 1.0;
    xMin -= dx;
    xMax += dx;
    yMin -= dy;
    yMax += dy;
}

TDeviationChart BuildDeviationChart(const TCalibrator& process, const TChannelDataStore& store, int channelIndex)
{
    TDeviationChart chart;
    chart.Title = StringText(StringId::kDeviationChartTitle);
    // Only a family with results has result records; others may hold an earlier process's.
    const int count = DeviceProfileOf(process.DeviceType).HasResults
                        ? std::min<int>(int(process.Channels.size()), kMaxResultChannels) : 0;
    const int first = channelIndex < 0 ? 0 : channelIndex;
    // A negative channelIndex means all channels up to the count. An index at or past the count
    // makes last fall below first, so nothing is added.
    const int last = channelIndex < 0 ? count - 1 : std::min(channelIndex, count - 1);
    for (int i = first; i <= last; ++i)
        if (std::optional<TChartSeries> s = SeriesOf(process, store[size_t(i)], i))
            chart.Series.push_back(std::move(*s));
    if (channelIndex < 0)
        chart.Title += QStringLiteral(": ") + StringText(Id::AllChannels);
    else
        chart.Title += QStringLiteral(": ") + StringFormat(StringId::kFmtChannel, {unsigned(channelIndex + 1)});
    // Which sensor and which protocol, so that a saved or printed chart names its source.
    if (channelIndex >= 0 && channelIndex < int(process.Channels.size())
        && !process.Channels[size_t(channelIndex)].Serial.trimmed().isEmpty())
        chart.Title += QStringLiteral(", ") + StringFormat(Id::Sensor, {process.Channels[size_t(channelIndex)].Serial.trimmed()});
    if (!process.Protocol.Number.trimmed().isEmpty())
        chart.Title += QStringLiteral(", ") + StringFormat(Id::Protocol, {process.Protocol.Number.trimmed()});

    chart.YLabel = StringText(process.General.ProcessKind == Codes::UnifiedInput ? Id::Error : Id::DeltaT);
    chart.XLabel = StringText(Id::SetValue);
    // The x unit comes from the target value form of the first series' channel.
    if (!chart.Series.empty()) {
        const TTargetValueForm form = TargetValueForm(process, process.Channels[size_t(chart.Series.front().ChannelIndex)]);
        if (!form.Unit.isEmpty())
            chart.XLabel += QStringLiteral(", ") + form.Unit;
    }
    return chart;
}

TProcessEvaluation EvaluateForCharts(const TCalibrator& process, TChannelDataStore& store)
{
    // EvaluateProcess runs before PublishCharacteristics, and both receive the same store that
    // BuildDeviationChart later reads.
    TProcessEvaluation evaluation = EvaluateProcess(process, store);
    PublishCharacteristics(process, store);
    return evaluation;
}
