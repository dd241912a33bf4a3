// The hero's weapons: giving one, firing it, running dry and getting the run's weapon back, the
// beam's heat and the blade's combo meter with its special attack.

#include "game/economy/game_economy.h"
#include "game/run/actors/player.h"

#include "engine/ui/core/data_source.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_sound.h"
#include "game/core/mersenne_twister.h"
#include "game/core/run_trace.h"
#include "game/core/settings.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/attack_base.h"
#include "game/run/actors/beam.h"
#include "game/run/actors/combo_blade.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/player_support.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
using PlayerSupport::LevelOf;
using PlayerSupport::Step;

// The effects of the game's table that the weapons play.
enum Effect : int
{
    FxShotgun1 = 0,
    FxShotgun2 = 1,
    FxJetpackStop = 64,
    FxJetpackFire = 65,
    FxSmgFire = 66,
    FxSmgStop = 67,
    FxZapperCooldown1 = 68,
    FxZapperCooldown2 = 69,
    FxZapperThunder1 = 71,
    FxZapperThunder2 = 72,
    FxMagnum1 = 73,
    FxMagnum3 = 75,
    FxZapperFire = 76,
    FxBikeGun1 = 78,
    FxBikeGun2 = 79,
    FxBikeGunSpin = 80,
    FxBikeEngine1 = 82,
    FxBikeEngine3 = 84,
    FxRocketLaunch1 = 89,
    FxRocketLaunch2 = 90,
    FxQuasarLoop = 127,
    FxQuasarOverheat = 128,
    FxBladeSwipe1 = 159,
    FxBladeSwipe4 = 162,
    FxSpecialChargedHum = 163,
    FxSpecialExecute = 164,
    FxBladeSpecialThunder = 166,
    FxBladeSpecialFizzle = 167,
    FxSpecialFireballLoop = 168,
    // Meter n plays n / 2 + this: meter 1 the blade's impact, meters 2 to 16 "combo-1" to "combo-8".
    FxComboBase = 171,
};

constexpr int c_actorProjectile = 26;
constexpr int c_actorBeam = 27;
constexpr int c_actorLightning = 29;
constexpr int c_actorHomingMissile = 30;
constexpr int c_actorBikeFrags = 31;

// The special attack's blow to the monsters in reach, and its blades.
constexpr int32_t c_specialAttackDamage = 100;
constexpr int c_comboBlades = 4;

constexpr uint32_t c_discoveryComboFull = 0x4000000u;
constexpr uint32_t c_discoverySpecialAttack = 0x8000000u;

constexpr int c_shellShotgun = 0;
constexpr int c_shellSmg = 1;
constexpr int c_shellJetpack = 2;

bool IsTutorial(GameContext& game)
{
    const Level* level = LevelOf(game);
    return level != nullptr && level->IsTutorial();
}

float PlayerWeaponsRandom01()
{
    return static_cast<float>(MathHelper::mt.genrand_real1());
}

float PlayerWeaponsLevelOffsetX(GameContext& game)
{
    const Level* level = LevelOf(game);
    return level != nullptr ? level->GetScrollPosition().x : 0.0f;
}

// A held sound that still plays the effect; the demo hero holds none.
bool Holds(GameContext& game, const Plinth::PlinthSound* sound, int effect)
{
    return Player::IsEffectValid(game, sound, effect);
}

void ReleaseIfValid(GameContext& game, Plinth::PlinthSound*& sound, int effect)
{
    if (Holds(game, sound, effect))
        Player::ReleaseEffect(game, sound, effect);
}

// The time the run's weapon takes to come back after another one ran dry, and the span the
// HUD's reload fraction is measured over.
float DryReloadTime(int weaponType)
{
    if (Settings::SINGLE_SHOT != 0.0f)
        return 2216.0f;
    switch (weaponType)
    {
    case 1:
    case 2:
    case 3:
    case 6:
        return 1666.0f;
    default:
        return 333.0f;
    }
}

