#pragma once

// For the tests of the economy and of what stands on it: a game context that hands out the
// economy's queries, and the economy put back as a new player with no event finds it.

#include "game/core/game_core_test_support.h"
#include "game/economy/economy_stand_in.h"
#include "game/economy/game_services.h"
#include "game/economy/player_cosmetics.h"

namespace EconomyTest
{
// A game context with no game behind it, whose services are its own.
class TestGameContext : public GameCoreTest::TestGameContext
{
public:
    TestGameContext() { m_services = &m_ownServices; }

private:
    GameServices m_ownServices;
};

// Forgets the stand-in's profile, settings, event and records, and the characters and the costume
// variation: what a test set in the economy is not left for the next.
inline void ResetEconomy()
{
    EconomyStandIn::GetInstance().Reset();
    PlayerCosmetics::characterList.clear();
    PlayerCosmetics::SetCharacterVariation(PlayerCosmetics::VARIATION_NORMAL);
}
} // namespace EconomyTest
