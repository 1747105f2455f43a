#pragma once
// A sensor characteristic as up to four polynomial ranges in one argument, with the
// coefficients as published (double precision). Shared by the thermocouple and the
// resistance-thermometer tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>

struct PiecewisePolynomial {
    static constexpr int kMaxRanges = 4;
    static constexpr int kMaxDegree = 15;      // the ITS-90 function B of the reference thermometer

    struct TRange {
        double UpperBound = 0.0;            // the range holds arguments up to and including it
        uint8_t Degree = 0;
        std::array<double, kMaxDegree + 1> Coeffs{};  // c0 .. c(Degree)
    };

    double LowerLimit = 0.0;                // nominal lower limit; recorded, not enforced
    uint8_t RangeCount = 0;
    std::array<TRange, kMaxRanges> Ranges{};

    // The first range whose upper bound is not below x (the last range takes everything
    // beyond), evaluated by Horner's rule in double precision. Where the terms of a
    // high-degree reference function cancel (type T near −270 °C), a sum held in single
    // precision drifts by tens of microvolts from the published values.
    double Evaluate(double x) const;
};

// Builders for the constant tables: Poly(lower limit, {Range(upper bound, {c0, c1, ...}), ...}).
// A list longer than the table form allows stops the compilation of a constexpr table.
namespace PolynomialTable {

inline constexpr double kAbove = std::numeric_limits<double>::infinity();

constexpr PiecewisePolynomial::TRange Range(double upperBound, std::initializer_list<double> coeffs)
{
    PiecewisePolynomial::TRange range;
    range.UpperBound = upperBound;
    range.Degree = uint8_t(coeffs.size() - 1);
    std::size_t j = 0;
    for (double c : coeffs)
        range.Coeffs[j++] = c;
    return range;
}

constexpr PiecewisePolynomial Poly(double lowerLimit, std::initializer_list<PiecewisePolynomial::TRange> ranges)
{
    PiecewisePolynomial table;
    table.LowerLimit = lowerLimit;
    table.RangeCount = uint8_t(ranges.size());
    std::size_t i = 0;
    for (const auto& range : ranges)
        table.Ranges[i++] = range;
    return table;
}

} // namespace PolynomialTable
