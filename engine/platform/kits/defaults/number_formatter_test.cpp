/*
 * Checks the formatter from outside through ForPrices: a table of locales and prices with their
 * exact texts, then the inputs it has to refuse. The refusals share one string, which shows at the
 * end that none of them wrote to it.
 */
#include "engine/platform/kits/defaults/number_formatter.h"

#include <gtest/gtest.h>

#include <limits>

using Plinth::Kits::NumberFormatter;

TEST(NumberFormatter, WritesPricesAsTheLocaleDoes)
{
    struct Case
    {
        const char* locale;
        double price;
        const char* text;
    };
    // The pound and yen literals are closed before the number, because a hex escape would take the
    // digits after it as its own. The last row covers a carry from the cents into a new thousands
    // group.
    const Case cases[] = {
        {"en_US", 0.99, "$0.99"},
        {"en_US", 1234.5, "$1,234.50"},
        {"en_US", 1234567.0, "$1,234,567.00"},
        {"en_US", 0.0, "$0.00"},
        {"en_US", -2.5, "-$2.50"},
        {"en_GB", 1234.5, "\xC2\xA3" "1,234.50"},
        {"de_DE", 4.99, "4,99 \xE2\x82\xAC"},
        {"de_DE", 1234.5, "1.234,50 \xE2\x82\xAC"},
        {"fr_FR", 1234.5, "1.234,50 \xE2\x82\xAC"},
        {"ja_JP", 1200.0, "\xC2\xA5" "1,200"},
        {"ja_JP", 99.6, "\xC2\xA5" "100"},
        {"xx_YY", 2.0, "$2.00"},
        {"", 9.99, "$9.99"},
        {"en_US", 999.999, "$1,000.00"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.price));
        std::string text;
        ASSERT_TRUE(NumberFormatter::ForPrices(c.locale).StringFromNumber(c.price, text));
        EXPECT_EQ(text, c.text);
    }
}

TEST(NumberFormatter, RefusesWhatItCannotWrite)
{
    std::string text = "kept";
    NumberFormatter other = NumberFormatter::ForPrices("en_US");
    other.SetNumberStyle(1);
    EXPECT_FALSE(other.StringFromNumber(1.0, text));
    NumberFormatter older = NumberFormatter::ForPrices("en_US");
    older.SetFormatterBehavior(1000);
    EXPECT_FALSE(older.StringFromNumber(1.0, text));
    // 1e300 is finite, so it passes the first check and is refused by the limit on smallest units.
    for (double number : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e300})
        EXPECT_FALSE(NumberFormatter::ForPrices("en_US").StringFromNumber(number, text));
    EXPECT_EQ(text, "kept");
}
