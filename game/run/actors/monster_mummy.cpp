/*
 * Runs a walking monster that can also fall in from the top of the screen, leaves a gas cloud
 * behind and breaks into scraps when it dies. UpdateState drives a ten-row state table and then
 * moves the scraps, and Draw reads what both left behind. The fall keeps its position in screen
 * terms and hands it over in level terms on landing. IsCollidingSpecial stores its result in
 * gasHit, which Damage reads afterwards, so the collision check has to come first. The gas
 * animation counters advance in Draw, not in the update.
 */
#include "game/run/actors/monster_mummy.h"

#include "engine/core/file.h"
#include "engine/render/display_manager.h"
#include "game/core/batch.h"
#include "game/core/game_rect.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster_dropin_support.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cmath>

using namespace MonsterDropIn;

Plinth::SmartPtr<Plinth::Texture2D> Mummy::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Mummy::pTextureBig;
Plinth::SmartPtr<Plinth::Texture2D> Mummy::pClothEffectTexture;
Plinth::SmartPtr<Plinth::Texture2D> Mummy::pTextureRot;
// Shared by the whole class: each death overwrites it with the sound that death started.
Plinth::PlinthSound* Mummy::pSoundMummy = nullptr;

// The first nine rows are the base's own. The tenth, index 9, is the fall, which Init enters
// through StateClass. The row count is passed by hand in UpdateState, so a new row needs both
// numbers changed.
const Monster::StateRow Mummy::c_states[10] = {
    Monster::c_commonStates[0],
    Monster::c_commonStates[1],
    Monster::c_commonStates[2],
    Monster::c_commonStates[3],
    Monster::c_commonStates[4],
    Monster::c_commonStates[5],
    Monster::c_commonStates[6],
    Monster::c_commonStates[7],
    Monster::c_commonStates[8],
    {Step(&Mummy::Dropping_Entry), Step(&Mummy::Dropping_Update), Step(&Mummy::Dropping_Exit), "Dropping"},
};

namespace
{
constexpr int c_monsterMummyLayer = 4;
constexpr int c_gasLayer = 2;
const Colour c_monsterMummyWhite(0xFFFFFFFFu);

Colour WhiteWithAlpha(int alpha)
{
    // The clamp keeps the shifted value within the top byte: 128 gives 0x80FFFFFF, while an
    // unclamped 256 would wrap round to fully transparent.
    const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
    return Colour((a << 24) | 0x00FFFFFFu);
}
} // namespace

Mummy::Mummy() : Monster(c_actorType)
{
    // With a delay of 60, a roll of 37 adds 7 and the cloud comes on the 67th Move update. Only
    // Move_Update counts this down, so time spent falling does not use it up.
    gasCountdown = Truncate(Settings::MUMMY_GAS_DELAY + static_cast<float>(Roll() % 10));
}

Mummy::~Mummy() = default;

void Mummy::LoadContent()
{
    pTexture = LoadTexture2D("textures/mummyfull.tex");
    pTextureBig = LoadTexture2D("textures/mummy_big.tex");
    pClothEffectTexture = LoadTexture2D("textures/effect_clothgib.tex");
    pTextureRot = LoadTexture2D("textures/gas_loop.tex");
}

void Mummy::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pTextureBig = Plinth::SmartPtr<Plinth::Texture2D>();
    pClothEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pTextureRot = Plinth::SmartPtr<Plinth::Texture2D>();
}

int Mummy::ClothCount()
{
    // The cap is the size of the scrap arrays, which every loop over them relies on: a setting of
    // 50 gives 32, and a negative one gives 0.
    return std::clamp(Truncate(Settings::ZOMBIE_PUFF_COUNT), 0, c_clothCount);
}