// The HUD reads the combo's texts from the "InGame" data source.
void SetInGameHud(const char* key, const char* value)
{
    Plinth::SmartPtr<Plinth::Lattice::DataSource>& source =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("InGame");
    source->GetModifier()["HUD"][key] = Json::Value(value);
}

// Places the attack at the shot's origin and arms it with the hero's weapon copy: the attack
// reads the modified damage, speeds and textures from it.
void InitAttack(Player& hero, Actor* attack, const _Vector2<float>& origin)
{
    attack->position = origin;
    ActorTemplate shot;
    shot.context = &hero.weapon;
    attack->Init(&shot);
}

// Rounds a shot costs here: none while the ammunition is infinite (negative), the tuning gives
// unlimited ammunition, the hero is the menu's, or the tutorial runs.
bool SpendsRounds(Player& hero, GameContext& game)
{
    return hero.weapon.roundCount >= 0 && Settings::UNLIMITED_AMMO == 0.0f && !hero.demo && !IsTutorial(game);
}

// The run statistics of a shot.
void RecordShot(Player& hero, GameContext& game)
{
    PlayerRunRecord& record = Player::runRecord;
    if (record.firstShotDistance < 0)
    {
        const Level* level = LevelOf(game);
        record.firstShotDistance = level != nullptr ? level->GetAbsoluteDistance() : 0;
    }
    record.killsThisShot = 0;
    if (hero.weapon.type >= 0 && hero.weapon.type < 9)
        ++record.shotsByType[hero.weapon.type];
}

void CountShot(Player& hero)
{
    if (hero.weapon.type >= 0 && hero.weapon.type < 9)
        ++Player::runRecord.shotsByType[hero.weapon.type];
}

// Leaving the bike: a short immunity, the wreck flying off with the spark emitter, the engine
// quiet.
void LeaveBike(Player& hero, GameContext& game)
{
    hero.immunityTimer = Settings::BIKE_IMMUNITY_TIME;
    hero.contactImmunityTimer = Settings::BIKE_IMMUNITY_TIME;
    // The sparks and the wreck are later actors: until they exist the factory answers null.
    if (Actor* wreck = ActorManager::Create(c_actorBikeFrags))
    {
        ActorTemplate wreckTemplate;
        // The wreck reads the first word as the hero's fall speed and the next byte as the super
        // jump flag.
        const float fall = hero.IsPlayerOnGround(game) ? 0.0f : hero.velocity.y;
        static_assert(sizeof(float) == sizeof(wreckTemplate.index));
        std::memcpy(&wreckTemplate.index, &fall, sizeof(float));
        wreckTemplate.value = hero.superJump ? 1 : 0;
        wreckTemplate.context = hero.sparkEmitter;
        wreckTemplate.context2 = &game;
        wreck->Init(&wreckTemplate);
        wreck->position = _Vector2<float>(hero.position.x - PlayerWeaponsLevelOffsetX(game), hero.position.y);
    }
    hero.sparkEmitter = nullptr;
    if (GameSound* sound = game.GetGameSound())
    {
        const int engine = sound->GetFirstValid(hero.bikeEngineSound, FxBikeEngine1, FxBikeEngine3);
        if (engine != -1)
            sound->Release(hero.bikeEngineSound, engine);
    }
    hero.bikeEngineSound = nullptr;
}

// The animation of the state the hero is in, after a shot's pose.
void ReturnToBaseAnimation(Player& hero)
{
    switch (hero.currentState)
    {
    case Player::StateFall:
        hero.PlayAnim(Player::AnimFall, true, 112.0f, 0);
        break;
    case Player::StateJump:
        hero.PlayAnim(Player::AnimJump, false, 112.0f, 4);
        break;
    case Player::StateRun:
        hero.PlayAnim(Player::AnimRun, true, 112.0f, 0);
        break;
    default:
        break;
    }
}

