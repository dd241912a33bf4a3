#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
namespace Locale
{
namespace IETF
{

namespace RFC5646
{
class SubTagRegistry;
}

// A BCP 47 language tag. Subtags keep the case they were written in; every comparison ignores case.
// Parsing, guessing and matching load the locale data on first need; without it nothing is swapped,
// canonicalised or guessed, and regions match only as identical texts.
class LanguageTag
{
public:
    // A variant, extension value or private-use value: up to 8 characters.
    struct Subtag
    {
        char text[9];
    };
    using Variant = Subtag;
    using Extension = Subtag;
    using PrivateUse = Subtag;

    struct GrandfatherLookup
    {
        const char* tag;
        bool keepIdentity;
        const char* language;
        const char* extlang;
        const char* variant;
    };

    static constexpr uint32_t CannotFulfil = 0xFFFFFFFFu;

    LanguageTag() { Clear(); }

    // False for text the grammar does not cover; what was parsed up to there stays in the tag.
    bool Parse(const char* text);
    bool Parse(const std::string& text) { return Parse(text.c_str()); }
    void Clear();
    void Canonicalize();
    // Fills a missing script and region (and a "Zzzz" or "ZZ" one) from the likely-subtags data.
    void GuessMissingSubtags();

    // The candidate in [first, last) that needs the fewest subtags dropped from this tag (after guessing
    // its missing subtags), the more specific and then the earlier one on ties; null when none can serve.
    const LanguageTag* SelectBestTag(const LanguageTag* first, const LanguageTag* last) const;
    // How many subtags must be dropped from the end of this tag for the candidate to match it, or
    // CannotFulfil.
    uint32_t CountRemovalsRequired(const LanguageTag& candidate) const;
    uint32_t GetSpecificityRanking() const;
    bool CanFulfil(const LanguageTag& candidate) const
    {
        return CountRemovalsRequired(candidate) != CannotFulfil;
    }

    const std::string& GetText() const { return m_text; }
    // The grandfathered tag text when the tag came from a grandfathered row that keeps its identity.
    const char* GetGrandfatheredIdentity() const { return m_grandfathered; }
    const char* GetLanguage() const { return m_language; }
    const char* GetExtLang() const { return m_extlang; }
    const char* GetScript() const { return m_script; }
    const char* GetRegion() const { return m_region; }
    const std::vector<Variant>& GetVariants() const { return m_variants; }
    const std::map<char, std::vector<Extension>>& GetExtensions() const { return m_extensions; }
    const std::vector<PrivateUse>& GetPrivateUse() const { return m_privateUse; }

    static const GrandfatherLookup IrregularGrandfathered[];
    static const unsigned int IrregularGrandfatheredCount;
    static const GrandfatherLookup RegularGrandfathered[];
    static const unsigned int RegularGrandfatheredCount;

private:
    friend class RFC5646::SubTagRegistry;

    bool ParseGrandfathered(const GrandfatherLookup* table, unsigned int count, const char* text);
    bool ParsePrivateUseTag(const char*& cursor);
    bool ParseLangTag(const char*& cursor);
    bool ParseExtension(const char*& cursor);
    bool ParsePrivateUse(const char*& cursor);

    std::string m_text;
    const char* m_grandfathered;
    char m_language[9];
    char m_extlang[4];
    char m_script[5];
    char m_region[4];
    std::vector<Variant> m_variants;
    std::map<char, std::vector<Extension>> m_extensions;
    std::vector<PrivateUse> m_privateUse;
};

} // namespace IETF
} // namespace Locale
} // namespace Plinth
