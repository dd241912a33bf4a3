// The character screen's rewrite of its two data sources, as the screen does on every page turn and
// stat press: the level panel ("CharLevel") and the table of every stat at every level
// ("StatsData"), for a character with four stats. Target: both together in at most 0.5 ms.
#include "game/screens/character_screen.h"

#include "engine/ui/core/data_source.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/player_cosmetics.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
const char* const c_characters = R"(<characters_file>
  <character><id>rufus</id><name>RUFUS TALLOWBY</name><profileTexture>profile_head_rufus</profileTexture>
    <torsoTexture>profile_torso_rufus</torsoTexture><xp>rufusXP</xp><levelupstinger>LevelUpStinger</levelupstinger>
    <animations/>
    <stat type="HP"><statValue level="1" value="30"/><statValue level="5" value="40"/><statValue level="10" value="50"/></stat>
    <stat type="BonusCoin"><statValue level="1" value="4"/><statValue level="7" value="6"/><statValue level="17" value="10"/></stat>
    <stat type="HogFuel"><statValue level="1" value="70"/><statValue level="8" value="90"/><statValue level="18" value="120"/></stat>
    <stat type="JetPackFuel"><statValue level="1" value="120"/><statValue level="11" value="160"/></stat>
  </character>
</characters_file>)";

void BM_RewriteCharLevelAndStatsData(benchmark::State& state)
{
    EconomyTest::TestGameContext game;
    EconomyTest::TestPlayer player;
    player.SetBalances(5000, 0, 0);
    for (int level = 1; level <= 20; ++level)
        game.GetServices().SetLevelCost(level, 100 * level);
    game.GetServices().SetCharacterLevel(7);
    PlayerCosmetics::UnloadContent();
    if (!PlayerCosmetics::ParseCharactersData(c_characters, std::strlen(c_characters)))
    {
        state.SkipWithError("the characters do not read");
        return;
    }
    CharacterScreen screen(nullptr);
    screen.LoadPurchasableCharacters();
    for (auto _ : state)
    {
        screen.UpdateCharacterScreen();
        screen.OnStatPressed(0);
    }
    PlayerCosmetics::UnloadContent();
}
BENCHMARK(BM_RewriteCharLevelAndStatsData)->Unit(benchmark::kMicrosecond);
} // namespace
