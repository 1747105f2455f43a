// Thermocouple reference functions, tolerances and the reference thermocouple.
#include "metrology/metrology_error.h"
#include "metrology/thermocouple.h"
#include "model/string_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

enum TableCode : uint8_t { TcR, TcS, TcB, TcJ, TcT, TcE, TcK, TcN, TcA1, TcA2, TcA3, TcL, TcM };
enum ListCode : uint8_t { ListR, ListS, ListB, ListN, ListK, ListT, ListJ, ListE, ListL, ListM, ListA1, ListA2, ListA3 };

constexpr double kNoInverse = std::numeric_limits<double>::quiet_NaN();
constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// ITS-90 check values: E(t) from the published coefficients in double precision and the
// published inverse function applied to that E, at the ends of every type's published
// range and between.
struct TEmfCheck {
    uint8_t Code;
    double T;
    double EmfMv;
    double InverseT;    // kNoInverse: below the range of the inverse function
};
const TEmfCheck kEmfChecks[] = {
    {TcR, -50, -0.226465, -49.9814},
    {TcR, 0, 0.000000, 0.0000},
    {TcR, 100, 0.647396, 99.9946},
    {TcR, 300, 2.400552, 299.9979},
    {TcR, 600, 5.583451, 600.0013},
    {TcR, 1000, 10.505958, 999.9987},
    {TcR, 1200, 13.227965, 1200.0003},
    {TcR, 1500, 17.450653, 1500.0002},
    {TcR, 1700, 20.221696, 1700.0007},
    {TcR, 1768, 21.101477, 1767.9990},
    {TcS, -50, -0.235555, -49.9801},
    {TcS, 0, 0.000000, 0.0000},
    {TcS, 100, 0.645913, 99.9961},
    {TcS, 300, 2.323042, 299.9971},
    {TcS, 600, 5.238690, 600.0019},
    {TcS, 1000, 9.587098, 999.9967},
    {TcS, 1200, 11.950549, 1200.0001},
    {TcS, 1500, 15.581669, 1500.0000},
    {TcS, 1700, 17.947302, 1700.0008},
    {TcS, 1768, 18.692510, 1767.9984},
    {TcB, 100, 0.033204, kNoInverse},
    {TcB, 300, 0.430648, 300.0010},
    {TcB, 500, 1.241850, 500.0042},
    {TcB, 700, 2.430626, 699.9859},
    {TcB, 1000, 4.834339, 999.9964},
    {TcB, 1200, 6.786427, 1200.0043},
    {TcB, 1500, 10.099061, 1500.0015},
    {TcB, 1700, 12.432543, 1699.9943},
    {TcB, 1820, 13.820279, 1819.9885},
    {TcJ, -210, -8.095380, -209.9742},
    {TcJ, -200, -7.890483, -200.0480},
    {TcJ, -100, -4.632524, -99.9886},
    {TcJ, 0, 0.000000, 0.0000},
    {TcJ, 100, 5.268916, 100.0197},
    {TcJ, 300, 16.327206, 299.9937},
    {TcJ, 500, 27.392631, 499.9833},
    {TcJ, 760, 42.918641, 760.0375},
    {TcJ, 1000, 57.953410, 1000.0149},
    {TcJ, 1200, 69.553180, 1199.9634},
    {TcT, -270, -6.257505, kNoInverse},
    {TcT, -200, -5.602961, -199.9616},
    {TcT, -100, -3.378582, -99.9956},
    {TcT, -50, -1.819036, -50.0076},
    {TcT, 0, 0.000000, 0.0000},
    {TcT, 50, 2.035722, 49.9875},
    {TcT, 100, 4.278519, 100.0047},
    {TcT, 200, 9.288102, 199.9904},
    {TcT, 300, 14.861928, 300.0023},
    {TcT, 400, 20.871970, 399.9746},
    {TcE, -270, -9.834951, kNoInverse},
    {TcE, -200, -8.824581, -199.9783},
    {TcE, -100, -5.237184, -99.9958},
    {TcE, 0, 0.000000, 0.0000},
    {TcE, 100, 6.318930, 99.9986},
    {TcE, 300, 21.036238, 299.9964},
    {TcE, 500, 37.005354, 499.9965},
    {TcE, 700, 53.112392, 700.0051},
    {TcE, 900, 68.786591, 900.0082},
    {TcE, 1000, 76.372826, 1000.0155},
    {TcK, -270, -6.457738, kNoInverse},
    {TcK, -200, -5.891404, -199.9592},
    {TcK, -100, -3.553631, -99.9916},
    {TcK, 0, 0.000000, 0.0000},
    {TcK, 100, 4.096230, 99.9689},
    {TcK, 300, 12.208566, 300.0138},
    {TcK, 500, 20.644286, 499.9541},
    {TcK, 800, 33.275380, 800.0168},
    {TcK, 1000, 41.275606, 999.9771},
    {TcK, 1300, 52.410275, 1299.9672},
    {TcK, 1372, 54.886364, 1372.0535},
    {TcN, -270, -4.345135, kNoInverse},
    {TcN, -200, -3.990376, -199.9735},
    {TcN, -100, -2.406811, -100.0001},
    {TcN, 0, 0.000000, 0.0000},
    {TcN, 100, 2.774124, 99.9846},
    {TcN, 300, 9.341152, 299.9910},
    {TcN, 600, 20.613107, 599.9981},
    {TcN, 800, 28.454520, 799.9977},
    {TcN, 1000, 36.255538, 1000.0074},
    {TcN, 1300, 47.512772, 1299.9613},
};

