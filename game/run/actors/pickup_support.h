#pragma once

// What the run's pickups and the bike wreck share: the run facts they leave for one another and for
// the game's screens, and the few helpers of their updates and draws. Main thread only.

#include "engine/core/colour.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/record_fields.h"

#include <cstdint>

class GameContext;
class Level;
class Player;
namespace Plinth
{
class PlinthSound;
class Texture2D;
} // namespace Plinth

// Started again with every run (the level's load); the emitter numbers stay for the process.
struct PickupRunRecord
{
    // Raised by a wreck that bursts; a later wreck of the run bursts where it first lands.
    bool explosion = false;
    // Cleared by a crate that leaves the view unopened.
    bool crateInView = false;
    bool coglingInPlay = false;
    bool coglingCollected = false;
    int32_t heartsTaken = 0;
    // Crates taken, by content (weapon types 0 to 8, 10 magnet, 11 bubble).
    int32_t cratesTaken[12] = {};
    // For the main menu: bit 1 a magnet crate's use, bit 2 a bubble crate's, could not be recorded.
    int32_t powerUpFailures = 0;

    static PickupRunRecord current;
    // The next numbers of the hearts' and the Coglings' effect names, 1 to 9.
    static int32_t nextHeartEmitter;
    static int32_t nextCoglingEmitter;
    // The number to use now; the counter moves on, from 9 back to 1.
    static int32_t TakeEmitterNumber(int32_t& counter);
};

namespace PickupSupport
{
using Vec = _Vector2<float>;

// The game's level, else the level made last (tests drive a level the game does not own).
Level* LevelOf(GameContext& game);
float ScrollOffset(GameContext& game);
float LevelSpeed(GameContext& game);
// The level's draw offsets, and the environment change's climb while it runs.
Vec DrawOffsets(GameContext& game);
// trunc of half the screen's width and height.
int32_t HalfWidth();
int32_t HalfHeight();
// A non-negative 31-bit number of the shared generator, one below trunc(n) (0 for n below 1), a
// roll 0 to 99, and a real 0 to 1.
int32_t Random31();
int32_t RandomMod(int32_t n);
int32_t Roll();
float RandomReal();
// Plays the effect through the game's sound player; null without one.
Plinth::PlinthSound* PlayEffect(GameContext& game, int effect, int maximum = 0);
// The run's hero: the game's player, else the hero made last; null without one.
Player* HeroOf(GameContext& game);
// Little-endian fields of the run-state records.
using RecordFields::GetFloat;
using RecordFields::GetInt;
using RecordFields::PutFloat;
using RecordFields::PutInt;
// One quad in the game batch with ordinary transparency; nothing without a batch or a texture.
void AddQuad(GameContext& game, int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const Vec& at,
             float width, float height, float u0, float u1, float v0, float v1, float rotation, Colour colour);
} // namespace PickupSupport
