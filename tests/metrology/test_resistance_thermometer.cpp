// Resistance-thermometer characteristics, tolerances and the reference thermometer.
#include "metrology/metrology_error.h"
#include "metrology/resistance_thermometer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

template <typename TCall>
int ErrorKindOf(TCall call)
{
    try {
        call();
    } catch (const TMetrologyError& e) {
        return int(e.Kind());
    }
    return -1;
}

// W(t) in the forms the standards write: Callendar–Van Dusen for platinum, the
// D(t − 100)t² term for nickel above 100 °C, B·t(t + 6.7) + Ct³ for copper below 0 °C.
double StandardRatio(int type, double t)
{
    auto platinum = [t](double a, double b, double c) {
        return 1 + a * t + b * t * t + (t < 0 ? c * (t - 100) * t * t * t : 0.0);
    };
    auto nickel = [t] {
        return 1 + 5.4963e-3 * t + 6.7556e-6 * t * t + (t > 100 ? 9.2004e-9 * (t - 100) * t * t : 0.0);
    };
    switch (type) {
    case 0: return t > 600 ? 1 + 3.9692e-3 * t - 5.8621e-7 * t * t : platinum(3.9692e-3, -5.829e-7, -4.3303e-12);
    case 1: case 6: return platinum(3.9083e-3, -5.775e-7, -4.183e-12);
    case 3: return 1 + 4.2615e-3 * t;
    case 4: case 8: return nickel();
    case 5: return platinum(3.969e-3, -5.841e-7, -4.33e-12);
    case 7: return t <= 0 ? 1 + 4.28e-3 * t - 6.2032e-7 * t * (t + 6.7) + 8.5154e-10 * t * t * t : 1 + 4.28e-3 * t;
    default: return 0;
    }
}

TEST(ResistanceThermometer, RatioFollowsTheStandardForms)
{
    const double temperatures[] = {-200, -150, -60, -0.5, 0, 0.5, 50, 100, 100.5, 180, 300, 600, 601, 850};
    const int types[] = {0, 1, 3, 4, 5, 6, 7, 8};
    for (int type : types) {
        for (double t : temperatures) {
            const double expected = StandardRatio(type, t);
            // Single precision, and the written-out copper coefficient A + 6.7B kept to six digits.
            EXPECT_NEAR(RtdRatio(uint8_t(type), float(t)), expected, 1e-6)
                << "type " << type << " at " << t;
        }
    }
    EXPECT_EQ(RtdRatio(6, 0.0f), 1.0f);
    EXPECT_NEAR(RtdRatio(6, 100.0f), 1.385055, 1e-7);
    EXPECT_NEAR(RtdRatio(8, 180.0f), 2.2321, 5e-5);
}

TEST(ResistanceThermometer, CopperOf1994UsesItsThreeRanges)
{
    // Cubic up to −100 °C, quadratic up to −10 °C, linear above.
    EXPECT_NEAR(RtdRatio(2, -150.0f), 1 - 4.2829136e-3 * 150 - 5.4136e-7 * 22500 - 9.8265e-10 * 3375000, 2e-7);
    EXPECT_NEAR(RtdRatio(2, -50.0f), 1 - 4.2829136e-3 * 50 - 5.4136e-7 * 2500, 2e-7);
    EXPECT_NEAR(RtdRatio(2, 150.0f), 1 + 4.2775e-3 * 150, 2e-7);
}

