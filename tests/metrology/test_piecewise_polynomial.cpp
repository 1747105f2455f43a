// The table form shared by the sensor characteristics.
#include "metrology/piecewise_polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace PolynomialTable;

// Three ranges: 1 + x up to 0, 10 + 2x up to 5, 100 + x² above.
constexpr PiecewisePolynomial kSteps = Poly(-10.0f, {
    Range(0.0f, {1.0f, 1.0f}),
    Range(5.0f, {10.0f, 2.0f}),
    Range(kAbove, {100.0f, 0.0f, 1.0f}),
});

TEST(PiecewisePolynomial, FirstRangeWhoseBoundIsNotBelowTheArgument)
{
    struct TCase {
        float X;
        float Expected;
    };
    const TCase cases[] = {
        {-20.0f, -19.0f},   // below the nominal lower limit: the first range extrapolates
        {0.0f, 1.0f},       // a bound belongs to the range below it
        {0.5f, 11.0f},
        {5.0f, 20.0f},
        {6.0f, 136.0f},
        {1e3f, 1e6f + 100.0f},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(kSteps.Evaluate(c.X), c.Expected) << c.X;
    // NaN passes every bound and reaches the last range; the callers reject the result.
    EXPECT_TRUE(std::isnan(kSteps.Evaluate(std::numeric_limits<float>::quiet_NaN())));
}

TEST(PiecewisePolynomial, CoefficientsAndSumKeepDoublePrecision)
{
    // 2^24 + 1 is not a single-precision number; the sum keeps it.
    constexpr PiecewisePolynomial sum = Poly(0.0, {Range(kAbove, {16777216.0, 1.0, 1.0})});
    EXPECT_EQ(sum.Evaluate(1.0), 16777218.0);
    // A coefficient written with more digits than a single holds keeps them.
    constexpr PiecewisePolynomial published = Poly(0.0, {Range(kAbove, {0.0, 0.387481063640E-01})});
    EXPECT_EQ(published.Evaluate(1.0), 0.387481063640E-01);
}

} // namespace
