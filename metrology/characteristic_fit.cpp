/*
 * Fits the two forms of an individual characteristic by linear least squares. Each public fit
 * checks its points, picks how many parameters the point count allows, builds rows of columns
 * scaled to unit size, and calls SolveLeastSquares. That solver whitens correlated data by a
 * Cholesky factor, inverts the normal equations, and computes residuals and χ². It then scales the
 * parameter covariance by the stated uncertainties, the scatter, or zero. The caller maps scaled
 * parameters and covariance back to natural units and derives uncertainties, correlations and
 * residual summaries.
 */
#include "metrology/characteristic_fit.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The C term of the Callendar–Van Dusen form, present below 0 °C only.
double CvdTerm(double t)
{
    // Example: at −100 °C the term is (−200)·(−100)³ = 2·10⁸, so the fit's column CvdTerm/10⁸ is 2
    // there.
    return t < 0 ? (t - 100.0) * t * t * t : 0.0;
}

using TMatrix = std::vector<std::vector<long double>>;

// The χ² quantile at this probability is the most residual scatter the stated uncertainties may
// explain before the covariance is widened.
constexpr double kResidualCheckProbability = 0.95;

// Solved false with BadCovariance false means the normal matrix was singular, which callers report
// as RepeatedPoints. Parameters and Covariance are in the units of the scaled columns.
struct TLinearFit {
    bool Solved = false;
    bool BadCovariance = false;     // not symmetric positive definite, or not n × n
    std::vector<double> Parameters;
    TMatrix Covariance;             // scaled as the options of the caller say
    std::vector<double> Residuals;
    // False only without stated uncertainties and with no spare degrees of freedom; the covariance
    // is then zeroed.
    bool UncertaintyKnown = false;
    bool FromScatter = false;       // the covariance was scaled by the residuals
    bool Widened = false;           // stated uncertainties that the residuals exceeded
    // Set when the covariance had off-diagonal terms and the data were whitened by its Cholesky
    // factor.
    bool Generalized = false;
    // w·r² summed, or rᵀV⁻¹r on the generalized path; with unit weights it is plain Σr².
    double ChiSquare = 0.0;
};

// Chooses between the generalized path and the per-point variances; a ragged row is scanned only
// as far as it reaches.
bool HasOffDiagonal(const TCovarianceMatrix& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = 0; j < v[i].size(); ++j)
            if (i != j && v[i][j] != 0)
                return true;
    return false;
}

// The lower Cholesky factor L of V = L·Lᵀ; empty when V is not symmetric positive definite.
TMatrix Cholesky(const TCovarianceMatrix& v)
{
    // Example: V = [[4, 2], [2, 5]] gives l00 = 2, l10 = 2/2 = 1, l11 = √(5 − 1) = 2. A row
    // shorter than n, a non-finite entry, or an asymmetry above 10⁻¹² relative returns empty.
    const size_t n = v.size();
    TMatrix l(n, std::vector<long double>(n, 0.0L));
    for (size_t i = 0; i < n; ++i) {
        if (v[i].size() != n)
            return {};
        for (size_t j = 0; j <= i; ++j) {
            if (!std::isfinite(v[i][j]) || std::fabs(v[i][j] - v[j][i]) > 1e-12 * (std::fabs(v[i][j]) + std::fabs(v[j][i])))
                return {};
            long double s = v[i][j];
            for (size_t k = 0; k < j; ++k)
                s -= l[i][k] * l[j][k];
            if (i == j) {
                // The negated test also rejects NaN, so a zero, negative or undefined pivot means
                // V is not positive definite.
                if (!(s > 0))
                    return {};
                l[i][i] = std::sqrt(s);
            } else {
                l[i][j] = s / l[j][j];
            }
        }
    }
    return l;
}

// Solves L·z = b in place.
void ForwardSubstitute(const TMatrix& l, std::vector<long double>& b)
{
    // Solves row by row from already solved entries; the divisor is never zero because Cholesky
    // only returns positive diagonals.
    for (size_t i = 0; i < b.size(); ++i) {
        for (size_t k = 0; k < i; ++k)
            b[i] -= l[i][k] * b[k];
        b[i] /= l[i][i];
    }
}

