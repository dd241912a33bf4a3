/*
 * Runs the crates the hero collects: chooses what is inside, tests for the hero's touch, applies
 * the content, then plays the break-up into pieces. An Init picks the content or marks the crate
 * for removal; Update waits for the crate to enter the view and calls Take on contact, and Take
 * ends in Break, after which Update only moves the pieces until the timer runs out. Draw shows the
 * crate or its pieces, using static textures that LoadContent must have filled. The last content
 * and the run record are static too, shared by all crates and cleared by ResetRun.
 */
#include "game/run/actors/weapon_pickup.h"

#include "engine/core/file.h"
#include "engine/render/texture.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/run_trace.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/pickup_support.h"
#include "game/run/actors/player.h"
#include "game/run/actors/player_powerups.h"
#include "game/run/level.h"

#include <json/value.h>

#include <cmath>
#include <string>
#include <vector>

Plinth::SmartPtr<Plinth::Texture2D> WeaponPickup::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> WeaponPickup::pMagnet;
Plinth::SmartPtr<Plinth::Texture2D> WeaponPickup::pIncredibubble;
Plinth::SmartPtr<Plinth::Texture2D> WeaponPickup::pBike;
Plinth::SmartPtr<Plinth::Texture2D> WeaponPickup::pSparkle;
Plinth::SmartPtr<Plinth::Texture2D> WeaponPickup::pArrow;
Plinth::SmartPtr<Plinth::Texture2D> WeaponPickup::pFrag[4];
// The content of the latest crate that was taken or that left the view on the left unbroken. Take
// compares it with the new content before overwriting it.
int32_t WeaponPickup::lastContent = WeaponPickup::c_contentNone;
bool WeaponPickup::lastTaken = false;

namespace
{
constexpr float c_weaponPickupDegrees = 3.14159265358979323846f / 180.0f;
// These three have to equal the matching WeaponType values in weapon.h, since a crate's content is
// passed to GiveWeapon as the weapon type.
constexpr int c_weaponJetpack = 3;
constexpr int c_weaponLightning = 4;
constexpr int c_weaponPickupWeaponBike = 5;
constexpr int c_layerCrate = 7;
constexpr int c_layerFragment = 4;
constexpr int c_soundExtraLife = 53;
constexpr int c_soundCrateBreak = 77;
// The economy's numbers of the two power-ups.
constexpr int c_powerUpMagnet = 0;
constexpr int c_powerUpBubble = 1;
const Colour c_white(0xFFFFFFFFu);

// The power-ups' time: one shared value for the magnet and the bubble, as the game has always read
// it, 15 without one.
int PowerUpDuration()
{
    // The object test comes first because indexing a JSON value of another kind by name is an
    // error. On a constant object a missing key reads as null, so the second test covers an absent
    // "magnet" too.
    const Json::Value& settings = GameOnlineSettings();
    if (!settings.isObject() || !settings["magnet"].isObject())
        return 15;
    const Json::Value& duration = settings["magnet"]["duration"];
    // A duration of 12.5 or a quoted "20" is not an integer and gives 15.
    return duration.isInt() ? duration.asInt() : 15;
}

// The crate picture of a weapon's content, of the sheet's eight.
int CratePicture(int32_t content)
{
    // Most contents sit one place below their number, so 3 shows picture 2. Content 6 takes place
    // 4, since 5, the bike, is drawn from its own texture.
    switch (content)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
        return content - 1;
    case 6:
        return 4;
    default:
        // A shotgun crate comes only from the START_CRATE tuning: the sheet's spare picture.
        return 5;
    }
}
} // namespace

WeaponPickup::WeaponPickup() : Actor(c_actorType) {}

WeaponPickup::~WeaponPickup() = default;

// The textures are static, so one call serves all crates. Until it has run, Draw leaves at once.
void WeaponPickup::LoadContent()
{
    pTexture = LoadTexture2D("textures/pickup_crate.tex");
    pMagnet = LoadTexture2D("textures/pickup_crate_magnet.tex");
    pIncredibubble = LoadTexture2D("textures/pickup_crate_bubble.tex");
    pBike = LoadTexture2D("textures/effect_bikeshine.tex");
    pSparkle = LoadTexture2D("textures/effect_starpart.tex");
    pArrow = LoadTexture2D("textures/Effect_bikearrow.tex");
    pFrag[0] = LoadTexture2D("textures/effect_cratefrag1.tex");
    pFrag[1] = LoadTexture2D("textures/effect_cratefrag2.tex");
    pFrag[2] = LoadTexture2D("textures/effect_cratefrag3.tex");
    pFrag[3] = LoadTexture2D("textures/effect_cratefrag4.tex");
}

