#include "metrology/characteristic_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// A platinum thermometer with the coefficients of the 1.3850 characteristic.
constexpr double kR0 = 100.0, kA = 3.9083e-3, kB = -5.775e-7, kC = -4.183e-12;

double Cvd(double t, double r0 = kR0, double a = kA, double b = kB, double c = kC)
{
    const double cTerm = t < 0 ? c * (t - 100.0) * t * t * t : 0.0;
    return r0 * (1.0 + a * t + b * t * t + cTerm);
}

std::vector<TRtdFitPoint> Points(const std::vector<double>& temperatures, double u = 0.0)
{
    std::vector<TRtdFitPoint> points;
    for (double t : temperatures)
        points.push_back({t, Cvd(t), u});
    return points;
}

} // namespace

TEST(CallendarVanDusenFit, ExactPointsGiveBackTheirCoefficientsWithTheFormTheirNumberAllows)
{
    struct Case {
        const char* Name;
        std::vector<double> Temperatures;
        bool HasB, HasC;
        double C;           // no C above 0 °C
    };
    // Below 0 °C with too few points for C, C is held at the value given.
    const std::vector<Case> cases{
        {"three above zero", {0, 100, 200}, true, false, 0.0},
        {"five with C", {-100, -50, 0, 100, 200}, true, true, kC},
        {"three with C held", {-50, 0, 100}, true, false, kC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCvdFitOptions options;
        options.FixedC = kC;
        const TCvdFit fit = FitCallendarVanDusen(Points(c.Temperatures), options);
        ASSERT_TRUE(fit.Ok());
        EXPECT_EQ(fit.HasB, c.HasB);
        EXPECT_EQ(fit.HasC, c.HasC);
        EXPECT_NEAR(fit.R0.Value, kR0, 1e-9);
        EXPECT_NEAR(fit.A.Value, kA, 1e-13);
        EXPECT_NEAR(fit.B.Value, kB, 1e-15);
        EXPECT_NEAR(fit.C.Value, c.C, 1e-18);
        ASSERT_EQ(fit.Residuals.size(), c.Temperatures.size());
        for (double r : fit.Residuals)
            EXPECT_NEAR(r, 0.0, 1e-9);
    }

    // Two points: a straight line through both, B left at 0.
    std::vector<TRtdFitPoint> two{{0, 100.0, 0}, {100, 139.0, 0}};
    const TCvdFit line = FitCallendarVanDusen(two);
    ASSERT_TRUE(line.Ok());
    EXPECT_FALSE(line.HasB);
    EXPECT_NEAR(line.R0.Value, 100.0, 1e-9);
    EXPECT_NEAR(line.A.Value, 0.0039, 1e-12);
    EXPECT_FALSE(line.UncertaintyKnown);    // no redundancy, no stated uncertainties
}

TEST(CallendarVanDusenFit, NoisyPointsAreRecoveredWithinTheirStatedUncertainty)
{
    // Many independent verifications of the same thermometer: a sound uncertainty covers
    // the true value about two times in three at 1 u and nearly always at 3 u.
    const std::vector<double> temperatures{-150, -100, -50, 0, 50, 100, 200, 300, 400};
    const double u = 0.002;     // Ω
    const int runs = 300;
    int within1[4] = {}, within3[4] = {};
    for (int seed = 1; seed <= runs; ++seed) {
        std::mt19937 gen{unsigned(seed)};
        std::normal_distribution<double> noise(0.0, u);
        std::vector<TRtdFitPoint> points = Points(temperatures, u);
        for (TRtdFitPoint& p : points)
            p.Resistance += noise(gen);
        const TCvdFit fit = FitCallendarVanDusen(points);
        ASSERT_TRUE(fit.Ok());
        ASSERT_TRUE(fit.HasC);
        ASSERT_TRUE(fit.UncertaintyKnown);
        const TFitValue values[4] = {fit.R0, fit.A, fit.B, fit.C};
        const double truth[4] = {kR0, kA, kB, kC};
        for (int k = 0; k < 4; ++k) {
            ASSERT_GT(values[k].Uncertainty, 0.0);
            const double z = std::fabs(values[k].Value - truth[k]) / values[k].Uncertainty;
            within1[k] += z <= 1.0;
            within3[k] += z <= 3.0;
        }
    }
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(within1[k], runs * 55 / 100);
        EXPECT_LT(within1[k], runs * 82 / 100);
        EXPECT_GE(within3[k], runs * 98 / 100);
    }

    // Without stated uncertainties the scatter gives them: still covering the truth.
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, u);
    std::vector<TRtdFitPoint> points = Points(temperatures);
    for (TRtdFitPoint& p : points)
        p.Resistance += noise(gen);
    const TCvdFit fit = FitCallendarVanDusen(points);
    ASSERT_TRUE(fit.UncertaintyKnown);
    EXPECT_NEAR(fit.R0.Value, kR0, 4 * fit.R0.Uncertainty);
    EXPECT_NEAR(fit.A.Value, kA, 4 * fit.A.Uncertainty);
    EXPECT_LT(fit.R0.Uncertainty, 0.01);
    // A residual in °C is the one in Ω over the slope of the characteristic there.
    EXPECT_NEAR(fit.TemperatureResiduals[3], fit.Residuals[3] / (kR0 * kA), 1e-5);
}

