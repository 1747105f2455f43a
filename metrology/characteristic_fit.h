#pragma once
// Individual characteristics fitted from verification points: the Callendar–Van Dusen
// coefficients of a resistance thermometer and the deviation function of a thermocouple's
// EMF from its reference function. Pure functions over plain numbers; they never throw,
// a fit that cannot be made says why in its status.
//
// Weighted least squares: a point with a standard uncertainty u > 0 weighs 1/u². When every
// point carries one, the parameters' uncertainties come from them (widened by the scatter
// when the residuals exceed what the uncertainties allow: χ² beyond its 95 % quantile);
// otherwise all points weigh alike
// and the uncertainties come from the scatter, which needs more points than parameters.
//
// Generalized least squares: when the errors of the points are correlated (the reference
// thermometer's calibration error is the same at every point), the fit takes the points'
// full covariance matrix V and minimizes rᵀV⁻¹r; the residual check and the parameters'
// covariance use the same V. A diagonal V is the weighted fit above.
//
// Uncertainties from the scatter carry n − p degrees of freedom; uncertainties from the
// stated covariance carry infinitely many.

#include "metrology/coverage.h"

#include <array>
#include <vector>

using TCovarianceMatrix = std::vector<std::vector<double>>;
// Correlation coefficients of the fitted parameters, in their order; 0 for one not fitted.
using TParameterCorrelation = std::array<std::array<double, 4>, 4>;

enum class TFitStatus {
    Fitted,
    TooFewPoints,       // fewer points than the form needs
    RepeatedPoints,     // not enough distinct temperatures for the parameters
    InvalidPoint,       // a value that is not finite, or a resistance not above zero
};

// An estimate with its standard uncertainty.
struct TFitValue {
    double Value = 0.0;
    double Uncertainty = 0.0;
};

// One point of a resistance thermometer: reference temperature, measured resistance and,
// when known, the standard uncertainty of the resistance.
struct TRtdFitPoint {
    double Temperature = 0.0;   // °C
    double Resistance = 0.0;    // Ω
    double Uncertainty = 0.0;   // Ω, standard; 0 when not known
};

struct TCvdFitOptions {
    // C is fitted only for platinum, and only when points lie below 0 °C and there are at
    // least four of them; otherwise, below 0 °C, it is held at FixedC (the nominal value).
    bool Platinum = true;
    double FixedC = 0.0;
    // The covariance of the points' resistances, Ω², n × n in the order of the points;
    // empty: independent points with their own uncertainties.
    TCovarianceMatrix Covariance;
};

// R(t) = R0·(1 + A·t + B·t² + C·(t − 100)·t³), the C term below 0 °C only.
struct TCvdFit {
    TFitStatus Status = TFitStatus::TooFewPoints;
    int PointCount = 0;
    bool HasB = false;              // fitted; else B = 0
    bool HasC = false;              // fitted; else C = FixedC below 0 °C, 0 above
    TFitValue R0, A, B, C;          // Ω, 1/°C, 1/°C², 1/°C⁴
    bool UncertaintyKnown = false;  // false: as many points as parameters and no uncertainties
    bool Generalized = false;       // the points' covariance had off-diagonal terms
    int ResidualDof = 0;            // points − fitted parameters
    double Dof = kInfiniteDof;      // of the stated uncertainties: ResidualDof when from the scatter
    double ChiSquare = 0.0;         // rᵀV⁻¹r; with no uncertainties, Σr²
    bool Widened = false;           // the residuals exceeded the stated uncertainties
    TParameterCorrelation Correlation{};    // of R0, A, B, C
    std::vector<double> Residuals;  // R measured − R fitted, Ω, in the order of the points
    std::vector<double> TemperatureResiduals;   // the same in °C (through dR/dt)
    double ResidualRms = 0.0;       // Ω

    bool Ok() const { return Status == TFitStatus::Fitted; }
    // The fitted resistance and its slope at t.
    double Resistance(double t) const;
    double Slope(double t) const;
};

// At least two points: two give R0 and A, three or more R0, A and B (and C, see options).
TCvdFit FitCallendarVanDusen(const std::vector<TRtdFitPoint>& points, const TCvdFitOptions& options = {});

// One point of a deviation function y(x), with the standard uncertainty of y when known.
struct TPolyFitPoint {
    double X = 0.0;
    double Y = 0.0;
    double Uncertainty = 0.0;
};

// y(x) = c0 + c1·x (+ c2·x²).
struct TPolyFit {
    TFitStatus Status = TFitStatus::TooFewPoints;
    int PointCount = 0;
    std::vector<TFitValue> Coefficients;    // c0, c1, … up to the degree
    bool UncertaintyKnown = false;
    int ResidualDof = 0;
    double Dof = kInfiniteDof;
    TParameterCorrelation Correlation{};    // of c0, c1, c2
    std::vector<double> Residuals;          // y − fitted, in the order of the points
    double ResidualRms = 0.0;

    bool Ok() const { return Status == TFitStatus::Fitted; }
    int Degree() const { return int(Coefficients.size()) - 1; }
    double Value(double x) const;
};

// The deviation of a thermocouple's EMF from its reference function (mV) over the reference
// temperature (°C): a straight line from two points, a parabola from three or more.
// With a covariance of the y values (n × n), the generalized fit.
TPolyFit FitDeviationFunction(const std::vector<TPolyFitPoint>& points, int maxDegree = 2,
                              const TCovarianceMatrix& covariance = {});
