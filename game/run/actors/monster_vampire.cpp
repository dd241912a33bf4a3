/*
 * Drives one monster through a table of states, picking its course, its sounds and its sheet rows
 * as it goes. Init chooses the start: the ordinary common states, a menu walker, or the drop in
 * the table's tenth row. UpdateState hands the table to RunStateTable, and the state methods ask
 * for a change by setting nextState. Here direction 1 means left and -1 means right. The textures
 * and the death sound are static and so shared by all vampires, while the wing beat and the bat
 * burst belong to one.
 */
#include "game/run/actors/monster_vampire.h"

#include "engine/core/file.h"
#include "engine/render/display_manager.h"
#include "game/core/batch.h"
#include "game/run/actors/monster_dropin_support.h"
#include "game/run/level_chunk.h"

using namespace MonsterDropIn;

Plinth::SmartPtr<Plinth::Texture2D> Vampire::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Vampire::pTextureBig;
Plinth::SmartPtr<Plinth::Texture2D> Vampire::pBatsEffectTexture;
Plinth::PlinthSound* Vampire::pSoundBats = nullptr;

// Rows stand in the order of the state numbers: the nine common states keep places 0 to 8, and the
// drop is 9, the number StateClass selects. A row put in between would shift the states after it.
const Monster::StateRow Vampire::c_states[10] = {
    Monster::c_commonStates[0],
    Monster::c_commonStates[1],
    Monster::c_commonStates[2],
    Monster::c_commonStates[3],
    Monster::c_commonStates[4],
    Monster::c_commonStates[5],
    Monster::c_commonStates[6],
    Monster::c_commonStates[7],
    Monster::c_commonStates[8],
    {Step(&Vampire::Dropping_Entry), Step(&Vampire::Dropping_Update), Step(&Vampire::Dropping_Exit),
     "Dropping"},
};

namespace
{
constexpr int c_monsterVampireLayer = 4;
const Colour c_monsterVampireWhite(0xFFFFFFFFu);
} // namespace

Vampire::Vampire() : Monster(c_actorType) {}

Vampire::~Vampire()
{
    // However the vampire goes (off the screen's edge, say), its wing beat goes with it.
    if (flySound != nullptr)
    {
        // A destructor is handed no context, so it fetches the instance and skips the release when
        // there is none.
        if (GameContext* game = GameContext::GetInstance())
            ReleaseSound(*game, flySound, EffectFlyingVampire);
    }
}

void Vampire::LoadContent()
{
    pTexture = LoadTexture2D("textures/vampfull.tex");
    pTextureBig = LoadTexture2D("textures/vamp_big.tex");
    pBatsEffectTexture = LoadTexture2D("textures/effect_vampbat.tex");
}