// The functions agree with the published values within 0.1 µV over every type's whole
// range, −270 °C included, where the terms of types T and E cancel; the check values are
// given to 1 nV.
constexpr double kEmfToleranceMv = 0.0001;

TEST(Thermocouple, EmfMatchesTheReferenceFunctions)
{
    for (const TEmfCheck& c : kEmfChecks)
        EXPECT_NEAR(TcEmf(c.Code, float(c.T)) * 1000.0, c.EmfMv, kEmfToleranceMv) << int(c.Code) << " at " << c.T;
}

// The inverse functions as published, in double precision: only the single-precision EMF
// argument (a few nV) separates them from the check values.
TEST(Thermocouple, TemperatureMatchesTheInverseFunctions)
{
    for (const TEmfCheck& c : kEmfChecks) {
        if (std::isnan(c.InverseT))
            continue;
        EXPECT_NEAR(TcTemperature(c.Code, float(c.EmfMv / 1000.0)), c.InverseT, 0.0005) << int(c.Code) << " at " << c.T;
    }
}

// An EMF beyond the published inverse function still gives a number, flagged: type K at
// −270 °C comes back as about −246 °C.
TEST(Thermocouple, InverseBeyondItsPublishedRangeIsFlagged)
{
    for (const TEmfCheck& c : kEmfChecks) {
        const TTcInverse inverse = TcInverse(c.Code, float(c.EmfMv / 1000.0));
        EXPECT_EQ(inverse.OutsideRange, std::isnan(c.InverseT)) << int(c.Code) << " at " << c.T;
    }
    const TTcInverse k270 = TcInverse(TcK, -0.006457738f);
    EXPECT_NEAR(k270.Temperature, -245.8, 0.1);
    EXPECT_TRUE(k270.OutsideRange);
    // the ends of each span are inside, a degree beyond them is not
    struct TEnds {
        uint8_t Code;
        double Low;
        double High;
    };
    for (const TEnds& e : {TEnds{TcR, -50, 1768.1}, TEnds{TcB, 250, 1820}, TEnds{TcJ, -210, 1200}, TEnds{TcT, -200, 400},
                           TEnds{TcK, -200, 1372}, TEnds{TcN, -200, 1300}, TEnds{TcA1, 0, 2500}, TEnds{TcL, -200, 800},
                           TEnds{TcM, -200, 100}}) {
        SCOPED_TRACE(int(e.Code));
        EXPECT_FALSE(TcInverse(e.Code, TcEmf(e.Code, float(e.Low))).OutsideRange);
        EXPECT_FALSE(TcInverse(e.Code, TcEmf(e.Code, float(e.High))).OutsideRange);
        EXPECT_TRUE(TcInverse(e.Code, TcEmf(e.Code, float(e.Low - 1.0))).OutsideRange);
        EXPECT_TRUE(TcInverse(e.Code, TcEmf(e.Code, float(e.High + 1.0))).OutsideRange);
    }
}