// t(W(t)) at several temperatures of each type's range. The inverse tables of the 1994
// types are fits of their own (up to 0.03 °C, 0.06 °C for type 0 at 1100 °C); the closed forms of the 2009 types invert
// to what single precision leaves.
TEST(ResistanceThermometer, TemperatureInvertsTheRatio)
{
    struct TCase {
        uint8_t Type;
        std::vector<double> Temperatures;
        double Bound;
    };
    const TCase cases[] = {
        {0, {-200, -100, -20, 0, 20, 100, 300, 550, 700, 1000, 1100}, 0.06},
        {1, {-200, -100, -20, 0, 20, 100, 300, 550, 850}, 0.03},
        {2, {-180, -120, -60, -20, 0, 20, 100, 200}, 0.005},
        {3, {-50, 0, 100, 200}, 0.001},
        {4, {-60, 0, 50, 99, 101, 150, 180}, 0.02},
        {5, {-200, -100, -0.1, 0, 0.1, 100, 400, 850}, 0.003},
        {6, {-200, -100, -0.1, 0, 0.1, 100, 400, 850}, 0.003},
        {7, {-180, -100, -0.1, 0, 0.1, 100, 200}, 0.003},
        {8, {-60, 0, 99.9, 100.1, 150, 180}, 0.003},
    };
    for (const TCase& c : cases)
        for (double t : c.Temperatures)
            EXPECT_NEAR(RtdTemperature(c.Type, RtdRatio(c.Type, float(t))), t, c.Bound) << int(c.Type) << " at " << t;
    EXPECT_NEAR(RtdTemperature(6, 1.385055f), 100.0, 0.001);
}

TEST(ResistanceThermometer, ClosedFormsMeetAtTheirBranchPoints)
{
    // Below W = 1 (1.6172 for nickel) the polynomial in d or the quadratic root applies.
    EXPECT_EQ(RtdTemperature(7, 1.0f), 0.0f);
    EXPECT_EQ(RtdTemperature(5, 1.0f), 0.0f);
    EXPECT_NEAR(RtdTemperature(8, 1.6172f), 100.0, 0.005);
    for (uint8_t type : {5, 6, 7}) {
        EXPECT_NEAR(RtdTemperature(type, std::nextafter(1.0f, 2.0f)), 0.0, 1e-4) << int(type);
    }
    EXPECT_NEAR(RtdTemperature(8, std::nextafter(1.6172f, 2.0f)), 100.0, 0.005);
    EXPECT_EQ(RtdTemperature(9, 1.2f), 0.0f);
}

TEST(ResistanceThermometer, SensitivityIsTheSlopeOfTheRatio)
{
    for (uint8_t type : {5, 6, 7, 8}) {
        for (double t : {-150.0, -20.0, 0.0, 60.0, 99.0, 101.0, 150.0, 400.0}) {
            if (type == 8 && (t < -60 || t > 180))
                continue;
            if (type == 7 && t > 200)
                continue;
            // From above: at 0 °C (100 °C for nickel) the slope takes the upper branch.
            const double slope = (StandardRatio(type, t + 1e-4) - StandardRatio(type, t)) / 1e-4;
            EXPECT_NEAR(RtdSensitivity(type, float(t)), slope, 1e-8) << int(type) << " at " << t;
        }
    }
    for (uint8_t type : {0, 1, 2, 3, 4, 9})
        EXPECT_EQ(RtdSensitivity(type, 50.0f), 0.0f) << int(type);
}

TEST(ResistanceThermometer, FailuresAreErrorsNotInfinities)
{
    using TKind = TMetrologyError::TKind;
    EXPECT_EQ(ErrorKindOf([] { RtdRatio(9, 0.0f); }), int(TKind::InvalidOperation));
    // Beyond W ≈ 7.7 the platinum quadratic has no real root.
    EXPECT_EQ(ErrorKindOf([] { RtdTemperature(5, 10.0f); }), int(TKind::InvalidOperation));
    EXPECT_NE(ErrorKindOf([] { RtdTemperature(1, std::numeric_limits<float>::infinity()); }), -1);
    // a ratio beyond single precision (B·t² near 6·10^43) is an overflow, not an infinity
    EXPECT_EQ(ErrorKindOf([] { RtdRatio(6, 1e25f); }), int(TKind::Overflow));
}

