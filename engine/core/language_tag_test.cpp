// Language tags with no locale data mounted: the grammar, the grandfathered tables and matching by
// truncation alone. The same behaviour over the real data is tested beside the locale builder.
#include "engine/core/language_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Plinth::Locale::IETF::LanguageTag;

namespace
{

std::string Join(const std::vector<LanguageTag::Subtag>& subtags)
{
    std::string text;
    for (const LanguageTag::Subtag& subtag : subtags)
        text += (text.empty() ? "" : ",") + std::string(subtag.text);
    return text;
}

// "language/extlang/script/region/variants/extensions/private use", extensions as "a:v1,v2;b:v3".
std::string Describe(const LanguageTag& tag)
{
    std::string extensions;
    for (const auto& [singleton, values] : tag.GetExtensions())
        extensions += (extensions.empty() ? "" : ";") + std::string(1, singleton) + ":" + Join(values);
    return std::string(tag.GetLanguage()) + "/" + tag.GetExtLang() + "/" + tag.GetScript() + "/" +
           tag.GetRegion() + "/" + Join(tag.GetVariants()) + "/" + extensions + "/" +
           Join(tag.GetPrivateUse());
}

LanguageTag Tag(const char* text)
{
    LanguageTag tag;
    EXPECT_TRUE(tag.Parse(text)) << text;
    return tag;
}

} // namespace

TEST(LanguageTag, ParsesTheGrammar)
{
    struct Case
    {
        const char* text;
        const char* parsed; // Describe() of the result, or null when the parse fails
    };
    const Case cases[] = {
        {"EN-us", "EN///us///"},
        {"en-Latn-GB", "en//Latn/GB///"},
        {"zh-yue-Hant-HK", "zh/yue/Hant/HK///"},
        {"es-419", "es///419///"},
        {"de-CH-1996-1901", "de///CH/1901,1996//"}, // variants sorted
        {"sl-rozaj-biske-1994", "sl////1994,biske,rozaj//"},
        {"fr-1a2b", "fr////1a2b//"}, // a 4-character variant starting with a digit
        {"en-a-bcd-x-y", "en/////a:bcd/y"},
        {"EN-US-U-ca-gregory-B-zz", "EN///US//b:zz;u:ca,gregory/"}, // singletons lower-cased, values sorted
        {"en-x-private-A", "en//////A,private"},
        {"x-abc", "//////abc"},
        {"X-whatever-1", "//////1,whatever"},
        {"abcdefgh", "abcdefgh//////"},
        // Failures
        {"en-gb-", nullptr},
        {"e", nullptr},
        {"", nullptr},
        {"-en", nullptr},
        {"en--US", nullptr},
        {"abcdefghi", nullptr},
        {"en-12", nullptr},
        {"en-x", nullptr},
        {"en-a-b", nullptr},         // an extension value needs 2 to 8 characters
        {"en-a-bcd-a-efg", nullptr}, // a repeated singleton
        {"en-x-abcdefghi", nullptr},
        {"12-US", nullptr},
        {"en_US", nullptr},
        {"en-US\xff", nullptr},
    };
    for (const Case& item : cases)
    {
        LanguageTag tag;
        const bool parsed = tag.Parse(item.text);
        EXPECT_EQ(parsed, item.parsed != nullptr) << item.text;
        if (parsed && item.parsed)
        {
            EXPECT_EQ(Describe(tag), item.parsed) << item.text;
        }
        EXPECT_EQ(tag.GetText(), item.text);
    }

    // A failure leaves what was parsed before the fault.
    LanguageTag partial;
    EXPECT_FALSE(partial.Parse("en-US-!"));
    EXPECT_STREQ(partial.GetLanguage(), "en");
    EXPECT_STREQ(partial.GetRegion(), "US");

    // Input of any length is walked once and stored within the subtag buffers.
    std::string many = "en";
    for (int i = 0; i < 2000; ++i)
        many += "-v" + std::to_string(10000 + i);
    EXPECT_EQ(Tag(many.c_str()).GetVariants().size(), 2000u);
    EXPECT_FALSE(LanguageTag().Parse(std::string(100000, 'a')));
    EXPECT_FALSE(LanguageTag().Parse(nullptr));
}

