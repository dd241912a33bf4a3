#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Colour;

namespace Plinth
{
class File;
} // namespace Plinth

// The pictures a run earns: a special award for its kills or its distance's last three digits, and
// a fallback award from the distance band it fell into. The table comes from "xml/awards.xml"; the
// given awards are kept for this launch and written into the save file's "AwardManager" block. Main
// thread only.
class AwardManager
{
public:
    static constexpr const char* c_awardsFile = "xml/awards.xml";
    // A file that will not read is tried this many times, then the game plays without awards.
    static constexpr int c_loadAttempts = 3;
    // Texts longer than a record's buffer are cut to 31 characters.
    static constexpr size_t c_textCapacity = 32;

    struct SPECIAL_AWARD_LIST
    {
        char name[c_textCapacity];
        char texture[c_textCapacity];
        int32_t total;
        int32_t priority;
        uint32_t nameHash;
        int32_t awarded;
    };
    struct AWARD_LIST
    {
        char name[c_textCapacity];
        char texture[c_textCapacity];
        uint32_t nameHash;
        int32_t awarded;
    };
    struct AWARD_RANGE
    {
        int32_t minRange;
        int32_t maxRange;
        std::vector<AWARD_LIST> awards;
    };

    static AwardManager* GetInstance();

    AwardManager() = default;

    // Reads the file, retrying a bounded number of times; false (logged) when it never read, which
    // leaves no awards.
    bool LoadXML();
    // The table from the file's text; false for text that does not parse, which leaves it empty.
    bool ParseText(const char* text, size_t length);

    // The special award of a run, marked given; null without one.
    const char* GetAwardTextureName(uint32_t distance, int kills);
    // A fallback award for the distance, marked given; null without one.
    const char* GetDefaultAwardTextureName(uint32_t distance, int kills);
    SPECIAL_AWARD_LIST* GetDistanceAward(uint32_t distance);
    AWARD_LIST* GetFallbackAward(uint32_t distance);
    // The index-th award's text (into a buffer of `capacity` bytes) and colour (alpha kept); false
    // past the last award or for a buffer too small to hold anything.
    bool GetAward(int index, char* text, size_t capacity, Colour* colour) const;
    // The count and the name hashes of the given awards; false as soon as a write fails.
    bool SaveAwards(Plinth::File* file) const;

    const std::vector<SPECIAL_AWARD_LIST>& GetKillAwards() const { return m_kills; }
    const std::vector<SPECIAL_AWARD_LIST>& GetDistanceAwards() const { return m_distances; }
    const std::vector<AWARD_RANGE>& GetFallbacks() const { return m_fallbacks; }

private:
    std::vector<SPECIAL_AWARD_LIST> m_kills;
    std::vector<SPECIAL_AWARD_LIST> m_distances;
    std::vector<AWARD_RANGE> m_fallbacks;
};