// Weighted linear least squares y ≈ X·θ through the normal equations, inverted by
// Gauss–Jordan elimination with partial pivoting in extended precision. The columns are
// scaled to unit size by the caller, so a pivot that vanishes against the largest diagonal
// means the columns are dependent (too few distinct abscissae). A covariance with
// off-diagonal terms is whitened by its Cholesky factor first: L⁻¹X and L⁻¹y with unit
// weights minimize rᵀV⁻¹r.
TLinearFit SolveLeastSquares(const std::vector<std::vector<double>>& givenRows, const std::vector<double>& givenY,
                             std::vector<double> sigma, const TCovarianceMatrix& covariance = {})
{
    TLinearFit fit;
    const size_t n = givenRows.size();
    const size_t p = n ? givenRows[0].size() : 0;
    // Copies into long double so the whitening and the normal sums run in extended precision.
    std::vector<std::vector<long double>> rows(n, std::vector<long double>(p));
    std::vector<long double> y(n);
    for (size_t i = 0; i < n; ++i) {
        y[i] = givenY[i];
        for (size_t a = 0; a < p; ++a)
            rows[i][a] = givenRows[i][a];
    }
    TMatrix factor;
    if (!covariance.empty()) {
        // The covariance must have one row per point; a wrong count is reported as a bad
        // covariance, not a singular fit.
        if (covariance.size() != n) {
            fit.BadCovariance = true;
            return fit;
        }
        if (HasOffDiagonal(covariance)) {
            factor = Cholesky(covariance);
            if (factor.empty()) {
                fit.BadCovariance = true;
                return fit;
            }
            fit.Generalized = true;
            ForwardSubstitute(factor, y);
            for (size_t a = 0; a < p; ++a) {
                std::vector<long double> column(n);
                for (size_t i = 0; i < n; ++i)
                    column[i] = rows[i][a];
                ForwardSubstitute(factor, column);
                for (size_t i = 0; i < n; ++i)
                    rows[i][a] = column[i];
            }
            // After whitening the errors have unit covariance, so every weight becomes 1 and the
            // result counts as having stated uncertainties.
            sigma.assign(n, 1.0);
        } else {
            for (size_t i = 0; i < n; ++i) {
                // Each row must be n wide with a positive, finite variance; its square root
                // replaces the sigma the caller passed.
                if (covariance[i].size() != n || !(covariance[i][i] > 0) || !std::isfinite(covariance[i][i])) {
                    fit.BadCovariance = true;
                    return fit;
                }
                sigma[i] = std::sqrt(covariance[i][i]);
            }
        }
    }
    // One zero sigma is enough to fall back to equal weights and scatter-based uncertainties.
    const bool absolute = std::all_of(sigma.begin(), sigma.end(), [](double s) { return s > 0; });
    std::vector<long double> w(n, 1.0L);
    if (absolute)
        for (size_t i = 0; i < n; ++i)
            w[i] = 1.0L / ((long double)sigma[i] * sigma[i]);

    // Augmented matrix [N | I] with N = XᵀWX; v = XᵀWy. After elimination the right half holds
    // N⁻¹.
    TMatrix m(p, std::vector<long double>(2 * p, 0.0L));
    std::vector<long double> v(p, 0.0L);
    for (size_t i = 0; i < n; ++i)
        for (size_t a = 0; a < p; ++a) {
            v[a] += w[i] * rows[i][a] * y[i];
            for (size_t b = 0; b < p; ++b)
                m[a][b] += w[i] * rows[i][a] * rows[i][b];
        }
    // Pivots are judged against the largest diagonal. Example: all points at one temperature make
    // the constant and τ columns proportional, the second pivot falls below 10⁻¹²·scale, and the
    // fit returns unsolved.
    long double scale = 0;
    for (size_t a = 0; a < p; ++a) {
        m[a][p + a] = 1.0L;
        scale = std::max(scale, std::fabs(m[a][a]));
    }
    for (size_t col = 0; col < p; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < p; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        if (!(std::fabs(m[pivot][col]) > 1e-12L * scale))
            return fit;
        // Whole rows are swapped, identity half included, so the inverse stays consistent with the
        // row order.
        std::swap(m[pivot], m[col]);
        const long double d = m[col][col];
        for (long double& e : m[col])
            e /= d;
        for (size_t r = 0; r < p; ++r) {
            if (r == col || m[r][col] == 0)
                continue;
            const long double f = m[r][col];
            for (size_t c = 0; c < 2 * p; ++c)
                m[r][c] -= f * m[col][c];
        }
    }
    // The unscaled inverse N⁻¹ is the covariance for weights 1/u²; θ = N⁻¹·v.
    fit.Covariance.assign(p, std::vector<long double>(p));
    for (size_t a = 0; a < p; ++a)
        for (size_t b = 0; b < p; ++b)
            fit.Covariance[a][b] = m[a][p + b];
    fit.Parameters.assign(p, 0.0);
    for (size_t a = 0; a < p; ++a) {
        long double s = 0;
        for (size_t b = 0; b < p; ++b)
            s += fit.Covariance[a][b] * v[b];
        fit.Parameters[a] = double(s);
    }
    // Residuals in the points' own units; the check weighs them with the same V.
    long double chi2 = 0;
    fit.Residuals.resize(n);
    std::vector<long double> whitened(n);
    // Residuals use the caller's unwhitened rows and values, so they stay in the points' units;
    // the whitened copy gives rᵀV⁻¹r.
    for (size_t i = 0; i < n; ++i) {
        long double f = 0;
        for (size_t a = 0; a < p; ++a)
            f += (long double)givenRows[i][a] * (long double)fit.Parameters[a];
        fit.Residuals[i] = double((long double)givenY[i] - f);
        whitened[i] = (long double)givenY[i] - f;
    }
    if (fit.Generalized) {
        ForwardSubstitute(factor, whitened);
        for (long double z : whitened)
            chi2 += z * z;
    } else {
        for (size_t i = 0; i < n; ++i)
            chi2 += w[i] * fit.Residuals[i] * fit.Residuals[i];
    }
    fit.ChiSquare = double(chi2);
    // Callers ensure n ≥ p by counting distinct abscissae before calling.
    const size_t dof = n - p;
    long double widen = 1.0L;
    if (absolute) {
        // Residuals beyond what the stated uncertainties allow (χ² above its 95 % quantile
        // for n − p degrees of freedom) widen the estimate by the scatter; residuals the
        // uncertainties explain leave them as stated.
        if (dof > 0 && chi2 > ChiSquareQuantile(double(dof), kResidualCheckProbability)) {
            // Example: with 2 degrees of freedom the 95 % quantile is about 5.99; χ² = 12 gives
            // widen = 6, multiplying every variance by 6 and each uncertainty by √6 ≈ 2.45.
            widen = chi2 / dof;
            fit.FromScatter = fit.Widened = true;
        }
        fit.UncertaintyKnown = true;
    } else if (dof > 0) {
        // Without stated uncertainties the residual variance Σr²/(n − p) scales the unit-weight
        // inverse.
        widen = chi2 / dof;
        fit.UncertaintyKnown = true;
        fit.FromScatter = true;
    } else {
        // As many points as parameters and no uncertainties: the curve passes through the points
        // and nothing is known of its uncertainty.
        widen = 0;
    }
    for (auto& row : fit.Covariance)
        for (long double& e : row)
            e *= widen;
    fit.Solved = true;
    return fit;
}

