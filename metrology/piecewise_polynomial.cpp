/*
 * Picks the range for an argument by scanning upper bounds, then sums that range's coefficients by
 * Horner's rule; a NaN argument falls through to the last range.
 */
#include "metrology/piecewise_polynomial.h"

double PiecewisePolynomial::Evaluate(double x) const
{
    int i = 0;
    while (i + 1 < RangeCount && !(x <= Ranges[std::size_t(i)].UpperBound))
        ++i;
    const TRange& range = Ranges[std::size_t(i)];
    double sum = range.Coeffs[range.Degree];
    for (int j = range.Degree - 1; j >= 0; --j)
        sum = sum * x + range.Coeffs[std::size_t(j)];
    return sum;
}