// The lightning and the beam hold their pose while the trigger stays down: the pose starts only
// when it changes.
void HoldFiringPose(Player& hero, bool grounded)
{
    if (grounded && hero.animationIndex != Player::AnimShoot)
        hero.PlayAnim(Player::AnimShoot, true, 50.0f, 0);
    else if (!grounded && hero.animationIndex != Player::AnimShootAir)
        hero.PlayAnim(Player::AnimShootAir, true, 112.0f, 0);
}

// The beam the hero holds as its attack, or null.
Beam* HeldBeam(const Player& hero)
{
    return hero.currentAttack != nullptr && hero.currentAttack->type == c_actorBeam
               ? static_cast<Beam*>(hero.currentAttack)
               : nullptr;
}

// Whether the held beam still counts down its firing.
bool BeamFiring(const Player& hero)
{
    const Beam* beam = HeldBeam(hero);
    return beam != nullptr && beam->firingCountdown != 0;
}

// Alpha 192 until the timer passes `fadeFrom`, then down to 0 over one unit of the timer.
uint32_t GlowAlpha(float timer, float fadeFrom)
{
    const float past = timer - fadeFrom;
    if (past < 0.0f)
        return 192u;
    return static_cast<uint32_t>(static_cast<int>((1.0f - std::min(past, 1.0f)) * 192.0f));
}
// Running dry: the weapon's sound stops and the run's weapon comes back.
void RunDry(Player& hero, GameContext& game, int type)
{
    hero.StopWeaponSound(game, type, false);
    if (type == WEAPON_LIGHTNING && !hero.lightningSteamActive)
    {
        hero.lightningSteamActive = true;
        hero.lightningSteamFrame = 0;
        hero.lightningSteamFrameTimer = 60.0f;
        hero.lightningSteamLife = hero.weapon.reloadTime;
    }
    const int runWeapon = hero.GetRunWeapon(game);
    // The lightning gun of a lightning run stays in hand and recharges a round at a time; every
    // other dry weapon, in a lightning run too, gives way to the run's weapon.
    if (!(type == WEAPON_LIGHTNING && runWeapon == WEAPON_LIGHTNING))
        hero.GiveWeapon(game, runWeapon);
    if (hero.currentState == Player::StateJetpack)
    {
        hero.currentState = Player::StateJump;
        hero.SuperJump(true);
        hero.doubleJumpAllowed = true;
    }
    if (type != WEAPON_JETPACK && type != WEAPON_BIKE)
        hero.reloadTimer = DryReloadTime(runWeapon);
}