// Static pointers would otherwise keep the textures alive until the program ends.
void WeaponPickup::UnloadContent()
{
    pTexture = pMagnet = pIncredibubble = pBike = pSparkle = pArrow = Plinth::SmartPtr<Plinth::Texture2D>();
    for (auto& frag : pFrag)
        frag = Plinth::SmartPtr<Plinth::Texture2D>();
}

// Without this a lightning crate from the previous run could count as the first of the pair that
// unlocks the achievement in Take.
void WeaponPickup::ResetPickupType()
{
    lastContent = c_contentNone;
    lastTaken = false;
}

// Sets content only when a vehicle is chosen and otherwise leaves it alone, so callers set
// c_contentNone first.
void WeaponPickup::ChooseVehicle(GameContext* game, int32_t roll)
{
    Level* level = game != nullptr ? PickupSupport::LevelOf(*game) : nullptr;
    if (level == nullptr)
        return;
    const float r = static_cast<float>(roll);
    // The two probabilities are laid end to end on the roll. With 30 for the bike and 20 for the
    // jetpack, a roll of 10 gives the bike, 40 the jetpack and 50 nothing. Both also need the
    // level to allow a vehicle recharge.
    if (r < Settings::POWERUP_BIKE_PROBABILITY && level->CanRechargeVehicle(*game))
        content = c_weaponPickupWeaponBike;
    else if (r < Settings::POWERUP_BIKE_PROBABILITY + Settings::POWERUP_JETPACK_PROBABILITY &&
             level->CanRechargeVehicle(*game))
        content = c_weaponJetpack;
}

// Returns false, with the crate already marked for removal, when there is nothing to give or the
// level rules the content out. Without a level no content can be chosen, so that case ends the
// same way.
bool WeaponPickup::Init(bool powerUp)
{
    GameContext* game = GameContext::GetInstance();
    Level* level = game != nullptr ? PickupSupport::LevelOf(*game) : nullptr;
    const int32_t r = PickupSupport::Roll();
    content = c_contentNone;
    if (powerUp)
    {
        // Read where the level keeps it: a copy of the names would allocate in the frame that
        // places the crate.
        static const std::vector<std::string> s_none;
        const std::vector<std::string>& names = level != nullptr ? level->GetPowerUpList() : s_none;
        if (!names.empty())
        {
            // The list is known to be non-empty here, so the division is valid. With two names the
            // thresholds are 50 and 100: a roll of 30 takes the first and 70 the second.
            int64_t threshold = 100 / static_cast<int64_t>(names.size());
            for (const std::string& name : names)
            {
                // A name other than these two is passed over, but the threshold still moves on for
                // the next one.
                if (r < threshold && (name == "magnet" || name == "bubble"))
                {
                    content = name == "magnet" ? c_contentMagnet : c_contentBubble;
                    break;
                }
                threshold *= 2;
            }
        }
    }
    else
    {
        ChooseVehicle(game, r);
    }
    if (content == c_contentNone || (level != nullptr && level->IsIncompatiblePowerUpInPlay(*game, content)))
    {
        kill = true;
        return false;
    }
    broken = 0;
    return true;
}

// startCrate must be set through MarkStartCrate before this runs, or the tuning is ignored. A
// tuning of -1 means no fixed content; any other value is cut to a whole number, so 2.7 gives 2.
void WeaponPickup::Init(ActorTemplate*)
{
    content = c_contentNone;
    if (startCrate && Settings::START_CRATE != -1.0f)
        content = TruncateToInt(Settings::START_CRATE);
    else
        ChooseVehicle(GameContext::GetInstance(), PickupSupport::Roll());
    // A start crate with nothing to give leaves, as a run crate does.
    if (content == c_contentNone)
        kill = true;
    broken = 0;
}

