#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "console/console.h"

namespace brivantelo {
namespace {

// Drops trailing zeros after a decimal point, and the point itself if nothing is left.
void trimFraction(std::string& digits) {
    if (digits.find('.') == std::string::npos) {
        return;
    }
    while (digits.back() == '0') {
        digits.pop_back();
    }
    if (digits.back() == '.') {
        digits.pop_back();
    }
}

// Seven significant digits with an exponent: 1E+07, 2.3328E+07, 1.5E-05.
std::string exponentForm(double magnitude) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6E", magnitude);
    std::string text = buffer;
    const auto e = text.find('E');
    std::string mantissa = text.substr(0, e);
    trimFraction(mantissa);
    const int exponent = std::stoi(text.substr(e + 1));
    std::snprintf(buffer, sizeof buffer, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return mantissa + buffer;
}

std::string fixedForm(double magnitude, int exponent) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(0, 6 - exponent), magnitude);
    std::string text = buffer;
    trimFraction(text);
    // BASIC writes fractions without the zero in front of the point: .5
    if (text.size() > 1 && text[0] == '0' && text[1] == '.') {
        text.erase(0, 1);
    }
    return text;
}

}  // namespace

int roundHalfEven(double value) {
    // nearbyint rounds in the current mode, which is to nearest with halves to even.
    const double rounded = std::nearbyint(value);
    if (!(rounded > INT_MIN)) {
        return INT_MIN;
    }
    if (!(rounded < INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(rounded);
}

std::string numberText(float value) {
    const double magnitude = std::fabs(static_cast<double>(value));
    const std::string sign = value < 0 ? "-" : " ";
    if (std::isnan(magnitude) || std::isinf(magnitude)) {
        return sign + "1.701412E+38";  // the largest single the PC knows; it never goes past
    }
    if (magnitude == 0) {
        return " 0";
    }
    // A whole number of at most seven digits is its own seven significant digits: the game's
    // cash, bets and labels, printed without going through the formatter.
    if (magnitude < 1e7 && magnitude == std::floor(magnitude)) {
        return sign + std::to_string(static_cast<long>(magnitude));
    }
    // Round to seven significant digits first, so that the form follows the printed value.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6E", magnitude);
    const int exponent = std::stoi(std::string(buffer).substr(std::string(buffer).find('E') + 1));
    if (exponent >= 7 || exponent < -7) {
        return sign + exponentForm(magnitude);
    }
    return sign + fixedForm(magnitude, exponent);
}

}  // namespace brivantelo
