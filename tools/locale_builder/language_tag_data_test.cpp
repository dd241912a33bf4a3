// Language tags over the real locale data: the blobs are built from content/locale/ into a temporary
// folder, which is mounted the way the game mounts its content, and the engine loads them on first need.
#include "tools/locale_builder/locale_builder.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/language_tag.h"
#include "engine/core/locale_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Plinth::Locale::IETF::LanguageTag;
using Plinth::Locale::UN_M49::LookupTable;

namespace
{

class LocaleDataEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "plinth-tags-XXXXXX").string();
        m_folder = mkdtemp(pattern.data());
        std::string error;
        ASSERT_TRUE(
            LocaleBuilder::BuildLocaleFolder(PLINTH_LOCALE_SOURCES, (m_folder / "locale").string(), &error))
            << error;
        auto* files = new Plinth::FileSystem_Direct();
        files->Initialise(m_folder.c_str(), true);
        FileManager::GetInstance()->AddSystem(files, 1, 0);
    }
    void TearDown() override
    {
        FileManager::GetInstance()->ClearSystems();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

private:
    fs::path m_folder;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LocaleDataEnvironment);

std::string Join(const std::vector<LanguageTag::Subtag>& subtags)
{
    std::string text;
    for (const LanguageTag::Subtag& subtag : subtags)
        text += "-" + std::string(subtag.text);
    return text;
}

// The tag written out again, subtags joined by "-".
std::string Write(const LanguageTag& tag)
{
    std::string text = tag.GetLanguage();
    for (const char* part : {tag.GetExtLang(), tag.GetScript(), tag.GetRegion()})
        if (*part)
            text += std::string("-") + part;
    text += Join(tag.GetVariants());
    for (const auto& [singleton, values] : tag.GetExtensions())
        text += "-" + std::string(1, singleton) + Join(values);
    if (!tag.GetPrivateUse().empty())
        text += "-x" + Join(tag.GetPrivateUse());
    return text;
}

LanguageTag Tag(const char* text)
{
    LanguageTag tag;
    EXPECT_TRUE(tag.Parse(text)) << text;
    return tag;
}

} // namespace

TEST(LanguageTagData, ParsesAndCanonicalises)
{
    struct Case
    {
        const char* text;
        const char* canonical;
        const char* identity;
    };
    const Case cases[] = {
        {"iw-IL", "he-IL", nullptr},
        {"in", "id", nullptr},
        {"JI", "yi", nullptr},
        {"mo-MD", "ro-MD", nullptr},
        {"de-DD-1996-1901", "de-DE-1901-1996", nullptr}, // deprecated region, variants sorted
        {"en-BU", "en-MM", nullptr},
        {"ja-Latn-hepburn-heploc", "ja-Latn-alalc97-hepburn", nullptr},
        {"zh-yue-HK", "yue-HK", nullptr}, // extlang with its prefix becomes the language
        {"zh-cmn-Hans-CN", "cmn-Hans-CN", nullptr},
        {"ar-cmn", "ar-cmn", nullptr},        // ... but not under another language
        {"zh-cmn-Hans", "cmn-Hans", nullptr}, // a redundant tag swapped whole
        {"zh-Hans", "zh-Hans", nullptr},      // redundant without a preferred value
        {"zh-min-nan", "nan", nullptr},       // the registry's preferred value wins over the table
        {"i-klingon", "tlh", nullptr},
        {"art-lojban", "jbo", nullptr},
        {"en-GB-oed", "en-GB-oxendict", nullptr},
        {"cel-gaulish", "cel-gaulish", "cel-gaulish"}, // no preferred value: the grandfathered table
        {"zh-min", "zh-min", "zh-min"},
        {"EN-us-x-B-a", "EN-us-x-a-B", nullptr},
    };
    for (const Case& item : cases)
    {
        const LanguageTag tag = Tag(item.text);
        EXPECT_EQ(Write(tag), item.canonical) << item.text;
        if (item.identity)
        {
            EXPECT_STREQ(tag.GetGrandfatheredIdentity(), item.identity) << item.text;
        }
        else
        {
            EXPECT_EQ(tag.GetGrandfatheredIdentity(), nullptr) << item.text;
        }
    }
}

TEST(LanguageTagData, GuessesLikelySubtags)
{
    struct Case
    {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"en", "en-Latn-US"},
        {"fr-CA", "fr-Latn-CA"},
        {"pt", "pt-Latn-BR"},
        {"pt-PT", "pt-Latn-PT"}, // no pt_PT entry: the language alone, the region stays
        {"zh", "zh-Hans-CN"},
        {"zh-TW", "zh-Hant-TW"},   // language_region
        {"zh-Hant", "zh-Hant-TW"}, // language_script
        {"zh-yue", "yue-Hant-HK"}, // canonicalised first
        {"sr-ME", "sr-Latn-ME"},
        {"ko-Zzzz-ZZ", "ko-Kore-KR"}, // unknown script and region are replaced
        {"tlh-Cyrl", "tlh-Cyrl-RU"},  // und_script for a language without an entry
        {"ja-Hani-TW", "ja-Hani-TW"}, // complete already
        {"tlh", "tlh"},               // nothing known
        {"ar-x-test", "ar-Arab-EG-x-test"},
    };
    for (const Case& item : cases)
    {
        LanguageTag tag = Tag(item.text);
        tag.GuessMissingSubtags();
        EXPECT_EQ(Write(tag), item.expanded) << item.text;
    }
}