// t(E(t)) over each type's span, every half degree. The bound is the published error of
// the inverse fit plus what single precision adds where the type is least sensitive;
// the inverse functions of are coarse fits (about 1 °C near 0 °C).
TEST(Thermocouple, TemperatureInvertsEmfAcrossEachRange)
{
    struct TSpan {
        uint8_t Code;
        double Low;
        double High;
        double Bound;
    };
    const TSpan spans[] = {
        {TcR, -50, 1768, 0.03}, {TcS, -50, 1768, 0.04}, {TcB, 250, 1820, 0.04},
        {TcJ, -200, 1200, 0.06}, {TcT, -200, 400, 0.1}, {TcE, -200, 1000, 0.04},
        {TcK, -200, 1372, 0.07}, {TcN, -200, 1300, 0.07}, {TcA1, 0, 2500, 1.2},
        {TcA2, 0, 1800, 1.2}, {TcA3, 0, 1800, 1.2}, {TcL, -200, 800, 0.02}, {TcM, -200, 100, 0.06},
    };
    for (const TSpan& s : spans) {
        double worst = 0.0;
        double worstAt = s.Low;
        for (double t = s.Low; t <= s.High; t += 0.5) {
            const double error = std::abs(TcTemperature(s.Code, TcEmf(s.Code, float(t))) - t);
            if (error > worst) {
                worst = error;
                worstAt = t;
            }
        }
        EXPECT_LE(worst, s.Bound) << int(s.Code) << " worst at " << worstAt;
    }
}

// Neighbouring polynomials of E(t) join at their bounds to within what single precision
// leaves (0.12 µV for J at 760 °C, 0.04 µV between the two published L polynomials); a
// wrong range choice, or the type K exponential term missing above 0 °C (17.6 µV), shows
// as a step.
TEST(Thermocouple, EmfIsContinuousAtRangeBounds)
{
    struct TBound {
        uint8_t Code;
        float T;
    };
    const TBound bounds[] = {
        {TcR, 1064.18f}, {TcR, 1664.5f}, {TcS, 1064.18f}, {TcS, 1664.5f}, {TcB, 630.615f},
        {TcJ, 760.0f}, {TcT, 0.0f}, {TcE, 0.0f}, {TcK, 0.0f}, {TcN, 0.0f}, {TcL, 0.0f},
    };
    for (const TBound& b : bounds) {
        const float below = std::nextafter(b.T, -1e9f);
        const float above = std::nextafter(b.T, 1e9f);
        EXPECT_NEAR(TcEmf(b.Code, below), TcEmf(b.Code, above), 0.5e-6) << int(b.Code) << " at " << b.T;
    }
}

TEST(Thermocouple, TypesOutsideTheIecSet)
{
    // L: the two degree-8 polynomials of ГОСТ Р 8.585-2001 on either side of 0 °C.
    EXPECT_NEAR(TcEmf(TcL, -100.0f), -0.005641, 5e-7);
    EXPECT_NEAR(TcEmf(TcL, 100.0f), 0.006862, 5e-7);
    EXPECT_NEAR(TcTemperature(TcL, 0.006862f), 100.0, 0.01);
    EXPECT_EQ(TcEmf(TcR, 0.0f), 0.0f);
    // K at 100 °C includes the exponential term.
    EXPECT_NEAR(TcEmf(TcK, 100.0f), 0.004096, 5e-7);
    EXPECT_NEAR(TcTemperature(TcK, 0.004096f), 100.0, 0.05);
}

TEST(Thermocouple, TableCodeFollowsTheListText)
{
    // E(100 °C) in mV identifies the table a list code reaches.
    struct TCase {
        uint8_t List;
        uint8_t Table;
        double Emf100Mv;
    };
    const TCase cases[] = {
        {ListR, TcR, 0.647396}, {ListS, TcS, 0.645913}, {ListB, TcB, 0.033204},
        {ListN, TcN, 2.774124}, {ListK, TcK, 4.096230}, {ListT, TcT, 4.278519},
        {ListJ, TcJ, 5.268916}, {ListE, TcE, 6.318930}, {ListL, TcL, 6.862},
        {ListM, TcM, kNoInverse}, {ListA1, TcA1, kNoInverse}, {ListA2, TcA2, kNoInverse},
        {ListA3, TcA3, kNoInverse},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TcTableCode(c.List), c.Table) << StringText(130 + c.List).toStdString();
        if (!std::isnan(c.Emf100Mv)) {
            EXPECT_NEAR(TcEmf(TcTableCode(c.List), 100.0f) * 1000.0, c.Emf100Mv, 0.001) << int(c.List);
        }
    }
    EXPECT_EQ(TcTableCode(13), 13);
    EXPECT_EQ(TcTableCode(255), 255);
}

