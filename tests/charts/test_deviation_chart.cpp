// The deviation chart: its model read from the evaluated records, and what the painter
// draws of it, recorded primitive by primitive through a paint device of our own.

#include "support/process_builder.h"

#include "charts/chart_painter.h"
#include "charts/deviation_chart.h"
#include "evaluation/channel_evaluation.h"
#include "evaluation/result_keys.h"
#include "support/gui_app.h"
#include "support/temp_dir.h"

#include <QFile>
#include <algorithm>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace {

// Records what a QPainter hands to its engine: markers (ellipses and rectangles with their
// brush), lines with their pen, and texts.
class TRecordingEngine final : public QPaintEngine
{
public:
    // One recorded marker. Ellipse tells drawEllipse apart from drawRects, Center is where the
    // painter put it in device coordinates, and Brush is the fill colour in effect at that moment.
    // Count matches on kind and colour together.
    struct TShape {
        bool Ellipse = false;
        QPointF Center;
        QColor Brush;
    };
    // One recorded segment with the pen colour in effect when it was drawn. LinesOf counts
    // segments by this colour alone.
    struct TLine {
        QLineF Line;
        QColor Pen;
    };

    // Announcing every feature keeps QPainter from emulating primitives the engine lacks.
    // Ellipses, rectangles, lines and polylines therefore reach the overrides below as such.
    TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // Nothing is rasterised, so a paint session always starts and ends successfully with nothing
    // to set up.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // QPainter reports its state lazily, just before a draw call, and only the flagged fields may
    // be read. Only brush and pen are kept because they are all the recorded primitives carry.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyBrush)
            Brush = state.brush();
        if (state.state() & DirtyPen)
            Pen = state.pen();
    }
    // Required by QPaintEngine; pixmaps are dropped unrecorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Records the centre of the bounding rectangle and the current brush colour, without looking
    // at the brush style.
    void drawEllipse(const QRectF& r) override { Shapes.push_back({true, r.center(), Brush.color()}); }
    // A rectangle drawn without a fill, such as an outline, records an invalid QColor. Count with
    // a real colour therefore never counts it as a marker.
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Shapes.push_back({false, rects[i].center(), Brush.style() == Qt::NoBrush ? QColor() : Brush.color()});
    }
    // Each segment is kept on its own, so an uncertainty bar shows up as three entries: its stroke
    // and two caps.
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Lines.push_back({lines[i], Pen.color()});
    }
    // Only open polylines are kept, which is how the dashed envelope runs arrive. Polygons drawn
    // in other modes are ignored.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (mode == PolylineMode)
            Polylines.push_back({std::vector<QPointF>(points, points + count), Pen.color()});
    }
    // Only the text is kept, not its position. One drawn string may arrive as several items.
    void drawTextItem(const QPointF&, const QTextItem& item) override { Texts << item.text(); }

    std::vector<TShape> Shapes;
    std::vector<TLine> Lines;
    // Each polyline's points together with its pen colour.
    std::vector<std::pair<std::vector<QPointF>, QColor>> Polylines;
    QStringList Texts;

    // Number of recorded shapes of the given kind whose fill is exactly this colour.
    int Count(bool ellipse, const QColor& brush) const
    {
        return int(std::count_if(Shapes.begin(), Shapes.end(),
                                 [&](const TShape& s) { return s.Ellipse == ellipse && s.Brush == brush; }));
    }
    int LinesOf(const QColor& pen) const
    {
        return int(std::count_if(Lines.begin(), Lines.end(), [&](const TLine& l) { return l.Pen == pen; }));
    }

private:
    // Last brush and pen QPainter reported; default-constructed until the first updateState.
    QBrush Brush;
    QPen Pen;
};

// A paint device of fixed size that sends all painting to its own recording engine, so tests see
// primitives rather than pixels.
class TRecordingDevice final : public QPaintDevice
{
public:
    explicit TRecordingDevice(QSize size) : Size(size) {}
    QPaintEngine* paintEngine() const override { return &Engine; }
    // Mutable because paintEngine() is const yet must hand out a writable engine. Public so a test
    // can read the recordings after the painter is gone.
    mutable TRecordingEngine Engine;

protected:
    // Sizes and resolution that QPainter and font layout ask for, describing a 96 dpi device
    // without scaling.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return Size.width();
        case PdmHeight: return Size.height();
        // Millimetres from pixels at 96 dpi: 25.4 mm per inch over 96 px is 254/960 mm per pixel,
        // so 960 px gives 254 mm. The integer division truncates.
        case PdmWidthMM: return Size.width() * 254 / 960;
        case PdmHeightMM: return Size.height() * 254 / 960;
        case PdmDepth: return 32;
        case PdmNumColors: return 0x7fffffff;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // The scaled ratio is the ratio times devicePixelRatioFScale(). With a ratio of 1 that is
        // the scale itself.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize Size;
};

