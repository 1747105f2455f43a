#include "metrology/piecewise_polynomial.h"

float PiecewisePolynomial::Evaluate(float x) const
{
    int i = 0;
    while (i + 1 < RangeCount && !(x <= Ranges[std::size_t(i)].UpperBound))
        ++i;
    const TRange& range = Ranges[std::size_t(i)];
    // Each term is formed exactly (two singles multiply exactly in double) and added to
    // the single-precision sum before it is rounded back, as an extended-precision FPU
    // does with a single accumulator.
    float sum = 0.0f;
    float power = 1.0f;
    for (int j = 0; j <= range.Degree; ++j) {
        sum = float(double(sum) + double(range.Coeffs[std::size_t(j)]) * double(power));
        power *= x;
    }
    return sum;
}
