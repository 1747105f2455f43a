// Coverage factors from degrees of freedom, and the Monte Carlo propagation of
// distributions with its comparison against the law of propagation.

#include "metrology/coverage.h"
#include "metrology/monte_carlo.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CoverageFactor, StudentTQuantilesOfThePublishedTables)
{
    struct Case {
        double Dof, Probability, K, Tolerance;
    };
    // two-sided t quantiles; the 95.45 % column is the one that gives k = 2 for ν = ∞
    const Case cases[] = {
        {1, 0.95, 12.7062, 1e-4}, {2, 0.95, 4.3027, 1e-4}, {4, 0.95, 2.7764, 1e-4}, {10, 0.95, 2.2281, 1e-4},
        {30, 0.95, 2.0423, 1e-4}, {kInfiniteDof, 0.95, 1.95996, 1e-5},
        {1, kCoverageProbability, 13.97, 0.005}, {2, kCoverageProbability, 4.53, 0.005},
        {3, kCoverageProbability, 3.31, 0.005}, {10, kCoverageProbability, 2.28, 0.005},
        {50, kCoverageProbability, 2.05, 0.005},
        // a fractional ν counts as the integer below it; below 1 as 1
        {4.9, 0.95, 2.7764, 1e-4}, {0.3, 0.95, 12.7062, 1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "nu " << c.Dof << " p " << c.Probability);
        EXPECT_NEAR(StudentCoverageFactor(c.Dof, c.Probability), c.K, c.Tolerance);
    }
    EXPECT_EQ(StudentCoverageFactor(kInfiniteDof), 2.0);
}

TEST(CoverageFactor, WelchSatterthwaiteCountsOnlyTheFiniteContributions)
{
    // uc² = 1 + 1 + 2: ν_eff = 16 / (1/4 + 1/9)
    EXPECT_NEAR(EffectiveDof(2.0, {{1.0, 4}, {1.0, 9}, {std::sqrt(2.0), kInfiniteDof}}), 16.0 / (0.25 + 1.0 / 9), 1e-12);
    // one Type A term alone keeps its ν
    EXPECT_NEAR(EffectiveDof(0.5, {{0.5, 3}}), 3.0, 1e-12);
    EXPECT_TRUE(std::isinf(EffectiveDof(1.0, {{1.0, kInfiniteDof}, {0.0, 2}})));
    EXPECT_TRUE(std::isinf(EffectiveDof(0.0, {})));
}

namespace {

// The exact symmetric 95 % end of a rectangular of standard deviation a/√3 plus a normal of
// standard deviation σ: the CDF integrated over the rectangle, then bisected.
double RectangularPlusNormalQuantile(double a, double sigma, double p)
{
    const auto cdf = [&](double y) {
        const int n = 4000;
        double s = 0;
        for (int i = 0; i < n; ++i) {
            const double r = -a + (i + 0.5) * 2 * a / n;
            s += 0.5 * std::erfc(-(y - r) / (sigma * std::sqrt(2.0)));
        }
        return s / n;
    };
    double lo = 0, hi = a + 10 * sigma;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (cdf(mid) < 1 - (1 - p) / 2 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

} // namespace

TEST(MonteCarlo, TheAdditiveModelOfTheWorkedExamples)
{
    // Y = X1 + X2 + X3 + X4 with the inputs' distributions of the three variants; the law of
    // propagation gives y = 0 and U = 1.96·u for 95 %.
    struct Case {
        const char* Name;
        bool Rectangular;           // X1..X3 (and X4 unless large)
        double U4;                  // standard deviation of X4, rectangular when not 1
        double End;                 // the Monte Carlo interval's upper end
        bool Agrees;
    };
    const double wide = RectangularPlusNormalQuantile(10.0 * std::sqrt(3.0), std::sqrt(3.0), 0.95);
    const Case cases[] = {
        {"normal inputs", false, 1.0, 3.92, true},
        {"rectangular inputs", true, 1.0, 3.8794, true},     // the Irwin–Hall quantile
        {"one dominating rectangular input", false, 10.0, wide, false},
    };
    // 10⁶ trials as the examples ran: the ends to ±0.01, well inside δ = 0.05 (u = 2.0)
    TMonteCarloOptions options;
    options.Probability = 0.95;
    options.FixedTrials = 1'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto model = [&](TDraw& d, double* out) {
            double y = 0;
            for (int i = 0; i < 3; ++i)
                y += c.Rectangular ? d.Rectangular(1.0) : d.Normal(1.0);
            y += c.Rectangular || c.U4 != 1.0 ? d.Rectangular(c.U4) : d.Normal(1.0);
            out[0] = y;
        };
        const TMonteCarloResult r = RunMonteCarlo(model, 1, options);
        ASSERT_EQ(r.Trials, 1'000'000);
        ASSERT_EQ(r.Outputs.size(), 1u);
        const TMonteCarloOutput& mc = r.Outputs[0];
        const double u = std::sqrt(3.0 + c.U4 * c.U4);
        EXPECT_NEAR(mc.StdUncertainty, u, 0.01);
        EXPECT_NEAR(mc.High, c.End, 0.01 * u / 2);
        EXPECT_NEAR(mc.Low, -c.End, 0.01 * u / 2);
        const TMonteCarloValidation v = ValidateAgainstMonteCarlo(0.0, u, 1.96 * u, mc);
        EXPECT_EQ(v.Agrees, c.Agrees) << v.DeltaLow << " " << v.DeltaHigh << " δ " << v.Tolerance;
    }
}