// Correlation coefficients from a covariance, 0 where a variance is 0.
TParameterCorrelation Correlations(const std::vector<std::vector<double>>& cov)
{
    // Only the leading 4 × 4 block is read. Clamping guards against rounding just past ±1.
    // Example: cov [[4, 1], [1, 1]] gives r01 = 1/√4 = 0.5.
    TParameterCorrelation r{};
    for (size_t i = 0; i < cov.size() && i < 4; ++i)
        for (size_t j = 0; j < cov.size() && j < 4; ++j) {
            const double d = std::sqrt(cov[i][i] * cov[j][j]);
            r[i][j] = d > 0 ? std::clamp(cov[i][j] / d, -1.0, 1.0) : 0.0;
        }
    return r;
}

// Example: {3, 4} gives √12.5 ≈ 3.54; an empty vector gives 0.
double Rms(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    double s = 0;
    for (double v : values)
        s += v * v;
    return std::sqrt(s / double(values.size()));
}

// Counts exact values; −0.0 and 0.0 compare equal and count once.
size_t DistinctCount(std::vector<double> xs)
{
    return std::set<double>(xs.begin(), xs.end()).size();
}

} // namespace

double TCvdFit::Resistance(double t) const
{
    // C applies only below 0 °C, as in CvdTerm, so the curve above 0 °C depends on A and B alone.
    const double c = t < 0 ? C.Value : 0.0;
    return R0.Value * (1.0 + A.Value * t + B.Value * t * t + c * (t - 100.0) * t * t * t);
}