// The beam's shot: the pose, the beam actor, its sound and the heat.
void FireBeam(Player& hero, GameContext& game, bool grounded)
{
    if (hero.beamHeat <= 99.0f)
        HoldFiringPose(hero, grounded);
    if (hero.currentAttack == nullptr || hero.currentAttack->type != c_actorBeam)
        hero.currentAttack = ActorManager::Create(c_actorBeam);
    const bool restart = hero.weaponSound == nullptr ||
                         (!Holds(game, hero.weaponSound, FxQuasarLoop) && hero.beamHeat < 100.0f);
    if (!hero.demo && restart)
        hero.weaponSound = Player::PlayEffect(game, FxQuasarLoop);
    // The beam steers itself and counts down its own firing; the hero arms it, picks its first
    // target and keeps the heat.
    if (Beam* beam = HeldBeam(hero))
    {
        if (hero.beamHeat < 100.0f)
        {
            beam->firingCountdown = hero.demo ? Beam::c_demoShotCountdown : Beam::c_shotCountdown;
            if (beam->primary == nullptr)
            {
                const Player* current = Player::GetCurrent();
                const _Vector2<float> from = current != nullptr ? current->GetPosition() : hero.GetPosition();
                const int range = static_cast<int>(
                    static_cast<float>(game.GetServices().GetQuasarPowerByLevel(0)) * 1.5f + 70.0f);
                Actor* target = ActorManager::FindTarget(_Vector2<float>(from.x - PlayerWeaponsLevelOffsetX(game), from.y),
                                                         0.4f, range, nullptr);
                beam->SetTarget(target != nullptr && IsMonsterType(target->type)
                                    ? static_cast<Monster*>(target)
                                    : nullptr);
            }
            beam->waveSpeed = 5.0f;
        }
        else
        {
            beam->SetTarget(nullptr);
        }
    }
    if (!BeamFiring(hero))
    {
        hero.beamFireTime = 0.0f;
        return;
    }
    const float step = Step(game);
    hero.beamFireTime += step;
    if (hero.beamFireTime > Settings::QUASAR_OVERHEAT_START_TIME)
    {
        // The upgrade stretches the time to overheat by half.
        float span = Settings::QUASAR_OVERHEAT_END_TIME - Settings::QUASAR_OVERHEAT_START_TIME;
        if (hero.upgraded)
            span *= 1.5f;
        hero.beamHeat += span > 0.0f ? step * 100.0f / span : 101.0f;
    }
    if (hero.beamHeat > 100.0f)
    {
        if (hero.beamHeat < 190.0f)
        {
            if (!hero.demo)
                Player::PlayEffect(game, FxQuasarOverheat);
            hero.StopWeaponSound(game, WEAPON_QUASARPACK, false);
        }
        hero.beamHeat = 200.0f;
    }
    hero.weapon.roundCount = std::max(1, static_cast<int>(hero.beamHeat));
}
} // namespace

// Giving a weapon

void Player::GiveWeaponInitial(GameContext& game, int type)
{
    weapon = Weapon::GetWeaponInfo(type);
    if (weapon.type == WEAPON_BIKE)
    {
        bikeDetonated = false;
    }
    else if (weapon.type != WEAPON_JETPACK)
    {
        weapon.roundCount = static_cast<int32_t>(roundsMultiplier * static_cast<float>(weapon.roundCount));
        weapon.damage = static_cast<int32_t>(damageMultiplier * static_cast<float>(weapon.damage));
        weapon.rateOfFire *= rateMultiplier;
        weapon.flinch *= flinchMultiplier;
        weapon.recoil *= recoilMultiplier;
        if (Settings::SINGLE_SHOT != 0.0f)
            weapon.roundCount = static_cast<int32_t>(Settings::SINGLE_SHOT);
    }
    Settings::WEAPON_TYPE = static_cast<float>(weapon.type);
    shotsInBurst = 0;
    firedSinceRelease = false;
    reloadTimer = -1.0f;
    bikeDistance = 0.0f;
    // The vehicles' fuel is the character's statistic, never scaled.
    if (weapon.type == WEAPON_JETPACK)
        weapon.roundCount = game.GetServices().GetJetpackFuelByLevel(0);
    else if (weapon.type == WEAPON_BIKE)
        weapon.roundCount = game.GetServices().GetHogFuelByLevel(0);
    GameSetAnalyticsWeapon(weapon.displayName.c_str());
}

void Player::GiveWeapon(GameContext& game, int type)
{
    if (type == WEAPON_QUASARPACK)
    {
        // The beam lives on in the manager and ends itself; the hero only lets go of it.
        currentAttack = nullptr;
        beamFireTime = 0.0f;
        beamHeat = 0.0f;
    }
    if (weapon.type == WEAPON_BIKE && type != WEAPON_BIKE)
        LeaveBike(*this, game);
    StopWeaponSound(game, weapon.type, false);
    bikeDistance = 0.0f;
    GiveWeaponInitial(game, type);
    jetpackFlashTimer = 2.0f * weapon.effectDisplayLife;
    if (type == WEAPON_BIKE && (currentState < StateDying || currentState > StateFallDeath))
        currentState = StateBikeIntro;
    GameSetAnalyticsWeapon(weapon.displayName.c_str());
}

