/*
 * Converts between thermocouple temperature and EMF, and rates thermocouples against permissible
 * deviations. Two code spaces meet here. TcTableCode maps a list code to the table code that
 * indexes the polynomial tables and span arrays, and kTolRowOfListCode maps it to a deviation row.
 * TcEmf evaluates the forward table in mV and returns volts, adding an exponential term for type
 * K. TcTemperature evaluates the inverse table, and TcInverse also flags an EMF outside the span
 * by running TcEmf at the span ends. A reference thermocouple with a certificate is converted from
 * its nearest certificate point through a stepwise sensitivity.
 */
#include "metrology/thermocouple.h"

#include "metrology/metrology_error.h"
#include "metrology/piecewise_polynomial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace PolynomialTable;

namespace {

// EMF in mV from t in °C, by table code. R, S, B, J, T, E, K and N are the ITS-90
// reference functions of IEC 60584-1, L and M those of ГОСТ Р 8.585-2001.
constexpr PiecewisePolynomial kEmfTables[kTcTypeCount] = {
    // R
    Poly(-50.0, {
        Range(1064.18, {0.000000000000E+00, 0.528961729765E-02, 0.139166589782E-04, -0.238855693017E-07, 0.356916001063E-10, -0.462347666298E-13, 0.500777441034E-16, -0.373105886191E-19, 0.157716482367E-22, -0.281038625251E-26}),
        Range(1664.5, {0.295157925316E+01, -0.252061251332E-02, 0.159564501865E-04, -0.764085947576E-08, 0.205305291024E-11, -0.293359668173E-15}),
        Range(kAbove, {0.152232118209E+03, -0.268819888545E+00, 0.171280280471E-03, -0.345895706453E-07, -0.934633971046E-14}),
    }),
    // S
    Poly(-50.0, {
        Range(1064.18, {0.000000000000E+00, 0.540313308631E-02, 0.125934289740E-04, -0.232477968689E-07, 0.322028823036E-10, -0.331465196389E-13, 0.255744251786E-16, -0.125068871393E-19, 0.271443176145E-23}),
        Range(1664.5, {0.132900444085E+01, 0.334509311344E-02, 0.654805192818E-05, -0.164856259209E-08, 0.129989605174E-13}),
        Range(kAbove, {0.146628232636E+03, -0.258430516752E+00, 0.163693574641E-03, -0.330439046987E-07, -0.943223690612E-14}),
    }),
    // B
    Poly(0.0, {
        Range(630.615, {0.000000000000E+00, -0.246508183460E-03, 0.590404211710E-05, -0.132579316360E-08, 0.156682919010E-11, -0.169445292400E-14, 0.629903470940E-18}),
        Range(kAbove, {-0.389381686210E+01, 0.285717474700E-01, -0.848851047850E-04, 0.157852801640E-06, -0.168353448640E-09, 0.111097940130E-12, -0.445154310330E-16, 0.989756408210E-20, -0.937913302890E-24}),
    }),
    // J
    Poly(-210.0, {
        Range(760.0, {0.000000000000E+00, 0.503811878150E-01, 0.304758369300E-04, -0.856810657200E-07, 0.132281952950E-09, -0.170529583370E-12, 0.209480906970E-15, -0.125383953360E-18, 0.156317256970E-22}),
        Range(kAbove, {0.296456256810E+03, -0.149761277860E+01, 0.317871039240E-02, -0.318476867010E-05, 0.157208190040E-08, -0.306913690560E-12}),
    }),
    // T
    Poly(-270.0, {
        Range(0.0, {0.000000000000E+00, 0.387481063640E-01, 0.441944343470E-04, 0.118443231050E-06, 0.200329735540E-07, 0.901380195590E-09, 0.226511565930E-10, 0.360711542050E-12, 0.384939398830E-14, 0.282135219250E-16, 0.142515947790E-18, 0.487686622860E-21, 0.107955392700E-23, 0.139450270620E-26, 0.797951539270E-30}),
        Range(kAbove, {0.000000000000E+00, 0.387481063640E-01, 0.332922278800E-04, 0.206182434040E-06, -0.218822568460E-08, 0.109968809280E-10, -0.308157587720E-13, 0.454791352900E-16, -0.275129016730E-19}),
    }),
    // E
    Poly(-270.0, {
        Range(0.0, {0.000000000000E+00, 0.586655087080E-01, 0.454109771240E-04, -0.779980486860E-06, -0.258001608430E-07, -0.594525830570E-09, -0.932140586670E-11, -0.102876055340E-12, -0.803701236210E-15, -0.439794973910E-17, -0.164147763550E-19, -0.396736195160E-22, -0.558273287210E-25, -0.346578420130E-28}),
        Range(kAbove, {0.000000000000E+00, 0.586655087100E-01, 0.450322755820E-04, 0.289084072120E-07, -0.330568966520E-09, 0.650244032700E-12, -0.191974955040E-15, -0.125366004970E-17, 0.214892175690E-20, -0.143880417820E-23, 0.359608994810E-27}),
    }),
    // K
    Poly(-270.0, {
        Range(0.0, {0.000000000000E+00, 0.394501280250E-01, 0.236223735980E-04, -0.328589067840E-06, -0.499048287770E-08, -0.675090591730E-10, -0.574103274280E-12, -0.310888728940E-14, -0.104516093650E-16, -0.198892668780E-19, -0.163226974860E-22}),
        Range(kAbove, {-0.176004136860E-01, 0.389212049750E-01, 0.185587700320E-04, -0.994575928740E-07, 0.318409457190E-09, -0.560728448890E-12, 0.560750590590E-15, -0.320207200030E-18, 0.971511471520E-22, -0.121047212750E-25}),
    }),
    // N
    Poly(-270.0, {
        Range(0.0, {0.000000000000E+00, 0.261591059620E-01, 0.109574842280E-04, -0.938411115540E-07, -0.464120397590E-10, -0.263033577160E-11, -0.226534380030E-13, -0.760893007910E-16, -0.934196678350E-19}),
        Range(kAbove, {0.000000000000E+00, 0.259293946010E-01, 0.157101418800E-04, 0.438256272370E-07, -0.252611697940E-09, 0.643118193390E-12, -0.100634715190E-14, 0.997453389920E-18, -0.608632456070E-21, 0.208492293390E-24, -0.306821961510E-28}),
    }),
    //
    Poly(0.0, {
        Range(kAbove, {0.00071564736, 0.011951905, 1.6672626e-5, -2.8287808e-8, 2.839784e-11, -1.8505007e-14, 7.363212e-18, -1.6148878e-21, 1.4901679e-25}),
    }),
    //
    Poly(0.0, {
        Range(kAbove, {-0.00010850558, 0.011642292, 2.128029e-5, -4.4258403e-8, 5.565206e-11, -4.380131e-14, 2.022839e-17, -4.9354042e-21, 4.8119845e-25}),
    }),
    //
    Poly(0.0, {
        Range(kAbove, {-0.00010649133, 0.011686475, 1.8022158e-5, -3.3436997e-8, 3.708169e-11, -2.5748445e-14, 1.0301893e-17, -2.0735944e-21, 1.467845e-25}),
    }),
    // L
    Poly(-200.0, {
        Range(0.0, {-5.8952242e-5, 0.0633915, 6.759296e-5, 2.0672566e-7, 5.5720886e-9, 5.713386e-11, 3.2995592e-13, 9.923242e-16, 1.2079584e-18}),
        Range(kAbove, {-1.8656952e-5, 0.06331097, 6.0153092e-5, -8.0073136e-8, 9.694607e-11, -3.604729e-14, -2.4694774e-16, 4.288034e-19, -2.0725297e-22}),
    }),
    // M
    Poly(-200.0, {
        Range(kAbove, {2.445556e-6, 0.042638917, 5.0348393e-5, -4.4974485e-8}),
    }),
};

// t in °C from EMF in mV, by table code: the inverse functions of the same standards.
// For R and S the second range hands over where the more accurate third one begins.
constexpr PiecewisePolynomial kTemperatureTables[kTcTypeCount] = {
    // R
    Poly(-0.226, {
        Range(1.923, {0.0000000E+00, 1.8891380E+02, -9.3835290E+01, 1.3068619E+02, -2.2703580E+02, 3.5145659E+02, -3.8953900E+02, 2.8239471E+02, -1.2607281E+02, 3.1353611E+01, -3.3187769E+00}),
        Range(11.361, {1.334584505E+01, 1.472644573E+02, -1.844024844E+01, 4.031129726E+00, -6.249428360E-01, 6.468412046E-02, -4.458750426E-03, 1.994710149E-04, -5.313401790E-06, 6.481976217E-08}),
        Range(19.739, {-8.199599416E+01, 1.553962042E+02, -8.342197663E+00, 4.279433549E-01, -1.191577910E-02, 1.492290091E-04}),
        Range(kAbove, {3.406177836E+04, -7.023729171E+03, 5.582903813E+02, -1.952394635E+01, 2.560740231E-01}),
    }),
    // S
    Poly(-0.235, {
        Range(1.874, {0.00000000E+00, 1.84949460E+02, -8.00504062E+01, 1.02237430E+02, -1.52248592E+02, 1.88821343E+02, -1.59085941E+02, 8.23027880E+01, -2.34181944E+01, 2.79786260E+00}),
        Range(10.332, {1.291507177E+01, 1.466298863E+02, -1.534713402E+01, 3.145945973E+00, -4.163257839E-01, 3.187963771E-02, -1.291637500E-03, 2.183475087E-05, -1.447379511E-07, 8.211272125E-09}),
        Range(17.536, {-8.087801117E+01, 1.621573104E+02, -8.536869453E+00, 4.719686976E-01, -1.441693666E-02, 2.081618890E-04}),
        Range(kAbove, {5.333875126E+04, -1.235892298E+04, 1.092657613E+03, -4.265693686E+01, 6.247205420E-01}),
    }),
    // B
    Poly(0.291, {
        Range(2.431, {9.8423321E+01, 6.9971500E+02, -8.4765304E+02, 1.0052644E+03, -8.3345952E+02, 4.5508542E+02, -1.5523037E+02, 2.9886750E+01, -2.4742860E+00}),
        Range(kAbove, {2.1315071E+02, 2.8510504E+02, -5.2742887E+01, 9.9160804E+00, -1.2965303E+00, 1.1195870E-01, -6.0625199E-03, 1.8661696E-04, -2.4878585E-06}),
    }),
    // J
    Poly(-8.095, {
        Range(0.0, {0.0000000E+00, 1.9528268E+01, -1.2286185E+00, -1.0752178E+00, -5.9086933E-01, -1.7256713E-01, -2.8131513E-02, -2.3963370E-03, -8.3823321E-05}),
        Range(42.919, {0.000000E+00, 1.978425E+01, -2.001204E-01, 1.036969E-02, -2.549687E-04, 3.585153E-06, -5.344285E-08, 5.099890E-10}),
        Range(kAbove, {-3.11358187E+03, 3.00543684E+02, -9.94773230E+00, 1.70276630E-01, -1.43033468E-03, 4.73886084E-06}),
    }),
    // T
    Poly(-5.603, {
        Range(0.0, {0.0000000E+00, 2.5949192E+01, -2.1316967E-01, 7.9018692E-01, 4.2527777E-01, 1.3304473E-01, 2.0241446E-02, 1.2668171E-03}),
        Range(kAbove, {0.000000E+00, 2.592800E+01, -7.602961E-01, 4.637791E-02, -2.165394E-03, 6.048144E-05, -7.293422E-07}),
    }),
    // E
    Poly(-8.825, {
        Range(0.0, {0.0000000E+00, 1.6977288E+01, -4.3514970E-01, -1.5859697E-01, -9.2502871E-02, -2.6084314E-02, -4.1360199E-03, -3.4034030E-04, -1.1564890E-05}),
        Range(kAbove, {0.0000000E+00, 1.7057035E+01, -2.3301759E-01, 6.5435585E-03, -7.3562749E-05, -1.7896001E-06, 8.4036165E-08, -1.3735879E-09, 1.0629823E-11, -3.2447087E-14}),
    }),
    // K
    Poly(-5.891, {
        Range(0.0, {0.0000000E+00, 2.5173462E+01, -1.1662878E+00, -1.0833638E+00, -8.9773540E-01, -3.7342377E-01, -8.6632643E-02, -1.0450598E-02, -5.1920577E-04}),
        Range(20.644, {0.000000E+00, 2.508355E+01, 7.860106E-02, -2.503131E-01, 8.315270E-02, -1.228034E-02, 9.804036E-04, -4.413030E-05, 1.057734E-06, -1.052755E-08}),
        Range(kAbove, {-1.318058E+02, 4.830222E+01, -1.646031E+00, 5.464731E-02, -9.650715E-04, 8.802193E-06, -3.110810E-08}),
    }),
    // N
    Poly(-3.99, {
        Range(0.0, {0.0000000E+00, 3.8436847E+01, 1.1010485E+00, 5.2229312E+00, 7.2060525E+00, 5.8488586E+00, 2.7754916E+00, 7.7075166E-01, 1.1582665E-01, 7.3138868E-03}),
        Range(20.613, {0.00000E+00, 3.86896E+01, -1.08267E+00, 4.70205E-02, -2.12169E-06, -1.17272E-04, 5.39280E-06, -7.98156E-08}),
        Range(kAbove, {1.972485E+01, 3.300943E+01, -3.915159E-01, 9.855391E-03, -1.274371E-04, 7.767022E-07}),
    }),
    //
    Poly(0.0, {
        Range(kAbove, {0.9643027, 79.49509, -4.999031, 0.6341776, -0.04744097, 0.0021811337, -5.832423e-5, 8.2433723e-7, -4.592848e-9}),
    }),
    //
    Poly(0.0, {
        Range(kAbove, {1.1196429, 80.5694, -6.2279124, 0.9337015, -0.08260805, 0.004411098, -0.0001361055, 2.2183851e-6, -1.4527698e-8}),
    }),
    //
    Poly(0.0, {
        Range(kAbove, {0.8769216, 81.48323, -5.9344172, 0.869934, -0.07679769, 0.0041814386, -0.0001343967, 2.342409e-6, -1.6988727e-8}),
    }),
    // L
    Poly(-9.488, {
        Range(0.0, {0.00011573067, 15.884573, 0.040458553, 0.3170064, 0.1666128, 0.051946957, 0.009528888, 0.0010301283, 6.065443e-5, 1.5131878e-6}),
        Range(kAbove, {0.0072069424, 15.775525, -0.2261183, 0.009428675, -0.00035394655, 1.0050886e-5, -1.9323679e-7, 2.381689e-9, -1.7130655e-11, 5.485733e-14}),
    }),
    // M
    Poly(-6.154, {
        Range(kAbove, {0.0034309211, 23.467222, -0.6558255, 0.0412909, -0.0027388118, 0.0017280607, -0.00017121279, -7.076594e-5, 2.0236457e-6, 1.6123573e-6}),
    }),
};

// Position of the K entry in kEmfTables, the only table TcEmf corrects.
constexpr uint8_t kTableCodeK = 6;

// The temperature span in °C of each published inverse function, by table code; the EMF
// limits are E(t) at its ends (the EMF limits printed beside the coefficients are rounded).
constexpr double kInverseLowerTemperature[kTcTypeCount] = {
    -50.0, -50.0, 250.0, -210.0, -200.0, -200.0, -200.0, -200.0, 0.0, 0.0, 0.0, -200.0, -200.0,
};
// Indexed by table code, like the lower ends. TcInverse turns both ends into EMF through TcEmf;
// for example, table code 6 spans −200..1372 °C.
constexpr double kInverseUpperTemperature[kTcTypeCount] = {
    1768.1, 1768.1, 1820.0, 1200.0, 400.0, 1000.0, 1372.0, 1300.0, 2500.0, 1800.0, 1800.0, 800.0, 100.0,
};
// Half a microvolt: an EMF at a limit, rounded, is still inside.
constexpr double kInverseLimitSlackMv = 0.0005;

// Table code by list code.
constexpr uint8_t kTableCodeOfListCode[kTcTypeCount] = {0, 1, 2, 7, 6, 4, 3, 5, 11, 12, 8, 9, 10};

void CheckTableCode(uint8_t tableCode)
{
    // Guards every index into the arrays of kTcTypeCount entries.
    if (tableCode >= kTcTypeCount)
        throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
}

// ---------------------------------------------------------------------------
// Permissible deviations. One segment of a tolerance cell gives c + k·|t − t0| from its
// lower end, included unless open, up to and including its upper end.

struct TToleranceSegment {
    double Low;
    // When true, Low belongs to the preceding segment instead of this one.
    bool LowOpen;
    double High;
    double Constant;
    // °C of tolerance per °C of distance from Origin.
    double Slope;
    // The point the distance is measured from: 0 for Fixed and Proportional, and the lower end for
    // GrowingAbove.
    double Origin;
};

constexpr bool kClosed = false;
constexpr bool kOpen = true;

constexpr TToleranceSegment Fixed(double low, bool lowOpen, double high, double value)
{
    // Slope 0, so the tolerance is the same across the segment.
    return {low, lowOpen, high, value, 0.0, 0.0};
}
// c + k·|t|
constexpr TToleranceSegment Proportional(double low, bool lowOpen, double high, double constant, double slope)
{
    return {low, lowOpen, high, constant, slope, 0.0};
}
// c + k·(t − low) above an open lower end
constexpr TToleranceSegment GrowingAbove(double low, double high, double constant, double slope)
{
    // GrowingAbove(1100, 1600, 1.0, 0.003) continues the Fixed 1.0 below it and reaches 1.0 +
    // 0.003·500 = 2.5 at 1600 °C.
    return {low, kOpen, high, constant, slope, low};
}

// One deviation table per group of types; kTolRowCount sizes kCells.
enum TolRow { RowRS, RowB, RowNK, RowT, RowJ, RowE, RowL, RowM, RowA, kTolRowCount };

// Tolerance row by list code.
constexpr TolRow kTolRowOfListCode[kTcTypeCount] = {RowRS, RowRS, RowB, RowNK, RowNK, RowT, RowJ,
                                                    RowE, RowL, RowM, RowA, RowA, RowA};

// Segments of each row and class (tolerance classes 1, 2, 3).
const std::vector<TToleranceSegment>& ToleranceCell(TolRow row, int cls)
{
    // Built once, on first use, and searched in order so the first segment holding t wins.
    // Adjacent segments share an end that the later one opens, so the end belongs to the earlier
    // one. R/S class index 1 gives 1.5 at 600 °C and 0.0025·1000 = 2.5 at 1000 °C. Cells leave
    // gaps, e.g. R/S class index 0 below 0 °C, and there TcTolerance returns false.
    static const std::vector<TToleranceSegment> kCells[kTolRowCount][3] = {
        // R, S
        {{Fixed(0, kClosed, 1100, 1.0), GrowingAbove(1100, 1600, 1.0, 0.003)},
         {Fixed(0, kClosed, 600, 1.5), Proportional(600, kOpen, 1600, 0, 0.0025)},
         {Fixed(600, kClosed, 800, 4.0), Proportional(800, kOpen, 1800, 0, 0.005)}},
        // B
        {{Fixed(-40, kClosed, 375, 1.5), Proportional(375, kOpen, 750, 0, 0.004)},
         {Proportional(600, kOpen, 1800, 0, 0.0025)},
         {Fixed(600, kClosed, 800, 4.0), Proportional(800, kOpen, 1800, 0, 0.005)}},
        // N, K
        {{Fixed(-40, kClosed, 375, 1.5), Proportional(375, kOpen, 1300, 0, 0.004)},
         {Fixed(-40, kClosed, 333, 2.5), Proportional(333, kOpen, 1300, 0, 0.0075)},
         {Proportional(-250, kClosed, -167, 0, 0.015), Fixed(-167, kOpen, 40, 2.5)}},
        // T
        {{Fixed(-40, kClosed, 125, 0.5), Proportional(125, kOpen, 350, 0, 0.004)},
         {Fixed(-40, kClosed, 135, 1.0), Proportional(135, kOpen, 400, 0, 0.0075)},
         {Proportional(-200, kClosed, -66, 0, 0.015), Fixed(-66, kOpen, 40, 1.0)}},
        // J
        {{Fixed(-40, kClosed, 375, 1.5), Proportional(375, kOpen, 750, 0, 0.004)},
         {Fixed(0, kClosed, 333, 2.5), Proportional(333, kOpen, 900, 0, 0.0075)},
         {Proportional(-200, kClosed, -66, 0, 0.015), Fixed(-66, kOpen, 40, 1.0)}},
        // E
        {{Fixed(-40, kClosed, 375, 1.5), Proportional(375, kOpen, 800, 0, 0.004)},
         {Fixed(-40, kClosed, 333, 2.5), Proportional(333, kOpen, 900, 0, 0.0075)},
         {Proportional(-200, kClosed, -167, 0, 0.015), Fixed(-167, kOpen, 40, 2.5)}},
        // L
        {{Proportional(-200, kOpen, 0, 1.3, 0.001), Fixed(0, kOpen, 100, 1.0)},
         {Fixed(-40, kClosed, 360, 2.5), Proportional(360, kOpen, 800, 0, 0.0075)},
         {Proportional(-200, kClosed, -100, 1.5, 0.01), Fixed(-100, kOpen, 100, 2.5)}},
        // M: the same in every class
        {{Proportional(-200, kOpen, 0, 1.3, 0.001), Fixed(0, kOpen, 100, 1.0)},
         {Proportional(-200, kOpen, 0, 1.3, 0.001), Fixed(0, kOpen, 100, 1.0)},
         {Proportional(-200, kOpen, 0, 1.3, 0.001), Fixed(0, kOpen, 100, 1.0)}},
        //
        {{Proportional(-200, kOpen, 0, 1.3, 0.001), Fixed(0, kOpen, 100, 1.0)},
         {Proportional(1000, kOpen, 2500, 0, 0.005)},
         {Proportional(1000, kOpen, 2500, 0, 0.007)}},
    };
    // cls must be 0..2; TcTolerance maps larger class codes to 0 before calling.
    return kCells[row][cls];
}

bool SegmentHolds(const TToleranceSegment& s, double t)
{
    // Proportional(600, kOpen, 1600, …) holds 1600 but not 600.
    return (s.LowOpen ? t > s.Low : t >= s.Low) && t <= s.High;
}

// ---------------------------------------------------------------------------
// Reference thermocouples: sensitivity in µV/°C from the temperature of each pair on.

struct TSensitivityStep {
    // Lower end in °C from which this pair applies, up to the next pair's temperature.
    double Temperature;
    // In µV/°C; RefTcSensitivity scales it by 1e-6 to V/°C.
    double Sensitivity;
};

const std::vector<TSensitivityStep>& SensitivitySteps(uint8_t refType)
{
    // Indexed by reference type 0 R, 1 S, 2 B; each list rises in temperature, which the forward
    // scan in RefTcSensitivity relies on.
    static const std::vector<TSensitivityStep> kSteps[3] = {
        // R
        {{300, 9.7}, {400, 10.4}, {500, 10.9}, {600, 11.4}, {700, 11.8}, {800, 12.3}, {900, 12.8},
         {1000, 13.2}, {1100, 13.6}, {1200, 13.9}},
        // S
        {{300, 9.1}, {400, 9.6}, {500, 9.9}, {600, 10.2}, {700, 10.5}, {800, 10.9}, {900, 11.2},
         {1000, 11.5}, {1100, 11.8}, {1200, 12.1}},
        // B
        {{600, 6}, {700, 6.8}, {800, 7.6}, {900, 8.5}, {1000, 9.1}, {1100, 9.8}, {1200, 10.4},
         {1300, 10.9}, {1400, 11.3}, {1500, 11.6}, {1600, 11.7}, {1700, 11.7}},
    };
    // refType must be 0..2; RefTcSensitivity returns 0 before this for a larger one.
    return kSteps[refType];
}

} // namespace