double TCvdFit::Slope(double t) const
{
    const double c = t < 0 ? C.Value : 0.0;
    // The derivative of c·(t − 100)·t³ is c·(4t³ − 300t²).
    return R0.Value * (A.Value + 2.0 * B.Value * t + c * (4.0 * t * t * t - 300.0 * t * t));
}

TCvdFit FitCallendarVanDusen(const std::vector<TRtdFitPoint>& points, const TCvdFitOptions& options)
{
    TCvdFit fit;
    fit.PointCount = int(points.size());
    bool below = false;
    std::vector<double> temperatures;
    for (const TRtdFitPoint& p : points) {
        // A bad point is reported before the point count is checked, so even a single point can
        // return InvalidPoint.
        if (!std::isfinite(p.Temperature) || !std::isfinite(p.Resistance) || !std::isfinite(p.Uncertainty)
            || p.Resistance <= 0 || p.Uncertainty < 0) {
            fit.Status = TFitStatus::InvalidPoint;
            return fit;
        }
        below = below || p.Temperature < 0;
        temperatures.push_back(p.Temperature);
    }
    const size_t n = points.size();
    if (n < 2) {
        fit.Status = TFitStatus::TooFewPoints;
        return fit;
    }
    // Two points fit R0 and A, three add B. C is added from four points, and only for platinum
    // with a point below 0 °C. Example: four platinum points with one at −50 °C give p = 4.
    fit.HasB = n >= 3;
    fit.HasC = fit.HasB && below && options.Platinum && n >= 4;
    // Not platinum, or no point below 0 °C, holds C at 0.
    const double fixedC = below && options.Platinum && !fit.HasC ? options.FixedC : 0.0;
    const size_t p = 2 + (fit.HasB ? 1 : 0) + (fit.HasC ? 1 : 0);
    if (DistinctCount(temperatures) < p) {
        fit.Status = TFitStatus::RepeatedPoints;
        return fit;
    }

    // Parameters R0, R0·A·100, R0·B·10⁴, R0·C·10⁸ over columns of unit size at 100 °C;
    // a C held fixed rides on the R0 column.
    std::vector<std::vector<double>> rows;
    std::vector<double> y, sigma;
    for (const TRtdFitPoint& pt : points) {
        const double tau = pt.Temperature / 100.0;
        // A fixed C enters R = R0·(1 + … + C·term) as a multiple of R0, so it belongs in the R0
        // column.
        std::vector<double> row{1.0 + fixedC * CvdTerm(pt.Temperature), tau};
        if (fit.HasB)
            row.push_back(tau * tau);
        if (fit.HasC)
            row.push_back(CvdTerm(pt.Temperature) / 1e8);
        rows.push_back(std::move(row));
        y.push_back(pt.Resistance);
        sigma.push_back(pt.Uncertainty);
    }
    const TLinearFit lin = SolveLeastSquares(rows, y, sigma, options.Covariance);
    if (!lin.Solved) {
        // An unsolved fit with a sound covariance means dependent columns, the same outcome as too
        // few distinct temperatures.
        fit.Status = lin.BadCovariance ? TFitStatus::InvalidPoint : TFitStatus::RepeatedPoints;
        return fit;
    }
    // These factors undo the column scaling. Example: R0 = 100 Ω, A = 3.9083·10⁻³ gives the τ
    // parameter 39.083; ×10⁻² gives a = 0.39083, and a/R0 gives A.
    const std::vector<double> scales{1.0, 1e-2, 1e-4, 1e-8};
    // Maps each fitted parameter's position to its place among R0, a, b, c.
    std::vector<size_t> slot{0, 1};         // which of R0, a, b, c each parameter is
    if (fit.HasB)
        slot.push_back(2);
    if (fit.HasC)
        slot.push_back(3);
    // θ in natural units: R0, a = R0·A, b = R0·B, c = R0·C, with their covariance.
    std::vector<double> theta(4, 0.0);
    // Parameters that are not fitted keep zero value, variance and covariance, so they add nothing
    // to the propagation below.
    std::vector<std::vector<double>> cov(4, std::vector<double>(4, 0.0));
    for (size_t i = 0; i < p; ++i) {
        theta[slot[i]] = lin.Parameters[i] * scales[slot[i]];
        for (size_t j = 0; j < p; ++j)
            cov[slot[i]][slot[j]] = double(lin.Covariance[i][j]) * scales[slot[i]] * scales[slot[j]];
    }
    const double r0 = theta[0];
    // The ratios divide by R0, so a non-positive or NaN R0 ends the fit.
    if (!(r0 > 0)) {
        fit.Status = TFitStatus::InvalidPoint;
        return fit;
    }
    // max(0, …) keeps rounding from producing a negative variance under the root.
    fit.R0 = {r0, std::sqrt(std::max(0.0, cov[0][0]))};
    // X = x/R0: u² = (x/R0²)²·u(R0)² + u(x)²/R0² − 2·x/R0³·cov(R0, x).
    const auto ratio = [&](size_t k) {
        const double x = theta[k];
        const double var = x * x / (r0 * r0 * r0 * r0) * cov[0][0] + cov[k][k] / (r0 * r0)
                         - 2.0 * x / (r0 * r0 * r0) * cov[0][k];
        return TFitValue{x / r0, std::sqrt(std::max(0.0, var))};
    };
    fit.A = ratio(1);
    if (fit.HasB)
        fit.B = ratio(2);
    if (fit.HasC)
        fit.C = ratio(3);
    else
        fit.C = {fixedC, 0.0};
    // The covariance of R0, A, B, C through the Jacobian of X = x/R0, for the correlations.
    std::vector<std::vector<double>> jacobian(4, std::vector<double>(4, 0.0));
    // Rows hold the derivatives of X = x/R0: −x/R0² by R0 and 1/R0 by x; natural = J·cov·Jᵀ.
    jacobian[0][0] = 1.0;
    for (size_t k = 1; k < 4; ++k) {
        jacobian[k][0] = -theta[k] / (r0 * r0);
        jacobian[k][k] = 1.0 / r0;
    }
    std::vector<std::vector<double>> natural(4, std::vector<double>(4, 0.0));
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            for (size_t a = 0; a < 4; ++a)
                for (size_t b = 0; b < 4; ++b)
                    natural[i][j] += jacobian[i][a] * cov[a][b] * jacobian[j][b];
    fit.Correlation = Correlations(natural);
    fit.UncertaintyKnown = lin.UncertaintyKnown;
    fit.Generalized = lin.Generalized;
    fit.ResidualDof = int(n - p);
    // Stated uncertainties that were not widened carry kInfiniteDof.
    fit.Dof = lin.FromScatter ? double(n - p) : kInfiniteDof;
    fit.Widened = lin.Widened;
    fit.ChiSquare = lin.ChiSquare;
    fit.Residuals = lin.Residuals;
    for (size_t i = 0; i < n; ++i) {
        const double slope = fit.Slope(points[i].Temperature);
        // Example: a residual of 0.039 Ω on a slope of 0.39 Ω/°C is 0.1 °C; a zero slope gives 0.
        fit.TemperatureResiduals.push_back(slope != 0 ? fit.Residuals[i] / slope : 0.0);
    }
    fit.ResidualRms = Rms(fit.Residuals);
    fit.Status = TFitStatus::Fitted;
    return fit;
}

