// What the evaluation decides, as numbers: verdicts, computed deviations and the gaps that
// leave a point undetermined, before any result key or text is written.

#include "evaluation/channel_evaluation.h"
#include "support/process_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The deviation a point computed, in the unit it is judged in; none when nothing was
// computed.
std::optional<double> DeviationOf(const TPointEvaluation& point)
{
    if (const auto* p = std::get_if<TSignalPoint>(&point.Values))
        return p->Error;
    if (const auto* p = std::get_if<TTcPoint>(&point.Values))
        return p->DeltaT;
    if (const auto* p = std::get_if<TRtdPoint>(&point.Values))
        return p->DeltaT;
    if (const auto* reading = std::get_if<TSeriesReading>(&point.Values))
        if (const auto* tc = std::get_if<TTcReading>(reading))
            return tc->Temperature;
    return std::nullopt;
}

std::vector<TInputGapKind> KindsOf(const TInputGapVector& gaps)
{
    std::vector<TInputGapKind> kinds;
    for (const TInputGap& gap : gaps)
        kinds.push_back(gap.Kind);
    return kinds;
}

class ChannelResult : public EvaluationTest
{
protected:
    // A 4-20 mA transmitter of 0-100 °C reading 12.5 mA where 12 mA is due: +3.125 %.
    static std::unique_ptr<TCalibrator> Transmitter(double maxError)
    {
        auto process = Process(Codes::Verification, Codes::UnifiedInput, Codes::EtalonGeneration);
        AddPoint(*process, 50.0f);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Current, {{12.5f}});
        SetTransmitter(ch);
        ch.MaxError = maxError;
        return process;
    }

    // Type K read from the archive (samples are temperatures) against the set value.
    static std::unique_ptr<TCalibrator> TypeK(uint8_t processType, float setValue, float reading, uint8_t tcClass)
    {
        auto process = Process(processType, Codes::Thermocouple, Codes::EtalonGeneration);
        process->ArchiveSource = 1;
        AddPoint(*process, setValue, setValue);
        TMeasureChannel& ch = AddChannel(*process, Codes::Sig1Tc, {{reading}});
        ch.TcTypeCode = 4;
        ch.TcClass = tcClass;
        return process;
    }
};

} // namespace

TEST_F(ChannelResult, VerdictsValuesAndReasonsOfEachPoint)
{
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TCalibrator>()> Make;
        TChannelResult Channel;
        TPointVerdict Verdict;                  // of point 0
        std::optional<double> Deviation;        // of point 0
        std::vector<TInputGapKind> Reasons;     // of point 0 and of the channel
        bool WithoutClass = false;
    };
    const TCase cases[] = {
        {"error within 3.125 %", [] { return Transmitter(3.125); }, ChannelPassed, TPointVerdict::Passed, 3.125, {}},
        {"error beyond 3.12 %", [] { return Transmitter(3.12); }, ChannelFailed, TPointVerdict::Failed, 3.125, {}},
        {"thermocouple 2.5 °C off, class 2", [] { return TypeK(Codes::Verification, 100.0f, 102.5f, 1); },
         ChannelPassed, TPointVerdict::Passed, 2.5, {}},
        {"thermocouple 3 °C off, class 2", [] { return TypeK(Codes::Verification, 100.0f, 103.0f, 1); },
         ChannelFailed, TPointVerdict::Failed, 3.0, {}},
        // class 1 of type K ends at 1300 °C: the deviation is computed, its limit is not
        {"no tolerance at 1400 °C", [] { return TypeK(Codes::Verification, 1400.0f, 1400.0f, 0); },
         ChannelUndetermined, TPointVerdict::Undetermined, 0.0, {TInputGapKind::ToleranceUndefined}},
        // without its class the readings still count for the characteristic
        {"class never entered", [] { return TypeK(Codes::Verification, 100.0f, 101.0f, 255); }, ChannelUndetermined,
         TPointVerdict::Undetermined, 1.0, {TInputGapKind::TcClass}, true},
        {"no readings", [] {
             auto p = Transmitter(0.5);
             p->Channels[0].Measures[0].Samples.clear();
             return p;
         },
         ChannelUndetermined, TPointVerdict::Undetermined, std::nullopt, {TInputGapKind::NoReadings}},
        {"zero signal span", [] {
             auto p = Transmitter(0.5);
             p->Channels[0].HighSignal = 4.0;
             return p;
         },
         ChannelUndetermined, TPointVerdict::Undetermined, std::nullopt, {TInputGapKind::SignalRange}},
        {"series reading", [] { return TypeK(Codes::Series, 100.0f, 101.0f, 1); }, ChannelReadings,
         TPointVerdict::Undetermined, 101.0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto process = c.Make();
        const TChannelEvaluation e = EvaluateChannelValues(*process, 0);
        EXPECT_EQ(e.Result, c.Channel);
        ASSERT_EQ(e.Points.size(), 1u);
        const TPointEvaluation& point = e.Points[0];
        EXPECT_EQ(point.Verdict, c.Verdict);
        EXPECT_EQ(point.WithoutClass, c.WithoutClass);
        const std::optional<double> deviation = DeviationOf(point);
        ASSERT_EQ(deviation.has_value(), c.Deviation.has_value());
        if (deviation) {
            EXPECT_NEAR(*deviation, *c.Deviation, 1e-4);
        }
        EXPECT_EQ(KindsOf(point.Reasons), c.Reasons);
        EXPECT_EQ(KindsOf(e.Reasons), c.Channel == ChannelUndetermined ? c.Reasons : std::vector<TInputGapKind>{});
        for (const TInputGap& gap : point.Reasons)
            EXPECT_EQ(gap.Channel, 0);
    }
}

TEST_F(ChannelResult, OnlyTheFirstDeviceFamilyIsEvaluated)
{
    auto process = Transmitter(3.125);
    process->DeviceType = Codes::DeviceTornek;
    const TChannelEvaluation e = EvaluateChannelValues(*process, 0);
    EXPECT_EQ(e.Result, ChannelUndetermined);
    EXPECT_TRUE(e.Points.empty());
    EXPECT_TRUE(e.Reasons.empty());
    // a position past the channels is no channel
    EXPECT_TRUE(EvaluateChannelValues(*Transmitter(3.125), 1).Points.empty());
}