uint8_t TcTableCode(uint8_t listCode)
{
    // List code 4 maps to table code 6 (K) and list code 3 to 7 (N). A list code past the table
    // passes through unchanged, so CheckTableCode rejects it at the next conversion.
    return listCode < kTcTypeCount ? kTableCodeOfListCode[listCode] : listCode;
}

float TcEmf(uint8_t tableCode, float t)
{
    CheckTableCode(tableCode);
    const double x = t;
    // The table works in mV, with t widened to double.
    double millivolts = kEmfTables[tableCode].Evaluate(x);
    // The correction applies only above 0 °C. It peaks at t = 126.9686 °C, where d = 0 and exactly
    // 0.1185976 mV is added, and falls off as exp(−k·d²) on either side.
    if (tableCode == kTableCodeK && x > 0.0) {
        // The type K function above 0 °C carries an exponential term besides the polynomial.
        const double d = x - 126.9686;
        millivolts += 0.118597600000E+00 * std::exp(-0.118343200000E-03 * d * d);
    }
    // a value beyond single precision is an overflow, not an infinity
    return CheckedFinite(float(millivolts * 0.001));
}

float TcTemperature(uint8_t tableCode, float emfVolts)
{
    CheckTableCode(tableCode);
    // Volts in, mV to the table: 0.004 V is evaluated at 4 mV. The span is not checked here.
    const double millivolts = double(emfVolts) * 1000.0;
    return CheckedFinite(float(kTemperatureTables[tableCode].Evaluate(millivolts)));
}