void WeaponPickup::Update(GameContext& game)
{
    const float dt = game.m_fixedStep;
    // Screen x is measured from the middle of the view, so the edges lie at plus and minus c. With
    // a half width of 240 the crate counts as on screen from -304 to 304.
    const float c = static_cast<float>(PickupSupport::HalfWidth());
    const float screenX = position.x + PickupSupport::ScrollOffset(game);
    if (screenX <= c + 64.0f && screenX >= -c - 64.0f)
    {
        onScreen = true;
    }
    else
    {
        // A broken crate stays visible beyond the margin, so its pieces finish their flight.
        onScreen = broken != 0;
        if (broken == 0)
        {
            // Past the left edge the crate has been missed and is removed. Past the right edge it
            // is still to come, so it only waits.
            if (screenX < -c - 64.0f)
            {
                kill = true;
                lastContent = content;
            }
            PickupRunRecord::current.crateInView = false;
            return;
        }
    }

    if (broken != 0)
    {
        for (Fragment& piece : fragments)
        {
            if (!piece.active)
                continue;
            // Velocities are already in units per step, because Break multiplied them by the step;
            // multiplying by dt again would nearly stop the pieces.
            piece.offsetX += piece.velocityX;
            piece.velocityY -= 8.0f * dt;
            piece.offsetY += piece.velocityY;
            // Only a falling piece bounces. Without the sign test a piece still inside the ground
            // on the next step would be turned downwards again.
            if (piece.velocityY < 0.0f &&
                CollidingWithGround(PickupSupport::Vec(position.x + piece.offsetX, position.y + piece.offsetY), game))
                piece.velocityY = -piece.velocityY;
            // The damping of 0.97 applies once per update, so after 60 updates about 16% of the
            // sideways speed is left.
            piece.velocityX *= piece.damping;
            piece.velocityY *= piece.damping;
            piece.rotation += piece.spin == 1 ? 5.0f : -5.0f;
        }
        // The step is in seconds and the timer in milliseconds.
        breakTimer -= dt * 1000.0f;
        if (breakTimer < 0.0f)
        {
            breakTimer = 0.0f;
            kill = true;
        }
        // Leaving here keeps a broken crate from being taken a second time while its pieces fly.
        return;
    }

    if (PickupSupport::HeroOf(game) != nullptr && CollidingWithPlayer(game))
        Take(game);
}

// Applies the content, then updates the shared state and breaks the crate. With no hero it does
// nothing and the crate stays whole.
void WeaponPickup::Take(GameContext& game)
{
    Player* hero = PickupSupport::HeroOf(game);
    if (hero == nullptr)
        return;
    TraceRunEvent(RunEvent::Pickup, type, content);
    PickupRunRecord& record = PickupRunRecord::current;
    // Guards the index into the counters; content outside 0 to 11 is not counted.
    if (content >= 0 && content < 12)
        ++record.cratesTaken[content];
    // Needs two lightning crates in succession, so it has to come before lastContent is
    // overwritten below.
    if (content == c_weaponLightning && content == lastContent && lastTaken)
        GameUnlockAchievement("ZAPPY_HAPPY", 1);

    if (content == c_contentBubble)
    {
        hero->StartIncredibubble(game, static_cast<float>(PowerUpDuration()));
        hero->hoverPhase = 0.75f;
        hero->GiveWeapon(game, hero->GetRunWeapon(game));
        // The effect has already started at this point, and a failed use does not undo it but is
        // only noted. The bubble sets bit 2 and the magnet bit 1, so a record of 3 means both
        // failed in this run.
        if (!GameUsePowerUp(c_powerUpBubble))
            record.powerUpFailures |= 2;
    }
    else if (content == c_contentMagnet)
    {
        hero->StartMegaMagnet(game, static_cast<float>(PowerUpDuration()));
        if (!GameUsePowerUp(c_powerUpMagnet))
            record.powerUpFailures |= 1;
    }
    else if (hero->HasIncredibubble() && (content == c_weaponJetpack || content == c_weaponPickupWeaponBike))
    {
        // A vehicle would carry the hero out of the bubble: the crate pops the bubble instead.
        hero->StopIncredibubble(game);
    }
    else
    {
        hero->GiveWeapon(game, content);
    }
    lastContent = content;
    lastTaken = true;
    PickupSupport::PlayEffect(game, c_soundExtraLife);

    if (content == c_weaponPickupWeaponBike)
    {
        // A null emitter is skipped, so the crate still works without the sparkle.
        if (ParticleEmitter* burst = ParticleTemplates_Create(pSparkle, PARTICLE_SPARKLE, position))
            ParticleManager::Add(burst);
        const Level* level = PickupSupport::LevelOf(game);
        Player::runRecord.bikeStartDistance = level != nullptr ? level->GetAbsoluteDistance() : 0;
    }
    Break(game);
}