void Player::AddWeaponModifier(int kind, float value)
{
    switch (kind)
    {
    case 0:
        roundsMultiplier = value;
        break;
    case 1:
        rateMultiplier = value;
        break;
    case 2:
        shotSpeedFactor = value;
        break;
    case 3:
        damageMultiplier = value;
        break;
    case 4:
        flinchMultiplier = value;
        break;
    case 6:
        modifier6 = value;
        break;
    case 8:
        recoilMultiplier = value;
        break;
    default:
        break;
    }
}

void Player::AddWeaponModifier(int kind)
{
    if (kind == 7)
        upgraded = true;
    else if (kind == 5)
        specialAmmo = true;
}

// Firing

void Player::FireWeapon(GameContext& game)
{
    if (reloadTimer >= 0.0f || weapon.roundCount == 0)
        return;
    Level* level = LevelOf(game);

    RecordShot(*this, game);
    TraceRunEvent(RunEvent::Shot, weapon.type, weapon.roundCount);
    ++shotsInBurst;
    firedSinceRelease = true;
    if (!IsTutorial(game))
        fireLocked = true;
    reloadTimer = weapon.rateOfFire;
    if (level != nullptr)
        level->Recoil(weapon.recoil);
    specialFlashCounter = -1;
    const _Vector2<float> origin(position.x + weapon.spawnOffsetX, position.y + weapon.spawnOffsetY);
    const bool grounded = currentState != StateJump && currentState != StateFall;
    const int shoot = grounded ? AnimShoot : AnimShootAir;
    // The menu's hero fires in silence.
    const bool loud = !demo;
    const int type = weapon.type;

    switch (type)
    {
    case WEAPON_SHOTGUN:
        PlayAnim(shoot, false, 112.0f, 0);
        currentAttack = ActorManager::Create(c_actorProjectile);
        if (loud)
            weaponSound = PlayEffectRnd(game, weaponSound, FxShotgun1, FxShotgun2);
        SpawnShell(c_shellShotgun, position.x, position.y, 1.0f, 1.0f);
        break;
    case WEAPON_MAGNUM:
        PlayAnim(shoot, false, 112.0f, 0);
        currentAttack = ActorManager::Create(c_actorProjectile);
        if (loud)
            weaponSound = PlayEffectRnd(game, weaponSound, FxMagnum1, FxMagnum3);
        break;
    case WEAPON_SMG:
        PlayAnim(shoot, false, 112.0f, 0);
        currentAttack = ActorManager::Create(c_actorProjectile);
        if (loud && !Holds(game, weaponSound, FxSmgFire))
            weaponSound = PlayEffect(game, FxSmgFire);
        SpawnShell(c_shellSmg, position.x, position.y, 1.0f + 0.4f * PlayerWeaponsRandom01(), 1.0f);
        break;
    case WEAPON_JETPACK:
    {
        if (animationIndex != AnimShoot || !animationLoop)
            PlayAnim(AnimShoot, true, 112.0f, 0);
        if (Actor* first = ActorManager::Create(c_actorProjectile))
            InitAttack(*this, first, origin);
        // The first projectile is paid for at once; the second with every weapon's shot below.
        if (SpendsRounds(*this, game))
            --weapon.roundCount;
        if (loud && !Holds(game, weaponSound, FxJetpackFire))
            weaponSound = PlayEffect(game, FxJetpackFire);
        SpawnShell(c_shellJetpack, origin.x, position.y, 1.0f, 1.5f * PlayerWeaponsRandom01() - 1.0f);
        if (weapon.roundCount == 0)
        {
            // The first projectile took the last round: there is nothing to pay for a second, and
            // the jetpack runs dry as it would after a full shot.
            RunDry(*this, game, type);
            return;
        }
        CountShot(*this);
        currentAttack = ActorManager::Create(c_actorProjectile);
        currentState = StateJetpack;
        ++shotsInBurst;
        break;
    }
    case WEAPON_LIGHTNING:
        HoldFiringPose(*this, grounded);
        if (currentAttack == nullptr || currentAttack->type != c_actorLightning)
            currentAttack = ActorManager::Create(c_actorLightning);
        if (loud && !Holds(game, weaponSound, FxZapperFire))
        {
            weaponSound = PlayEffect(game, FxZapperFire);
            if (weaponSound != nullptr)
                secondWeaponSound = PlayEffectRnd(game, secondWeaponSound, FxZapperThunder1, FxZapperThunder2);
        }
        break;
    case WEAPON_BIKE:
        PlayAnim(AnimShoot, false, Settings::BIKE_FIRE_ANIMATE_RATE * 16.666668f, 0);
        if (Actor* shot = ActorManager::Create(c_actorProjectile))
            InitAttack(*this, shot, origin);
        if (loud)
        {
            weaponSound = PlayEffectRnd(game, weaponSound, FxBikeGun1, FxBikeGun2);
            ReleaseIfValid(game, stopSound, FxBikeGunSpin);
            stopSound = PlayEffect(game, FxBikeGunSpin);
        }
        SpawnShell(c_shellShotgun, position.x, position.y, 1.0f, 1.0f);
        // The bike's gun costs nothing per shot: its fuel runs down with the distance ridden.
        return;
    case WEAPON_ROCKET_LAUNCHER:
        PlayAnim(shoot, false, 112.0f, 0);
        currentAttack = ActorManager::Create(c_actorHomingMissile);
        if (upgraded)
            secondAttack = ActorManager::Create(c_actorHomingMissile);
        if (loud)
            weaponSound = PlayEffectRnd(game, weaponSound, FxRocketLaunch1, FxRocketLaunch2);
        break;
    case WEAPON_QUASARPACK:
        FireBeam(*this, game, grounded);
        return;
    case WEAPON_ZESTREL_BLADE:
    {
        const bool hop = !bladeHopUsed && (currentState == StateFall ||
                                           (currentState == StateJump && !PlayerSupport::JumpHeld(game)));
        if (hop)
        {
            PlayAnim(AnimShootAir, false, 112.0f, 0);
            // A new jump at the next update.
            previousState = StateFall;
            currentState = StateJump;
            bladeHopUsed = true;
        }
        else
        {
            PlayAnim(AnimShoot, false, 80.0f, 0);
        }
        currentAttack = ActorManager::Create(c_actorProjectile);
        if (loud)
            weaponSound = PlayEffectRnd(game, weaponSound, FxBladeSwipe1, FxBladeSwipe4);
        break;
    }
    default:
        break;
    }

    if (currentAttack != nullptr)
        InitAttack(*this, currentAttack, origin);
    const bool twoShots = type == WEAPON_ROCKET_LAUNCHER && secondAttack != nullptr;
    if (twoShots)
        InitAttack(*this, secondAttack, origin);
    if (weapon.roundCount < 0 || Settings::UNLIMITED_AMMO != 0.0f || demo)
        return;
    if (!IsTutorial(game))
        weapon.roundCount -= twoShots ? 2 : 1;
    if (weapon.roundCount > 0)
        return;
    RunDry(*this, game, type);
}

