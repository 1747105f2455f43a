/*
 * Converts between temperature and the resistance ratio W = R(t)/R0 for the nine thermometer
 * types, and rates thermometers against permissible deviations. The forward direction evaluates
 * the type's rows in kRatioTables. The inverse uses kTemperatureTables for types 0..4 and closed
 * forms for types 5..8. RtdSensitivity gives the derivative of the same forward rows. The
 * deviation, R0 and W100 limits are table lookups that report through a bool and leave the output
 * untouched when nothing applies. RefPrtTemperature removes a reference thermometer's deviation
 * from W and inverts the result through kIts90D or kIts90B. Numeric results pass CheckedFinite
 * before they are returned.
 */
#include "metrology/resistance_thermometer.h"

#include "metrology/metrology_error.h"
#include "metrology/piecewise_polynomial.h"

#include <cmath>
#include <vector>

using namespace PolynomialTable;

namespace {

// W = R(t)/R0 from t in °C, by type. The platinum rows are the Callendar–Van Dusen forms
// 1 + At + Bt² and, below 0 °C, + C(t − 100)t³ written out; the nickel rows above 100 °C
// add D(t − 100)t²; the copper row of type 7 below 0 °C is 1 + At + B·t(t + 6.7) + Ct³.
constexpr PiecewisePolynomial kRatioTables[kRtdTypeCount] = {
    // 0: Pt 1.3910
    Poly(-200.0, {
        Range(0.0, {1.0, 3.9692e-3, -5.829e-7, 4.3303e-10, -4.3303e-12}),
        Range(600.0, {1.0, 3.9692e-3, -5.829e-7}),
        Range(kAbove, {1.0, 3.9692e-3, -5.8621e-7}),
    }),
    // 1: Pt 1.3850
    Poly(-200.0, {
        Range(0.0, {1.0, 3.9083e-3, -5.775e-7, 4.183e-10, -4.183e-12}),
        Range(kAbove, {1.0, 3.9083e-3, -5.775e-7}),
    }),
    // 2: Cu 1.4280
    Poly(-184.0, {
        Range(-100.0, {1.0, 4.2829136e-3, -5.4136e-7, 9.8265e-10}),
        Range(-10.0, {1.0, 4.2829136e-3, -5.4136e-7}),
        Range(kAbove, {1.0, 4.2775e-3}),
    }),
    // 3: Cu 1.4260
    Poly(-50.0, {
        Range(kAbove, {1.0, 4.2615e-3}),
    }),
    // 4: Ni 1.6170
    Poly(-60.0, {
        Range(100.0, {1.0, 5.4963e-3, 6.7556e-6}),
        Range(kAbove, {1.0, 5.4963e-3, 5.83556e-6, 9.2004e-9}),
    }),
    // 5: Pt 1.3910 (2009)
    Poly(-200.0, {
        Range(0.0, {1.0, 3.969e-3, -5.841e-7, 4.33e-10, -4.33e-12}),
        Range(kAbove, {1.0, 3.969e-3, -5.841e-7}),
    }),
    // 6: Pt 1.3850 (2009)
    Poly(-200.0, {
        Range(0.0, {1.0, 3.9083e-3, -5.775e-7, 4.183e-10, -4.183e-12}),
        Range(kAbove, {1.0, 3.9083e-3, -5.775e-7}),
    }),
    // 7: Cu 1.4280 (2009)
    Poly(-180.0, {
        Range(0.0, {1.0, 4.27584e-3, -6.2032e-7, 8.5154e-10}),
        Range(kAbove, {1.0, 4.28e-3}),
    }),
    // 8: Ni 1.6170 (2009)
    Poly(-60.0, {
        Range(100.0, {1.0, 5.4963e-3, 6.7556e-6}),
        Range(kAbove, {1.0, 5.4963e-3, 5.83556e-6, 9.2004e-9}),
    }),
};

// t in °C from W for the types 0..4; types 5..8 have closed forms.
constexpr PiecewisePolynomial kTemperatureTables[5] = {
    // 0: Pt 1.3910
    Poly(0.173, {
        Range(3.1717, {-238.18735, 215.76054, 37.68185, -24.173893, 11.5749655, -3.0813437,
                        0.43694848, -0.02510413}),
        Range(kAbove, {-248.18262, 244.82906, -0.02094352, 3.4618053, -0.5436847, 0.05235526}),
    }),
    // 1: Pt 1.3850
    Poly(0.1852, {
        Range(kAbove, {-241.62476, 218.4785, 38.76027, -24.727036, 11.832466, -3.162695,
                       0.4550049, -0.02694427}),
    }),
    // 2: Cu 1.4280
    Poly(0.1833, {
        Range(0.5653, {-224.5714, 214.3892, 10.5728}),
        Range(0.9571, {-226.8225, 220.2107, 6.608547}),
        Range(kAbove, {-233.78142, 233.78142}),
    }),
    // 3: Cu 1.4260
    Poly(0.7869, {
        Range(kAbove, {-234.6591, 234.6591}),
    }),
    // 4: Ni 1.6170
    Poly(0.6945, {
        Range(1.6172, {-249.1108, 350.0292, -142.1788, 48.79243, -7.52862}),
        Range(kAbove, {-227.4292, 280.6077, -62.40971, 9.866196, -0.7126501}),
    }),
};

// ITS-90 inverse reference functions: D from 0 °C to 961.78 °C in ((Wr − 2.64)/1.64),
// B from 13.8033 K to 273.16 K in ((Wr^(1/6) − 0.65)/0.35).
constexpr PiecewisePolynomial kIts90D = Poly(-1.0, {
    Range(kAbove, {439.932854, 472.418020, 37.684494, 7.472018, 2.920828, 0.005184, -0.963864,
                   -0.188732, 0.191203, 0.049025}),
});
// Maps the normalized sixth root of Wr to T90/273.16, which RefPrtTemperature multiplies back out;
// the normalization sends Wr^(1/6) = 0.3 to −1 and 1.0 to +1.
constexpr PiecewisePolynomial kIts90B = Poly(-1.0, {
    Range(kAbove, {0.183324722, 0.240975303, 0.209108771, 0.190439972, 0.142648498, 0.077993465,
                   0.012475611, -0.032267127, -0.075291522, -0.056470670, 0.076201285, 0.123893204,
                   -0.029201193, -0.091173542, 0.001317696, 0.026025526}),
});

// The root of the quadratic 1 + At + Bt² = W.
double QuadraticRoot(double a, double b, double w)
{
    // Takes the +√ root of Bt² + At + (1 − W) = 0, which gives t = 0 at W = 1 whatever the sign of
    // B; a negative discriminant goes to CheckedSqrt. Example, type 6 at W = 1.3850: √(1.52748e-5
    // − 8.8935e-7) = 3.79282e-3, and (3.79282e-3 − 3.9083e-3)/(−1.155e-6) ≈ 99.98 °C.
    return (CheckedSqrt(a * a - 4.0 * b * (1.0 - w)) - a) / (2.0 * b);
}

// Has no constant term, so W = 1 gives exactly 0 °C; the float coefficients are widened, so their
// single-precision rounding is kept while the sum runs in double.
double QuarticInD(double d, float d1, float d2, float d3, float d4)
{
    return double(d1) * d + double(d2) * d * d + double(d3) * d * d * d + double(d4) * d * d * d * d;
}

// ---------------------------------------------------------------------------
// Permissible deviations: |t|·k + c on the row's interval.

enum TMakeRule : uint8_t { AnyMake, WireOnly, FilmOnly };

// Applies to each type whose bit is set, to one class code and to the makes its rule admits; on
// Low..High it gives |t|·Slope + Constant in °C.
struct TRtdToleranceRow {
    uint16_t Types;         // bit per type code
    uint8_t ClassCode;
    TMakeRule Make;
    double Low;
    double High;
    bool HighOpen;
    double Slope;
    double Constant;
};

// {0, 1} gives 3 and {4, 5, 6} gives 0x70; type codes up to 15 fit in the 16 bits.
constexpr uint16_t TypeSet(std::initializer_list<int> types)
{
    uint16_t set = 0;
    for (int t : types)
        set = uint16_t(set | (1u << t));
    return set;
}

const std::vector<TRtdToleranceRow>& ToleranceRows()
{
    // Built once, on first use. RtdTolerance takes the first matching row, so order matters where
    // rows meet: type 4 class C gives 30·0.0165 + 0.3 = 0.795 at −30 °C, and because the first row
    // is open at 0, t = 0 falls to the second row and gives 0.3.
    static const std::vector<TRtdToleranceRow> kRows = {
        {TypeSet({0, 1}), RtdClassA, AnyMake, -220, 850, false, 0.002, 0.15},
        {TypeSet({0, 1}), RtdClassB, AnyMake, -220, 1100, false, 0.005, 0.3},
        {TypeSet({0, 1}), RtdClassC, AnyMake, -220, 1100, false, 0.008, 0.6},
        {TypeSet({2, 3}), RtdClassA, AnyMake, -50, 120, false, 0.002, 0.15},
        {TypeSet({2, 3}), RtdClassB, AnyMake, -200, 200, false, 0.0035, 0.25},
        {TypeSet({2, 3}), RtdClassC, AnyMake, -200, 200, false, 0.0065, 0.5},
        {TypeSet({4}), RtdClassC, AnyMake, -60, 0, true, 0.0165, 0.3},
        {TypeSet({4}), RtdClassC, AnyMake, 0, 180, false, 0.008, 0.3},
        {TypeSet({0, 1, 2, 3, 4, 5, 6}), RtdClassAA, AnyMake, -50, 250, false, 0.0017, 0.1},
        {TypeSet({4, 5, 6}), RtdClassA, WireOnly, -100, 450, false, 0.002, 0.15},
        {TypeSet({4, 5, 6}), RtdClassA, FilmOnly, -50, 450, false, 0.002, 0.15},
        {TypeSet({4, 5, 6}), RtdClassB, WireOnly, -196, 660, false, 0.005, 0.3},
        {TypeSet({4, 5, 6}), RtdClassB, FilmOnly, -50, 600, false, 0.005, 0.3},
        {TypeSet({5, 6}), RtdClassC, WireOnly, -196, 660, false, 0.01, 0.6},
        {TypeSet({5, 6}), RtdClassC, FilmOnly, -50, 600, false, 0.01, 0.6},
        {TypeSet({7}), RtdClassA, AnyMake, -50, 120, false, 0.002, 0.15},
        {TypeSet({7}), RtdClassB, AnyMake, -50, 200, false, 0.005, 0.3},
        {TypeSet({7}), RtdClassC, AnyMake, -180, 200, false, 0.01, 0.6},
        {TypeSet({8}), RtdClassC, AnyMake, -60, 180, true, 0.01, 0.6},
    };
    return kRows;
}

bool MakeMatches(TMakeRule rule, uint8_t make)
{
    switch (rule) {
    case AnyMake: return true;
    // Any make code other than film counts as wire, including codes above 1.
    case WireOnly: return make != RtdMakeFilm;
    case FilmOnly: return make == RtdMakeFilm;
    }
    return false;
}

} // namespace