TEST(LanguageTag, GrandfatheredTagsWithoutARegistry)
{
    struct Case
    {
        const char* text;
        const char* parsed;
        const char* identity;
    };
    const Case cases[] = {
        {"i-klingon", "tlh//////", "i-klingon"},
        {"I-KLINGON", "tlh//////", "i-klingon"},
        {"zh-min-nan", "nan//////", "zh-min-nan"},
        {"zh-min", "zh/min/////", "zh-min"},
        {"cel-gaulish", "cel////gaulish//", "cel-gaulish"},
        {"en-GB-oed", "en//////", "en-gb-oed"},
        {"sgn-BE-FR", "sfb//////", "sgn-BE-FR"},
        {"i-enochian", "//////", "i-enochian"},
        {"i-default", "//////", nullptr},
    };
    for (const Case& item : cases)
    {
        const LanguageTag tag = Tag(item.text);
        EXPECT_EQ(Describe(tag), item.parsed) << item.text;
        if (item.identity)
        {
            EXPECT_STREQ(tag.GetGrandfatheredIdentity(), item.identity) << item.text;
        }
        else
        {
            EXPECT_EQ(tag.GetGrandfatheredIdentity(), nullptr) << item.text;
        }
    }
    // Only the whole text is grandfathered.
    EXPECT_FALSE(LanguageTag().Parse("i-klingon-x"));
    EXPECT_EQ(Tag("zh-min-TW").GetGrandfatheredIdentity(), nullptr);
}

TEST(LanguageTag, CountsRemovalsFromTheEnd)
{
    const uint32_t Fail = LanguageTag::CannotFulfil;
    struct Case
    {
        const char* request;
        const char* candidate;
        uint32_t removals;
    };
    const Case cases[] = {
        {"EN-us", "en-US", 0},
        {"EN-us", "en", 1},
        {"en-US", "en-GB", Fail},
        {"en", "en-US", Fail}, // the candidate may not be more specific
        {"en", "fr", Fail},
        {"en-Latn-US", "en", 2},
        {"en-Latn-US", "en-Latn", 1},
        {"en-Latn-US", "en-US", Fail}, // Latn cannot drop from between language and region
        {"de-1901-1996", "de-1901", 1},
        {"de-1901-1996", "de-1996", Fail},
        {"en-a-bcd-x-y", "en", 2},
        {"en-a-bcd-x-y", "en-a-bcd", 1},
        {"en-a-bcd-b-ef", "en-a-bcd", 1},   // the greater singleton goes first
        {"en-a-bcd-b-ef", "en-b-ef", Fail}, // ... and a kept one keeps everything before it
        {"en-x-y", "en-x-z", Fail},
        {"en-x-y", "en-x-Y", 0},
        {"zh-min", "zh", 1}, // a grandfathered identity on one side only is no shortcut
        {"zh", "zh-yue", Fail},
        {"i-klingon", "I-Klingon", 0}, // both sides carrying it match at once
        {"i-klingon", "tlh", 0},
        {"en-419", "en-MX", Fail}, // without the region table only identical texts match
        {"en-mx", "en-MX", 0},
    };
    for (const Case& item : cases)
    {
        const LanguageTag request = Tag(item.request);
        const LanguageTag candidate = Tag(item.candidate);
        EXPECT_EQ(request.CountRemovalsRequired(candidate), item.removals)
            << item.request << " vs " << item.candidate;
        EXPECT_EQ(request.CanFulfil(candidate), item.removals != Fail)
            << item.request << " vs " << item.candidate;
    }
}

TEST(LanguageTag, SelectsTheBestCandidate)
{
    const std::vector<LanguageTag> shipped = {Tag("en"), Tag("fr-CA"), Tag("fr"), Tag("de-DE")};
    struct Case
    {
        const char* device;
        int chosen; // index into shipped, -1 for none
    };
    const Case cases[] = {
        {"fr", 2}, {"fr-CA", 1}, {"fr-FR", 2}, {"en-GB", 0}, {"de", -1}, {"de-DE-1996", 3}, {"ja", -1},
    };
    for (const Case& item : cases)
    {
        const LanguageTag* chosen =
            Tag(item.device).SelectBestTag(shipped.data(), shipped.data() + shipped.size());
        const int index = chosen ? static_cast<int>(chosen - shipped.data()) : -1;
        EXPECT_EQ(index, item.chosen) << item.device;
    }

    // Equal counts and specificity: the earlier candidate.
    const std::vector<LanguageTag> twins = {Tag("en-us"), Tag("EN-US")};
    EXPECT_EQ(Tag("en-US").SelectBestTag(twins.data(), twins.data() + 2), &twins[0]);
    EXPECT_EQ(Tag("en").SelectBestTag(twins.data(), twins.data()), nullptr);

    EXPECT_EQ(Tag("zh-yue-Hant-HK-1996-a-bc-x-p").GetSpecificityRanking(), 7u);
}