TEST(MonteCarlo, ALinearModelAgreesWithTheLawOfPropagationAndRepeatsWithItsSeed)
{
    // Y = 2·X1 − 0.5·X2 with normal inputs: GUM is exact, and the program's k = 2.
    const auto model = [](TDraw& d, double* out) { out[0] = 10.0 + 2.0 * d.Normal(0.3) - 0.5 * d.Normal(0.8); };
    const double u = std::sqrt(0.36 + 0.16);
    const TMonteCarloResult r = RunMonteCarlo(model, 1, {});
    ASSERT_TRUE(r.Converged);
    EXPECT_GE(r.Trials, 20'000);
    const TMonteCarloValidation v = ValidateAgainstMonteCarlo(10.0, u, 2.0 * u, r.Outputs[0]);
    EXPECT_TRUE(v.Agrees) << v.DeltaLow << " " << v.DeltaHigh << " δ " << v.Tolerance;
    EXPECT_DOUBLE_EQ(v.Tolerance, 0.005);

    const TMonteCarloResult again = RunMonteCarlo(model, 1, {});
    EXPECT_EQ(again.Trials, r.Trials);
    EXPECT_EQ(again.Outputs[0].High, r.Outputs[0].High);

    // A fixed number of trials, and a stop asked for by the progress callback.
    TMonteCarloOptions fixed;
    fixed.FixedTrials = 25'000;
    EXPECT_EQ(RunMonteCarlo(model, 1, fixed).Trials, 25'000);
    int calls = 0;
    const TMonteCarloResult stopped = RunMonteCarlo(model, 1, {}, [&](double share) {
        EXPECT_GT(share, 0.0);
        EXPECT_LE(share, 1.0);
        return ++calls < 2;
    });
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_EQ(stopped.Trials, 20'000);
}

TEST(MonteCarlo, NumericalToleranceIsHalfAUnitOfTheSecondDigit)
{
    const std::pair<double, double> cases[] = {{2.0, 0.05}, {10.15, 0.5}, {0.0045, 0.00005}, {0.012, 0.0005}};
    for (const auto& [u, delta] : cases)
        EXPECT_NEAR(NumericalTolerance(u), delta, delta * 1e-9) << u;
}

TEST(CoverageFactor, ChiSquareQuantiles)
{
    const std::tuple<double, double, double> cases[] = {{1, 0.95, 3.8415}, {3, 0.95, 7.8147}, {8, 0.95, 15.5073},
                                                         {20, 0.05, 10.8508}};
    for (const auto& [nu, p, x] : cases)
        EXPECT_NEAR(ChiSquareQuantile(nu, p), x, 1e-4) << nu;
}