TEST(Thermocouple, FailuresAreErrorsNotInfinities)
{
    using TKind = TMetrologyError::TKind;
    auto kindOf = [](auto call) {
        try {
            call();
        } catch (const TMetrologyError& e) {
            return int(e.Kind());
        }
        return -1;
    };
    EXPECT_EQ(kindOf([] { TcEmf(13, 100.0f); }), int(TKind::InvalidOperation));
    EXPECT_EQ(kindOf([] { TcTemperature(200, 0.001f); }), int(TKind::InvalidOperation));
    EXPECT_NE(kindOf([] { TcEmf(TcT, 1e30f); }), -1);
    EXPECT_EQ(kindOf([] { TcEmf(TcK, std::numeric_limits<float>::quiet_NaN()); }), int(TKind::InvalidOperation));
}

TEST(Thermocouple, ToleranceByClassAtIntervalEnds)
{
    struct TCase {
        uint8_t List;
        uint8_t Class;
        double T;
        double Expected;    // kUndefined: no tolerance
    };
    const TCase cases[] = {
        // R and S, class 1: constant up to 1100 °C, then growing from 1100 °C.
        {ListR, 0, 0, 1.0}, {ListR, 0, 1100, 1.0}, {ListS, 0, 1200, 1.3}, {ListS, 0, 1600, 2.5},
        {ListR, 0, -0.1, kUndefined}, {ListR, 0, 1600.1, kUndefined},
        {ListR, 1, 600, 1.5}, {ListR, 1, 1000, 2.5}, {ListS, 2, 600, 4.0}, {ListS, 2, 1800, 9.0},
        {ListS, 2, 599.9, kUndefined},
        // B: class 2 excludes its lower end.
        {ListB, 0, 500, 2.0}, {ListB, 0, -40, 1.5}, {ListB, 1, 600, kUndefined}, {ListB, 1, 1000, 2.5},
        // N and K.
        {ListK, 1, 333, 2.5}, {ListK, 1, 400, 3.0}, {ListN, 0, 375, 1.5}, {ListN, 0, 1300, 5.2},
        {ListK, 2, -250, 3.75}, {ListK, 2, -167, 2.505}, {ListK, 2, 40, 2.5}, {ListK, 2, 40.1, kUndefined},
        {ListK, 0, -40.1, kUndefined},
        // T, J, E.
        {ListT, 0, 125, 0.5}, {ListT, 0, 350, 1.4}, {ListT, 1, 135, 1.0}, {ListT, 2, -66, 0.99},
        {ListT, 2, -65, 1.0}, {ListJ, 1, -1, kUndefined}, {ListJ, 1, 900, 6.75}, {ListJ, 2, -200, 3.0},
        {ListE, 0, 800, 3.2}, {ListE, 2, -167, 2.505}, {ListE, 1, 900.1, kUndefined},
        // L and M: class 1 excludes −200 °C; M is the same in every class.
        {ListL, 0, -200, kUndefined}, {ListL, 0, -100, 1.4}, {ListL, 0, 0, 1.3}, {ListL, 0, 100, 1.0},
        {ListL, 1, 360, 2.5}, {ListL, 1, 800, 6.0}, {ListL, 2, -200, 3.5}, {ListL, 2, -100, 2.5},
        {ListL, 2, 100, 2.5}, {ListM, 1, -100, 1.4}, {ListM, 2, 50, 1.0}, {ListM, 2, 150, kUndefined},
        // classes 2 and 3 from above 1000 °C.
        {ListA1, 0, 50, 1.0}, {ListA2, 1, 1000, kUndefined}, {ListA2, 1, 2000, 10.0},
        {ListA3, 2, 2500, 17.5}, {ListA3, 2, 2500.1, kUndefined},
        // A class above 3 takes the M values, whatever the type.
        {ListR, 3, 50, 1.0}, {ListK, 200, -100, 1.4}, {ListK, 3, 500, kUndefined},
        // Unknown type.
        {13, 0, 100, kUndefined},
    };
    for (const TCase& c : cases) {
        double tolerance = -1.0;
        const bool defined = TcTolerance(c.List, c.Class, c.T, tolerance);
        if (std::isnan(c.Expected)) {
            EXPECT_FALSE(defined) << int(c.List) << " class " << int(c.Class) << " at " << c.T;
            EXPECT_EQ(tolerance, -1.0);
        } else {
            EXPECT_TRUE(defined) << int(c.List) << " class " << int(c.Class) << " at " << c.T;
            EXPECT_NEAR(tolerance, c.Expected, 1e-9) << int(c.List) << " class " << int(c.Class) << " at " << c.T;
        }
    }
}