void Mummy::Init(ActorTemplate* actorTemplate)
{
    // The base goes first, since the speed, drift and flags set below must override what it
    // leaves.
    Monster::Init(actorTemplate);
    const float u = SpeedUnit();
    speed = u * static_cast<float>(1 + RandomBelow(5));
    fallDrift = u * 3.0f;
    clothTimer = 0.0f;
    clothActive = false;
    clothPhase = 0.0f;
    gasHit = false;
    gasFrame = 0;
    dyingGasFrame = 0;
    // Without a template the mummy still has its speeds and cleared counters, but neither special
    // start.
    if (actorTemplate == nullptr)
        return;
    if (actorTemplate->firstFlag)
    {
        SetUpMenuWalker(*this);
        for (int i = 0; i < c_clothCount; ++i)
        {
            clothPosition[i] = Vec(0.0f, 0.0f);
            clothAngle[i] = 0.0f;
            clothFrameTimer[i] = 0.0f;
            clothFrame[i] = 0;
        }
        // A menu walker gets a fixed pace in place of the random one chosen above.
        speed = u * 3.0f;
    }
    else if (actorTemplate->secondFlag)
    {
        // Makes Dropping_Update use the mummy's own gravity pair instead of the vampire's.
        extraDropper = true;
        direction = 1;
        // Stays true until the fall meets the ground; Dropping_Update allows a proper landing only
        // while it is set.
        waiting = true;
        nextState = StateClass;
        // The level started the falling sound; the mummy ends it where it lands.
        loopSound = static_cast<Plinth::PlinthSound*>(actorTemplate->context2);
        loopSoundEffect = EffectEnemyFall;
        PlayRow(1);
        // At 0.5 an update this takes 96 updates to reach 0. If the mummy lands sooner,
        // Dropping_Exit clears the rest.
        rotation = 48.0f;
        velocity = Vec(Settings::MUMMY_X_VELOCITY, 0.0f);
    }
}

void Mummy::UpdateState(GameContext& game)
{
    RunStateTable(game, c_states, 10);
    // Runs after the state table, so scraps thrown by Dying_Entry are already there to move, and
    // Dead_Update sees that they are gone on the next update at the earliest.
    UpdateCloth(game);
}

Plinth::SmartPtr<Plinth::Texture2D> Mummy::GetTexture()
{
    return pTexture;
}

Plinth::SmartPtr<Plinth::Texture2D> Mummy::GetBigHeadTexture()
{
    return pTextureBig;
}

int32_t Mummy::Damage()
{
    // Uses the answer of the latest gas check: the big damage if the gas touched, the plain damage
    // otherwise. The fraction is dropped after scaling, so 10 at a modifier of 1.25 deals 12.
    return Truncate(static_cast<float>(gasHit ? bigDamage : damage) * Settings::MUMMY_DAMAGE_MOD);
}

bool Mummy::IsTargetable()
{
    return Monster::IsTargetable() && state != StateClass;
}

void Mummy::PlayerDeathPop(GameContext& game)
{
    pSoundMummy = PlayEffect(game, EffectMummyDie);
}

bool Mummy::IsCollidingSpecial(GameContext& game, GameRect* rect)
{
    if (nextState == StateDying || nextState == StateDead)
        return false;
    // Cleared before each new test so that an old touch does not raise the damage of a later plain
    // contact.
    gasHit = false;
    if (bigHead && rect != nullptr)
    {
        const float cw = static_cast<float>(GetCollisionWidth());
        const float ch = static_cast<float>(GetCollisionHeight());
        const float mw = static_cast<float>(GetMonsterWidth());
        const float mh = static_cast<float>(GetMonsterHeight());
        const float left0 = ScreenX(game, true) - cw / 2.0f;
        // Screen y runs downward here while position.y runs upward. With a height of 320, y at 18
        // and ch at 26, this is 160 - (18 - 13) = 155, the lower edge of the collision box.
        const float top0 = ScreenHeight() / 2.0f - (position.y - ch / 2.0f);
        // Continuing with top0 at 155 and mh at 32: 155 - 22 - 12.8 truncates to 120, and the
        // bottom below is 155 + 13 - 16 = 152.
        const int top = Truncate(static_cast<float>(Truncate(top0)) - 22.0f - 0.4f * mh);
        const int bottom = Truncate(static_cast<float>(Truncate(top0)) + ch / 2.0f - 16.0f);
        // The zone is shifted right by 0.4 of the monster's width and is about 4 wider than the
        // collision box. With left0 at 100, cw at 20 and mw at 30 it runs from 110 to 134.
        const int left = Truncate(static_cast<float>(Truncate(left0)) - 5.0f + 0.4f * mw) + 3;
        const int right = Truncate(static_cast<float>(Truncate(left0)) + cw + 5.0f + 0.4f * mw) - 3;
        const GameRect zone(top, left, bottom, right);
        gasHit = zone.Intersect(*rect);
    }
    return gasHit;
}

