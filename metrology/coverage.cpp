/*
 * Computes coverage factors and degrees of freedom from first principles. The regularized
 * incomplete beta and lower incomplete gamma functions give the Student-t and χ² distribution
 * functions, and bisection inverts them into quantiles. StudentCoverageFactor and
 * ChiSquareQuantile first double an upper bracket until the distribution function reaches the
 * probability. They then halve the bracket up to 200 times, or until it is narrower than 1e-13 of
 * its top. EffectiveDof applies the Welch–Satterthwaite sum to the contributions' U and Dof, and
 * no call keeps state between calls.
 */
#include "metrology/coverage.h"

#include <algorithm>
#include <cmath>

namespace {

// The regularized incomplete beta function I_x(a, b) through its continued fraction
// (modified Lentz), on the side where the fraction converges fast.
double BetaFraction(double a, double b, double x)
{
    // tiny replaces a zero or near-zero denominator so the Lentz recurrences never divide by zero,
    // while changing the fraction only negligibly.
    constexpr double tiny = 1e-300;
    double c = 1.0, d = 1.0 - (a + b) * x / (a + 1.0);
    if (std::fabs(d) < tiny)
        d = tiny;
    d = 1.0 / d;
    double h = d;
    // Each pass applies the even and then the odd term of the fraction; the loop ends when the odd
    // step changes h by less than 1e-15 relative, or after 499 passes, and h is returned either
    // way.
    for (int m = 1; m < 500; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
        d = 1.0 + aa * d;
        d = std::fabs(d) < tiny ? 1.0 / tiny : 1.0 / d;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
        d = 1.0 + aa * d;
        d = std::fabs(d) < tiny ? 1.0 / tiny : 1.0 / d;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < 1e-15)
            break;
    }
    return h;
}

double IncompleteBeta(double a, double b, double x)
{
    // Arguments at or beyond the ends of [0, 1] return the distribution's limits before any
    // logarithm is taken, so log(x) and log1p(−x) below stay finite.
    if (x <= 0)
        return 0.0;
    if (x >= 1)
        return 1.0;
    // front = x^a·(1−x)^b / B(a, b), built through log-gamma so large a and b do not overflow.
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x)
                                  + b * std::log1p(-x));
    // Below (a + 1)/(a + b + 2) the fraction for I_x(a, b) converges fast; above it the symmetry
    // I_x(a, b) = 1 − I_{1−x}(b, a) swaps the arguments. For a = 2, b = 0.5, x = 0.8 the switch
    // point is 3/4.5 ≈ 0.667, so the swapped form is used.
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * BetaFraction(a, b, x) / a;
    return 1.0 - front * BetaFraction(b, a, 1.0 - x) / b;
}

// P(|T_ν| ≤ t) for t ≥ 0.
double TwoSidedT(double t, double nu)
{
    // With x = ν/(ν + t²), I_x(ν/2, 1/2) is the two-tailed probability P(|T| > t); t = 0 gives x =
    // 1, I = 1 and a coverage of 0.
    return 1.0 - IncompleteBeta(nu / 2.0, 0.5, nu / (nu + t * t));
}

// The regularized lower incomplete gamma function P(a, x): its series below a + 1, its
// continued fraction above.
double LowerGamma(double a, double x)
{
    if (x <= 0)
        return 0.0;
    const double front = std::exp(-x + a * std::log(x) - std::lgamma(a));
    // The series converges quickly for x below a + 1; it stops once a term falls below 1e-16 of
    // the sum.
    if (x < a + 1.0) {
        double term = 1.0 / a, sum = term;
        for (int n = 1; n < 1000 && std::fabs(term) > 1e-16 * std::fabs(sum); ++n) {
            term *= x / (a + n);
            sum += term;
        }
        return front * sum;
    }
    constexpr double tiny = 1e-300;
    // The continued fraction yields the upper function Q(a, x) in the same Lentz form, and P is
    // taken as its complement on return.
    double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny)
            d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < 1e-15)
            break;
    }
    return 1.0 - front * h;
}

} // namespace

double ChiSquareQuantile(double dof, double probability)
{
    // P(χ²_ν ≤ x) equals P(ν/2, x/2), so the gamma function gets half the argument; ν below 1
    // counts as 1.
    const double a = std::max(1.0, dof) / 2.0;
    double lo = 0.0, hi = std::max(1.0, dof);
    // The bracket starts at ν, the mean of χ²_ν, and doubles until it holds the quantile, giving
    // up at 1e12.
    while (LowerGamma(a, hi / 2.0) < probability && hi < 1e12)
        hi *= 2.0;
    for (int i = 0; i < 200 && hi - lo > 1e-13 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (LowerGamma(a, mid / 2.0) < probability ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double StudentCoverageFactor(double dof, double probability)
{
    // The negated test also rejects a NaN probability.
    if (!(probability > 0 && probability < 1))
        return std::nan("");
    if (std::isinf(dof) || dof > 1e7) {
        // the program's coverage probability is that of ±2σ exactly
        if (probability == kCoverageProbability)
            return 2.0;
        // the normal quantile: erf(k/√2) = p, by bisection
        double lo = 0.0, hi = 40.0;
        // 200 halvings of [0, 40] narrow the bracket far below double resolution.
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (std::erf(mid / std::sqrt(2.0)) < probability ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }
    // A dof of 9.7 becomes ν = 9; a dof of 0.4 becomes 1.
    const double nu = std::max(1.0, std::floor(dof));
    double lo = 0.0, hi = 1.0;
    while (TwoSidedT(hi, nu) < probability && hi < 1e12)
        hi *= 2.0;
    for (int i = 0; i < 200 && hi - lo > 1e-13 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (TwoSidedT(mid, nu) < probability ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double EffectiveDof(double combined, const std::vector<TUncertaintyContribution>& contributions)
{
    double denominator = 0.0;
    // Contributions with infinite Dof or zero U are skipped, and Dof below 1 counts as 1. For
    // combined 2 with U 1 at ν 4 and U 1 at ν 9: denominator 1/4 + 1/9 ≈ 0.361, ν_eff = 16/0.361 ≈
    // 44.3.
    for (const TUncertaintyContribution& c : contributions)
        if (std::isfinite(c.Dof) && c.U != 0)
            denominator += std::pow(c.U, 4) / std::max(1.0, c.Dof);
    // An empty or all-infinite list, or a combined value that is zero, negative or NaN, yields
    // infinite degrees of freedom.
    if (!(denominator > 0) || !(combined > 0))
        return kInfiniteDof;
    // uc is at least as large as any contribution; ν_eff ≥ the smallest νᵢ
    return std::pow(combined, 4) / denominator;
}