TEST(ReferenceThermocouple, SensitivityStepsAtThePairTemperatures)
{
    struct TCase {
        uint8_t Type;
        double T;
        double MicrovoltsPerDegree;
    };
    const TCase cases[] = {
        {1, 250, 9.1}, {1, 399.9, 9.1}, {1, 400, 9.6}, {1, 1000, 11.5}, {1, 1200, 12.1}, {1, 5000, 12.1},
        {0, -100, 9.7}, {0, 1150, 13.6}, {2, 2000, 11.7}, {2, 650, 6.0}, {3, 500, 0.0},
    };
    for (const TCase& c : cases)
        EXPECT_NEAR(RefTcSensitivity(c.Type, c.T), c.MicrovoltsPerDegree * 1e-6, 1e-15) << int(c.Type) << " at " << c.T;
}

TEST(ReferenceThermocouple, TemperatureFromTheNearestCertificatePoint)
{
    TRefThermocoupleCertRec certificate;
    certificate.Type = 1;   // S
    certificate.PointCount = 1;
    certificate.Table[0] = {9.587f, 1000.0f};
    EXPECT_NEAR(RefTcTemperature(certificate, 0.009600), 1000.0 + 0.013 / 0.0115, 1e-4);

    // Three points: the one nearest in EMF is used, with the sensitivity at its temperature.
    certificate.PointCount = 3;
    certificate.Table[1] = {5.239f, 600.0f};
    certificate.Table[2] = {11.951f, 1200.0f};
    EXPECT_NEAR(RefTcTemperature(certificate, 0.005300), 600.0 + 0.061 / 0.0102, 1e-3);
    EXPECT_NEAR(RefTcTemperature(certificate, 0.011900), 1200.0 - 0.051 / 0.0121, 1e-3);
    // Points beyond the count are not consulted.
    certificate.PointCount = 2;
    EXPECT_NEAR(RefTcTemperature(certificate, 0.011900), 1000.0 + 2.313 / 0.0115, 1e-3);

    // Equally near: the earlier point wins.
    TRefThermocoupleCertRec tie;
    tie.Type = 0;
    tie.PointCount = 2;
    tie.Table[0] = {4.0f, 500.0f};
    tie.Table[1] = {6.0f, 700.0f};
    EXPECT_NEAR(RefTcTemperature(tie, 0.005), 500.0 + 1.0 / 0.0109, 1e-3);
}

TEST(ReferenceThermocouple, UnusableCertificatesAreErrors)
{
    TRefThermocoupleCertRec certificate;
    certificate.Type = 1;
    certificate.PointCount = 0;
    try {
        RefTcTemperature(certificate, 0.001);
        ADD_FAILURE() << "a certificate without points gave a temperature";
    } catch (const TMetrologyError& e) {
        EXPECT_EQ(e.Kind(), TMetrologyError::TKind::EmptySet);
    }

    // A count beyond the ten stored pairs reads the ten.
    certificate.PointCount = 200;
    for (int i = 0; i < kRefTcMaxPoints; ++i)
        certificate.Table[size_t(i)] = {float(i + 1), float(100 * (i + 1) + 200)};
    EXPECT_NEAR(RefTcTemperature(certificate, 0.010), 1200.0, 1e-9);

    // An unknown reference type has no sensitivity.
    certificate.Type = 3;
    try {
        RefTcTemperature(certificate, 0.0105);
        ADD_FAILURE() << "an unknown type gave a temperature";
    } catch (const TMetrologyError& e) {
        EXPECT_EQ(e.Kind(), TMetrologyError::TKind::DivisionByZero);
    }
}

} // namespace
