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

namespace {

// The covariance of points whose reference temperature shares one calibration error
// (standard uncertainty uShared, °C, seen through each point's slope) and whose
// resistances carry independent errors uOwn, Ω.
TCovarianceMatrix SharedReferenceCovariance(const std::vector<double>& temperatures, double uShared, double uOwn)
{
    const size_t n = temperatures.size();
    TCovarianceMatrix v(n, std::vector<double>(n));
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double si = kR0 * (kA + 2 * kB * temperatures[i]);
            const double sj = kR0 * (kA + 2 * kB * temperatures[j]);
            v[i][j] = si * sj * uShared * uShared + (i == j ? uOwn * uOwn : 0.0);
        }
    return v;
}

} // namespace

TEST(CallendarVanDusenFit, ADiagonalCovarianceIsTheWeightedFit)
{
    struct Case {
        const char* Name;
        std::vector<double> Temperatures;
    };
    const Case cases[] = {{"with C", {-100, -50, 0, 100, 200, 300}}, {"above zero", {0, 100, 200, 300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TRtdFitPoint> points;
        std::mt19937_64 rng(7);
        std::normal_distribution<double> noise(0.0, 0.003);
        for (size_t i = 0; i < c.Temperatures.size(); ++i)
            points.push_back({c.Temperatures[i], Cvd(c.Temperatures[i]) + noise(rng), 0.002 + 0.001 * double(i)});
        TCvdFitOptions diagonal;
        for (size_t i = 0; i < points.size(); ++i) {
            diagonal.Covariance.emplace_back(points.size(), 0.0);
            diagonal.Covariance[i][i] = points[i].Uncertainty * points[i].Uncertainty;
        }
        const TCvdFit weighted = FitCallendarVanDusen(points);
        const TCvdFit general = FitCallendarVanDusen(points, diagonal);
        ASSERT_TRUE(weighted.Ok());
        ASSERT_TRUE(general.Ok());
        EXPECT_FALSE(general.Generalized);
        const std::pair<TFitValue, TFitValue> pairs[] = {
            {weighted.R0, general.R0}, {weighted.A, general.A}, {weighted.B, general.B}, {weighted.C, general.C}};
        for (const auto& [w, g] : pairs) {
            EXPECT_NEAR(g.Value, w.Value, 1e-13 * std::fabs(w.Value));
            EXPECT_NEAR(g.Uncertainty, w.Uncertainty, 1e-12 * w.Uncertainty);
        }
        EXPECT_NEAR(general.ChiSquare, weighted.ChiSquare, 1e-10 * weighted.ChiSquare);
        EXPECT_EQ(general.Dof, weighted.Dof);
        // Σ r²/u² is the residual check of independent points
        double chi2 = 0;
        for (size_t i = 0; i < points.size(); ++i)
            chi2 += std::pow(weighted.Residuals[i] / points[i].Uncertainty, 2);
        EXPECT_NEAR(weighted.ChiSquare, chi2, 1e-9 * chi2);
    }
}

TEST(CallendarVanDusenFit, SharedReferenceErrorsAreCoveredOnlyByTheGeneralizedFit)
{
    // 2,000 simulated channels: a calibration error of the reference shared by all points
    // (normal, 0.02 °C) and an instability (rectangular, 0.01 °C), each point with its own
    // error of 0.002 Ω. The stated k·u must cover the true R0, A and B in 95 % of channels.
    const std::vector<double> temperatures{0, 50, 100, 150, 200, 250, 300, 350, 400};
    const double uCal = 0.02, uInst = 0.01, uOwn = 0.002;
    const TCovarianceMatrix v = SharedReferenceCovariance(temperatures, std::hypot(uCal, uInst), uOwn);
    std::mt19937_64 rng(20091);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const int channels = 2000;
    int covered[2][3] = {};     // generalized, independent × R0, A, B
    for (int n = 0; n < channels; ++n) {
        const double dt = uCal * normal(rng) + uInst * std::sqrt(3.0) * uniform(rng);
        std::vector<TRtdFitPoint> points;
        for (size_t i = 0; i < temperatures.size(); ++i) {
            const double t = temperatures[i];
            points.push_back({t, Cvd(t + dt) + uOwn * normal(rng), std::sqrt(v[i][i])});
        }
        TCvdFitOptions generalized;
        generalized.Covariance = v;
        const TCvdFit fits[2] = {FitCallendarVanDusen(points, generalized), FitCallendarVanDusen(points)};
        for (int f = 0; f < 2; ++f) {
            ASSERT_TRUE(fits[f].Ok());
            const double k = StudentCoverageFactor(fits[f].Dof);
            covered[f][0] += std::fabs(fits[f].R0.Value - kR0) <= k * fits[f].R0.Uncertainty;
            covered[f][1] += std::fabs(fits[f].A.Value - kA) <= k * fits[f].A.Uncertainty;
            covered[f][2] += std::fabs(fits[f].B.Value - kB) <= k * fits[f].B.Uncertainty;
        }
    }
    const char* names[] = {"R0", "A", "B"};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(names[p]);
        EXPECT_NEAR(double(covered[0][p]) / channels, kCoverageProbability, 0.015);
    }
    // Weighing the same points as independent understates u(R0): it misses the mark.
    EXPECT_LT(double(covered[1][0]) / channels, kCoverageProbability - 0.03);
}

TEST(CallendarVanDusenFit, TheGeneralizedFitStatesCorrelationsAndRefusesABrokenCovariance)
{
    const std::vector<double> temperatures{0, 100, 200, 300};
    TCvdFitOptions options;
    options.Covariance = SharedReferenceCovariance(temperatures, 0.01, 0.002);
    const TCvdFit fit = FitCallendarVanDusen(Points(temperatures), options);
    ASSERT_TRUE(fit.Ok());
    EXPECT_TRUE(fit.Generalized);
    EXPECT_EQ(fit.ResidualDof, 1);
    EXPECT_TRUE(std::isinf(fit.Dof));
    EXPECT_DOUBLE_EQ(fit.Correlation[0][0], 1.0);
    EXPECT_NEAR(fit.Correlation[1][0], fit.Correlation[0][1], 1e-15);
    EXPECT_LT(std::fabs(fit.Correlation[1][2]), 1.0);
    EXPECT_LT(fit.Correlation[1][2], -0.5);     // A and B of a parabola trade against each other
    // the reference error shared by all points enters u(R0) in full: at least S(0)·0.01
    EXPECT_GT(fit.R0.Uncertainty, kR0 * kA * 0.01 * 0.99);

    // Not symmetric, not positive definite, not n × n: the fit cannot be made.
    const std::vector<TCovarianceMatrix> broken{
        {{1, 0.5, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
        {{1, 2, 0, 0}, {2, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
        {{1, 0}, {0, 1}},
    };
    for (const TCovarianceMatrix& v : broken) {
        options.Covariance = v;
        EXPECT_EQ(FitCallendarVanDusen(Points(temperatures), options).Status, TFitStatus::InvalidPoint);
    }
}

TEST(CallendarVanDusenFit, UncertaintiesFromScatterCarryTheirDegreesOfFreedom)
{
    // Without stated uncertainties: n − p degrees of freedom, and k from the Student t.
    std::vector<TRtdFitPoint> points = Points({0, 100, 200, 300});
    points[1].Resistance += 0.003;
    const TCvdFit fit = FitCallendarVanDusen(points);
    ASSERT_TRUE(fit.Ok());
    EXPECT_TRUE(fit.UncertaintyKnown);
    EXPECT_EQ(fit.ResidualDof, 1);
    EXPECT_EQ(fit.Dof, 1.0);
    EXPECT_GT(StudentCoverageFactor(fit.Dof), 13.0);
}