float RtdRatio(uint8_t rtdType, float t)
{
    if (rtdType >= kRtdTypeCount)
        throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
    return CheckedFinite(float(kRatioTables[rtdType].Evaluate(t)));
}

float RtdTemperature(uint8_t rtdType, float w)
{
    double t = 0.0;
    switch (rtdType) {
    case 0: case 1: case 2: case 3: case 4:
        return CheckedFinite(float(kTemperatureTables[rtdType].Evaluate(w)));
    case 5:
        // Above W = 1 the forward row is 1 + At + Bt², solved exactly with the same A and B; at or
        // below W = 1 a quartic in W − 1 is used.
        t = w > 1.0f ? QuadraticRoot(3.969e-3f, -5.841e-7f, w)
                     : QuarticInD(double(w) - 1.0, 251.903f, 8.80035f, -2.91506f, 1.67611f);
        break;
    case 6:
        t = w > 1.0f ? QuadraticRoot(3.9083e-3f, -5.775e-7f, w)
                     : QuarticInD(double(w) - 1.0, 255.819f, 9.1455f, -2.92363f, 1.7909f);
        break;
    case 7:
        // Above 0 °C the copper row is linear: W = 1.428 gives 0.428/4.28e-3 = 100 °C.
        t = w > 1.0f ? (double(w) - 1.0) / double(4.28e-3f)
                     : QuarticInD(double(w) - 1.0, 233.87f, 7.937f, -2.0062f, -0.3953f);
        break;
    case 8:
        // Splits where the type 4 inverse table does. Above the split a cubic in W − 1.6172 runs
        // from 100 °C. Below it the nickel quadratic of the row under 100 °C applies, and W = 1
        // gives 0 °C.
        if (w > 1.6172f) {
            const double d = double(w) - double(1.6172f);
            t = 100.0 + double(144.096f) * d + double(-25.502f) * d * d + double(4.4876f) * d * d * d;
        } else {
            t = QuadraticRoot(5.4963e-3f, 6.7556e-6f, w);
        }
        break;
    default:
        return 0.0f;
    }
    return CheckedFinite(float(t));
}

