#pragma once

// Numbers as text the way a locale writes them. Only the behaviour the providers use is here: the
// 10.4 behaviour (1040) in currency style (2), for the locales the sandbox's products carry.

#include <string>

namespace Plinth
{
namespace Kits
{
class NumberFormatter
{
public:
    static constexpr int c_behavior10_4 = 1040;
    static constexpr int c_currencyStyle = 2;

    // The formatter of prices in the locale: the 10.4 behaviour in currency style.
    static NumberFormatter ForPrices(const std::string& locale)
    {
        NumberFormatter formatter;
        formatter.SetFormatterBehavior(c_behavior10_4);
        formatter.SetNumberStyle(c_currencyStyle);
        formatter.SetLocale(locale);
        return formatter;
    }

    void SetFormatterBehavior(int behavior) { m_behavior = behavior; }
    void SetNumberStyle(int style) { m_style = style; }
    // A locale identifier such as "en_US"; one the formatter does not know writes as "en_US".
    void SetLocale(const std::string& locale) { m_locale = locale; }

    // False (and `out` untouched) for a behaviour or style the formatter does not have, and for a
    // number that is not finite or too large to count in the currency's smallest unit.
    bool StringFromNumber(double number, std::string& out) const;

private:
    int m_behavior = 0;
    int m_style = 0;
    std::string m_locale;
};
} // namespace Kits
} // namespace Plinth