// Fixture for evaluated processes. The EvaluationTest base is set up first, then a GUI
// application, because the painter and image tests draw text and images.
class DeviationChart : public EvaluationTest
{
protected:
    void SetUp() override
    {
        EvaluationTest::SetUp();
        EnsureGuiApplication();
    }

    // Two Pt 100 thermometers (class B) against a virtual reference at −50, 0, 100 and
    // 200 °C: the first within its tolerance, the second about 0.5 Ω high and failing everywhere.
    std::unique_ptr<TCalibrator> RtdProcess(uint8_t kind)
    {
        auto process = Process(Codes::Verification, kind, Codes::EtalonVirtual);
        // Only the first of the five uncertainty values is non-zero.
        process->General.Uncertainty = {0.02, 0.0, 0.0, 0.0, 0.0};
        // Two channels, each with four measurement sets of one sample, in the order of the set
        // temperatures below.
        const std::vector<std::vector<float>> readings[2] = {{{80.31f}, {100.05f}, {138.56f}, {175.95f}},
                                                              {{80.70f}, {100.50f}, {139.00f}, {176.40f}}};
        // One point per set temperature, in the same order the readings follow.
        for (float t : {-50.0f, 0.0f, 100.0f, 200.0f})
            AddPoint(*process, t, t);
        for (const auto& sets : readings) {
            TMeasureChannel channel;
            channel.SignalCode = Codes::Sig1Rtd;
            // The type code follows the method kind. RtdClass 2 is the class B whose tolerance the
            // envelope check expects.
            channel.RtdType = kind == Codes::Rtd2009 ? 6 : 1;
            channel.RtdClass = 2;
            channel.NominalCode = 2;
            for (const auto& set : sets) {
                TMIRTMeasure m;
                for (float v : set)
                    m.Samples.push_back({v, 0});
                channel.Measures.push_back(m);
            }
            process->Channels.push_back(channel);
        }
        // Evaluates every channel into Store: a result map per point and, for the 2009 method, the
        // budgets. BuildDeviationChart reads them from there, and the tests compare against that
        // same store.
        EvaluateForCharts(*process, *Store);
        return process;
    }

    // Evaluation results indexed by channel. Each entry holds Points (result maps) and Budgets
    // (one optional budget per point).
    std::unique_ptr<TChannelDataStore> Store = std::make_unique<TChannelDataStore>();
};

// Reads a numeric result from a point's map, with the key text taken from StringText for the given
// id.
double Number(const TResultMap& map, int id)
{
    return map.Value(StringText(id)).ToNumber();
}

} // namespace

