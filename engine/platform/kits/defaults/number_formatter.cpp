/*
 * Turns a number into a price text in three steps: the locale picks a row of the format table, the
 * amount is rounded to a whole count of the currency's smallest unit, and the text is built from
 * that integer. The output is assigned last, so a refusal on the way leaves the caller's string as
 * it was.
 */
#include "engine/platform/kits/defaults/number_formatter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Plinth
{
namespace Kits
{
namespace
{
struct CurrencyFormat
{
    const char* locale;
    // Written before the number, or after it with a blank between.
    const char* symbol;
    bool symbolFirst;
    char grouping;
    char decimal;
    int decimals;
};

const CurrencyFormat c_formats[] = {
    {"en_US", "$", true, ',', '.', 2},
    {"en_GB", "\xC2\xA3", true, ',', '.', 2},
    {"de_DE", "\xE2\x82\xAC", false, '.', ',', 2},
    {"fr_FR", "\xE2\x82\xAC", false, '.', ',', 2},
    {"ja_JP", "\xC2\xA5", true, ',', '.', 0},
};

const CurrencyFormat& FormatOf(const std::string& locale)
{
    for (const CurrencyFormat& format : c_formats)
    {
        if (locale == format.locale)
            return format;
    }
    // An unknown or empty locale falls back to the first row, so "en_US" has to stay first in the
    // table.
    return c_formats[0];
}
} // namespace

bool NumberFormatter::StringFromNumber(double number, std::string& out) const
{
    if (m_behavior != c_behavior10_4 || m_style != c_currencyStyle || !std::isfinite(number))
        return false;
    const CurrencyFormat& format = FormatOf(m_locale);
    const double scale = format.decimals == 2 ? 100.0 : 1.0;
    const double scaled = std::fabs(number) * scale;
    // Beyond 2^53 the smallest units are no longer whole numbers.
    if (scaled > 9007199254740992.0)
        return false;
    // Rounding before the split lets a carry reach the whole part: 999.999 scales to 99999.9,
    // rounds to 100000 and writes as 1,000.00.
    const uint64_t units = static_cast<uint64_t>(std::llround(scaled));
    const uint64_t whole = format.decimals == 2 ? units / 100 : units;

    std::string digits = std::to_string(whole);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // The digits left, this one included, decide the separator: "1234" has three left at index
        // 1, which gives "1,234".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += format.grouping;
        grouped += digits[i];
    }
    if (format.decimals == 2)
    {
        const unsigned cents = static_cast<unsigned>(units % 100);
        grouped += format.decimal;
        grouped += static_cast<char>('0' + cents / 10);
        grouped += static_cast<char>('0' + cents % 10);
    }
    // An amount that rounds to zero drops its sign, so -0.001 writes as "$0.00".
    const bool negative = number < 0.0 && units != 0;
    std::string text = negative ? "-" : "";
    if (format.symbolFirst)
        text += format.symbol + grouped;
    else
        text += grouped + " " + format.symbol;
    out = std::move(text);
    return true;
}
} // namespace Kits
} // namespace Plinth