TTcInverse TcInverse(uint8_t tableCode, float emfVolts)
{
    TTcInverse inverse;
    // Runs first, so CheckTableCode rejects a bad code before it indexes the span arrays below.
    inverse.Temperature = TcTemperature(tableCode, emfVolts);
    const double millivolts = double(emfVolts) * 1000.0;
    // The span ends pass through float volts in TcEmf and back to mV, so they carry
    // single-precision rounding.
    const double low = 1000.0 * double(TcEmf(tableCode, float(kInverseLowerTemperature[tableCode])));
    const double high = 1000.0 * double(TcEmf(tableCode, float(kInverseUpperTemperature[tableCode])));
    // Inside means within [low − 0.0005, high + 0.0005] mV: 0.0004 mV past the upper end is still
    // inside, 0.0006 mV past it is outside. The temperature is returned either way.
    inverse.OutsideRange = millivolts < low - kInverseLimitSlackMv || millivolts > high + kInverseLimitSlackMv;
    return inverse;
}

bool TcTolerance(uint8_t listCode, uint8_t classCode, double t, double& tolerance)
{
    // tolerance is left untouched on every false return.
    if (listCode >= kTcTypeCount)
        return false;
    // A class beyond the three known takes the values of type M.
    const TolRow row = classCode > 2 ? RowM : kTolRowOfListCode[listCode];
    // Every class code above 2 uses row M at class index 0, whatever the list code.
    const int cls = classCode > 2 ? 0 : classCode;
    // Example: list code 4 with class code 1 at 500 °C falls in Proportional(333, kOpen, 1300, 0,
    // 0.0075) and gives 3.75 °C. At 200 °C the Fixed 2.5 segment applies, and at 1400 °C no
    // segment holds.
    for (const TToleranceSegment& s : ToleranceCell(row, cls)) {
        if (SegmentHolds(s, t)) {
            tolerance = s.Constant + s.Slope * std::abs(t - s.Origin);
            return true;
        }
    }
    return false;
}