// ---- States ----

void Mummy::Move_Update(GameContext& game)
{
    Monster::Move_Update(game);
    // Once the count reaches 0 this test fails for good, which is what limits the mummy to one
    // cloud. A countdown that starts at 0 never leaves one.
    if (gasCountdown > 0)
    {
        --gasCountdown;
        if (gasCountdown == 0)
            LeavePoisonCloud(game);
    }
}

void Mummy::LeavePoisonCloud(GameContext& game)
{
    PlayEffectRnd(game, EffectMummyGasFirst, EffectMummyGasLast);
    Actor* cloud = ActorManager::Create(ActorPoisonCloud);
    // The countdown has already run out, so a cloud that could not be created is not tried again.
    if (cloud == nullptr)
        return;
    // The cloud rises from where it is placed, so it is placed before its Init.
    const Vec at = GetPosition();
    cloud->position = Vec(at.x, at.y - 24.0f);
    ActorTemplate from;
    const Level* level = LevelOf(game);
    from.index = level != nullptr ? level->GetEnvironment() : 0;
    from.context = spawnChunk;
    from.secondFlag = true;
    cloud->Init(&from);
}

void Mummy::Dropping_Entry(GameContext&)
{
    // The level placed the mummy at the top of the screen in screen terms.
    screenSpace = true;
}

void Mummy::Dropping_Update(GameContext& game)
{
    UpdateAnimation(game);
    const float dt = FrameStep(game);
    const float gravity = extraDropper ? Settings::MUMMY_GRAVITY : Settings::VAMP_GRAVITY;
    const float floor = extraDropper ? Settings::MUMMY_GRAVITY_MAX : Settings::VAMP_GRAVITY_MAX;
    velocity.y -= gravity * dt;
    // Falling speed is negative, so the limit is a lower bound: with a floor of -3, a speed of
    // -3.2 becomes -3.
    if (velocity.y < floor)
        velocity.y = floor;
    // From 48 the mummy spins upright as it falls.
    if (rotation > 0.0f)
        rotation -= 0.5f;
    position.x += velocity.x;
    position.y += velocity.y;
    // The ground is met in level terms.
    const float scroll = Scroll(game);
    // The scroll is taken off for the crate and ground checks and added back below if the fall
    // goes on.
    position.x -= scroll;
    CollideWithCrate(game);

    GameRect ground;
    if (velocity.y < 0.0f && HasEntityCollidedWithGround(game, &ground))
    {
        const int feet = Truncate(ScreenY() + 13.0f) + 26;
        // The allowance is the distance fallen in this update, since the feet can pass the
        // ground's top by that much in one step. At a speed of -3.4 it is 3, so a top of 200
        // accepts feet from 197 to 203.
        const int tolerance = Truncate(-velocity.y);
        const bool inBand = ground.top - tolerance <= feet && feet <= ground.top + tolerance;
        if (inBand && waiting)
        {
            if (chunk != nullptr)
                position.y = chunk->GetHeight() + 104.0f - 6.0f;
            waiting = false;
            nextState = StateStatic;
            screenSpace = false;
            PlayRow(2);
        }
        else
        {
            if (!inBand)
            {
                // Feet outside the band mean the mummy met the ground away from its top, so it
                // stops moving sideways and drops to its death.
                waiting = false;
                velocity.x = 0.0f;
            }
            nextState = StateFallingDeath;
            PlayRow(4);
        }
        // Returns with the position still in level terms, as the states after the fall expect;
        // adding the scroll back here would shift the mummy sideways.
        return;
    }
    position.x += scroll;
    if (position.y < -(ScreenHeight() / 2.0f + 20.0f))
        nextState = StateDead;
}

void Mummy::Dropping_Exit(GameContext&)
{
    rotation = 0.0f;
    screenSpace = false;
}