// Moves the crate into its broken state and launches the pieces. Content must still be set, as it
// decides how many pieces fly.
void WeaponPickup::Break(GameContext& game)
{
    PickupSupport::PlayEffect(game, c_soundCrateBreak);
    broken = 1;
    breakTimer = c_breakTime;
    const float dt = game.m_fixedStep;
    for (int i = 0; i < c_fragmentCount; ++i)
    {
        Fragment& piece = fragments[i];
        // The angle is 25 to 114 degrees, measured from straight up towards the right, since sine
        // feeds x and cosine y. All pieces start rightwards, and those beyond 90 degrees start
        // slightly downwards.
        const float angle = static_cast<float>(PickupSupport::Random31() % 90 + 25) * c_weaponPickupDegrees;
        // 100 to 699 units per second, turned into units per step: with a step of 1/60 s that is
        // about 1.7 to 11.7.
        const float speed = static_cast<float>(PickupSupport::Random31() % 600 + 100) * dt;
        piece.velocityX = std::sin(angle) * speed;
        piece.velocityY = std::cos(angle) * speed;
        piece.rotation = PickupSupport::RandomReal();
        piece.offsetX = piece.offsetY = 0.0f;
        piece.damping = 0.97f;
        // 255 stands for the opposite turn; Update and Draw test only whether the value is 1.
        piece.spin = PickupSupport::Roll() < 51 ? 1 : 255;
        piece.picture = static_cast<uint8_t>(PickupSupport::Random31() % 4);
        // An ordinary crate throws half of the pieces, a bike crate all of them. The rest are
        // filled in but skipped by Update and Draw.
        piece.active = i < c_fragmentCount / 2 || content == c_weaponPickupWeaponBike;
    }
}

// Brings both boxes into window coordinates, with the origin at the top left and y growing
// downwards. The scroll offset is added for the crate alone, as the hero's position is used as it
// stands.
bool WeaponPickup::CollidingWithPlayer(GameContext& game)
{
    Player* hero = PickupSupport::HeroOf(game);
    if (hero == nullptr)
        return false;
    const float halfWidth = g_logicalWindowSize.width * 0.5f;
    const float halfHeight = g_logicalWindowSize.height * 0.5f;
    const PickupSupport::Vec at = hero->GetPosition();
    const int heroTop = TruncateToInt(halfHeight - (at.y - 16.0f));
    const int heroLeft = TruncateToInt(at.x - 16.0f + halfWidth);
    heroBox.Set(heroTop, heroLeft, heroTop + 32, heroLeft + 32);
    const bool bike = content == c_weaponPickupWeaponBike;
    // Half the box size, 64 for the bike and 42 otherwise. In a window 480 wide with the hero at x
    // 0, his box spans 224 to 256; a crate at screen x 30 starts at 249 and overlaps sideways, one
    // at 40 starts at 259 and does not.
    const float o = bike ? 32.0f : 21.0f;
    const int size = bike ? 64 : 42;
    const int top = TruncateToInt(halfHeight - (position.y - o));
    const int left = TruncateToInt(halfWidth + (PickupSupport::ScrollOffset(game) + position.x - o));
    crateBox.Set(top, left, top + size, left + size);
    return heroBox.Intersect(crateBox);
}

// Takes a point in level coordinates and tests a box of 16 by 16 against the level's chunks.
// Without a level nothing is hit, so the pieces fall freely.
bool WeaponPickup::CollidingWithGround(const _Vector2<float>& point, GameContext& game)
{
    Level* level = PickupSupport::LevelOf(game);
    if (level == nullptr)
        return false;
    const int left = TruncateToInt(point.x - 8.0f) + PickupSupport::HalfWidth() + TruncateToInt(PickupSupport::ScrollOffset(game));
    const int top = TruncateToInt(8.0f - point.y) + PickupSupport::HalfHeight();
    GameRect box(top, left, top + 16, left + 16);
    return level->CollidedWithChunk(game, box, nullptr, nullptr);
}

