#pragma once

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"
#include "game/core/task_manager.h"
#include "game/core/touch.h"
#include "game/screens/legacy/legacy_list.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
class Texture2D;
}
class TiXmlDocument;
class TiXmlElement;

// One parsed entry of the statistics file.
struct StatsData
{
    enum Type : int32_t
    {
        Heading = 0,
        Label = 1,
        Value = 2,
        Gap = 3,
    };
    int32_t type = Heading;
    // The line spacing in size units.
    int32_t size = 0;
    char text[c_legacyTextSize] = {};
    Colour colour;
};

// The player's lifetime figures the statistics show, taken from the game when the state is entered.
struct StatsFigures
{
    static constexpr int c_weapons = 9;
    uint32_t monsters = 0, demons = 0, mummies = 0, vampires = 0, zombies = 0, yetis = 0;
    uint32_t stomps = 0;
    uint16_t airStomps = 0;
    uint32_t deathsFalling = 0, deathsSpikes = 0, deathsMonsters = 0;
    uint32_t bestDistance = 0, bestScore = 0;
    uint16_t mostKillsInRun = 0;
    uint32_t totalDistance = 0, runsPlayed = 0, jumps = 0, hearts = 0, menuCount = 0, consecutiveStomps = 0;
    uint32_t shots[c_weapons] = {};
    uint32_t kills[c_weapons] = {};
    uint32_t pickUps[c_weapons] = {};
    uint32_t monstersRunDown = 0, rideByShootings = 0, shrapnelKills = 0;
    // The weapons' display names by index.
    std::string weaponNames[c_weapons];

    static StatsFigures FromGame(const GameContext& game);
};

// The statistics' number forms. Grouped: "999", "1,000", "1,000,000".
std::string FormatStatGrouped(uint32_t value);
// A distance in metres as kilometres: "12.345 km", "1,000.000 km".
std::string FormatStatKilometres(uint32_t metres);
// Kills over shots as a percentage truncated to hundredths ("12.50%"); "0.00%" without shots.
std::string FormatStatAccuracy(uint64_t kills, uint64_t shots);
// The weapon from 1 to 8 picked up most, the lowest winning ties; 0 when none was picked up.
int FavouriteWeapon(const uint32_t (&pickUps)[StatsFigures::c_weapons]);
// The value line of a key of the file (compared without regard to case); empty for a key the
// table does not have.
std::string StatValueForKey(const StatsFigures& figures, const char* key);

// Game state 5: the player's lifetime statistics, a list that scrolls up by itself and under one
// finger, with a back button. Leaving returns to the state that was current before. Main thread.
class Statistics : public TaskState
{
public:
    static constexpr const char* c_statsFile = "xml/Stats.xml";
    // 1 asks the state to leave.
    static int StatisticsMenuAction;

    // Out of line: the textures it holds are only declared here.
    Statistics();
    ~Statistics() override;

    void Enter(GameContext& game) override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    void Exit(GameContext& game) override;

    // Reads the file (a failure logs and leaves no entries) and parses it.
    void LoadStats(GameContext& game);
    // The entries of a parsed document, from the figures; replaces those there were.
    void ParseStatsData(const TiXmlDocument& document, const StatsFigures& figures, bool tablet);
    // The entries from a document's text; false for text that is not XML, which leaves none.
    bool ParseStatsText(const char* text, size_t length, const StatsFigures& figures, bool tablet);
    // The lines from the entries, starting at the bottom edge of a window of that height.
    void BuildLines(float height);
    // One logic step of the list's scroll from a finger.
    void UpdateScroll(const LegacyScrollInput& input, float dt, float width, float height, bool tablet);

    static bool Back();

    const std::vector<StatsData>& GetEntries() const { return m_entries; }
    const std::vector<LegacyLine>& GetLines() const { return m_lines; }
    std::vector<LegacyLine>& GetLines() { return m_lines; }
    const LegacyScroll& GetScroll() const { return m_scroll; }
    bool IsBuilt() const { return m_built; }
    bool IsLeaving() const { return m_leaving; }

private:
    void ParseAttribs_StatsFile(const TiXmlElement& file, const StatsFigures& figures, bool tablet);
    void ParseAttribs_Stats(const TiXmlElement& title, const StatsFigures& figures, Colour colour, bool tablet);
    void AddEntry(int32_t type, int32_t size, const char* text, Colour colour);

    Plinth::SmartPtr<Plinth::Texture2D> m_background;
    Plinth::SmartPtr<Plinth::Texture2D> m_back;
    Plinth::SmartPtr<Plinth::Texture2D> m_backPressed;
    Touch m_touch;
    // In parse order.
    std::vector<StatsData> m_entries;
    std::vector<LegacyLine> m_lines;
    LegacyScroll m_scroll;
    bool m_built = false;
    bool m_leaving = false;
    int32_t m_lastSpacing = 0;
};
