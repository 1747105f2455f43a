#include "metrology/characteristic_fit.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The C term of the Callendar–Van Dusen form, present below 0 °C only.
double CvdTerm(double t)
{
    return t < 0 ? (t - 100.0) * t * t * t : 0.0;
}

using TMatrix = std::vector<std::vector<long double>>;

struct TLinearFit {
    bool Solved = false;
    std::vector<double> Parameters;
    TMatrix Covariance;             // scaled as the options of the caller say
    std::vector<double> Residuals;
    bool UncertaintyKnown = false;
};

// Weighted linear least squares y ≈ X·θ through the normal equations, inverted by
// Gauss–Jordan elimination with partial pivoting in extended precision. The columns are
// scaled to unit size by the caller, so a pivot that vanishes against the largest diagonal
// means the columns are dependent (too few distinct abscissae).
TLinearFit SolveLeastSquares(const std::vector<std::vector<double>>& rows, const std::vector<double>& y,
                             const std::vector<double>& sigma)
{
    TLinearFit fit;
    const size_t n = rows.size();
    const size_t p = n ? rows[0].size() : 0;
    const bool absolute = std::all_of(sigma.begin(), sigma.end(), [](double s) { return s > 0; });
    std::vector<long double> w(n, 1.0L);
    if (absolute)
        for (size_t i = 0; i < n; ++i)
            w[i] = 1.0L / ((long double)sigma[i] * sigma[i]);

    TMatrix m(p, std::vector<long double>(2 * p, 0.0L));
    std::vector<long double> v(p, 0.0L);
    for (size_t i = 0; i < n; ++i)
        for (size_t a = 0; a < p; ++a) {
            v[a] += w[i] * rows[i][a] * y[i];
            for (size_t b = 0; b < p; ++b)
                m[a][b] += w[i] * rows[i][a] * rows[i][b];
        }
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
    long double chi2 = 0;
    fit.Residuals.resize(n);
    for (size_t i = 0; i < n; ++i) {
        long double f = 0;
        for (size_t a = 0; a < p; ++a)
            f += rows[i][a] * (long double)fit.Parameters[a];
        fit.Residuals[i] = double((long double)y[i] - f);
        chi2 += w[i] * fit.Residuals[i] * fit.Residuals[i];
    }
    const size_t dof = n - p;
    long double factor = 1.0L;
    if (absolute) {
        // Residuals beyond what the stated uncertainties allow widen the estimate.
        if (dof > 0)
            factor = std::max(1.0L, chi2 / dof);
        fit.UncertaintyKnown = true;
    } else if (dof > 0) {
        factor = chi2 / dof;
        fit.UncertaintyKnown = true;
    } else {
        factor = 0;
    }
    for (auto& row : fit.Covariance)
        for (long double& e : row)
            e *= factor;
    fit.Solved = true;
    return fit;
}

double Rms(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    double s = 0;
    for (double v : values)
        s += v * v;
    return std::sqrt(s / double(values.size()));
}

size_t DistinctCount(std::vector<double> xs)
{
    return std::set<double>(xs.begin(), xs.end()).size();
}

} // namespace

double TCvdFit::Resistance(double t) const
{
    const double c = t < 0 ? C.Value : 0.0;
    return R0.Value * (1.0 + A.Value * t + B.Value * t * t + c * (t - 100.0) * t * t * t);
}

double TCvdFit::Slope(double t) const
{
    const double c = t < 0 ? C.Value : 0.0;
    return R0.Value * (A.Value + 2.0 * B.Value * t + c * (4.0 * t * t * t - 300.0 * t * t));
}

TCvdFit FitCallendarVanDusen(const std::vector<TRtdFitPoint>& points, const TCvdFitOptions& options)
{
    TCvdFit fit;
    fit.PointCount = int(points.size());
    bool below = false;
    std::vector<double> temperatures;
    for (const TRtdFitPoint& p : points) {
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
    fit.HasB = n >= 3;
    fit.HasC = fit.HasB && below && options.Platinum && n >= 4;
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
        std::vector<double> row{1.0 + fixedC * CvdTerm(pt.Temperature), tau};
        if (fit.HasB)
            row.push_back(tau * tau);
        if (fit.HasC)
            row.push_back(CvdTerm(pt.Temperature) / 1e8);
        rows.push_back(std::move(row));
        y.push_back(pt.Resistance);
        sigma.push_back(pt.Uncertainty);
    }
    const TLinearFit lin = SolveLeastSquares(rows, y, sigma);
    if (!lin.Solved) {
        fit.Status = TFitStatus::RepeatedPoints;
        return fit;
    }
    const std::vector<double> scales{1.0, 1e-2, 1e-4, 1e-8};
    std::vector<size_t> slot{0, 1};         // which of R0, a, b, c each parameter is
    if (fit.HasB)
        slot.push_back(2);
    if (fit.HasC)
        slot.push_back(3);
    // θ in natural units: R0, a = R0·A, b = R0·B, c = R0·C, with their covariance.
    std::vector<double> theta(4, 0.0);
    std::vector<std::vector<double>> cov(4, std::vector<double>(4, 0.0));
    for (size_t i = 0; i < p; ++i) {
        theta[slot[i]] = lin.Parameters[i] * scales[slot[i]];
        for (size_t j = 0; j < p; ++j)
            cov[slot[i]][slot[j]] = double(lin.Covariance[i][j]) * scales[slot[i]] * scales[slot[j]];
    }
    const double r0 = theta[0];
    if (!(r0 > 0)) {
        fit.Status = TFitStatus::InvalidPoint;
        return fit;
    }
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
    fit.UncertaintyKnown = lin.UncertaintyKnown;
    fit.Residuals = lin.Residuals;
    for (size_t i = 0; i < n; ++i) {
        const double slope = fit.Slope(points[i].Temperature);
        fit.TemperatureResiduals.push_back(slope != 0 ? fit.Residuals[i] / slope : 0.0);
    }
    fit.ResidualRms = Rms(fit.Residuals);
    fit.Status = TFitStatus::Fitted;
    return fit;
}

double TPolyFit::Value(double x) const
{
    double s = 0, power = 1;
    for (const TFitValue& c : Coefficients) {
        s += c.Value * power;
        power *= x;
    }
    return s;
}

TPolyFit FitDeviationFunction(const std::vector<TPolyFitPoint>& points, int maxDegree)
{
    TPolyFit fit;
    fit.PointCount = int(points.size());
    std::vector<double> xs;
    for (const TPolyFitPoint& p : points) {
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
            power *= pt.X / 1000.0;
        }
        rows.push_back(std::move(row));
        y.push_back(pt.Y);
        sigma.push_back(pt.Uncertainty);
    }
    const TLinearFit lin = SolveLeastSquares(rows, y, sigma);
    if (!lin.Solved) {
        fit.Status = TFitStatus::RepeatedPoints;
        return fit;
    }
    double scale = 1;
    for (int d = 0; d <= degree; ++d) {
        fit.Coefficients.push_back(
            {lin.Parameters[size_t(d)] * scale, double(std::sqrt(std::max(0.0L, lin.Covariance[size_t(d)][size_t(d)]))) * scale});
        scale /= 1000.0;
    }
    fit.UncertaintyKnown = lin.UncertaintyKnown;
    fit.Residuals = lin.Residuals;
    fit.ResidualRms = Rms(fit.Residuals);
    fit.Status = TFitStatus::Fitted;
    return fit;
}
