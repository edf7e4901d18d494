#pragma once
// Decimal rounding of binary floating-point amounts, as the host database computes on exact
// decimals: the value's decimal form of 15 significant digits is rounded (halves away from
// zero) or truncated at the given number of decimals (negative: left of the point).

#include <string>

namespace hostdb {

// Decimal counts beyond this many places either way act as this many (a double has no digits
// farther out), as the host database treats any count however large.
inline constexpr int kDecimalCountLimit = 400;

double RoundDecimal(double value, int decimals = 0);
double TruncDecimal(double value, int decimals = 0);

// Number text with "." as the decimal point whatever the process's locale.
std::string NumberText(double value, int significant = 15);
std::string FixedText(double value, int decimals);
double ParseNumber(const std::string &text);

} // namespace hostdb
