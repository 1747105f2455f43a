#pragma once
// A sensor characteristic as up to four polynomial ranges in one argument, with
// single-precision coefficients. Shared by the thermocouple and the resistance-thermometer
// tables.

#include <array>
#include <cstdint>

struct PiecewisePolynomial {
    static constexpr int kMaxRanges = 4;
    static constexpr int kMaxDegree = 14;

    struct TRange {
        float UpperBound = 0.0f;            // the range holds arguments up to and including it
        uint8_t Degree = 0;
        std::array<float, kMaxDegree + 1> Coeffs{};   // c0 .. c(Degree)
    };

    float LowerLimit = 0.0f;                // nominal lower limit; recorded, not enforced
    uint8_t RangeCount = 0;
    std::array<TRange, kMaxRanges> Ranges{};

    // The first range whose upper bound is not below x (the last range takes everything
    // beyond), evaluated as the sum of cj·x^j with x^j built by repeated multiplication
    // and the sum held in single precision: the laboratory's reference values are
    // computed that way, digit for digit.
    float Evaluate(float x) const;
};
