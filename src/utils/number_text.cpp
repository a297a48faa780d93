#include "utils/number_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace numtext {
namespace {

std::string toChars(double value, std::chars_format format, int precision)
{
    // Large enough for any double in fixed notation with the precisions used here.
    std::vector<char> buffer(size_t(420 + precision));
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    return std::string(buffer.data(), result.ptr);
}

// Adds one unit in the last place to a string of decimal digits (and an
// optional point), carrying to the left.
void incrementDigits(std::string &digits)
{
    for (auto i = digits.size(); i-- > 0;) {
        char &c = digits[i];
        if (c == '.')
            continue;
        if (c == '9') {
            c = '0';
            continue;
        }
        ++c;
        return;
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

QString fixed(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (decimals < 0)
        decimals = 0;

    // to_chars rounds correctly but sends exact halves to even. Only a value
    // whose next digit comes out as 5 can be an exact half, so only then is the
    // exact expansion consulted (1074 digits are enough to hold any double).
    const double magnitude = std::fabs(value);
    const std::string probe = toChars(magnitude, std::chars_format::fixed, decimals + 1);
    std::string text;
    if (probe.back() != '5') {
        text = toChars(magnitude, std::chars_format::fixed, decimals);
    } else {
        const std::string exact = toChars(magnitude, std::chars_format::fixed, 1074);
        const auto point = exact.find('.');
        const size_t keep = point + (decimals > 0 ? size_t(decimals) + 1 : 0);
        text = exact.substr(0, keep);
        const char next = exact[point + size_t(decimals) + 1];
        if (next >= '5')
            incrementDigits(text);
    }
    // Every negative value keeps its sign, also one that rounds to zero
    // (-0.001 gives "-0.00"); negative zero is no negative value.
    if (value < 0)
        text.insert(text.begin(), '-');
    return QString::fromStdString(text);
}

QString shortest(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

} // namespace numtext