double TPolyFit::Value(double x) const
{
    // Ascending powers from c0; no coefficients give 0.
    double s = 0, power = 1;
    for (const TFitValue& c : Coefficients) {
        s += c.Value * power;
        power *= x;
    }
    return s;
}

TPolyFit FitDeviationFunction(const std::vector<TPolyFitPoint>& points, int maxDegree,
                              const TCovarianceMatrix& covariance)
{
    TPolyFit fit;
    fit.PointCount = int(points.size());
    std::vector<double> xs;
    for (const TPolyFitPoint& p : points) {
        // Y may be any finite value, negative included; only the uncertainty must not be negative.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Uncertainty) || p.Uncertainty < 0) {
            fit.Status = TFitStatus::InvalidPoint;
            return fit;
        }
        xs.push_back(p.X);
    }
    if (points.size() < 2) {
        fit.Status = TFitStatus::TooFewPoints;
        return fit;
    }
    // Example: two points give degree 1; five points with maxDegree 2 give 2; maxDegree 0 or below
    // is treated as 1.
    const int degree = std::clamp(int(points.size()) - 1, 1, std::clamp(maxDegree, 1, 2));
    if (DistinctCount(xs) < size_t(degree + 1)) {
        fit.Status = TFitStatus::RepeatedPoints;
        return fit;
    }
    // Columns of unit size at 1000 °C.
    std::vector<std::vector<double>> rows;
    std::vector<double> y, sigma;
    for (const TPolyFitPoint& pt : points) {
        std::vector<double> row;
        double power = 1;
        for (int d = 0; d <= degree; ++d) {
            row.push_back(power);
            // Columns are (x/1000)^d, so the parameter of degree d is c_d·1000^d.
            power *= pt.X / 1000.0;
        }
        rows.push_back(std::move(row));
        y.push_back(pt.Y);
        sigma.push_back(pt.Uncertainty);
    }
    const TLinearFit lin = SolveLeastSquares(rows, y, sigma, covariance);
    if (!lin.Solved) {
        fit.Status = lin.BadCovariance ? TFitStatus::InvalidPoint : TFitStatus::RepeatedPoints;
        return fit;
    }
    std::vector<std::vector<double>> cov(size_t(degree + 1), std::vector<double>(size_t(degree + 1)));
    for (size_t a = 0; a < cov.size(); ++a)
        for (size_t b = 0; b < cov.size(); ++b)
            cov[a][b] = double(lin.Covariance[a][b]);
    // Correlations are unchanged by positive column scaling, so the scaled covariance serves
    // directly.
    fit.Correlation = Correlations(cov);
    fit.ResidualDof = int(points.size()) - (degree + 1);
    fit.Dof = lin.FromScatter ? double(fit.ResidualDof) : kInfiniteDof;
    double scale = 1;
    for (int d = 0; d <= degree; ++d) {
        fit.Coefficients.push_back(
            {lin.Parameters[size_t(d)] * scale, double(std::sqrt(std::max(0.0L, lin.Covariance[size_t(d)][size_t(d)]))) * scale});
        // Example: a scaled slope of 5 mV per (x/1000) becomes c1 = 0.005 mV/°C, and its
        // uncertainty is divided the same way.
        scale /= 1000.0;
    }
    fit.UncertaintyKnown = lin.UncertaintyKnown;
    fit.Residuals = lin.Residuals;
    fit.ResidualRms = Rms(fit.Residuals);
    fit.Status = TFitStatus::Fitted;
    return fit;
}
