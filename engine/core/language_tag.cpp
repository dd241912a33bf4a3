/*
 * Parses a language tag from text into separate subtags, then scores how well one tag satisfies
 * another. Parse clears the object, tries the fixed whole-tag tables, then a tag of private use
 * alone, then the general grammar, and finally canonicalizes and sorts the lists. The helpers
 * share a cursor that moves only past text they accept, so anything left over makes Parse refuse
 * the tag. Matching relies on that sorting: CountRemovalsRequired walks both tags from the most
 * specific end, and SelectBestTag uses its counts to choose among candidates.
 */
#include "engine/core/language_tag.h"

#include "engine/core/locale_data.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace Plinth
{
namespace Locale
{
namespace IETF
{

// Whole-tag forms from before the subtag grammar, matched against the entire remaining text. Identity is
// kept where no plain tag means the same thing, so that two such tags still recognise each other.
const LanguageTag::GrandfatherLookup LanguageTag::IrregularGrandfathered[] = {
    {"en-gb-oed", true, "en", nullptr, nullptr},     {"i-ami", true, "ami", nullptr, nullptr},
    {"i-bnn", true, "bnn", nullptr, nullptr},        {"i-default", false, nullptr, nullptr, nullptr},
    {"i-enochian", true, nullptr, nullptr, nullptr}, {"i-hak", true, "hak", nullptr, nullptr},
    {"i-klingon", true, "tlh", nullptr, nullptr},    {"i-lux", true, "lb", nullptr, nullptr},
    {"i-mingo", true, nullptr, nullptr, nullptr},    {"i-navajo", true, "nv", nullptr, nullptr},
    {"i-pwn", true, "pwn", nullptr, nullptr},        {"i-tao", true, "tao", nullptr, nullptr},
    {"i-tay", true, "tay", nullptr, nullptr},        {"i-tsu", true, "tsu", nullptr, nullptr},
    {"sgn-BE-FR", true, "sfb", nullptr, nullptr},    {"sgn-BE-NL", true, "vgt", nullptr, nullptr},
    {"sgn-CH-DE", true, "sgg", nullptr, nullptr},
};
// Taken from the array itself, so a row added above is searched without a second edit.
const unsigned int LanguageTag::IrregularGrandfatheredCount =
    sizeof(IrregularGrandfathered) / sizeof(IrregularGrandfathered[0]);

// These must be tried before the general grammar, which would accept some of them with another
// meaning: "no-bok" would read as language "no" with extlang "bok", and "art-lojban" as language
// "art" with a variant, instead of "nb" and "jbo".
const LanguageTag::GrandfatherLookup LanguageTag::RegularGrandfathered[] = {
    {"art-lojban", true, "jbo", nullptr, nullptr}, {"cel-gaulish", true, "cel", nullptr, "gaulish"},
    {"no-bok", true, "nb", nullptr, nullptr},      {"no-nyn", true, "nn", nullptr, nullptr},
    {"zh-guoyu", true, "cmn", nullptr, nullptr},   {"zh-hakka", true, "hak", nullptr, nullptr},
    {"zh-min", true, "zh", "min", nullptr},        {"zh-min-nan", true, "nan", nullptr, nullptr},
    {"zh-xiang", true, "hsn", nullptr, nullptr},
};
const unsigned int LanguageTag::RegularGrandfatheredCount =
    sizeof(RegularGrandfathered) / sizeof(RegularGrandfathered[0]);

namespace
{

using RFC5646::SubTagRegistry;

// Compares plain ASCII ranges, so the answer does not depend on the C locale and bytes above 127
// are never letters.
bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsAlphaNumeric(char c)
{
    return IsAlpha(c) || IsDigit(c);
}

// Length of the subtag at `at` when it is made of `accept` characters and ends at "-" or the end; 0 when a
// character of another kind interrupts it.
template <typename Accept>
unsigned int SubtagLength(const char* at, Accept accept)
{
    unsigned int length = 0;
    while (at[length] && at[length] != '-')
    {
        // An empty subtag, as in "en--US", also gives 0, so callers need a single length check to
        // turn down both cases.
        if (!accept(at[length]))
            return 0;
        ++length;
    }
    return length;
}

bool IsAllAlpha(const char* at, unsigned int length)
{
    for (unsigned int i = 0; i < length; ++i)
        if (!IsAlpha(at[i]))
            return false;
    return true;
}

bool IsAllDigits(const char* at, unsigned int length)
{
    for (unsigned int i = 0; i < length; ++i)
        if (!IsDigit(at[i]))
            return false;
    return true;
}

// Text longer than the buffer is cut to capacity - 1 characters and is always terminated. Capacity
// must be at least 1, since the subtraction is unsigned.
void CopyText(char* out, unsigned int capacity, const char* text, unsigned int length)
{
    const unsigned int kept = std::min(length, capacity - 1);
    std::memcpy(out, text, kept);
    out[kept] = 0;
}

LanguageTag::Subtag MakeSubtag(const char* text, unsigned int length)
{
    LanguageTag::Subtag subtag;
    CopyText(subtag.text, sizeof(subtag.text), text, length);
    return subtag;
}

// Ignores case, as CompareValueLists does; sorting and comparing must agree on the order or the
// walk from the ends would miss matches.
bool SubtagLess(const LanguageTag::Subtag& a, const LanguageTag::Subtag& b)
{
    return strcasecmp(a.text, b.text) < 0;
}

void SortSubtags(std::vector<LanguageTag::Subtag>& subtags)
{
    std::stable_sort(subtags.begin(), subtags.end(), SubtagLess);
}

// Neither pointer may be null. Two empty texts count as the same, which lets tags without a
// language go on to be compared by their other subtags.
bool SameText(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

// Step 4 of the removal count: both lists sorted, compared from their ends. Dropping a request value is
// only possible while nothing more specific has been kept, since subtags are dropped from the end.
bool CompareValueLists(const std::vector<LanguageTag::Subtag>& request,
                       const std::vector<LanguageTag::Subtag>& candidate, uint32_t& count, bool& matched)
{
    // Example: request {a, b, c} against candidate {a} drops c and b for a count of 2, then
    // matches a. Request {a, c} against {c} matches c first, so the a left over cannot be dropped
    // and the result is false.
    size_t r = request.size();
    size_t c = candidate.size();
    while (c > 0)
    {
        if (r == 0)
            return false;
        // A candidate value that sorts after the request's last remaining one cannot appear
        // further down the sorted request, so the search can end at once.
        const int order = strcasecmp(candidate[c - 1].text, request[r - 1].text);
        if (order > 0)
            return false;
        if (order == 0)
        {
            // The flag belongs to the caller and carries over to the next list, so a match here
            // also forbids dropping anything less specific later.
            matched = true;
            --c;
            --r;
            continue;
        }
        if (matched)
            return false;
        ++count;
        --r;
    }
    // The candidate is used up; what remains of the request has to be dropped as a whole, one
    // count for each value.
    if (r > 0)
    {
        if (matched)
            return false;
        count += static_cast<uint32_t>(r);
    }
    return true;
}

// "x" and one or more values of 1 to 8 letters or digits, each after a "-"; `at` starts on the "x" and
// ends after the last value.
bool ReadPrivateUse(const char*& at, std::vector<LanguageTag::PrivateUse>& out)
{
    if ((at[0] != 'x' && at[0] != 'X') || at[1] != '-')
        return false;
    std::vector<LanguageTag::PrivateUse> values;
    // Values are gathered locally, and the output and cursor change only on success. A value of
    // the wrong length ends the loop with its "-" unread, so "x-abc-" followed by nine letters
    // leaves text behind and Parse refuses it.
    const char* end = at + 1;
    while (end[0] == '-')
    {
        const unsigned int length = SubtagLength(end + 1, IsAlphaNumeric);
        if (length < 1 || length > 8)
            break;
        values.push_back(MakeSubtag(end + 1, length));
        end += 1 + length;
    }
    if (values.empty())
        return false;
    out = std::move(values);
    at = end;
    return true;
}

} // namespace

// The parse helpers write only the parts they find, so without this reset a reused object would
// keep subtags from its previous text.
void LanguageTag::Clear()
{
    m_text.clear();
    m_grandfathered = nullptr;
    m_language[0] = 0;
    m_extlang[0] = 0;
    m_script[0] = 0;
    m_region[0] = 0;
    m_variants.clear();
    m_extensions.clear();
    m_privateUse.clear();
}

// Returns true only when the whole text was consumed. After false, members may hold whatever was
// read before the parse stopped, so callers must check the result before using the tag.
bool LanguageTag::Parse(const char* text)
{
    Clear();
    if (!text)
        return false;
    // Keeps the text as the caller gave it, before any swap by the registry.
    m_text = text;
    SubTagRegistry& registry = SubTagRegistry::GetInstance();
    registry.EnsureLoaded();

    // The registry's replacement points into its blob, which stays for the life of the process; the copy
    // keeps the cursor valid regardless.
    const std::string swapped = registry.IsLoaded() ? registry.SwapRedundant(text) : text;
    const char* cursor = swapped.c_str();

    // Table matches cover the whole text, so the cursor jumps to the end to pass the leftover
    // check below.
    if (ParseGrandfathered(IrregularGrandfathered, IrregularGrandfatheredCount, cursor) ||
        ParseGrandfathered(RegularGrandfathered, RegularGrandfatheredCount, cursor))
    {
        cursor += std::strlen(cursor);
    }
    else if (!ParsePrivateUseTag(cursor) && !ParseLangTag(cursor))
    {
        // Without a language there is no tag, even when the text is empty.
        return false;
    }

    if (*cursor)
        return false;
    Canonicalize();
    return true;
}

// Compares the complete text without regard to case, so "zh-min" does not catch "zh-min-nan".
// Members are filled only from the columns a row provides; "i-default" provides none and still
// counts as a match.
bool LanguageTag::ParseGrandfathered(const GrandfatherLookup* table, unsigned int count, const char* text)
{
    for (unsigned int i = 0; i < count; ++i)
    {
        const GrandfatherLookup& row = table[i];
        if (!SameText(row.tag, text))
            continue;
        // Points at the static table's text, so nothing is owned and copies of the tag can share
        // it.
        if (row.keepIdentity)
            m_grandfathered = row.tag;
        if (row.language)
            CopyText(m_language, sizeof(m_language), row.language,
                     static_cast<unsigned int>(std::strlen(row.language)));
        if (row.extlang)
            CopyText(m_extlang, sizeof(m_extlang), row.extlang,
                     static_cast<unsigned int>(std::strlen(row.extlang)));
        if (row.variant)
            m_variants.push_back(
                MakeSubtag(row.variant, static_cast<unsigned int>(std::strlen(row.variant))));
        return true;
    }
    return false;
}

bool LanguageTag::ParsePrivateUseTag(const char*& cursor)
{
    // A tag of private use alone: the singleton opens the text instead of following a "-".
    const char* at = cursor;
    if (!ReadPrivateUse(at, m_privateUse))
        return false;
    cursor = at;
    return true;
}

// Optional parts are tested in a fixed order, and one that does not fit leaves the cursor where it
// was for the next test. "zh-Hant-TW" fails the extlang test at "Hant", which is then taken as
// script, and "TW" as region.
bool LanguageTag::ParseLangTag(const char*& cursor)
{
    const unsigned int languageLength = SubtagLength(cursor, IsAlpha);
    if (languageLength < 2 || languageLength > 8)
        return false;
    CopyText(m_language, sizeof(m_language), cursor, languageLength);
    cursor += languageLength;

    // Only a language of two or three letters can be followed by an extlang, and one at most is
    // read.
    if (languageLength <= 3 && cursor[0] == '-')
    {
        const unsigned int length = SubtagLength(cursor + 1, IsAlpha);
        if (length == 3)
        {
            CopyText(m_extlang, sizeof(m_extlang), cursor + 1, length);
            cursor += 1 + length;
        }
    }

    if (cursor[0] == '-')
    {
        const unsigned int length = SubtagLength(cursor + 1, IsAlphaNumeric);
        if (length == 4 && IsAllAlpha(cursor + 1, length))
        {
            CopyText(m_script, sizeof(m_script), cursor + 1, length);
            cursor += 1 + length;
        }
    }

    if (cursor[0] == '-')
    {
        const unsigned int length = SubtagLength(cursor + 1, IsAlphaNumeric);
        // Two letters or three digits, so both "US" and "419" are regions.
        if ((length == 2 && IsAllAlpha(cursor + 1, length)) ||
            (length == 3 && IsAllDigits(cursor + 1, length)))
        {
            CopyText(m_region, sizeof(m_region), cursor + 1, length);
            cursor += 1 + length;
        }
    }

    while (cursor[0] == '-')
    {
        const unsigned int length = SubtagLength(cursor + 1, IsAlphaNumeric);
        // Four characters are enough only with a leading digit: "1996" is a variant, while four
        // letters in this place stop the parse.
        const bool isVariant = (length >= 5 && length <= 8) || (length == 4 && IsDigit(cursor[1]));
        if (!isVariant)
            break;
        m_variants.push_back(MakeSubtag(cursor + 1, length));
        cursor += 1 + length;
    }

    while (ParseExtension(cursor))
    {
    }
    // The result can be ignored, because a malformed ending stays under the cursor and Parse turns
    // it down.
    ParsePrivateUse(cursor);
    return true;
}

bool LanguageTag::ParseExtension(const char*& cursor)
{
    // The tests run left to right and stop at the terminator, so no character past the end of the
    // text is read. "x" is left for ParsePrivateUse.
    if (cursor[0] != '-' || !IsAlphaNumeric(cursor[1]) || cursor[1] == 'x' || cursor[1] == 'X' ||
        cursor[2] != '-')
        return false;
    // Lower case gives "U" and "u" the same map key, which the repeat check and the matching of
    // extensions between tags both need.
    char singleton = cursor[1];
    if (singleton >= 'A' && singleton <= 'Z')
        singleton = static_cast<char>(singleton - 'A' + 'a');
    // A repeated singleton is outside the grammar's intent; it stops the parse here, so the tag is refused.
    if (m_extensions.count(singleton))
        return false;

    std::vector<Extension> values;
    const char* at = cursor + 2;
    while (at[0] == '-')
    {
        const unsigned int length = SubtagLength(at + 1, IsAlphaNumeric);
        // A one-character subtag ends the values, because it is the next singleton or the "x" of
        // private use.
        if (length < 2 || length > 8)
            break;
        values.push_back(MakeSubtag(at + 1, length));
        at += 1 + length;
    }
    if (values.empty())
        return false;
    m_extensions[singleton] = std::move(values);
    cursor = at;
    return true;
}

bool LanguageTag::ParsePrivateUse(const char*& cursor)
{
    if (cursor[0] != '-')
        return false;
    const char* at = cursor + 1;
    if (!ReadPrivateUse(at, m_privateUse))
        return false;
    cursor = at;
    return true;
}

// Sorting comes after the registry has worked on the tag, so any values it changes are in order
// too. CompareValueLists gives wrong answers on unsorted lists.
void LanguageTag::Canonicalize()
{
    SubTagRegistry::GetInstance().Canonicalize(*this);
    SortSubtags(m_variants);
    SortSubtags(m_privateUse);
    for (auto& extension : m_extensions)
        SortSubtags(extension.second);
}

// The tag stays as it is when the data cannot be loaded or offers no guess. The pointers go in by
// reference, and one that comes back changed marks a subtag to copy.
void LanguageTag::GuessMissingSubtags()
{
    LikelyLocaleSubtags& likely = LikelyLocaleSubtags::GetInstance();
    if (!likely.EnsureLoaded())
        return;
    const char* language = m_language;
    const char* script = m_script;
    const char* region = m_region;
    if (!likely.GuessLikelyValues(language, script, region))
        return;
    // Only the texts that were filled point elsewhere; copying a buffer onto itself is avoided.
    if (language != m_language)
        CopyText(m_language, sizeof(m_language), language, static_cast<unsigned int>(std::strlen(language)));
    if (script != m_script)
        CopyText(m_script, sizeof(m_script), script, static_cast<unsigned int>(std::strlen(script)));
    if (region != m_region)
        CopyText(m_region, sizeof(m_region), region, static_cast<unsigned int>(std::strlen(region)));
}

// Counts subtags, so "en-Latn-US" ranks 3. Extensions count by their values without the singleton,
// the same measure CountRemovalsRequired uses when it drops them.
uint32_t LanguageTag::GetSpecificityRanking() const
{
    uint32_t ranking =
        (m_language[0] ? 1 : 0) + (m_extlang[0] ? 1 : 0) + (m_script[0] ? 1 : 0) + (m_region[0] ? 1 : 0);
    ranking += static_cast<uint32_t>(m_variants.size() + m_privateUse.size());
    for (const auto& extension : m_extensions)
        ranking += static_cast<uint32_t>(extension.second.size());
    return ranking;
}

// Tells how many subtags must be dropped from the end of this tag to reach the candidate, or
// CannotFulfil. Against "en", "en-Latn-US" gives 2; against "en-US" it cannot be fulfilled, since
// the script would have to go while the region after it stays.
uint32_t LanguageTag::CountRemovalsRequired(const LanguageTag& candidate) const
{
    const LanguageTag& request = *this;
    // Different old tags can name one language: the rows for "i-hak" and "zh-hakka" both carry
    // "hak", so they match with nothing removed.
    if (request.m_grandfathered && candidate.m_grandfathered &&
        (SameText(request.m_grandfathered, candidate.m_grandfathered) ||
         SameText(request.m_language, candidate.m_language)))
        return 0;

    if (!SameText(request.m_language, candidate.m_language))
        return CannotFulfil;
    // Removal never adds a subtag, so a candidate with a part the request lacks is out. The later
    // steps rely on this and do not test the request's side again.
    if ((candidate.m_extlang[0] && !request.m_extlang[0]) ||
        (candidate.m_script[0] && !request.m_script[0]) || (candidate.m_region[0] && !request.m_region[0]))
        return CannotFulfil;
    if (candidate.m_variants.size() > request.m_variants.size() ||
        candidate.m_extensions.size() > request.m_extensions.size() ||
        candidate.m_privateUse.size() > request.m_privateUse.size())
        return CannotFulfil;

    uint32_t count = 0;
    bool matched = false;

    if (!CompareValueLists(request.m_privateUse, candidate.m_privateUse, count, matched))
        return CannotFulfil;

    // Extensions, from the greatest singleton down.
    auto r = request.m_extensions.rbegin();
    auto c = candidate.m_extensions.rbegin();
    while (c != candidate.m_extensions.rend())
    {
        // Keys are visited in descending order, so a candidate singleton greater than the current
        // request one cannot turn up later.
        if (r == request.m_extensions.rend() || c->first > r->first)
            return CannotFulfil;
        if (r->first == c->first)
        {
            if (!CompareValueLists(r->second, c->second, count, matched))
                return CannotFulfil;
            matched = true;
            ++r;
            ++c;
            continue;
        }
        if (matched)
            return CannotFulfil;
        count += static_cast<uint32_t>(r->second.size());
        ++r;
    }
    // Singletons below the candidate's last one. With "a" and "u" in the request, a candidate
    // holding only "a" can match, but one holding only "u" ends here with CannotFulfil.
    for (; r != request.m_extensions.rend(); ++r)
    {
        if (matched)
            return CannotFulfil;
        count += static_cast<uint32_t>(r->second.size());
    }

    if (!CompareValueLists(request.m_variants, candidate.m_variants, count, matched))
        return CannotFulfil;

    if (candidate.m_region[0])
    {
        UN_M49::LookupTable& regions = UN_M49::LookupTable::GetInstance();
        regions.EnsureLoaded();
        // The table decides, not text equality, so differing codes may match; the request's region
        // goes first and the candidate's second.
        if (!regions.RegionCodesMatch(request.m_region, candidate.m_region))
            return CannotFulfil;
        matched = true;
    }
    else if (request.m_region[0])
    {
        if (matched)
            return CannotFulfil;
        ++count;
    }

    if (candidate.m_script[0])
    {
        if (!SameText(request.m_script, candidate.m_script))
            return CannotFulfil;
        matched = true;
    }
    else if (request.m_script[0])
    {
        if (matched)
            return CannotFulfil;
        ++count;
    }

    // The last part compared, so a match no longer needs to set the flag.
    if (candidate.m_extlang[0])
        return SameText(request.m_extlang, candidate.m_extlang) ? count : CannotFulfil;
    if (request.m_extlang[0])
    {
        if (matched)
            return CannotFulfil;
        ++count;
    }
    return count;
}

// Searches from first up to but not including last. The result points into the caller's range, or
// is null when the range is empty or no candidate can be reached.
const LanguageTag* LanguageTag::SelectBestTag(const LanguageTag* first, const LanguageTag* last) const
{
    if (!first || !last || first >= last)
        return nullptr;
    // Guessing works on a copy, so this tag keeps its own subtags for the second score below.
    // Candidates are compared without guessing.
    LanguageTag guessed(*this);
    guessed.GuessMissingSubtags();

    const LanguageTag* best = nullptr;
    uint32_t bestCount = CannotFulfil;
    uint32_t bestSpecificity = 0;
    for (const LanguageTag* candidate = first; candidate != last; ++candidate)
    {
        // Subtags only drop from the end, so a guessed script sitting between language and region would
        // keep the request from matching a candidate that names the same region without a script (en-US
        // for an en-US device). The request as given is scored too, and the better count counts.
        const uint32_t count =
            std::min(guessed.CountRemovalsRequired(*candidate), CountRemovalsRequired(*candidate));
        if (count == CannotFulfil)
            continue;
        const uint32_t specificity = candidate->GetSpecificityRanking();
        // If "zh-TW" is guessed as "zh-Hant-TW", both "zh" and "zh-Hant" cost one removal, and the
        // higher ranking picks "zh-Hant". On a full tie the earlier candidate stays.
        if (!best || count < bestCount || (count == bestCount && specificity > bestSpecificity))
        {
            best = candidate;
            bestCount = count;
            bestSpecificity = specificity;
        }
    }
    return best;
}

} // namespace IETF
} // namespace Locale
} // namespace Plinth