TEST(LanguageTagData, RegionContainment)
{
    LookupTable& regions = LookupTable::GetInstance();
    ASSERT_TRUE(regions.EnsureLoaded());
    struct Case
    {
        const char* outer;
        const char* inner;
        bool contains;
    };
    const Case cases[] = {
        {"419", "MX", true},  {"419", "mx", true},  {"419", "BR", true},  {"419", "013", true},
        {"003", "MX", true},  {"019", "CA", true},  {"001", "JP", true},  {"150", "FR", true},
        {"419", "US", false}, {"419", "ES", false}, {"155", "GB", false}, {"FR", "CA", false},
        {"CA", "CA", true},   {"419", "XX", false},
    };
    for (const Case& item : cases)
    {
        const bool contains =
            regions.RegionAContainsB(regions.ToRegionCode(item.outer), regions.ToRegionCode(item.inner));
        EXPECT_EQ(contains, item.contains) << item.outer << " > " << item.inner;
        // Matching holds either way round.
        EXPECT_EQ(regions.RegionCodesMatch(item.inner, item.outer), item.contains)
            << item.outer << " ~ " << item.inner;
    }

    EXPECT_FALSE(regions.RegionAContainsB(regions.ToRegionCode("MX"), regions.ToRegionCode("419")));

    // A Latin-American Spanish table serves Mexico, and the other way round.
    EXPECT_EQ(Tag("es-MX").CountRemovalsRequired(Tag("es-419")), 0u);
    EXPECT_EQ(Tag("es-419").CountRemovalsRequired(Tag("es-MX")), 0u);
    EXPECT_EQ(Tag("es-ES").CountRemovalsRequired(Tag("es-419")), LanguageTag::CannotFulfil);
}

TEST(LanguageTagData, SelectsTheBestShippedLanguage)
{
    struct Case
    {
        std::vector<const char*> shipped;
        const char* device;
        const char* chosen; // null for none
    };
    const std::vector<const char*> game = {"en", "fr", "de", "es",      "it",      "pt",
                                           "ru", "ja", "ko", "zh-Hans", "zh-Hant", "ar"};
    const Case cases[] = {
        {{"en", "fr"}, "fr-CA", "fr"}, // a Canadian-French device picks French
        {{"en", "fr"}, "fr", "fr"},
        {{"en", "fr"}, "en-AU", "en"},
        {{"en", "fr"}, "de-DE", nullptr},
        {{"en", "fr-CA", "fr"}, "fr", "fr"}, // FR and CA do not contain each other
        {{"en", "fr-CA", "fr"}, "fr-CA", "fr-CA"},
        {game, "zh-TW", "zh-Hant"},
        {game, "zh-HK", "zh-Hant"},
        {game, "zh-CN", "zh-Hans"},
        {game, "zh", "zh-Hans"},
        {game, "zh-SG", "zh-Hans"},
        {game, "pt-PT", "pt"},
        {game, "ar-SA", "ar"},
        {game, "ja-JP", "ja"},
        {game, "ko-KR", "ko"},
        {game, "ru-UA", "ru"},
        {game, "iw-IL", nullptr},
        {{"es", "es-419", "en"}, "es-MX", "es-419"},
        {{"es", "es-419", "en"}, "es-AR", "es-419"},
        {{"es", "es-419", "en"}, "es-ES", "es"},
        {{"es", "es-419", "en"}, "es", "es"},
        {{"en", "en-US", "en-GB"}, "en-US", "en-US"}, // the exact tag beats its truncation
        {{"en", "en-US", "en-GB"}, "en-CA", "en"},
        {{"en", "en-Latn"}, "en-US", "en-Latn"},  // equal counts: the more specific candidate
        {{"es-419", "es-MX"}, "es-MX", "es-419"}, // equal counts and specificity: the earlier one
    };
    for (const Case& item : cases)
    {
        std::vector<LanguageTag> shipped;
        for (const char* text : item.shipped)
            shipped.push_back(Tag(text));
        const LanguageTag* chosen =
            Tag(item.device).SelectBestTag(shipped.data(), shipped.data() + shipped.size());
        EXPECT_EQ(chosen ? chosen->GetText() : std::string("(none)"), item.chosen ? item.chosen : "(none)")
            << item.device;
    }
}