void Mummy::Static_Entry(GameContext& game)
{
    if (loopSound != nullptr)
        ReleaseSound(game, loopSound, EffectEnemyFall);
    // Cleared even when there was no sound to release, so no stale effect id stays behind.
    loopSoundEffect = -1;
    PlayEffect(game, EffectZombieFallHit);
}

void Mummy::Dying_Entry(GameContext& game)
{
    Monster::Dying_Entry(game);
    PlayRow(3);
    PlayerDeathPop(game);
    CountLifetimeKill(game);
    // The scraps live 1000 ms in all, and clothPhase sets how much of that is outward flight. Draw
    // turns this timer into their opacity.
    clothTimer = 1000.0f;
    clothActive = true;
    clothPhase = Settings::ZOMBIE_PUFF_TIME;
    const int count = ClothCount();
    for (int i = 0; i < count; ++i)
    {
        clothPosition[i] = Vec(position.x, position.y + 8.0f);
        clothFrame[i] = static_cast<int32_t>(MathHelper::mt.genrand_int31() % 4u);
        // A random first wait of up to 128 ms keeps the scraps from changing frame in step.
        clothFrameTimer[i] = static_cast<float>(MathHelper::mt.genrand_real1() * 128.0);
        clothAngle[i] = static_cast<float>(MathHelper::mt.genrand_int31() % 360u);
    }
    if (!demo)
        SpawnCoins(game, position);
}

void Mummy::Dying_Update(GameContext& game)
{
    if (anim != 3)
        PlayRow(3);
    DyingUpdateBase(game);
    // The scraps are carried along with the body.
    const int count = ClothCount();
    for (int i = 0; i < count; ++i)
    {
        // This is the body's movement only; UpdateCloth adds each scrap's own flight in the same
        // update.
        clothPosition[i].x += velocity.x;
        clothPosition[i].y += velocity.y;
    }
}

void Mummy::Dead_Update(GameContext&)
{
    if (held != 0)
        Release();
    // Holding back the kill keeps the actor alive to update and draw its remaining scraps.
    if (!clothActive)
        kill = true;
}

void Mummy::UpdateCloth(GameContext& game)
{
    if (!clothActive)
        return;
    const float dt = FrameStep(game);
    const int count = ClothCount();
    for (int i = 0; i < count; ++i)
    {
        clothFrameTimer[i] -= dt * 1000.0f;
        if (clothFrameTimer[i] < 0.0f)
        {
            clothFrameTimer[i] = 128.0f;
            clothFrame[i] = (clothFrame[i] + 1) % 4;
        }
        if (clothPhase > 0.0f)
        {
            const float reach = Settings::ZOMBIE_PUFF_VELOCITY * dt;
            clothPosition[i].x += std::sin(clothAngle[i]) * reach;
            clothPosition[i].y += std::cos(clothAngle[i]) * reach;
        }
        else
        {
            // With y upward, this lowers the scrap at a steady rate; no falling speed builds up.
            clothPosition[i].y -= Settings::ZOMBIE_PUFF_GRAVITY * dt;
        }
    }
    // Counted down after the loop, so all scraps in one update are in the same phase.
    clothPhase -= dt * 1000.0f;
    clothTimer -= dt * 1000.0f;
    if (clothTimer < 0.0f)
    {
        clothTimer = 0.0f;
        clothActive = false;
    }
}

// ---- Drawing ----

