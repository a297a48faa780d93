#pragma once

#include <QString>

// The two texts in which the program shows real numbers.
namespace numtext {

// Fixed-point with `decimals` digits after the point. Rounding is judged on the
// exact stored binary value, and exact halves go away from zero:
// 6.25 -> "6.3", 234.5 -> "235", 0.125 -> "0.13", but 2.675 -> "2.67"
// (the double nearest to 2.675 lies just below it).
QString fixed(double value, int decimals);

// The shortest text that reads back to the same double, always with at least
// one digit after the point: 20.0, 0.25, 3.53.
QString shortest(double value);

} // namespace numtext