// Per-frame bookkeeping

void Player::UpdateShot(GameContext& game)
{
    const bool showingKind = currentAttack != nullptr &&
                             (currentAttack->type == c_actorProjectile || currentAttack->type == c_actorLightning);
    if (showingKind)
    {
        if (!static_cast<AttackBase*>(currentAttack)->IsShotShowing())
        {
            ReturnToBaseAnimation(*this);
            currentAttack = nullptr;
        }
    }
    else if (animationIndex == AnimShoot && !animating)
    {
        PlayAnim(AnimRun, true, 112.0f, 0);
        currentAttack = nullptr;
        secondAttack = nullptr;
    }
    reloadTimer -= Step(game) * 1000.0f;
    if (reloadTimer <= 0.0f)
        reloadTimer = -1.0f;
    UpdateShells(game);
}

void Player::CoolBeam(GameContext& game)
{
    // One ramp for every hero, as the beams share it.
    static float s_coolingRamp = 0.0f;
    if (BeamFiring(*this))
    {
        s_coolingRamp = 0.0f;
        return;
    }
    s_coolingRamp = std::min(1.0f, s_coolingRamp + 0.02f);
    if (beamHeat > 0.0f)
    {
        const bool overheated = beamHeat > 100.0f;
        if (Settings::QUASAR_OVERHEAT_COOLDOWN_TIME > 0.0f)
            beamHeat -= s_coolingRamp * 200.0f * Step(game) / Settings::QUASAR_OVERHEAT_COOLDOWN_TIME;
        else
            beamHeat = 0.0f;
        // An overheated beam stays locked until it has cooled below 100; then it is ready at once.
        if (overheated && beamHeat < 100.0f)
            beamHeat = 0.0f;
    }
    weapon.roundCount = std::max(1, static_cast<int>(beamHeat));
    beamFireTime = 0.0f;
}

