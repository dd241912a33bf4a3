/*
 * Picks the award picture for a run's distance and kill count from a table parsed out of XML, and
 * remembers which awards were given. GetInstance loads the table on first use, and parsing fills
 * three vectors: kill awards, distance awards and fallback bands. Lookups return pointers into
 * those vectors and set the awarded flag in the record itself. GetAward and SaveAwards later read
 * the flags, both walking kills, distances and bands in that order. Parsing again drops the flags
 * and invalidates pointers handed out earlier.
 */
#include "game/economy/award_manager.h"

#include "engine/core/binary_xml.h"
#include "engine/core/colour.h"
#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "engine/platform/platform_log.h"
#include "game/core/mersenne_twister.h"
#include "game/economy/achievement_manager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
uint32_t AwardManagerHash(const char* text)
{
    return StringHash(text, static_cast<int>(std::strlen(text)));
}

// A missing text reads as empty; a long one is cut to the buffer with a log line.
void CopyText(char* out, const char* text)
{
    const char* from = text != nullptr ? text : "";
    const size_t length = std::strlen(from);
    // At most 31 characters are kept, which leaves room for the terminator: a 40-character name
    // keeps 31 and the zero goes to out[31]. The target must therefore hold c_textCapacity bytes.
    const size_t kept = length < AwardManager::c_textCapacity ? length : AwardManager::c_textCapacity - 1;
    std::memcpy(out, from, kept);
    out[kept] = '\0';
    if (kept != length)
        Plinth::PlatformLog((std::string("Awards: \"") + from + "\" is cut to 31 characters").c_str());
}

// A missing attribute and text without leading digits both give 0. An award without a total thus
// matches 0 kills, or a distance that ends in 000.
int Number(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text != nullptr ? std::atoi(text) : 0;
}

// Appends without clearing, so repeated sections add up in document order. That order matters,
// since lookups take the first record with a matching total.
void ReadSpecial(const TiXmlElement* section, std::vector<AwardManager::SPECIAL_AWARD_LIST>& list)
{
    // From the first "award" on, every element counts, whatever its name.
    for (const TiXmlElement* element = section->FirstChildElement("award"); element != nullptr;
         element = element->NextSiblingElement())
    {
        AwardManager::SPECIAL_AWARD_LIST award{};
        CopyText(award.name, element->Attribute("name"));
        CopyText(award.texture, element->Attribute("texture"));
        award.total = Number(element, "total");
        award.priority = Number(element, "priority");
        // The hash is taken from the name after cutting, so two names with the same first 31
        // characters share one hash in the save block.
        award.nameHash = AwardManagerHash(award.name);
        list.push_back(award);
    }
}

// Bands keep their file order, and one without awards is stored too; GetFallbackAward passes over
// it.
void ReadFallbacks(const TiXmlElement* section, std::vector<AwardManager::AWARD_RANGE>& bands)
{
    for (const TiXmlElement* range = section->FirstChildElement("FallbackRange"); range != nullptr;
         range = range->NextSiblingElement("FallbackRange"))
    {
        AwardManager::AWARD_RANGE band;
        band.minRange = Number(range, "minRange");
        band.maxRange = Number(range, "maxRange");
        for (const TiXmlElement* element = range->FirstChildElement("award"); element != nullptr;
             element = element->NextSiblingElement())
        {
            AwardManager::AWARD_LIST award{};
            CopyText(award.name, element->Attribute("name"));
            CopyText(award.texture, element->Attribute("texture"));
            award.nameHash = AwardManagerHash(award.name);
            band.awards.push_back(award);
        }
        bands.push_back(std::move(band));
    }
}

// Shifts put the lowest byte first whatever the machine's own byte order: 3 becomes 03 00 00 00.
bool WriteWord(Plinth::File* file, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return file->Write(bytes, sizeof(bytes));
}

// The top byte of the old colour is kept and the rest replaced, so 0x80000000 with 0xEDCA3C gives
// 0x80EDCA3C. The rgb value must leave its top byte zero, and a null colour is skipped.
void SetRgb(Colour* colour, uint32_t rgb)
{
    if (colour != nullptr)
        *colour = Colour((colour->PlatformColour() & 0xFF000000u) | rgb);
}
} // namespace

