/*
 * Takes the game's current economy interface, points nine of its entries at PlayerCosmetics
 * functions and stores it back.
 */
#include "game/economy/economy_interface.h"

#include "engine/render/texture.h"
#include "game/core/game_interfaces.h"
#include "game/economy/player_cosmetics.h"

void EconomyInstall()
{
    // This is a copy of what is installed now, so the entries not assigned below keep their
    // earlier functions.
    GameEconomyInterface economy = GetGameEconomyInterface();
    economy.GetStatForLevel = &PlayerCosmetics::GetStatForLevel;
    economy.GetHurtSound = &PlayerCosmetics::GetHurtSound;
    economy.LoadCosmetics = &PlayerCosmetics::LoadContent;
    economy.UnloadCosmetics = &PlayerCosmetics::UnloadContent;
    economy.GetCurrentTextureForWeapon = &PlayerCosmetics::GetCurrentTextureForWeapon;
    economy.GetCurrentBikeMountTexture = &PlayerCosmetics::GetCurrentBikeMountTexture;
    economy.GetSpecialAttackTexture = &PlayerCosmetics::GetSpecialAttackTexture;
    economy.GetCharacterIndex = &PlayerCosmetics::GetCharacterIndex;
    economy.SetCharacterVariation = &PlayerCosmetics::SetCharacterVariation;
    // Until this call the assignments have changed only the local copy.
    SetGameEconomyInterface(economy);
}
