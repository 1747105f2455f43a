/*
 * Maps each error kind to a fixed Russian message for std::runtime_error and supplies checked
 * arithmetic that throws TMetrologyError instead of handing back NaN or infinity. CheckedDivide
 * and both CheckedFinite overloads pass their result through the shared Finite template, which
 * tells NaN apart from infinity.
 */
#include "metrology/metrology_error.h"

#include <cmath>

namespace {

const char* KindMessage(TMetrologyError::TKind kind)
{
    switch (kind) {
    case TMetrologyError::TKind::DivisionByZero: return "Деление на ноль";
    case TMetrologyError::TKind::InvalidOperation: return "Недопустимая операция";
    case TMetrologyError::TKind::Overflow: return "Переполнение";
    case TMetrologyError::TKind::EmptySet: return "Нет измерений";
    }
    // Reached only for a value outside the enumerators, which then gets an empty message.
    return "";
}

template <typename T>
T Finite(T value)
{
    if (std::isnan(value))
        throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
    if (std::isinf(value))
        throw TMetrologyError(TMetrologyError::TKind::Overflow);
    return value;
}

} // namespace

TMetrologyError::TMetrologyError(TKind kind) : std::runtime_error(KindMessage(kind)), ErrorKind(kind) {}

double CheckedDivide(double numerator, double denominator)
{
    if (denominator == 0.0)
        throw TMetrologyError(TMetrologyError::TKind::DivisionByZero);
    // A nonzero divisor can still overflow, as 1e308 / 1e-10 does, which Finite reports as
    // Overflow; 0/0 stops earlier as DivisionByZero.
    return Finite(numerator / denominator);
}

double CheckedSqrt(double value)
{
    // NaN is tested on its own because it fails value < 0.0 as well.
    if (value < 0.0 || std::isnan(value))
        throw TMetrologyError(TMetrologyError::TKind::InvalidOperation);
    return std::sqrt(value);
}

double CheckedFinite(double value) { return Finite(value); }
float CheckedFinite(float value) { return Finite(value); }