// Each branch is the derivative of the type's ratio row and splits at the same temperature. For
// type 6 above 0 °C the slope is A + 2Bt, so 100 °C gives 3.9083e-3 − 1.155e-4 = 3.7928e-3 per °C.
// Below 0 °C the term C(t − 100)t³ adds −300C·t + 4C·t³ with C = −4.183e-12.
float RtdSensitivity(uint8_t rtdType, float t)
{
    const double x = t;
    double s = 0.0;
    switch (rtdType) {
    case 5:
        s = x < 0 ? 3.969e-3f - 1.1682e-6f * x + 1.299e-9f * x * x - 1.732e-11f * x * x * x
                  : 3.969e-3f - 1.1682e-6f * x;
        break;
    case 6:
        s = x < 0 ? 3.9083e-3f - 1.155e-6f * x + 1.2549e-9f * x * x - 1.6732e-11f * x * x * x
                  : 3.9083e-3f - 1.155e-6f * x;
        break;
    case 7:
        s = x < 0 ? 4.27584e-3f - 1.24064e-6f * x + 2.55462e-9f * x * x : 4.28e-3f;
        break;
    case 8:
        s = x < 100 ? 5.4963e-3f + 1.35112e-5f * x
                    : 5.4963e-3f + 1.167112e-5f * x + 2.76012e-8f * x * x;
        break;
    default:
        return 0.0f;
    }
    return CheckedFinite(float(s));
}

