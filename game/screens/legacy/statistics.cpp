/*
 * Turns an XML layout and the player's lifetime figures into a flat list of entries, then into
 * positioned lines that scroll up the screen. Enter takes the figures and parses the file, the
 * first UpdateScroll after it builds the lines, and later steps move them. StatisticsMenuAction
 * carries a press of the back button from a static callback to Update, which also leaves when the
 * scroll has finished. Leaving takes several steps: Update starts a fade to black, waits until it
 * has ended and only then asks for the previous state.
 */
#include "game/screens/legacy/statistics.h"

#include "engine/core/string_hash.h"
#include "engine/render/texture.h"
#include "game/core/button.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/economy/award_manager.h"
#include "game/run/actors/weapon.h"
#include "game/screens/main_menu.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Static because Back, the button's callback, has no instance to write to. Enter clears it and
// Update consumes it, so a request lasts for one departure.
int Statistics::StatisticsMenuAction = 0;

namespace
{
constexpr int c_outlineFont = 1;

// Formats may use one to three %u: snprintf evaluates surplus arguments and ignores them, so the
// defaults do no harm to the shorter forms.
std::string Printed(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

enum class StatKey
{
    Monsters,
    Demons,
    Mummies,
    Vampires,
    Zombies,
    Yetis,
    Stomps,
    Aerial,
    DeathPit,
    DeathSpike,
    DeathMonster,
    Best,
    BestScore,
    BestMonsters,
    Total,
    Games,
    Jumps,
    Hearts,
    Menu,
    ConsecutiveStomps,
};

struct KeyName
{
    const char* name;
    StatKey key;
};

// Ties the names written in the file to the figures. A new figure needs an enumerator, a row here
// and a case in StatValueForKey; the order of rows matters only if two names share a hash, when
// the first wins.
constexpr KeyName c_keys[] = {
    {"monsterStats", StatKey::Monsters},       {"demonStats", StatKey::Demons},
    {"mummyStats", StatKey::Mummies},          {"vampireStats", StatKey::Vampires},
    {"zombieStats", StatKey::Zombies},         {"yetiStats", StatKey::Yetis},
    {"stompStats", StatKey::Stomps},           {"aerialStats", StatKey::Aerial},
    {"deathPitStats", StatKey::DeathPit},      {"deathSpikeStats", StatKey::DeathSpike},
    {"deathMonsterStats", StatKey::DeathMonster}, {"bestStats", StatKey::Best},
    {"bestScore", StatKey::BestScore},         {"bestMonsterStats", StatKey::BestMonsters},
    {"totalStats", StatKey::Total},            {"gameStats", StatKey::Games},
    {"jumpStats", StatKey::Jumps},             {"heartStats", StatKey::Hearts},
    {"menuStats", StatKey::Menu},              {"consecStomp", StatKey::ConsecutiveStomps},
};

// A negative count wraps round instead of being clamped: -1 becomes 4294967295.
uint32_t Unsigned(int32_t value)
{
    return static_cast<uint32_t>(value);
}
} // namespace

std::string FormatStatGrouped(uint32_t value)
{
    if (value < 1000u)
        return Printed("%u", value);
    // The padding to three digits keeps inner zeros: 1000 splits into 1 and 0 and must read
    // "1,000", not "1,0".
    if (value < 1000000u)
        return Printed("%u,%03u", value / 1000u, value % 1000u);
    // The middle group needs both the division and the remainder: 12345678 gives 12, then 12345 %
    // 1000 = 345, then 678.
    return Printed("%u,%03u,%03u", value / 1000000u, (value / 1000u) % 1000u, value % 1000u);
}

std::string FormatStatKilometres(uint32_t metres)
{
    // The last three digits are the metres, so 7 reads "0.007 km". From 1000000 the kilometres
    // themselves reach four digits and take a comma.
    if (metres <= 999999u)
        return Printed("%u.%03u km", metres / 1000u, metres % 1000u);
    return Printed("%u,%03u.%03u km", metres / 1000000u, (metres / 1000u) % 1000u, metres % 1000u);
}

// Multiplying before dividing keeps the fraction that integer division would lose: 1 kill in 8
// shots is 10000 / 8 = 1250, printed as 12 and 50. Zero shots are caught first, since they would
// divide by zero. Nothing caps the result, so more kills than shots reads above 100%.
std::string FormatStatAccuracy(uint64_t kills, uint64_t shots)
{
    // In hundredths of a percent, truncated, so the two decimals are exact.
    const uint64_t hundredths = shots == 0 ? 0 : kills * 10000u / shots;
    char text[48];
    std::snprintf(text, sizeof(text), "%llu.%02llu%%", static_cast<unsigned long long>(hundredths / 100u),
                  static_cast<unsigned long long>(hundredths % 100u));
    return text;
}

int FavouriteWeapon(const uint32_t (&pickUps)[StatsFigures::c_weapons])
{
    int favourite = 0;
    uint32_t most = 0;
    // Index 0 stays out of the contest whatever its count; it is the answer only when the others
    // are all zero.
    for (int i = 1; i < StatsFigures::c_weapons; ++i)
    {
        // The strict comparison lets the earlier index keep a tie: with 4 at both index 2 and
        // index 4, the result stays 2.
        if (pickUps[i] > most)
        {
            most = pickUps[i];
            favourite = i;
        }
    }
    return favourite;
}

std::string StatValueForKey(const StatsFigures& f, const char* key)
{
    // The key must not be null, because strlen reads it at once. Only hashes are compared, never
    // the texts themselves.
    const unsigned hash = StringHash(key, static_cast<int>(std::strlen(key)));
    for (const KeyName& entry : c_keys)
    {
        if (StringHash(entry.name, static_cast<int>(std::strlen(entry.name))) != hash)
            continue;
        // Each enumerator returns from here, so the loop goes on only past names that do not
        // match.
        switch (entry.key)
        {
        case StatKey::Monsters: return FormatStatGrouped(f.monsters);
        case StatKey::Demons: return FormatStatGrouped(f.demons);
        case StatKey::Mummies: return FormatStatGrouped(f.mummies);
        case StatKey::Vampires: return FormatStatGrouped(f.vampires);
        case StatKey::Zombies: return FormatStatGrouped(f.zombies);
        case StatKey::Yetis: return FormatStatGrouped(f.yetis);
        case StatKey::Stomps: return FormatStatGrouped(f.stomps);
        case StatKey::Aerial: return FormatStatGrouped(f.airStomps);
        case StatKey::DeathPit: return FormatStatGrouped(f.deathsFalling);
        case StatKey::DeathSpike: return FormatStatGrouped(f.deathsSpikes);
        case StatKey::DeathMonster: return FormatStatGrouped(f.deathsMonsters);
        // The one plain count that carries a unit; the total distance gets its own from the
        // kilometre form.
        case StatKey::Best: return FormatStatGrouped(f.bestDistance) + " m";
        case StatKey::BestScore: return FormatStatGrouped(f.bestScore);
        case StatKey::BestMonsters: return FormatStatGrouped(f.mostKillsInRun);
        case StatKey::Total: return FormatStatKilometres(f.totalDistance);
        case StatKey::Games: return FormatStatGrouped(f.runsPlayed);
        case StatKey::Jumps: return FormatStatGrouped(f.jumps);
        case StatKey::Hearts: return FormatStatGrouped(f.hearts);
        case StatKey::Menu: return FormatStatGrouped(f.menuCount);
        case StatKey::ConsecutiveStomps: return FormatStatGrouped(f.consecutiveStomps);
        }
    }
    return std::string();
}

// Takes a copy of the counters, so the parsed list works from fixed numbers and the parser can be
// run on made-up figures without a game.
StatsFigures StatsFigures::FromGame(const GameContext& game)
{
    const MonsterRunCounters::Lifetime& life = game.runCounters.lifetime;
    const RunRecords& records = game.runRecords;
    StatsFigures f;
    f.monsters = Unsigned(life.kills);
    f.demons = Unsigned(life.demonKills);
    f.mummies = Unsigned(life.mummyKills);
    f.vampires = Unsigned(life.vampireKills);
    f.zombies = Unsigned(life.zombieKills);
    f.yetis = Unsigned(life.yetiKills);
    f.stomps = Unsigned(life.stomps);
    f.airStomps = life.airStomps;
    // The records count deaths as [0] by monsters, [1] by falling, [2] by anything else (spikes).
    f.deathsMonsters = Unsigned(records.deathsByCause[0]);
    f.deathsFalling = Unsigned(records.deathsByCause[1]);
    f.deathsSpikes = Unsigned(records.deathsByCause[2]);
    f.bestDistance = Unsigned(records.bestDistance);
    f.bestScore = Unsigned(records.bestScore);
    // The field is 16 bits wide, so only the low 16 bits of the record are kept.
    f.mostKillsInRun = static_cast<uint16_t>(records.mostKillsInRun);
    f.totalDistance = Unsigned(records.totalDistance);
    f.runsPlayed = Unsigned(life.runsPlayed);
    f.jumps = Unsigned(life.jumps);
    f.hearts = Unsigned(life.hearts);
    f.menuCount = Unsigned(life.menuStats);
    f.consecutiveStomps = Unsigned(life.bestConsecutiveStomps);
    for (int i = 0; i < c_weapons; ++i)
    {
        f.shots[i] = Unsigned(life.shots[i]);
        f.kills[i] = Unsigned(life.weaponKills[i]);
        f.pickUps[i] = Unsigned(life.weaponFavour[i]);
        // A weapon without info keeps an empty name, and its label then reads just " Kills:".
        if (const WeaponInfo* info = Weapon::GetWeaponInfoPtr(i))
            f.weaponNames[i] = info->displayName;
    }
    f.monstersRunDown = Unsigned(life.monstersRunDown);
    f.rideByShootings = Unsigned(life.rideByKills);
    f.shrapnelKills = Unsigned(life.shrapnelDeaths);
    return f;
}

// --- Parsing ----------------------------------------------------------------------------------------

void Statistics::AddEntry(int32_t type, int32_t size, const char* text, Colour colour)
{
    StatsData entry;
    entry.type = type;
    entry.size = size;
    // The text is copied into the entry's own fixed buffer, so callers may pass temporaries; a
    // long text is cut to fit.
    CopyLegacyText(entry.text, text);
    entry.colour = colour;
    m_entries.push_back(entry);
}

void Statistics::LoadStats(GameContext& game)
{
    // Read once per visit: a file that does not read leaves the list empty, and the list then
    // finishes at once, so the state leaves instead of trying again for ever.
    TiXmlDocument document;
    // Cleared before the read, so a failure cannot leave the entries of an earlier visit on show.
    m_entries.clear();
    if (LoadLegacyXml(c_statsFile, document))
        ParseStatsData(document, StatsFigures::FromGame(game), IsiPadResolution());
}

bool Statistics::ParseStatsText(const char* text, size_t length, const StatsFigures& figures, bool tablet)
{
    m_entries.clear();
    TiXmlDocument document;
    if (!ParseLegacyXml(text, length, document))
        return false;
    ParseStatsData(document, figures, tablet);
    return true;
}

void Statistics::ParseStatsData(const TiXmlDocument& document, const StatsFigures& figures, bool tablet)
{
    m_entries.clear();
    // The clearing is done once, outside the callback, so several matching elements would add to
    // one list in turn.
    ForEachLegacyElement(document, "Stats_file",
                         [&](const TiXmlElement& file) { ParseAttribs_StatsFile(file, figures, tablet); });
}

void Statistics::ParseAttribs_StatsFile(const TiXmlElement& file, const StatsFigures& figures, bool tablet)
{
    // Entries follow the order of the file's children at this level. Elements with other names are
    // passed over.
    for (const TiXmlElement* child = file.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        if (std::strcmp(child->Value(), "gap") == 0)
        {
            // A gap only adds vertical space: BuildLines makes no line for it, so its text and
            // colour are never shown.
            AddEntry(StatsData::Gap, LegacyNumber(*child, "size"), "", Colour::White);
        }
        else if (std::strcmp(child->Value(), "title") == 0)
        {
            // Clamped before the shift, because a value above 255 would spill into the
            // neighbouring channel: 300 becomes 255.
            const auto channel = [&](const char* name)
            { return static_cast<uint32_t>(std::clamp(LegacyNumber(*child, name), 0, 255)); };
            const Colour colour(0xFF000000u | channel("r") << 16 | channel("g") << 8 | channel("b"));
            // The heading goes in before the title's own lines, which take over its colour for
            // their labels. The size is the distance to the next line, not the height of the
            // letters.
            AddEntry(StatsData::Heading, tablet ? 58 : 44, LegacyAttribute(*child, "text"), colour);
            ParseAttribs_Stats(*child, figures, colour, tablet);
        }
    }
}

void Statistics::ParseAttribs_Stats(const TiXmlElement& title, const StatsFigures& f, Colour colour, bool tablet)
{
    const int32_t size = tablet ? 27 : 36;
    // The three blocks run in a fixed order, stat lines, weapons, awards, wherever their elements
    // stand inside the title.
    ForEachLegacyLine(title, "statName",
                      [&](const TiXmlElement& stat)
                      {
                          AddEntry(StatsData::Label, size, LegacyAttribute(stat, "text"), colour);
                          // An unknown key still adds a value entry with empty text, so each label
                          // keeps its partner. The temporary string lives until AddEntry has
                          // copied it.
                          AddEntry(StatsData::Value, size, StatValueForKey(f, LegacyAttribute(stat, "value")).c_str(),
                                   Colour::White);
                      });
    const auto pair = [&](const std::string& label, const std::string& value)
    {
        AddEntry(StatsData::Label, size, label.c_str(), colour);
        AddEntry(StatsData::Value, size, value.c_str(), Colour::White);
    };
    // The element is only a marker: its presence brings in the whole block, and nothing inside it
    // is read.
    if (title.FirstChildElement("weaponStats") != nullptr)
    {
        // Summed in 64 bits, as nine 32-bit counts together can pass the 32-bit range.
        uint64_t shots = 0;
        uint64_t kills = 0;
        for (int i = 0; i < StatsFigures::c_weapons; ++i)
        {
            shots += f.shots[i];
            kills += f.kills[i];
            // This weapon gets no line of its own, but the skip comes after the sums, so its shots
            // and kills still count in the totals and the accuracy.
            if (i == 5)
                continue;
            pair(f.weaponNames[i] + " Kills:", FormatStatGrouped(f.kills[i]));
        }
        pair("Monsters Run Down:", FormatStatGrouped(f.monstersRunDown));
        pair("Ride by Shootings:", FormatStatGrouped(f.rideByShootings));
        pair("Killed by Shrapnel:", FormatStatGrouped(f.shrapnelKills));
        pair("Total shots fired:", FormatStatGrouped(static_cast<uint32_t>(shots)));
        pair("Total shots accuracy:", FormatStatAccuracy(kills, shots));
        pair("Favorite Weapon:", f.weaponNames[FavouriteWeapon(f.pickUps)]);
    }
    if (title.FirstChildElement("awards") != nullptr)
    {
        const AwardManager* awards = AwardManager::GetInstance();
        char text[c_legacyTextSize];
        Colour awardColour;
        // The number of awards is not asked for: the loop ends at the first index GetAward
        // refuses. The top byte of each award's colour is forced to 0xFF, as it is for titles.
        for (int i = 0; awards->GetAward(i, text, sizeof(text), &awardColour); ++i)
            AddEntry(StatsData::Label, size, text, Colour(awardColour.PlatformColour() | 0xFF000000u));
    }
}

// --- Lines and scrolling ----------------------------------------------------------------------------

void Statistics::BuildLines(float height)
{
    m_lines.clear();
    m_lines.reserve(m_entries.size());
    // The origin is the middle of the window and y grows upward, so a height of 320 starts the
    // list at -160 and later lines lie further below.
    float y = -height / 2.0f;
    // Has to be reset with the new lines, or Update would take the finish of an earlier list as a
    // reason to leave.
    m_scroll.finished = false;
    for (const StatsData& entry : m_entries)
    {
        if (entry.type != StatsData::Gap)
        {
            LegacyLine line;
            // Each level is indented 16 units further than the one above it: heading, label,
            // value.
            line.x = entry.type == StatsData::Heading ? -220.0f : entry.type == StatsData::Label ? -204.0f : -188.0f;
            line.height = entry.type == StatsData::Heading ? 32.0f : 20.0f;
            line.y = y;
            line.colour = entry.colour;
            // Copies as many bytes as the line's buffer holds, so the entry's buffer must be at
            // least that large.
            std::memcpy(line.text, entry.text, sizeof(line.text));
            m_lines.push_back(line);
        }
        m_lastSpacing = entry.size;
        // Two thirds of the size: a heading of 44 moves the next line down by about 29.3 units, a
        // line of 36 by 24. Gaps pass through here too, so a gap of 30 adds 20.
        y -= static_cast<float>(entry.size) * 40.0f / 60.0f;
    }
    m_built = true;
}

void Statistics::UpdateScroll(const LegacyScrollInput& input, float dt, float width, float height, bool tablet)
{
    // The scroll runs before the build, so the first step after Enter sees an empty list and the
    // new lines keep their starting places for that step. BuildLines then withdraws a finish
    // reported for the empty list.
    m_scroll.Update(input, m_lines, dt, width, height, tablet);
    if (!m_built)
        BuildLines(height);
}

bool Statistics::Back()
{
    // Only raises the request; the fade and the change of state are left to Update.
    StatisticsMenuAction = 1;
    return false;
}

// --- The state --------------------------------------------------------------------------------------

void Statistics::Enter(GameContext& game)
{
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    const bool tablet = IsiPadResolution();
    // Shares the main menu's background instead of loading one.
    m_background = MainMenu::pBackground;
    m_back = LoadTexture2D("textures/btnback.tex");
    m_backPressed = LoadTexture2D("textures/btnbackpress.tex");

    LoadStats(game);
    m_lines.clear();
    m_touch.Init(-1);

    // Without a manager there is no back button, but the state still ends once the list has
    // scrolled out.
    if (ButtonManager* buttons = game.GetButtonManager())
    {
        buttons->Add(NewLegacyButton(m_back, m_backPressed, 0, &Statistics::Back, w, h, tablet));
    }
    // Drops a request left from before, which would otherwise end this visit at its first Update.
    // Clearing m_built makes UpdateScroll lay out the fresh entries.
    StatisticsMenuAction = 0;
    m_built = false;
    m_leaving = false;
    m_scroll.Reset();
    game.GetFade().FadeToNormal(32.0f);
}

void Statistics::Update(GameContext& game)
{
    // Buttons are updated first, so a press handled here is seen by the check further down in the
    // same step.
    if (ButtonManager* buttons = game.GetButtonManager())
        buttons->Update(game);
    if (m_leaving)
    {
        // The list stands still during the fade, and the state changes only once the screen is
        // dark. The fade back in is started here, for the state that follows.
        if (!game.GetFade().IsRunning())
        {
            game.SetTask(game.GetPreviousState());
            game.GetFade().FadeToNormal(32.0f);
        }
        return;
    }
    if (StatisticsMenuAction == 1 || m_scroll.finished)
    {
        game.GetFade().FadeToBlack(32.0f);
        // The request is consumed and m_leaving takes over, so the fade to black is started once.
        StatisticsMenuAction = 0;
        m_leaving = true;
        return;
    }
    UpdateScroll(ReadLegacyFinger(m_touch), game.m_fixedStep, g_logicalWindowSize.width, g_logicalWindowSize.height, IsiPadResolution());
}

void Statistics::Draw(GameContext& game)
{
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    // Drawn from back to front, so the lines pass over the background and under the button.
    DrawLegacyBackground(m_background, w, h);
    DrawLegacyLines(game, c_outlineFont, m_lines, h, IsiPadResolution());
    if (ButtonManager* buttons = game.GetButtonManager())
        buttons->Draw(game);
}

void Statistics::Exit(GameContext& game)
{
    // The manager is emptied as a whole, before this state lets go of the textures its button was
    // made with.
    if (ButtonManager* buttons = game.GetButtonManager())
        buttons->Clear();
    m_entries.clear();
    m_lines.clear();
    m_back.Clear();
    m_backPressed.Clear();
}

Statistics::Statistics() = default;

Statistics::~Statistics() = default;