void Player::StopWeaponSound(GameContext& game, int type, bool)
{
    switch (type)
    {
    case WEAPON_SMG:
        if (Holds(game, weaponSound, FxSmgFire))
        {
            ReleaseEffect(game, weaponSound, FxSmgFire);
            ReleaseIfValid(game, stopSound, FxSmgStop);
            stopSound = PlayEffect(game, FxSmgStop);
        }
        break;
    case WEAPON_JETPACK:
        if (Holds(game, weaponSound, FxJetpackFire))
        {
            ReleaseEffect(game, weaponSound, FxJetpackFire);
            ReleaseIfValid(game, stopSound, FxJetpackStop);
            stopSound = PlayEffect(game, FxJetpackStop);
        }
        break;
    case WEAPON_LIGHTNING:
        if (Holds(game, weaponSound, FxZapperFire))
        {
            ReleaseEffect(game, weaponSound, FxZapperFire);
            if (stopSound != nullptr)
            {
                ReleaseIfValid(game, stopSound, FxZapperCooldown1);
                ReleaseIfValid(game, stopSound, FxZapperCooldown2);
                stopSound = PlayEffectRnd(game, stopSound, FxZapperCooldown1, FxZapperCooldown2);
            }
        }
        break;
    case WEAPON_QUASARPACK:
        ReleaseIfValid(game, weaponSound, FxQuasarLoop);
        break;
    default:
        break;
    }
}

float Player::GetReloadingFraction() const
{
    const int full =
        Settings::SINGLE_SHOT != 0.0f
            ? 1
            : static_cast<int>(static_cast<float>(Weapon::GetWeaponInfo(weapon.type).roundCount) * roundsMultiplier);
    if (weapon.roundCount != full)
        return 0.0f;
    const float span = DryReloadTime(weapon.type) - weapon.rateOfFire;
    return span != 0.0f ? (reloadTimer - weapon.rateOfFire) / span : 0.0f;
}

// The blade's combo

int Player::GetMaxComboMeter() const
{
    return upgraded ? 8 : 16;
}

void Player::SetComboMeter(GameContext&, int meter)
{
    if (weapon.type != WEAPON_ZESTREL_BLADE)
        return;
    comboMeter = meter;
    if (meter == GetMaxComboMeter())
        GamePostFirstDiscoveryEvent(c_discoveryComboFull);
}