TEST_F(DeviationChart, PointsLimitsAndVerdictsAreTheEvaluatedOnes)
{
    auto process = RtdProcess(Codes::Rtd1994);
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        // A channel index yields that channel's series only.
        const TDeviationChart chart = BuildDeviationChart(*process, *Store, channel);
        ASSERT_EQ(chart.Series.size(), 1u);
        const TChartSeries& s = chart.Series[0];
        ASSERT_EQ(s.Points.size(), 4u);
        for (const TChartPoint& p : s.Points) {
            // The result map is found through PointIndex, so the comparison holds whatever order
            // the series keeps its points in.
            const TResultMap& map = (*Store)[size_t(channel)].Points[size_t(p.PointIndex)];
            EXPECT_DOUBLE_EQ(p.X, process->Points[size_t(p.PointIndex)].TargetValue);
            EXPECT_DOUBLE_EQ(p.Y, Number(map, ResultKey::RtdDeltaT));
            ASSERT_TRUE(p.HasLimit);
            EXPECT_DOUBLE_EQ(p.Limit, Number(map, ResultKey::RtdTolerance));
            EXPECT_EQ(p.Verdict, map.Value(StringText(ResultKey::Conclusion)).ToBoolean() ? TChartVerdict::Passed
                                                                                         : TChartVerdict::Failed);
            EXPECT_FALSE(p.HasBar);     // no budget in the 1994 method
        }
        // The envelope is the class B tolerance 0.3 + 0.005·|t| across the set values.
        ASSERT_EQ(s.Envelope.size(), 1u);
        // Across −50…200 °C the limit runs from 0.3 + 0.25 = 0.55 to 0.3 + 1.0 = 1.3.
        EXPECT_DOUBLE_EQ(s.Envelope[0].front().x(), -50.0);
        EXPECT_DOUBLE_EQ(s.Envelope[0].back().x(), 200.0);
        for (const QPointF& e : s.Envelope[0])
            EXPECT_NEAR(e.y(), 0.3 + 0.005 * std::fabs(e.x()), 1e-9);
    }
    // At 0 °C a Pt 100 gives 100 Ω. The first sensor's 100.05 is about 0.13 °C off at roughly
    // 0.385 Ω/°C and within 0.3; the second's 100.50 is some 1.3 °C off and fails.
    EXPECT_EQ(BuildDeviationChart(*process, *Store, 0).Series[0].Points[1].Verdict, TChartVerdict::Passed);
    EXPECT_EQ(BuildDeviationChart(*process, *Store, 1).Series[0].Points[1].Verdict, TChartVerdict::Failed);
    EXPECT_EQ(BuildDeviationChart(*process, *Store, 0).YLabel, QStringLiteral("ΔT, °C"));
    EXPECT_EQ(BuildDeviationChart(*process, *Store, 0).XLabel, QStringLiteral("Заданное значение, °C"));

    // All channels on one chart, and nothing from records of another device family.
    EXPECT_EQ(BuildDeviationChart(*process, *Store, -1).Series.size(), 2u);
    // Records are taken only for the device family the process names, so changing the family
    // leaves no series with points.
    process->DeviceType = Codes::DeviceTornek;
    EXPECT_FALSE(BuildDeviationChart(*process, *Store, -1).HasPoints());
}

TEST_F(DeviationChart, The2009MethodCarriesItsUncertaintyBars)
{
    auto process = RtdProcess(Codes::Rtd2009);
    // at(0) throws instead of reading past an empty series list.
    const TChartSeries s = BuildDeviationChart(*process, *Store, 0).Series.at(0);
    ASSERT_EQ(s.Points.size(), 4u);
    for (const TChartPoint& p : s.Points) {
        SCOPED_TRACE(p.PointIndex);
        ASSERT_TRUE(p.HasBar);
        // The bar is the budget's DeltaTDown…DeltaTUp span, and it must bracket the measured
        // deviation on both sides.
        const auto& budget = (*Store)[0].Budgets[size_t(p.PointIndex)];
        ASSERT_TRUE(budget);
        EXPECT_DOUBLE_EQ(p.BarLow, budget->DeltaTDown);
        EXPECT_DOUBLE_EQ(p.BarHigh, budget->DeltaTUp);
        EXPECT_LT(p.BarLow, p.Y);
        EXPECT_GT(p.BarHigh, p.Y);
    }
}