TEST(ResistanceThermometer, ToleranceByClassAndMake)
{
    enum : uint8_t { AA, A, B, C };
    struct TCase {
        uint8_t Type;
        uint8_t Class;
        uint8_t Make;
        double T;
        double Expected;    // kUndefined: no tolerance
    };
    const TCase cases[] = {
        {0, A, 0, -220, 0.59}, {1, A, 1, 850, 1.85}, {1, A, 0, 850.1, kUndefined}, {0, B, 0, 1100, 5.8},
        {1, C, 0, -220, 2.36}, {0, AA, 0, -50, 0.185}, {1, AA, 0, 250.1, kUndefined},
        {2, A, 0, 120, 0.39}, {3, B, 0, -200, 0.95}, {2, C, 1, 200, 1.8}, {3, AA, 0, 0, 0.1},
        // Nickel of 1994: class C splits at 0 °C.
        {4, C, 0, -60, 0.3 + 0.0165 * 60}, {4, C, 0, -0.001, 0.3 + 0.0165 * 0.001}, {4, C, 0, 0, 0.3},
        {4, C, 0, 180, 1.74}, {4, C, 0, 180.1, kUndefined}, {4, A, 0, -100, 0.35}, {4, A, 1, -100, kUndefined},
        // Platinum of 2009: the make decides the interval.
        {5, A, 0, -80, 0.31}, {5, A, 1, -80, kUndefined}, {6, A, 1, -50, 0.25}, {6, B, 0, 660, 3.6},
        {6, B, 1, 660, kUndefined}, {6, B, 1, 600, 3.3}, {5, C, 0, -196, 2.56}, {5, C, 1, -196, kUndefined},
        {6, AA, 1, 250, 0.525},
        // Copper and nickel of 2009.
        {7, A, 0, -50, 0.25}, {7, B, 0, 200, 1.3}, {7, C, 0, -180, 2.4}, {7, C, 0, -181, kUndefined},
        {7, AA, 0, 0, kUndefined}, {8, C, 0, 179.9, 0.6 + 1.799}, {8, C, 0, 180, kUndefined},
        {8, C, 0, -60, 1.2}, {8, A, 0, 0, kUndefined}, {8, B, 0, 0, kUndefined},
        // Unknown class or type.
        {0, 4, 0, 0, kUndefined}, {9, A, 0, 0, kUndefined},
    };
    for (const TCase& c : cases) {
        double tolerance = -1.0;
        const bool defined = RtdTolerance(c.Type, c.Class, c.T, tolerance, c.Make);
        if (std::isnan(c.Expected)) {
            EXPECT_FALSE(defined) << int(c.Type) << " class " << int(c.Class) << " make " << int(c.Make) << " at " << c.T;
            EXPECT_EQ(tolerance, -1.0);
        } else {
            EXPECT_TRUE(defined) << int(c.Type) << " class " << int(c.Class) << " make " << int(c.Make) << " at " << c.T;
            EXPECT_NEAR(tolerance, c.Expected, 1e-9) << int(c.Type) << " class " << int(c.Class) << " at " << c.T;
        }
    }
}

TEST(ResistanceThermometer, R0ToleranceAndLeastW100)
{
    struct TCase {
        uint8_t Type;
        uint8_t Class;
        double R0Percent;
        double W100Min;
    };
    const TCase cases[] = {
        {0, 0, 0.04, kUndefined}, {0, 1, 0.06, 1.3905}, {0, 2, 0.12, 1.39}, {0, 3, 0.24, 1.3895},
        {1, 1, 0.06, 1.3845}, {1, 3, 0.24, 1.3835}, {2, 2, 0.12, 1.427}, {2, 3, 0.24, 1.426},
        {3, 1, 0.06, 1.4255}, {3, 3, 0.24, 1.424}, {4, 1, kUndefined, kUndefined}, {4, 3, 0.24, 1.613},
        {5, 1, kUndefined, kUndefined}, {8, 3, kUndefined, kUndefined}, {1, 4, kUndefined, kUndefined},
        {9, 3, kUndefined, kUndefined},
    };
    for (const TCase& c : cases) {
        double percent = -1.0;
        double w100 = -1.0;
        EXPECT_EQ(RtdR0Tolerance(c.Type, c.Class, percent), !std::isnan(c.R0Percent)) << int(c.Type) << "/" << int(c.Class);
        EXPECT_EQ(RtdW100Min(c.Type, c.Class, w100), !std::isnan(c.W100Min)) << int(c.Type) << "/" << int(c.Class);
        EXPECT_EQ(percent, std::isnan(c.R0Percent) ? -1.0 : c.R0Percent);
        EXPECT_EQ(w100, std::isnan(c.W100Min) ? -1.0 : c.W100Min);
    }
}

