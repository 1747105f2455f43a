#pragma once
// The one error the metrology raises. Floating-point arithmetic does not stop by itself
// on a zero divisor or a root of a negative number, so every such place checks and
// throws; the evaluation catches the error and marks the point as not determined.

#include <stdexcept>

class TMetrologyError : public std::runtime_error
{
public:
    enum class TKind {
        DivisionByZero,     // equal signal limits, zero R0 or Rттв, zero sensitivity
        InvalidOperation,   // root of a negative number, an unknown table code, NaN
        Overflow,           // a result beyond the range of the number type
        EmptySet,           // a mean of no readings, a certificate without points
    };

    explicit TMetrologyError(TKind kind);

    TKind Kind() const noexcept { return ErrorKind; }

private:
    TKind ErrorKind;
};

// numerator / denominator; a zero denominator raises DivisionByZero.
double CheckedDivide(double numerator, double denominator);

// Square root; a negative argument raises InvalidOperation.
double CheckedSqrt(double value);

// The value itself when it is a finite number; NaN raises InvalidOperation and an
// infinity raises Overflow, so no such value leaves the metrology.
double CheckedFinite(double value);
float CheckedFinite(float value);