TEST(CallendarVanDusenFit, PointsThatCannotCarryTheFormAreRefusedWithTheReason)
{
    struct Case {
        const char* Name;
        std::vector<TRtdFitPoint> Points;
        TFitStatus Status;
    };
    const std::vector<Case> cases{
        {"none", {}, TFitStatus::TooFewPoints},
        {"one", {{0, 100, 0}}, TFitStatus::TooFewPoints},
        {"one temperature twice", {{0, 100, 0}, {0, 100.01, 0}}, TFitStatus::RepeatedPoints},
        {"three points, two temperatures", {{0, 100, 0}, {100, 138.5, 0}, {100, 138.6, 0}}, TFitStatus::RepeatedPoints},
        {"resistance zero", {{0, 0, 0}, {100, 138.5, 0}}, TFitStatus::InvalidPoint},
        {"not a number", {{0, NAN, 0}, {100, 138.5, 0}}, TFitStatus::InvalidPoint},
        {"negative uncertainty", {{0, 100, -1}, {100, 138.5, 0}}, TFitStatus::InvalidPoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCvdFit fit = FitCallendarVanDusen(c.Points);
        EXPECT_EQ(fit.Status, c.Status);
        EXPECT_FALSE(fit.Ok());
    }
}

TEST(DeviationFunctionFit, ParabolaAndLineAreRecoveredAndTooFewPointsRefused)
{
    // ΔE(t) = 0.01 + 2e-5·t − 3e-8·t² mV
    const auto dev = [](double t) { return 0.01 + 2e-5 * t - 3e-8 * t * t; };
    std::vector<TPolyFitPoint> points;
    for (double t : {100.0, 300.0, 500.0, 700.0, 900.0})
        points.push_back({t, dev(t), 0.0});
    TPolyFit fit = FitDeviationFunction(points);
    ASSERT_TRUE(fit.Ok());
    ASSERT_EQ(fit.Degree(), 2);
    EXPECT_NEAR(fit.Coefficients[0].Value, 0.01, 1e-12);
    EXPECT_NEAR(fit.Coefficients[1].Value, 2e-5, 1e-14);
    EXPECT_NEAR(fit.Coefficients[2].Value, -3e-8, 1e-17);
    EXPECT_NEAR(fit.Value(600), dev(600), 1e-12);

    // With noise of known size the coefficients stay within their uncertainties.
    std::mt19937 gen(3);
    std::normal_distribution<double> noise(0.0, 0.002);
    for (TPolyFitPoint& p : points) {
        p.Y += noise(gen);
        p.Uncertainty = 0.002;
    }
    fit = FitDeviationFunction(points);
    ASSERT_TRUE(fit.UncertaintyKnown);
    EXPECT_NEAR(fit.Coefficients[0].Value, 0.01, 3 * fit.Coefficients[0].Uncertainty);
    EXPECT_NEAR(fit.Coefficients[2].Value, -3e-8, 3 * fit.Coefficients[2].Uncertainty);

    // Two points give a line; a degree limit of 1 keeps a line through more points.
    fit = FitDeviationFunction({{200, 0.02, 0}, {400, 0.06, 0}});
    ASSERT_TRUE(fit.Ok());
    EXPECT_EQ(fit.Degree(), 1);
    EXPECT_NEAR(fit.Coefficients[1].Value, 2e-4, 1e-15);
    EXPECT_EQ(FitDeviationFunction({{200, 0.02, 0}, {300, 0.04, 0}, {400, 0.06, 0}}, 1).Degree(), 1);
    EXPECT_EQ(FitDeviationFunction({{200, 0.02, 0}}).Status, TFitStatus::TooFewPoints);
    EXPECT_EQ(FitDeviationFunction({{200, 0.02, 0}, {200, 0.03, 0}}).Status, TFitStatus::RepeatedPoints);
}