// The static's initialiser runs once, so a failed load is not tried again by later calls. LoadXML
// runs inside that initialiser, so nothing it calls may come back to GetInstance.
AwardManager* AwardManager::GetInstance()
{
    static AwardManager* s_instance = []
    {
        static AwardManager manager;
        manager.LoadXML();
        return &manager;
    }();
    return s_instance;
}

bool AwardManager::LoadXML()
{
    for (int attempt = 0; attempt < c_loadAttempts; ++attempt)
    {
        Plinth::File file(c_awardsFile, Plinth::FileOpenMode::Read);
        // An attempt fails when the file does not load, has no data or does not parse; the first
        // success ends the loop.
        if (file.Load() && file.Data() != nullptr && ParseText(static_cast<const char*>(file.Data()), file.Size()))
            return true;
    }
    Plinth::PlatformLog((std::string("Awards: cannot read ") + c_awardsFile + " (" +
                         Plinth::File::DescribeLoadFailure(c_awardsFile) + "); the runs earn no awards")
                            .c_str());
    return false;
}

bool AwardManager::ParseText(const char* text, size_t length)
{
    // Clearing comes before the checks, so text that fails to parse leaves an empty table rather
    // than the previous one.
    m_kills.clear();
    m_distances.clear();
    m_fallbacks.clear();
    TiXmlDocument document;
    if (text == nullptr || !LoadFileFromMemory(document, text, length))
        return false;
    // Every "awardFile" at any depth, in document order, walked without recursion.
    std::vector<const TiXmlNode*> pending{&document};
    while (!pending.empty())
    {
        const TiXmlNode* node = pending.back();
        pending.pop_back();
        const TiXmlElement* element = node->ToElement();
        if (element != nullptr && std::strcmp(element->Value(), "awardFile") == 0)
        {
            // Sections are read just from the direct children of an "awardFile". Its children
            // still go onto the stack below, so an "awardFile" nested deeper is found as well.
            for (const TiXmlElement* section = element->FirstChildElement(); section != nullptr;
                 section = section->NextSiblingElement())
            {
                if (std::strcmp(section->Value(), "SpecialKills") == 0)
                    ReadSpecial(section, m_kills);
                else if (std::strcmp(section->Value(), "SpecialDistances") == 0)
                    ReadSpecial(section, m_distances);
                else if (std::strcmp(section->Value(), "Fallbacks") == 0)
                    ReadFallbacks(section, m_fallbacks);
            }
        }
        const size_t first = pending.size();
        for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
            pending.push_back(child);
        // Only the children just pushed are reversed, which puts the first child on top: A, B, C
        // become C, B, A and A is popped next. Otherwise siblings would be read last to first,
        // changing which award wins a tie and each award's index.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
    return true;
}

// Distances 777 and 1777 both give the key 777. A total outside 0 to 999 can never match.
AwardManager::SPECIAL_AWARD_LIST* AwardManager::GetDistanceAward(uint32_t distance)
{
    const int32_t key = static_cast<int32_t>(distance % 1000);
    for (SPECIAL_AWARD_LIST& award : m_distances)
    {
        if (award.total == key)
            return &award;
    }
    return nullptr;
}

const char* AwardManager::GetAwardTextureName(uint32_t distance, int kills)
{
    SPECIAL_AWARD_LIST* kill = nullptr;
    for (SPECIAL_AWARD_LIST& award : m_kills)
    {
        // The first record with this total wins; priority is not compared between two kill awards.
        if (award.total == kills)
        {
            kill = &award;
            break;
        }
    }
    SPECIAL_AWARD_LIST* far = GetDistanceAward(distance);
    if (kill == nullptr && far == nullptr)
        return nullptr;
    // The smaller priority number wins, and a tie goes to the distance: 1 against 2 picks the kill
    // award, 2 against 2 the distance award.
    SPECIAL_AWARD_LIST* winner = kill == nullptr ? far : far == nullptr ? kill : kill->priority >= far->priority ? far : kill;
    winner->awarded = 1;
    // The achievement needs the kill award to win; when a distance award beats it, nothing is
    // unlocked.
    if (winner == kill && kill->nameHash == AwardManagerHash("Drinking Monsters"))
        AchievementManager::GetInstance()->UnlockSpecificAchievement(1, AwardManagerHash("CHEERS"));
    // Points into the record's own buffer, so it holds until the table is parsed again.
    return winner->texture;
}

AwardManager::AWARD_LIST* AwardManager::GetFallbackAward(uint32_t distance)
{
    for (AWARD_RANGE& band : m_fallbacks)
    {
        // Both ends are inclusive and compared unsigned, so a negative limit turns into a very
        // large one.
        if (static_cast<uint32_t>(band.minRange) <= distance && distance <= static_cast<uint32_t>(band.maxRange) &&
            !band.awards.empty())
        {
            // A number is drawn only after a band matches, so a miss leaves the shared generator's
            // sequence as it was.
            const uint32_t r = static_cast<uint32_t>(MathHelper::mt.genrand_int31());
            return &band.awards[r % band.awards.size()];
        }
    }
    return nullptr;
}

const char* AwardManager::GetDefaultAwardTextureName(uint32_t distance, int)
{
    AWARD_LIST* award = GetFallbackAward(distance);
    if (award == nullptr)
        return nullptr;
    award->awarded = 1;
    return award->texture;
}

// One running index spans all three vectors. With 3 kill and 2 distance awards, index 4 becomes 4
// - 3 = 1, the second distance award, and index 5 is the first fallback. Callers can count up from
// 0 until it answers false.
bool AwardManager::GetAward(int index, char* text, size_t capacity, Colour* colour) const
{
    if (index < 0 || text == nullptr || capacity == 0)
        return false;
    static const char c_unknown[] = "??????????";
    size_t place = static_cast<size_t>(index);
    // The colour is set even for an award not yet given; only the text is hidden. snprintf cuts
    // the text to the buffer and terminates it.
    const auto special = [&](const SPECIAL_AWARD_LIST& award, const char* format, uint32_t rgb)
    {
        SetRgb(colour, rgb);
        if (award.awarded != 0)
            std::snprintf(text, capacity, format, award.name, award.total);
        else
            std::snprintf(text, capacity, "%s", c_unknown);
        return true;
    };
    if (place < m_kills.size())
        return special(m_kills[place], "%s (Killed %d monsters)", 0xA4CD4Du);
    place -= m_kills.size();
    if (place < m_distances.size())
        return special(m_distances[place], "%s (Ran ?%d)", 0x7D95FFu);
    place -= m_distances.size();
    for (const AWARD_RANGE& band : m_fallbacks)
    {
        if (place < band.awards.size())
        {
            SetRgb(colour, 0xEDCA3Cu);
            std::snprintf(text, capacity, "%s", band.awards[place].awarded != 0 ? band.awards[place].name : c_unknown);
            return true;
        }
        // An empty band takes nothing off the index, so it leaves no gap in the list.
        place -= band.awards.size();
    }
    return false;
}

bool AwardManager::SaveAwards(Plinth::File* file) const
{
    if (file == nullptr)
        return false;
    // Hashes are gathered first because their count is written ahead of them.
    std::vector<uint32_t> given;
    for (const SPECIAL_AWARD_LIST& award : m_kills)
        if (award.awarded != 0)
            given.push_back(award.nameHash);
    for (const SPECIAL_AWARD_LIST& award : m_distances)
        if (award.awarded != 0)
            given.push_back(award.nameHash);
    for (const AWARD_RANGE& band : m_fallbacks)
        for (const AWARD_LIST& award : band.awards)
            if (award.awarded != 0)
                given.push_back(award.nameHash);
    if (!WriteWord(file, static_cast<uint32_t>(given.size())))
        return false;
    for (uint32_t hash : given)
    {
        // A failure here leaves the count and any earlier hashes in the file, so the caller must
        // act on the false.
        if (!WriteWord(file, hash))
            return false;
    }
    return true;
}
