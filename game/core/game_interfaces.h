#pragma once

// The game's foundations sit below the actors, the screens and the economy, yet a few of their
// operations need an answer from those libraries. Each of the three hands its answers over through
// one table here, filled by the game's registration at start-up (RegisterGameInterfaces). An entry
// left null is answered as the foundations answer when that part of the game is not there.

// The actors: weapons, the hero and the monsters.
struct GameActorsInterface
{
    // The rate-of-fire field of a weapon type's record in the weapons file, which the tuning entry
    // SHOTGUN_RATE_OF_FIRE drives. Null for no record: the entry is then not registered.
    float* (*GetWeaponRateOfFire)(int weaponType) = nullptr;
};

// The game screens, the HUD and the tutorial.
struct GameScreensInterface
{
    // The back action (the device's back button or the pad's): only the main menu answers it.
    // Null: the back action does nothing.
    void (*BackButtonPressed)() = nullptr;
};

// The economy and the player's progress.
struct GameEconomyInterface
{
    // The highest daily-event level the player has unlocked. Null: nothing is unlocked (0).
    int (*GetHighestUnlockedLevel)() = nullptr;
};

// Main thread, at start-up or in tests; a default-constructed table empties the interface again.
void SetGameActorsInterface(const GameActorsInterface& actors);
const GameActorsInterface& GetGameActorsInterface();
void SetGameScreensInterface(const GameScreensInterface& screens);
const GameScreensInterface& GetGameScreensInterface();
void SetGameEconomyInterface(const GameEconomyInterface& economy);
const GameEconomyInterface& GetGameEconomyInterface();

// The calls the foundations make through the tables, each with the answer for an empty entry.
float* GameWeaponRateOfFire(int weaponType);
void GameBackButtonPressed();
int GameHighestUnlockedLevel();
