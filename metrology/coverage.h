#pragma once
// Coverage factors from degrees of freedom. An uncertainty evaluated from the scatter of n
// values carries n − 1 (or n − p for a fit) degrees of freedom; one from stated limits or a
// certificate carries infinitely many. An expanded uncertainty multiplies the combined
// standard uncertainty by the Student-t quantile for its effective degrees of freedom.

#include <limits>
#include <vector>

// The coverage probability of the program's expanded uncertainties, P(|Z| ≤ 2) ≈ 95 %: the
// Student t then gives k = 2 with infinitely many degrees of freedom, as the budgets always
// had, and more with few.
constexpr double kCoverageProbability = 0.9544997361036416;

constexpr double kInfiniteDof = std::numeric_limits<double>::infinity();

// The two-sided Student-t quantile: the k with P(|T_ν| ≤ k) = p. ν below 1 is taken as 1;
// a non-integer ν is truncated to the next lower integer; an infinite ν gives the normal
// quantile. p in (0, 1).
double StudentCoverageFactor(double dof, double probability = kCoverageProbability);

// One contribution c·u(x) to a combined standard uncertainty, with its degrees of freedom.
struct TUncertaintyContribution {
    double U = 0.0;                 // |c|·u(x), in the unit of the result
    double Dof = kInfiniteDof;
};

// The Welch–Satterthwaite effective degrees of freedom of a combined standard uncertainty uc
// of independent contributions: uc⁴ / Σ uᵢ⁴/νᵢ. The contributions with infinite ν add
// nothing to the sum and may be left out; infinite when none has finite ν (or uc is 0).
double EffectiveDof(double combined, const std::vector<TUncertaintyContribution>& contributions);

// The quantile of the χ² distribution with ν degrees of freedom (ν ≥ 1): the x with
// P(χ²_ν ≤ x) = p.
double ChiSquareQuantile(double dof, double probability);