TEST_F(DeviationChart, ThePainterDrawsEveryPointWhereTheFrameMapsItWithItsVerdict)
{
    auto process = RtdProcess(Codes::Rtd2009);
    for (int channel : {0, 1}) {
        SCOPED_TRACE(channel);
        const TDeviationChart chart = BuildDeviationChart(*process, *Store, channel);
        TRecordingDevice device(kProtocolChartSize);
        {
            QPainter painter(&device);
            PaintDeviationChart(painter, chart, QRectF(QPointF(0, 0), kProtocolChartSize));
        }
        const TRecordingEngine& drawn = device.Engine;
        int passed = 0, failed = 0;
        for (const TChartPoint& p : chart.Series[0].Points)
            (p.Verdict == TChartVerdict::Passed ? passed : failed) += 1;
        // One marker per point plus one of each kind in the legend.
        EXPECT_EQ(drawn.Count(true, ChartColor::Passed), passed + 1);
        EXPECT_EQ(drawn.Count(false, ChartColor::Failed), failed + 1);
        // A bar is a stroke and two caps; the legend shows one stroke.
        EXPECT_EQ(drawn.LinesOf(ChartColor::Bar), 3 * 4 + 1);
        // Each point's marker sits where the frame puts its value.
        const TChartFrame frame = ChartFrame(chart, QRectF(QPointF(0, 0), kProtocolChartSize));
        for (const TChartPoint& p : chart.Series[0].Points) {
            const QPointF at = frame.Map(p.X, p.Y);
            const bool found = std::any_of(drawn.Shapes.begin(), drawn.Shapes.end(), [&](const auto& s) {
                // A marker counts as found if its centre lies within 0.01 px of the mapped value.
                return QLineF(s.Center, at).length() < 0.01;
            });
            EXPECT_TRUE(found) << p.PointIndex;
            EXPECT_TRUE(frame.Plot.contains(at));
        }
        // The envelope: an upper and a lower dashed run.
        EXPECT_EQ(std::count_if(drawn.Polylines.begin(), drawn.Polylines.end(),
                                [](const auto& l) { return l.second == ChartColor::Envelope; }),
                  2);
        // A text may reach the engine in pieces, one per script.
        const QString texts = drawn.Texts.join(QString());
        for (const char* t : {"График отклонений", "Годен", "Не годен", "Допуск", "±U", "ΔT, °C"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    }
}

TEST_F(DeviationChart, UncertaintyBarsAreDrawnOverTheMarkersAndTheTitleNamesSensorAndProtocol)
{
    auto process = RtdProcess(Codes::Rtd2009);
    process->Channels[0].Serial = QStringLiteral("1002");
    process->Protocol.Number = QStringLiteral("15/24");
    const TDeviationChart chart = BuildDeviationChart(*process, *Store, 0);
    // The single-channel title names the channel as index + 1, the serial and the protocol number.
    // With −1 it names all channels instead.
    EXPECT_EQ(chart.Title, QStringLiteral("График отклонений: Канал 1, датчик 1002, протокол № 15/24"));
    EXPECT_EQ(BuildDeviationChart(*process, *Store, -1).Title,
              QStringLiteral("График отклонений: Все каналы, протокол № 15/24"));

    // Rendered to pixels this time, at the same size the frame below is computed for.
    const QImage image = DeviationChartImage(chart, QSize(800, 400));
    const TChartFrame frame = ChartFrame(chart, QRectF(0, 0, 800, 400));
    for (const TChartPoint& p : chart.Series[0].Points) {
        SCOPED_TRACE(p.PointIndex);
        ASSERT_TRUE(p.HasBar);
        // Across the marker's centre the bar's blue shows, not the marker's fill.
        const QPoint at = frame.Map(p.X, p.Y).toPoint();
        bool blue = false;
        // Three pixels across the centre are tried to allow for the rounding of the mapped point.
        // A pixel counts as blue when its blue exceeds both red and green by more than 40, which
        // only a bar drawn after the marker can give.
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = image.pixelColor(at + QPoint(dx, 0));
            blue = blue || (c.blue() > c.red() + 40 && c.blue() > c.green() + 40);
        }
        EXPECT_TRUE(blue);
    }
}

TEST_F(DeviationChart, ManyChannelsKeepEveryEntryAndNumberTheirFailedPoints)
{
    // 128 channels of one point each, every fourth failing.
    TDeviationChart chart;
    chart.Title = QStringLiteral("График отклонений: Все каналы");
    for (int c = 0; c < 128; ++c) {
        TChartSeries s;
        s.ChannelIndex = c;
        s.Title = QStringLiteral("Канал %1").arg(c + 1);
        TChartPoint p;
        p.X = 1000.0;   // tick labels far from the channel numbers
        // Y steps by 0.01 through 16 values, from −0.08 on channel 1 to 0.07 on channel 16, then
        // repeats.
        p.Y = 0.01 * (c % 16) - 0.08;
        // Channels with c % 4 == 3 fail, that is channels 4, 8, …, 128: 32 of them.
        p.Verdict = c % 4 == 3 ? TChartVerdict::Failed : TChartVerdict::Passed;
        s.Points.push_back(p);
        chart.Series.push_back(s);
    }
    TRecordingDevice device(kProtocolChartSize);
    {
        QPainter painter(&device);
        PaintDeviationChart(painter, chart, QRectF(QPointF(0, 0), kProtocolChartSize));
    }
    const QStringList& texts = device.Engine.Texts;
    // Each channel's number is looked for as a separate text item, so labels must reach the engine
    // whole.
    EXPECT_TRUE(texts.contains(QStringLiteral("Каналы:")));
    for (int c = 0; c < 128; ++c) {
        SCOPED_TRACE(c + 1);
        // Its legend entry, and on the plot its failed point's label.
        EXPECT_EQ(texts.count(QString::number(c + 1)), c % 4 == 3 ? 2 : 1);
    }
    // The legend's rows take their room above the plot, which keeps a usable height.
    const TChartFrame many = ChartFrame(chart, QRectF(QPointF(0, 0), kProtocolChartSize));
    // Keeping only the first two series gives a short legend to compare the long one with.
    chart.Series.resize(2);
    const TChartFrame two = ChartFrame(chart, QRectF(QPointF(0, 0), kProtocolChartSize));
    EXPECT_GT(many.Plot.top(), two.Plot.top());
    // Integer division; the plot must keep more than a third of the chart's height even with 128
    // legend entries.
    EXPECT_GT(many.Plot.height(), kProtocolChartSize.height() / 3);
}

TEST_F(DeviationChart, ExportsAsPngAndSvgAndRefusesAnUnwritableFile)
{
    auto process = RtdProcess(Codes::Rtd1994);
    const TDeviationChart chart = BuildDeviationChart(*process, *Store, 1);
    TTestFolder folder;
    const QString png = folder.File(QStringLiteral("chart.png"));
    const QString svg = folder.File(QStringLiteral("chart.svg"));
    QString error;
    // Both calls get the same chart and size; only the file name differs.
    ASSERT_TRUE(SaveDeviationChart(chart, png, QSize(800, 400), &error)) << error.toStdString();
    ASSERT_TRUE(SaveDeviationChart(chart, svg, QSize(800, 400), &error)) << error.toStdString();
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(800, 400));
    // The failing channel's markers are red in the picture.
    const TChartFrame frame = ChartFrame(chart, QRectF(0, 0, 800, 400));
    // Points[1] is the 0 °C point, which this channel fails as shown above. The 1994 method draws
    // no bars, so the marker's centre shows its fill exactly.
    const TChartPoint& failedPoint = chart.Series[0].Points[1];
    EXPECT_EQ(image.pixelColor(frame.Map(failedPoint.X, failedPoint.Y).toPoint()), ChartColor::Failed);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    // The SVG is text, so the legend's words can be found in it directly.
    EXPECT_TRUE(content.contains(QStringLiteral("<svg")));
    EXPECT_TRUE(content.contains(QStringLiteral("Не годен")));

    // A path through folders that do not exist must fail, name the path in the error and leave no
    // file behind.
    const QString missing = folder.File(QStringLiteral("no/such/folder/chart.png"));
    EXPECT_FALSE(SaveDeviationChart(chart, missing, QSize(800, 400), &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(DeviationChart, UnifiedSignalsShowTheirErrorInPercentAgainstTheToleranceBand)
{
    auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonVirtual);
    // Three readings for three points. The channel maps a 4…20 signal range onto 0…100, with a
    // permitted error of 0.5.
    TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {{0.004f}, {0.01205f}, {0.0201f}});
    ch.LowSignal = 4.0;
    ch.HighSignal = 20.0;
    ch.LowMeasure = 0.0;
    ch.HighMeasure = 100.0;
    ch.MaxError = 0.5;
    for (float t : {0.0f, 50.0f, 100.0f})
        AddPoint(*process, t, t);
    EvaluateForCharts(*process, *Store);
    const TDeviationChart chart = BuildDeviationChart(*process, *Store, 0);
    ASSERT_EQ(chart.Series.size(), 1u);
    EXPECT_EQ(chart.YLabel, QStringLiteral("Погрешность, %"));
    const TChartSeries& s = chart.Series[0];
    ASSERT_EQ(s.Points.size(), 3u);
    for (const TChartPoint& p : s.Points) {
        EXPECT_DOUBLE_EQ(p.Y, Number((*Store)[0].Points[size_t(p.PointIndex)], ResultKey::Error));
        // Every point's limit is the channel's MaxError, so the envelope is a flat band at 0.5.
        EXPECT_DOUBLE_EQ(p.Limit, 0.5);
    }
    ASSERT_EQ(s.Envelope.size(), 1u);
    for (const QPointF& e : s.Envelope[0])
        EXPECT_DOUBLE_EQ(e.y(), 0.5);
}