void Mummy::Draw(GameContext& game)
{
    if (!visible || !onScreen || !pTexture || !pTextureRot)
        return;
    Batch* batch = game.GetBatch();
    if (batch == nullptr)
        return;
    // Drawn in the level's terms (with its shake, recoil and transition), but for the fall from
    // the top of the screen, which is in screen terms.
    const bool dropping = state == StateClass && nextState == StateClass;
    const Vec shown = GetShownPosition(game);
    const Vec offsets(shown.x - position.x, shown.y - position.y);
    const Plinth::DisplayManager::PlinthBlendMode source = Plinth::DisplayManager::BLEND_SRC_ALPHA;
    const Plinth::DisplayManager::PlinthBlendMode destination = Plinth::DisplayManager::BLEND_INV_SRC_ALPHA;

    if (bigHead)
    {
        Vec gasAt(position.x, position.y + 16.0f);
        if (!dropping)
        {
            gasAt.x += offsets.x;
            gasAt.y += offsets.y;
        }
        // A negative width mirrors the picture for a mummy facing the other way.
        const float width = direction == 1 ? -64.0f : 64.0f;
        const bool counting = !game.IsPaused();
        if (nextState != StateDying && nextState != StateDead)
        {
            // Each cell shows for two draws and each row lasts 16. At gasFrame 19, 19 / 2 = 9 and
            // 9 % 8 = 1, so this is 0.125 and v0 picks the lower row.
            const float u0 = static_cast<float>((gasFrame / 2) % 8) / 8.0f;
            const float v0 = gasFrame < 16 ? 0.0f : 0.5f;
            batch->Add(c_gasLayer, pTextureRot, gasAt, c_monsterMummyWhite, width, 64.0f, u0, u0 + 0.125f, v0, v0 + 0.5f,
                       0.0f, source, destination);
            if (counting && ++gasFrame >= 32)
                gasFrame = 0;
        }
        else if (nextState == StateDying && dyingGasFrame <= 11)
        {
            // Counts 0 to 11 show the first three cells of the lower row for four draws each; at
            // 12 the gas is no longer drawn.
            const float u0 = static_cast<float>(dyingGasFrame / 4) / 8.0f;
            batch->Add(c_gasLayer, pTextureRot, gasAt, c_monsterMummyWhite, width, 64.0f, u0, u0 + 0.125f, 0.5f, 1.0f,
                       0.0f, source, destination);
            if (counting)
                ++dyingGasFrame;
        }
    }

    if (dropping)
    {
        const float u0 = static_cast<float>(frame) / 8.0f;
        const float v0 = static_cast<float>(anim) / 8.0f;
        batch->Add(c_monsterMummyLayer, pTexture, position, c_monsterMummyWhite, direction == 1 ? -32.0f : 32.0f, 32.0f, u0,
                   u0 + 0.125f, v0, v0 + 0.125f, rotation, source, destination);
    }
    else
    {
        Vec at(position.x + offsets.x, position.y + offsets.y);
        DrawBase(game, at, c_monsterMummyLayer);
    }

    if (clothActive && pClothEffectTexture)
    {
        const float scroll = Scroll(game);
        const float scale = Settings::ZOMBIE_PUFF_SCALE;
        // Maps the remaining time to opacity: 1000 ms gives 255 and 500 ms gives 127.
        const Colour colour = WhiteWithAlpha(Truncate(clothTimer * 0.255f));
        const int count = ClothCount();
        for (int i = 0; i < count; ++i)
        {
            const float u0 = static_cast<float>(clothFrame[i]) / 4.0f;
            // Scraps are kept in level terms, so the scroll is added here. Odd and even ones are
            // mirrored for variety.
            batch->Add(c_monsterMummyLayer, pClothEffectTexture, Vec(clothPosition[i].x + scroll, clothPosition[i].y),
                       colour, i % 2 == 0 ? -scale : scale, scale, u0, u0 + 0.25f, 0.0f, 1.0f, 0.0f, source,
                       destination);
        }
    }
    DrawShadow(game);
}

// ---- Run state ----

bool Mummy::SaveState(Plinth::File* file)
{
    if (!Monster::SaveState(file))
        return false;
    // Zeroed first, so the four reserved bytes are written as 0. LoadState must read the same
    // offsets, after the base's record.
    uint8_t record[c_classRecordSize] = {};
    PutInt(record + 4, gasFrame);
    PutInt(record + 8, dyingGasFrame);
    return file->Write(record, c_classRecordSize);
}

bool Mummy::LoadState(Plinth::File* file)
{
    if (!Monster::LoadState(file))
        return false;
    uint8_t record[c_classRecordSize] = {};
    // A failed read returns before either counter is changed.
    if (!file->Read(record, c_classRecordSize))
        return false;
    gasFrame = GetInt(record + 4);
    dyingGasFrame = GetInt(record + 8);
    return true;
}