bool RtdTolerance(uint8_t rtdType, uint8_t classCode, double t, double& tolerance, uint8_t make)
{
    if (rtdType >= kRtdTypeCount)
        return false;
    // Example: type 1 class B at 100 °C gives 100·0.005 + 0.3 = 0.8 °C, and class A at −100 °C
    // gives 0.2 + 0.15 = 0.35 °C, since |t| is used. A t outside every matching row returns false.
    for (const TRtdToleranceRow& row : ToleranceRows()) {
        if (!(row.Types & (1u << rtdType)) || row.ClassCode != classCode || !MakeMatches(row.Make, make))
            continue;
        const bool inside = t >= row.Low && (row.HighOpen ? t < row.High : t <= row.High);
        if (inside) {
            tolerance = std::abs(t) * row.Slope + row.Constant;
            return true;
        }
    }
    return false;
}

bool RtdR0Tolerance(uint8_t rtdType, uint8_t classCode, double& percent)
{
    static constexpr double kPercentByClass[4] = {0.04, 0.06, 0.12, 0.24};
    if (classCode > RtdClassC)
        return false;
    // Only types 0..3 in any class, and type 4 in class C, have a value; it is indexed by class
    // code, e.g. class B gives 0.12 %.
    if (rtdType <= 3 || (rtdType == 4 && classCode == RtdClassC)) {
        percent = kPercentByClass[classCode];
        return true;
    }
    return false;
}

bool RtdW100Min(uint8_t rtdType, uint8_t classCode, double& w100)
{
    // Classes A, B, C of the types 0..4; 0 marks a cell without a value.
    static constexpr double kMinimum[5][3] = {
        {1.3905, 1.39, 1.3895},
        {1.3845, 1.384, 1.3835},
        {1.4275, 1.427, 1.426},
        {1.4255, 1.425, 1.424},
        {0, 0, 1.613},
    };
    if (rtdType > 4 || classCode < RtdClassA || classCode > RtdClassC)
        return false;
    // Class AA is rejected with the codes above C, so the column is the class code less RtdClassA:
    // type 1 class B reads 1.384, while type 4 classes A and B read 0 and return false.
    const double value = kMinimum[rtdType][classCode - RtdClassA];
    if (value == 0)
        return false;
    w100 = value;
    return true;
}

float RefPrtTemperature(const TRefThermistorRec& thermometer, double resistance)
{
    const auto& k = thermometer.Coeffs;
    // W is narrowed to float before d = W − 1 is formed, so both branches start from single
    // precision.
    const float w = float(CheckedDivide(resistance, k[CoeffRttw]));
    const double d = double(w) - 1.0;
    // At W ≥ 1 the cubic deviation is removed and kIts90D is evaluated at (Wr − 2.64)/1.64, which
    // is −1 at Wr = 1.
    if (w >= 1.0f) {
        const double deltaW = k[CoeffA] * d + k[CoeffB] * d * d + k[CoeffC] * d * d * d;
        const double wr = double(w) - deltaW;
        return CheckedFinite(float(kIts90D.Evaluate((wr - 2.64) / 1.64)));
    }
    const double wr = double(w) - k[CoeffM] * d;
    // The negated test also rejects a NaN Wr before pow takes its sixth root.
    if (!(wr >= 0.0))
        throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
    // Wr = 1 gives the argument (1 − 0.65)/0.35 = 1; the product is in kelvin, and subtracting
    // 273.15 gives °C.
    const double t90Kelvin = 273.16 * kIts90B.Evaluate((std::pow(wr, 1.0 / 6.0) - 0.65) / 0.35);
    return CheckedFinite(float(t90Kelvin - 273.15));
}

bool RtdIsPlatinum(uint8_t rtdType)
{
    return rtdType == 0 || rtdType == 1 || rtdType == 5 || rtdType == 6;
}

double RtdNominalC(uint8_t rtdType)
{
    // Written out, the range below 0 °C ends in … − 100·C·t³ + C·t⁴.
    if (!RtdIsPlatinum(rtdType))
        return 0.0;
    // Below 0 °C the platinum row is 1 + At + Bt² − 100Ct³ + Ct⁴, so its t⁴ coefficient is C
    // itself; type 1 gives −4.183e-12, and a first range of another degree gives 0.
    const PiecewisePolynomial::TRange& below = kRatioTables[rtdType].Ranges[0];
    return below.Degree == 4 ? double(below.Coeffs[4]) : 0.0;
}