void Vampire::UnloadContent()
{
    // Assigning an empty pointer gives up this class's reference. Draw tests pTexture and queues
    // nothing once it is empty.
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pTextureBig = Plinth::SmartPtr<Plinth::Texture2D>();
    pBatsEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Vampire::Init(ActorTemplate* actorTemplate)
{
    // The base goes first, so the values set below overwrite whatever it leaves.
    Monster::Init(actorTemplate);
    const float u = SpeedUnit();
    // One to five speed units for draws of 0 to 4; a draw of 3 gives 4 units, and a big head makes
    // that 10.
    speed = u * static_cast<float>(1 + RandomBelow(5));
    if (bigHead)
        speed += 6.0f * u;
    fallDrift = u * 3.0f;
    firstDrop = true;
    flySound = nullptr;
    batBursts = 0;
    batTimer = 0.0f;
    if (actorTemplate == nullptr)
        return;
    if (actorTemplate->firstFlag)
    {
        SetUpMenuWalker(*this);
    }
    else if (actorTemplate->secondFlag)
    {
        // The drop needs all of this together: extraDropper selects the level-placed branch and
        // its gravity, waiting allows one landing, and row 5 is the swoop whose end
        // Dropping_Update watches for. It starts out moving right.
        extraDropper = true;
        direction = -1;
        waiting = true;
        nextState = StateClass;
        PlayAnim(5, false, 66.0f, 0, -1, 3);
        velocity = Vec(Settings::VAMP_X_VELOCITY, 0.0f);
    }
}

void Vampire::UpdateState(GameContext& game)
{
    // The count has to follow the size of c_states.
    RunStateTable(game, c_states, 10);
}

_Vector2<float> Vampire::GetPosition() const
{
    // The same 42 (moving) and 36 (otherwise) lifts appear in Draw; change them together, or the
    // reported point drifts away from the picture.
    Vec at(position.x, position.y + static_cast<float>(heightOffset));
    if (bigHead)
        at.y += state == StateMove ? 42.0f : 36.0f;
    return at;
}

Plinth::SmartPtr<Plinth::Texture2D> Vampire::GetTexture()
{
    return pTexture;
}

Plinth::SmartPtr<Plinth::Texture2D> Vampire::GetBigHeadTexture()
{
    return pTextureBig;
}

int32_t Vampire::GetHeldAnim()
{
    // The two sheets swap these rows: a big vampire walks on row 2 and is held on row 0, a normal
    // one the reverse. WalkRow is the counterpart.
    return bigHead ? 0 : 2;
}

void Vampire::PlayerDeathPop(GameContext& game)
{
    // The handle is shared, so it may belong to another vampire's death and may have run out; it
    // is checked before release. A death soon after another cuts the earlier sound short.
    if (Player::IsEffectValid(game, pSoundBats, EffectVampireDie))
        ReleaseSound(game, pSoundBats, EffectVampireDie);
    pSoundBats = PlayEffect(game, EffectVampireDie);
    if (flySound != nullptr)
        ReleaseSound(game, flySound, EffectFlyingVampire);
}

// ---- States ----

void Vampire::Idle_Update(GameContext& game)
{
    if (!onScreen)
        return;
    UpdateAnimation(game);
    nextState = StateMove;
    if (bigHead)
    {
        // The course of a flying vampire: the tuning may send every one toward the hero, or away.
        Level* level = LevelOf(game);
        // The chunk is checked with the level before IsStart reads it, because the pointer was
        // stored earlier and the level may have dropped that chunk since.
        const bool onStartPiece = spawnChunk != nullptr && level != nullptr &&
                                  level->IsValidChunk(spawnChunk) && spawnChunk->IsStart();
        // With LEFT_TURN at 40, a vampire from the start piece goes left, and one from elsewhere
        // falls through to the roll below. At 100 or more all go left; at 0 all go right.
        if ((Settings::LEFT_TURN != 0.0f && onStartPiece) || Settings::LEFT_TURN >= 100.0f)
        {
            direction = 1;
        }
        else if (Settings::LEFT_TURN == 0.0f)
        {
            direction = -1;
        }
        else if (Roll() <= 20)
        {
            nextState = StateStatic;
            PlayRow(0);
            direction = 1;
        }
    }
    PlayRow(WalkRow());
    // Static is chosen above just for a hovering big vampire, so the wing beat starts here for it.
    // One that goes on to Move gets its beat there.
    if (nextState == StateStatic && flySound == nullptr)
        flySound = PlayEffect(game, EffectFlyingVampire);
}

void Vampire::Move_Update(GameContext& game)
{
    if (!onScreen)
    {
        // Idle waits for the screen again, so a big vampire that comes back has its course chosen
        // anew.
        nextState = StateIdle;
        PlayRow(WalkRow());
        return;
    }
    UpdateAnimation(game);
    CollideWithCrate(game);
    // The null test keeps this from starting another beat on each update.
    if (bigHead && flySound == nullptr)
        flySound = PlayEffect(game, EffectFlyingVampire);
    const float dt = FrameStep(game);
    if (held != 0)
    {
        // The row is changed just when it differs, so a running animation is not asked for again
        // on each update.
        if (anim != GetHeldAnim())
            PlayRow(GetHeldAnim());
    }
    else
    {
        if (anim != WalkRow())
            PlayRow(WalkRow());
        // Direction -1 adds to x and 1 subtracts: at speed 90 and a step of 1/30 second it moves 3
        // units.
        position.x += direction == -1 ? speed * dt : -speed * dt;
    }
    Level* level = LevelOf(game);
    if (IsEntityOnGround(game))
    {
        // Kept for the update that finds no ground, when the piece just left decides between
        // turning and falling.
        lastGround = chunk;
    }
    else
    {
        // Stepping off a middle piece means turning back, for big and normal vampires alike. The
        // validity check comes before GetPieceType because the piece may have left the level
        // meanwhile.
        const bool edge = lastGround != nullptr && level != nullptr && level->IsValidChunk(lastGround) &&
                          lastGround->GetPieceType() == LevelChunk::PieceMiddle;
        if (edge)
        {
            direction = -direction;
        }
        else if (!bigHead)
        {
            // Only a big vampire flies on over the gap.
            nextState = StateFalling;
            lastGround = nullptr;
            return;
        }
        // One piece turns it once. If the next update still finds no ground, a normal vampire
        // falls then.
        lastGround = nullptr;
    }
    // A wall turns it round even while the beam holds it.
    if (direction == 1 && HasEntityCollidedWithWall(game))
        direction = -direction;
}

void Vampire::Dropping_Entry(GameContext&) {}

void Vampire::Dropping_Update(GameContext& game)
{
    UpdateAnimation(game);
    const float dt = FrameStep(game);
    float gravity = Settings::VAMP_GRAVITY;
    float floor = Settings::VAMP_GRAVITY_MAX;
    if (extraDropper)
    {
        if (firstDrop)
        {
            // The level placed it in screen terms at the top of the screen; from here on it moves
            // with the ground, carried along at the level's speed.
            firstDrop = false;
            position.x -= Scroll(game);
            // Velocity is added whole to the position on each update, so the level's speed is
            // first scaled by the step.
            velocity.x += LevelSpeed(game) * dt;
        }
        gravity = Settings::MUMMY_GRAVITY;
        floor = Settings::MUMMY_GRAVITY_MAX;
    }
    // Y grows upward, so gravity subtracts, and the floor is the lowest velocity allowed, which
    // limits the speed of the fall.
    velocity.y -= gravity * dt;
    if (velocity.y < floor)
        velocity.y = floor;
    if (rotation > 0.0f)
        rotation -= 0.5f;
    // When the swoop has played out, row 4 takes over and the vampire turns left. The change of
    // row also keeps this from running again.
    if (anim == 5 && !animPlaying)
    {
        PlayRow(4);
        direction = 1;
    }
    position.x += velocity.x;
    position.y += velocity.y;
    CollideWithCrate(game);

    GameRect ground;
    // Tested while sinking only, so ground met on the way up does not stop it.
    if (velocity.y < 0.0f && HasEntityCollidedWithGround(game, &ground))
    {
        const int feet = Truncate(ScreenY() + 13.0f) + 26;
        // The band is as wide as one update's fall, since the feet may pass the ground's top by
        // that much. With the feet at 239 and a velocity of -6.5, the tolerance is 6 and tops from
        // 233 to 245 count as a landing.
        const int tolerance = Truncate(velocity.y < 0.0f ? -velocity.y : velocity.y);
        const bool inBand = ground.top - tolerance <= feet && feet <= ground.top + tolerance;
        if (inBand && waiting)
        {
            // Sets it at standing height exactly, taking out the overshoot of the last update.
            if (chunk != nullptr)
                position.y = chunk->GetHeight() + 104.0f;
            waiting = false;
            nextState = StateStatic;
            PlayRow(2);
        }
        else
        {
            if (!inBand)
            {
                // Met the ground from the side or too deep: it loses its sideways speed and goes
                // to the falling death.
                waiting = false;
                velocity.x = 0.0f;
            }
            nextState = StateFallingDeath;
            PlayRow(4);
        }
        return;
    }
    // Y is 0 at mid-screen, so for a height of 480 it is dead below -260, 20 units under the
    // bottom edge.
    if (position.y < -(ScreenHeight() / 2.0f + 20.0f))
        nextState = StateDead;
}

void Vampire::Dropping_Exit(GameContext&)
{
    // A swoop cut short may leave some tilt, which would otherwise show in the next state.
    rotation = 0.0f;
}

void Vampire::Static_Entry(GameContext& game)
{
    if (loopSound != nullptr)
        ReleaseSound(game, loopSound, EffectEnemyFall);
    loopSoundEffect = -1;
    PlayEffect(game, EffectZombieFallHit);
}

void Vampire::Dying_Entry(GameContext& game)
{
    Monster::Dying_Entry(game);
    // Set after the base entry, so this class's row is the one that stays.
    PlayRow(bigHead ? 1 : 3);
    PlayerDeathPop(game);
    CountLifetimeKill(game);
    batBursts = 0;
    batTimer = 0.0f;
    if (!demo)
        SpawnCoins(game, position);
}

void Vampire::Dying_Update(GameContext& game)
{
    DyingUpdateBase(game);
    const Vec batsAt(position.x, position.y + static_cast<float>(heightOffset) + 16.0f);
    // The emitter follows the body, which may still move while dying.
    if (emitter != nullptr)
        emitter->position = batsAt;
    if (batBursts < 1)
    {
        // The timer starts at 0, so the first update with a positive step takes it below 0 and
        // looses the bats at once. The count then reaches 1 and closes this block.
        batTimer -= FrameStep(game) * 1000.0f;
        if (batTimer < 0.0f)
        {
            ++batBursts;
            batTimer = 200.0f;
            emitter = BurstBats(pBatsEffectTexture, batsAt, demo);
        }
    }
}

// ---- Drawing ----

void Vampire::Draw(GameContext& game)
{
    if (!visible || !onScreen || !pTexture)
        return;
    Batch* batch = game.GetBatch();
    if (batch == nullptr)
        return;
    Vec at = GetShownPosition(game);
    const float s = GetScale();
    float size = s;
    Plinth::SmartPtr<Plinth::Texture2D> texture = pTexture;
    if (bigHead)
    {
        texture = pTextureBig;
        // During the drop a big vampire keeps the normal size and a 16 unit lift; in other states
        // it is drawn 1.2 times larger and higher.
        if (state == StateClass)
        {
            at.y += 16.0f;
        }
        else
        {
            at.y += state == StateMove ? 42.0f : 36.0f;
            if (held == 0)
                at.y += static_cast<float>(heightOffset);
            size = 1.2f * s;
        }
    }
    // The sheet is a grid of 8 by 8 cells, with the frame across and the row down. Frame 3 of row
    // 2 covers u 0.375 to 0.5 and v 0.25 to 0.375.
    const float u0 = static_cast<float>(frame) / 8.0f;
    const float v0 = static_cast<float>(anim) / 8.0f;
    // A negative width mirrors the cell for a vampire facing left.
    batch->Add(c_monsterVampireLayer, texture, at, c_monsterVampireWhite, direction == 1 ? -size : size, size, u0, u0 + 0.125f, v0,
               v0 + 0.125f, rotation, Plinth::DisplayManager::BLEND_SRC_ALPHA,
               Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    Vec bar = at;
    DrawHealthBar(game, bar, c_monsterVampireLayer);
    DrawShadow(game);
}

// ---- Run state ----

bool Vampire::SaveState(Plinth::File* file)
{
    if (!Monster::SaveState(file))
        return false;
    uint8_t record[c_classRecordSize] = {};
    // Bursts at byte 0 and timer at byte 4, after the base record; LoadState reads the same
    // layout. Saving the count keeps a dying vampire from loosing its bats again after a load.
    PutInt(record, batBursts);
    PutFloat(record + 4, batTimer);
    return file->Write(record, c_classRecordSize);
}

bool Vampire::LoadState(Plinth::File* file)
{
    if (!Monster::LoadState(file))
        return false;
    uint8_t record[c_classRecordSize] = {};
    // A short read leaves the bat fields as they were, though the base fields have already been
    // loaded by then.
    if (!file->Read(record, c_classRecordSize))
        return false;
    batBursts = GetInt(record);
    batTimer = GetFloat(record + 4);
    return true;
}