void Player::BuildComboMeter(GameContext& game)
{
    if (weapon.type != WEAPON_ZESTREL_BLADE || HasIncredibubble())
        return;
    const int maximum = GetMaxComboMeter();
    const int previous = comboMeter;
    const int meter = std::min(comboMeter + 1, maximum);
    SetComboMeter(game, meter);
    const bool changed = meter != previous;
    if (changed)
        PlayEffect(game, meter / 2 + FxComboBase);
    if (meter == maximum)
    {
        secondWeaponSound = PlayEffect(game, FxSpecialChargedHum);
        if (changed)
            GetGameScreens().PlayComponentAnimation(".InGame", "special_fade_in", false);
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%d,0,0",
                  static_cast<int>(static_cast<float>(meter) / static_cast<float>(maximum) * 45.0f * 2.0f) - 43);
    SetInGameHud("ComboSparklePos", text);
    std::snprintf(text, sizeof(text), "x%d", meter * 8 / maximum);
    SetInGameHud("ComboText", text);
    if (changed && GetGameScreens().HasComponent(".InGame@ComboUpNode"))
        GetGameScreens().PlayComponentAnimation(".InGame@ComboUpNode", "comboUp", false);
}

void Player::FireSpecialAttack(GameContext& game)
{
    if (HasIncredibubble() || weapon.type == WEAPON_JETPACK || weapon.type == WEAPON_BIKE || lives < 1 ||
        (currentState >= StateDying && currentState <= StateFallDeath))
        return;
    // The special attack: the monsters in the blade's reach ahead of the hero take its blow.
    const float offsetX = PlayerWeaponsLevelOffsetX(game);
    for (Actor* actor : ActorManager::GetMonsters(-1))
    {
        const float d = actor->position.y - position.y;
        const float h = actor->position.x - position.x + offsetX;
        if (d > -32.0f && d < 32.0f && h > -16.0f && h < 128.0f)
            static_cast<Monster*>(actor)->ApplyDamage(c_specialAttackDamage);
    }
    if (comboMeter != GetMaxComboMeter())
        return;
    GamePostFirstDiscoveryEvent(c_discoverySpecialAttack);
    comboMeter = 0;
    // The four flaming blades fan out from the hero.
    for (int i = 0; i < c_comboBlades; ++i)
    {
        Actor* actor = ActorManager::Create(ComboBlade::c_actorType);
        if (actor == nullptr)
            continue;
        actor->position = position;
        const float forward = static_cast<float>(static_cast<int>(PlayerWeaponsRandom01() * 100.0f)) * 0.2f + 100.0f;
        static_cast<ComboBlade*>(actor)->Init(_Vector2<float>(forward, (static_cast<float>(i) - 1.5f) * 20.0f), i);
    }
    specialFlashCounter = 0;
    immunityTimer = 30.0f * Step(game);
    specialGlowTimer1 = 0.0f;
    specialGlowTimer2 = 0.0f;
    specialAttackPosition.y = position.y;
    ReleaseIfValid(game, secondWeaponSound, FxSpecialChargedHum);
    for (const int effect : {FxSpecialExecute, FxSpecialFireballLoop, FxBladeSpecialThunder, FxBladeSpecialFizzle})
        PlayEffect(game, effect);
    GetGameScreens().StopComponentAnimation(".InGame", "special_fade_in");
    GetGameScreens().PlayComponentAnimation(".InGame", "special_fade_out", false);
}

void Player::UpdateComboFX(GameContext& game)
{
    if (specialGlowTimer1 > 10.0f)
        return;
    const Level* level = LevelOf(game);
    if (level == nullptr || !level->IsStopped())
        specialAttackPosition.x = position.x;
    const float step = Step(game);
    specialGlowTimer1 += 2.0f * step;
    const uint32_t green = static_cast<uint32_t>(static_cast<int>(255.0f * std::clamp(specialGlowTimer1 - 1.0f, 0.0f, 1.0f)));
    glowColour1 = Colour((GlowAlpha(specialGlowTimer1, 1.5f) << 24) | 0xFF0000u | (green << 8));
    const float previous2 = specialGlowTimer2;
    specialGlowTimer2 += 4.0f * step;
    glowColour2 = Colour((GlowAlpha(previous2, 4.0f) << 24) | 0xFFC000u);
}