// The reference thermometer: ITS-90 inverse functions with the thermometer's own
// deviation function.
class ReferenceThermometer : public ::testing::Test
{
protected:
    static TRefThermistorRec Thermometer(double a, double b, double c, double m)
    {
        TRefThermistorRec rec;
        rec.Name = QStringLiteral("ЭТС-1");
        rec.Coeffs = {25.4571, a, b, c, m, 0.01, 0.02};
        return rec;
    }
};

TEST_F(ReferenceThermometer, TriplePointOfWaterWhateverTheDeviation)
{
    for (const auto& rec : {Thermometer(0, 0, 0, 0), Thermometer(-2.1e-4, 3.5e-5, -1e-6, 7e-5)})
        EXPECT_NEAR(RefPrtTemperature(rec, rec.Coeffs[CoeffRttw]), 0.01, 0.001);
}

// Fixed points from their tabulated Wr: a reference thermometer without deviation reads
// them within what single precision leaves of the sums (about 1 mK).
TEST_F(ReferenceThermometer, FixedPointsOfTheScale)
{
    struct TPoint {
        double Wr;
        double T90;
    };
    const TPoint points[] = {
        {0.00119007, -259.3467}, {0.09171804, -218.7916}, {0.21585975, -189.3442}, {0.84414211, -38.8344},
        {1.11813889, 29.7646}, {1.60980185, 156.5985}, {2.56891730, 419.527}, {3.37600860, 660.323},
        {4.28642053, 961.78},
    };
    const TRefThermistorRec rec = Thermometer(0, 0, 0, 0);
    for (const TPoint& p : points)
        EXPECT_NEAR(RefPrtTemperature(rec, p.Wr * rec.Coeffs[CoeffRttw]), p.T90, 0.002) << p.Wr;
}

TEST_F(ReferenceThermometer, DeviationFunctionCorrectsTheRatio)
{
    // Resistances at which W − ΔW is the Wr of the zinc and the mercury points.
    const double a = 2.5e-4;
    const double m = -1.2e-4;
    const TRefThermistorRec rec = Thermometer(a, 0, 0, m);
    const double wZinc = (2.56891730 - a) / (1 - a);
    const double wMercury = (0.84414211 - m) / (1 - m);
    EXPECT_NEAR(RefPrtTemperature(rec, wZinc * rec.Coeffs[CoeffRttw]), 419.527, 0.002);
    EXPECT_NEAR(RefPrtTemperature(rec, wMercury * rec.Coeffs[CoeffRttw]), -38.8344, 0.002);

    // b and c act on (W − 1)² and (W − 1)³.
    const TRefThermistorRec curved = Thermometer(0, 1e-4, 1e-5, 0);
    const double w = 2.56891730;
    const double d = w - 1;
    const TRefThermistorRec linear = Thermometer(1e-4 * d + 1e-5 * d * d, 0, 0, 0);
    EXPECT_NEAR(RefPrtTemperature(curved, w * 25.4571), RefPrtTemperature(linear, w * 25.4571), 1e-4);
}

TEST_F(ReferenceThermometer, FailuresAreErrorsNotInfinities)
{
    using TKind = TMetrologyError::TKind;
    TRefThermistorRec noRttw = Thermometer(0, 0, 0, 0);
    noRttw.Coeffs[CoeffRttw] = 0.0;
    EXPECT_EQ(ErrorKindOf([&] { RefPrtTemperature(noRttw, 25.0); }), int(TKind::DivisionByZero));
    // A negative ratio has no sixth root.
    EXPECT_EQ(ErrorKindOf([&] { RefPrtTemperature(Thermometer(0, 0, 0, 0), -1.0); }), int(TKind::InvalidOperation));
    EXPECT_NE(ErrorKindOf([&] { RefPrtTemperature(Thermometer(0, 0, 0, 0), 1e30); }), -1);
}

} // namespace
