// Placeholders for the hero's weapons, power-up visuals and drawing until their own files land:
// each does the least that keeps the hero consistent (the weapon copy is taken, nothing fires,
// nothing draws). Delete this file when player_weapons.cpp, player_powerups.cpp and
// player_draw.cpp define these.

#include "game/actors/player.h"

#include "game/actors/weapon.h"
#include "game/core/settings.h"

// ---- Weapons and combo ----

void Player::GiveWeaponInitial(Game&, int type)
{
    weapon = Weapon::GetWeaponInfo(type);
    Settings::WEAPON_TYPE = static_cast<float>(weapon.type);
    shotsInBurst = 0;
    firedSinceRelease = false;
    reloadTimer = -1.0f;
    bikeDistance = 0.0f;
}

void Player::GiveWeapon(Game& game, int type)
{
    GiveWeaponInitial(game, type);
    jetpackFlashTimer = 2.0f * weapon.effectDisplayLife;
    if (type == 5 && (currentState < StateDying || currentState > StateFallDeath))
        currentState = StateBikeIntro;
}

void Player::FireWeapon(Game&) {}
void Player::UpdateShot(Game&) {}
void Player::StopWeaponSound(Game&, int, bool) {}

float Player::GetReloadingFraction() const
{
    return 0.0f;
}

int Player::GetMaxComboMeter() const
{
    return upgraded ? 8 : 16;
}

void Player::BuildComboMeter(Game&) {}
void Player::SetComboMeter(Game&, int meter)
{
    if (weapon.type == 8)
        comboMeter = meter;
}
void Player::FireSpecialAttack(Game&) {}
void Player::UpdateComboFX(Game&) {}
void Player::CoolBeam(Game&) {}
void Player::AddWeaponModifier(int, float) {}
void Player::AddWeaponModifier(int) {}
void Player::SpawnShell(int, float, float, float, float) {}

// ---- Power-up visuals ----

void Player::MakePowerupVisuals()
{
    powerupVisuals.clear();
    bubble = nullptr;
    magnet = nullptr;
}

void Player::LoadPowerupContent() {}
void Player::UnloadPowerupContent() {}

// ---- Drawing and effects ----

void Player::Draw(Game&) {}
void Player::DrawShells(Game&) {}
void Player::UpdateShells(Game&) {}
void Player::UpdateGibs(Game&) {}
void Player::UpdateShadow(Game&) {}
void Player::UpdateSteam(Game&) {}
void Player::UpdateLightningSteam(Game&) {}
void Player::UpdateTeleport(Game&) {}