double RefTcSensitivity(uint8_t refType, double t)
{
    // Types past B have no steps and give 0.
    if (refType > 2)
        return 0.0;
    const auto& steps = SensitivitySteps(refType);
    size_t i = 0;
    // Stops at the last step whose temperature is at or below t. Below the first step the first
    // value is used, and above the last step the last: R at 650 °C gives 11.4 µV/°C, returned as
    // 1.14e-5, and at 250 °C gives 9.7.
    while (i + 1 < steps.size() && !(steps[i + 1].Temperature > t))
        ++i;
    return steps[i].Sensitivity * 1e-6;
}

double RefTcTemperature(const TRefThermocoupleCertRec& certificate, double emfVolts)
{
    // The cap keeps the scan inside Table; a certificate without points throws.
    const int count = std::min<int>(certificate.PointCount, kRefTcMaxPoints);
    if (count == 0)
        throw TMetrologyError(TMetrologyError::TKind::EmptySet);
    // Each Table row holds EMF in mV in column 0 and its temperature in °C in column 1.
    const double millivolts = emfVolts * 1000.0;
    // The point nearest in EMF; on a tie the earlier one.
    int nearest = 0;
    double nearestDistance = std::abs(millivolts - double(certificate.Table[0][0]));
    for (int i = 1; i < count; ++i) {
        const double distance = std::abs(millivolts - double(certificate.Table[size_t(i)][0]));
        // A strict comparison keeps the earlier point on a tie.
        if (distance < nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    const double pointEmf = certificate.Table[size_t(nearest)][0];
    const double pointTemperature = certificate.Table[size_t(nearest)][1];
    // Taken at the certificate point's temperature, not at the measured one; a type above 2 gives
    // 0, and CheckedDivide then throws.
    const double sensitivity = RefTcSensitivity(certificate.Type, pointTemperature);
    // 1000·S turns V/°C into mV/°C. Example: a type S point at 10.0 mV and 1000 °C has S = 0.0115
    // mV/°C, so 0.01023 V gives 1000 + 0.23/0.0115 = 1020 °C.
    return CheckedFinite(pointTemperature + CheckedDivide(millivolts - pointEmf, 1000.0 * sensitivity));
}