void WeaponPickup::Draw(GameContext& game)
{
    // Both textures are required whatever the content is, and onScreen is the answer Update left
    // behind.
    if (!pTexture || !pBike || !onScreen)
        return;
    const PickupSupport::Vec offsets = PickupSupport::DrawOffsets(game);
    const PickupSupport::Vec at(position.x + offsets.x, position.y + offsets.y);
    if (broken != 0)
    {
        for (const Fragment& piece : fragments)
        {
            // The mask keeps the index within the four piece textures whatever value picture
            // holds.
            const Plinth::SmartPtr<Plinth::Texture2D>& texture = pFrag[piece.picture & 3];
            if (!piece.active || !texture)
                continue;
            // A negative width mirrors the picture for pieces turning the other way.
            const float width = piece.spin == 1 ? 16.0f : -16.0f;
            PickupSupport::AddQuad(game, c_layerFragment, texture, PickupSupport::Vec(at.x + piece.offsetX, at.y + piece.offsetY), width, 16.0f,
                    0.0f, 1.0f, 0.0f, 1.0f, piece.rotation, c_white);
        }
        return;
    }
    const auto whole = [&](const Plinth::SmartPtr<Plinth::Texture2D>& texture, const PickupSupport::Vec& where, float scale)
    {
        // A texture that failed to load leaves its part out and the rest is still drawn.
        if (!texture)
            return;
        PickupSupport::AddQuad(game, c_layerCrate, texture, where, TextureWidthInUnits(texture) * scale,
                TextureHeightInUnits(texture) * scale, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, c_white);
    };
    switch (content)
    {
    case c_weaponPickupWeaponBike:
    {
        whole(pBike, at, 1.0f);
        // The phase advances with each drawing, not with each update: 12 degrees a time makes a
        // full swing in 30 draws. The arrow moves between 40 and 56 units above the crate.
        arrowPhase += 12.0f;
        if (arrowPhase >= 360.0f)
            arrowPhase -= 360.0f;
        whole(pArrow, PickupSupport::Vec(at.x, at.y + 48.0f + 8.0f * std::sin(arrowPhase * c_weaponPickupDegrees)), 0.5f);
        break;
    }
    case c_contentMagnet:
        whole(pMagnet, at, 1.0f);
        break;
    case c_contentBubble:
        whole(pIncredibubble, at, 1.0f);
        break;
    default:
    {
        // The sheet is a row of eight equal pictures. Content 3 uses picture 2, so u runs from
        // 0.25 to 0.375, and the quad is one eighth of the sheet's width.
        const float eighth = 1.0f / 8.0f;
        const float u0 = eighth * static_cast<float>(CratePicture(content));
        PickupSupport::AddQuad(game, c_layerCrate, pTexture, at, TextureWidthInUnits(pTexture) * eighth,
                TextureHeightInUnits(pTexture), u0, u0 + eighth, 0.0f, 1.0f, 0.0f, c_white);
        break;
    }
    }
}

// The order and offsets are the saved format: broken, content, x, y, four bytes each. LoadState
// reads the same offsets, so change both together.
void WeaponPickup::WriteRecord(uint8_t (&record)[c_recordSize]) const
{
    PickupSupport::PutInt(record, broken);
    PickupSupport::PutInt(record + 4, content);
    PickupSupport::PutFloat(record + 8, position.x);
    PickupSupport::PutFloat(record + 12, position.y);
}

bool WeaponPickup::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    // Cleared first, so any byte WriteRecord does not fill is written as zero.
    uint8_t record[c_recordSize] = {};
    WriteRecord(record);
    return file->Write(record, static_cast<unsigned>(c_recordSize));
}

bool WeaponPickup::LoadState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize] = {};
    // The record is read in full before any member changes, so a failed read leaves the crate as
    // it was.
    if (!file->Read(record, static_cast<unsigned>(c_recordSize)))
        return false;
    broken = PickupSupport::GetInt(record);
    content = PickupSupport::GetInt(record + 4);
    position = PickupSupport::Vec(PickupSupport::GetFloat(record + 8), PickupSupport::GetFloat(record + 12));
    // The pieces are not in the record: a crate saved broken does not come back.
    if (broken == 1)
        kill = true;
    return true;
}

// The type is checked before the cast because callers hold a plain Actor pointer. False means
// either not a crate or a crate that Init refused.
bool WeaponPickup::InitCrate(Actor* crate, bool powerUp)
{
    if (crate == nullptr || crate->type != c_actorType)
        return false;
    return static_cast<WeaponPickup*>(crate)->Init(powerUp);
}

// Has an effect only when called before Init(ActorTemplate*), which reads the flag.
void WeaponPickup::MarkStartCrate(Actor* crate)
{
    if (crate != nullptr && crate->type == c_actorType)
        static_cast<WeaponPickup*>(crate)->startCrate = true;
}

int WeaponPickup::GetCrateContent(const Actor* crate)
{
    if (crate == nullptr || crate->type != c_actorType)
        return static_cast<int>(c_contentNone);
    return static_cast<int>(static_cast<const WeaponPickup*>(crate)->content);
}

// Clears what outlives single crates, so counts, failure bits and the last content start afresh
// with the run.
void WeaponPickup::ResetRun()
{
    ResetPickupType();
    PickupRunRecord::current = PickupRunRecord();
}
