#include "Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace hostdb {

namespace {

// The fixed form of a large value or a long decimal count runs to hundreds of characters: the
// buffer grows until the text fits.
template <typename Format>
std::string grownText(Format format)
{
    std::string buffer(64, '\0');
    for (;;) {
        const auto [end, error] = format(buffer.data(), buffer.data() + buffer.size());
        if (error == std::errc()) {
            buffer.resize(static_cast<size_t>(end - buffer.data()));
            return buffer;
        }
        buffer.resize(buffer.size() * 4);
    }
}

} // namespace

std::string NumberText(double value, int significant)
{
    return grownText([&](char *first, char *last) {
        return std::to_chars(first, last, value, std::chars_format::general, significant);
    });
}

std::string FixedText(double value, int decimals)
{
    return grownText([&](char *first, char *last) {
        return std::to_chars(first, last, value, std::chars_format::fixed, decimals);
    });
}

double ParseNumber(const std::string &text)
{
    double value = 0;
    const char *first = text.c_str();
    if (*first == '+')
        ++first;
    std::from_chars(first, text.c_str() + text.size(), value);
    return value;
}

namespace {

enum class Mode { Round, Trunc };

constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Works on the digits of the 15-significant-digit form.
double viaDigits(double x, int n, Mode mode)
{
    // to_chars/from_chars, never printf/strtod: those follow the process's C locale, and a
    // host running in a Brazilian locale would write and read "," as the decimal point.
    char buf[64];
    *std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::scientific, 14).ptr = '\0';
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::string digits;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // value = 0.digits x 10^(exponent + 1)
    const int keep = exponent + 1 + n;
    if (keep >= static_cast<int>(digits.size()))
        return ParseNumber(buf);
    if (keep < 0)
        return 0.0;
    std::string kept = digits.substr(0, static_cast<size_t>(keep));
    if (mode == Mode::Round && digits[static_cast<size_t>(keep)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9')
            kept[static_cast<size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<size_t>(i)];
    }
    if (kept.empty())
        return 0.0;
    std::string text = (negative ? "-" : "") + kept + "e" + std::to_string(exponent + 1 - keep);
    const double r = ParseNumber(text);
    return r == 0.0 ? 0.0 : r;
}

double adjust(double x, int n, Mode mode)
{
    if (!std::isfinite(x) || x == 0.0)
        return x == 0.0 ? 0.0 : x;
    // Past the range of doubles any count acts alike: the value unchanged, or 0 left of every
    // digit. Clamping keeps the digit arithmetic below from overflowing near INT_MAX.
    n = std::clamp(n, -kDecimalCountLimit, kDecimalCountLimit);
    if (n >= -15 && n <= 15) {
        const double scale = kPow10[n < 0 ? -n : n];
        const double s = n >= 0 ? x * scale : x / scale;
        const double a = std::fabs(s);
        if (a < 1e15) {
            const double whole = std::floor(a);
            const double frac = a - whole;
            // x and its 15-digit decimal form differ by far less than this; outside it both
            // land on the same result.
            const double tolerance = a * 1e-13 + 1e-300;
            const double boundary = mode == Mode::Round ? 0.5 : 0.0;
            const bool nearBoundary = std::fabs(frac - boundary) <= tolerance
                                      || (mode == Mode::Trunc && 1.0 - frac <= tolerance);
            if (!nearBoundary) {
                double r = mode == Mode::Round && frac > 0.5 ? whole + 1 : whole;
                if (r == 0.0)
                    return 0.0;
                r = std::copysign(r, x);
                return n >= 0 ? r / scale : r * scale;
            }
        }
    }
    return viaDigits(x, n, mode);
}

} // namespace

double RoundDecimal(double value, int decimals) { return adjust(value, decimals, Mode::Round); }
double TruncDecimal(double value, int decimals) { return adjust(value, decimals, Mode::Trunc); }

} // namespace hostdb
