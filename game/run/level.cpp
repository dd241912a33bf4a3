/*
 * Steps and draws a run: the scrolling ground, its speed, the view's shakes and flashes, and the
 * passage from one environment to the next. Load resets the run state and builds the first ground;
 * Update then advances the effects and hands the frame to the handler of the current mode, which
 * goes from normal play through four transition modes and back. The handlers only ask for
 * scrolling, and UpdateScroll answers the request once. Speeds and monster odds live in Settings
 * and change during the run, so Load puts them back from their starting values. Draw also moves
 * some per-frame counters, and SaveState writes a fixed record followed by the chunks and the
 * spikes.
 */
#include "game/core/game_context.h"
#include "game/run/level.h"
#include "game/core/game_interfaces.h"

#include "engine/core/data_change_scope.h"
#include "engine/ui/core/data_source.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/file.h"
#include "engine/render/simple2d_system.h"
#include "game/core/batch.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/input.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/run_trace.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actors.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/hero.h"
#include "game/run/actors/magic_particle_manager.h"
#include "game/run/actors/monster_gloopling.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/spikes.h"
#include "game/run/actors/weapon_pickup.h"
#include "game/run/clamped_conversion.h"
#include "game/run/coin_patterns.h"
#include "game/run/interpolator.h"
#include "game/run/level_chunk.h"
#include "game/run/level_effect.h"
#include "game/run/play_game.h"
#include "game/run/run_scores.h"
#include "game/run/sky_beam.h"

#include <json/value.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Adds in 64 bits and holds the result to an int's range, since overflowing an int is undefined:
// INT32_MAX plus 1 stays INT32_MAX.
int LevelDistance::Add(int a, int b)
{
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

namespace
{
constexpr float c_pi = 3.14159265358979323846f;

// Packs the channels as alpha, red, green, blue from the top byte down. Each is clamped first, so
// an oversized value cannot spill into its neighbour: Rgba(300, 128, 0, 255) gives 0xFFFF8000.
Colour Rgba(int r, int g, int b, int a)
{
    auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return Colour((clamp(a) << 24) | (clamp(r) << 16) | (clamp(g) << 8) | clamp(b));
}

// Wraps v into [low, low + period). A value a period or so outside takes the one step it needs; one
// further out (a scroll step driven by an absurd speed) takes the remainder at once, since adding
// a period to a float that large changes nothing and would never end.
float Wrap(float v, float low, float period)
{
    // Written as a negated test so that a NaN period is caught along with zero and negative ones;
    // the value then comes back as it was.
    if (!(period > 0.0f) || !std::isfinite(period))
        return v;
    // An infinite or NaN offset would stay that way in each later step, so it restarts at the low
    // end.
    if (!std::isfinite(v))
        return low;
    // The usual case: -570 wrapped into a band of 1134 from -567 becomes 564.
    if (v >= low - period && v < low + 2.0f * period)
    {
        if (v < low)
            v += period;
        else if (v >= low + period)
            v -= period;
        return v;
    }
    // fmod keeps the sign of its first argument, so a value below the band gives a negative
    // remainder that needs one period added.
    float r = std::fmod(v - low, period);
    if (r < 0.0f)
        r += period;
    // The remainder rounds up to the period itself when it is a hair below it.
    return r >= period || !std::isfinite(r) ? low : low + r;
}

// A zero divisor makes its term 0, so no infinity reaches the speed or the distance.
float Divide(float a, float b)
{
    return b != 0.0f ? a / b : 0.0f;
}

// Drops pending input during a transition, so that a tap made under the beam or the white-out is
// not left for the new environment. The game's own touches are cleared even when there is no input
// object.
void ClearTouches(GameContext& game)
{
    if (game.GetInput() != nullptr)
        game.GetInput()->Clear();
    for (Touch& touch : game.m_touches)
        touch.Clear();
}
} // namespace

// One row per environment number, with columns in the order far, middle, wall A, wall B,
// foreground A, foreground B. The weighted draws cover rows 0 to 4; row 5 is reached by an
// explicit request or through LEVEL_BIAS, and it borrows the foregrounds of row 3.
const Level::EnvironmentTextures Level::c_environmentTextures[c_environmentCount] = {
    {"textures/chinafarbg_01.tex", "textures/chinamidbg_01.tex", "textures/chinawall.tex",
     "textures/chinawall2.tex", "textures/chinaforground_01.tex", "textures/chinaforground_02.tex"},
    {"textures/egyptfarbg_01.tex", "textures/egyptmidbg_01.tex", "textures/egyptwall.tex",
     "textures/egyptwall2.tex", "textures/egyptforground_01.tex", "textures/egyptforground_02.tex"},
    {"textures/transfarbg_01.tex", "textures/transmidbg_01.tex", "textures/transwall.tex",
     "textures/transwall2.tex", "textures/transforground_01.tex", "textures/transforground_02.tex"},
    {"textures/cityfarbg_01.tex", "textures/citymidbg_01.tex", "textures/citywall.tex",
     "textures/citywall2.tex", "textures/cityforground_01.tex", "textures/cityforground_02.tex"},
    {"textures/Snow_farbg.tex", "textures/snow_midbg.tex", "textures/snow_wall.tex",
     "textures/snow_wall2.tex", "textures/snowforground_01.tex", "textures/snowforground_02.tex"},
    {"textures/nycityfarbg_01.tex", "textures/nycitymidbg_01.tex", "textures/nycitywall.tex",
     "textures/nycitywall2.tex", "textures/cityforground_01.tex", "textures/cityforground_02.tex"},
};
// Draw picks these by index: the back layer is 0, or 4 for fog type 3, and the front pairs are 1
// and 2, 3 and 4, or 1 and 4 for types 1, 2 and 3.
const char* const Level::c_fogTextures[5] = {"textures/fog_a1.tex", "textures/fog_b1.tex",
                                             "textures/fog_c1.tex", "textures/fog_b2.tex",
                                             "textures/fog_c2.tex"};
const int Level::chunk_height_offsets[c_environmentCount] = {104, 104, 104, 104, 104, 104};
// Static, so the weights carry over from one run to the next and make a recently used environment
// less likely at the start of the following run.
int Level::s_environmentWeights[c_environmentCount] = {100, 100, 100, 100, 100, 100};
// While this is set, Load leaves the run baselines alone and generates no ground.
bool Level::loadingGameState = false;
Level* Level::s_current = nullptr;

Level* Level::GetCurrent()
{
    return s_current;
}

// The current level and the level host are set before the screens are created, so code that looks
// the level up while a screen is being built already finds this one.
Level::Level()
{
    m_nodePool.Create("-", c_nodePoolSize);
    m_interpolator = std::make_unique<Interpolator>();
    m_coinPatterns = std::make_unique<CoinPatterns>();
    for (auto& beam : m_skyBeams)
        beam = std::make_unique<SkyBeam>();
    m_coinPatterns->LoadCoinPatterns();
    s_current = this;
    SetLevelHost(this);
    GetGameScreens().CreateInGameScreen(*this);
    GetGameScreens().CreateEndRunScreen(*this);
}

Level::~Level()
{
    GetGameScreens().DestroyInGameScreen(*this);
    for (int e = 0; e < c_environmentCount; ++e)
    {
        m_far[e].Clear();
        m_mid[e][0].Clear();
        m_mid[e][1].Clear();
        m_foregroundA[e].Clear();
        m_foregroundB[e].Clear();
        m_wallA[e].Clear();
        m_wallB[e].Clear();
    }
    GetGameScreens().DestroyEndRunScreen(*this);
    SkyBeam::pSkyBeam.Clear();
    m_levelEffect.reset();
    SpikeManager::UnloadContent();
    // Unload gives the list nodes back to the pool, so it has to run before the pool is destroyed.
    Unload();
    m_nodePool.Destroy();
    // The host and the current pointer are cleared only if they still name this level; a newer
    // level that has taken them over keeps them.
    if (GetLevelHost() == this)
        SetLevelHost(nullptr);
    if (s_current == this)
        s_current = nullptr;
}

void Level::LoadContent()
{
    for (int e = 0; e < c_environmentCount; ++e)
    {
        const EnvironmentTextures& names = c_environmentTextures[e];
        m_far[e] = LoadTexture2D(names.farBackground);
        // The middle layer holds two handles of the same picture because Draw tiles it as two
        // quads, one from each slot.
        m_mid[e][0] = LoadTexture2D(names.midBackground);
        m_mid[e][1] = LoadTexture2D(names.midBackground);
        m_foregroundA[e] = LoadTexture2D(names.foregroundA);
        m_foregroundB[e] = LoadTexture2D(names.foregroundB);
        m_wallA[e] = LoadTexture2D(names.wallA);
        m_wallB[e] = LoadTexture2D(names.wallB);
    }
    m_beamTexture = LoadTexture2D("textures/effect_beam.tex");
    m_whiteTexture = LoadTexture2D("textures/white.tex");
    for (int i = 0; i < 5; ++i)
        m_fog[i] = LoadTexture2D(c_fogTextures[i]);
    SkyBeam::pSkyBeam = LoadTexture2D(SkyBeam::c_texture);
    for (int i = 0; i < 4; ++i)
        m_skyBeams[i]->SetParameters(SkyBeam::c_beams[i]);
    SpikeManager::LoadContent();
}

// Slots follow the columns of the texture table. A bad environment or slot gives a static empty
// pointer, so the returned reference is valid in that case too.
const Plinth::SmartPtr<Plinth::Texture2D>& Level::GetEnvironmentTexture(int environment, int slot) const
{
    static const Plinth::SmartPtr<Plinth::Texture2D> s_none;
    if (environment < 0 || environment >= c_environmentCount)
        return s_none;
    switch (slot)
    {
    case 0:
        return m_far[environment];
    case 1:
        return m_mid[environment][0];
    case 2:
        return m_wallA[environment];
    case 3:
        return m_wallB[environment];
    case 4:
        return m_foregroundA[environment];
    case 5:
        return m_foregroundB[environment];
    default:
        return s_none;
    }
}

void Level::Unload()
{
    while (ChunkNode* node = m_chunks.GetHead())
    {
        // The chunk is read out before its node goes back to the pool, because the node may be
        // reused from then on. The list does not delete its chunks; that is done here and in
        // RemoveChunk.
        LevelChunk* chunk = node->value;
        m_chunks.RemoveNode(node);
        m_nodePool.Give(node);
        delete chunk;
    }
    m_chunks.Clear();
    m_interpolator->Clear();
    m_nodePool.Reset();
    // The chunk this pointed at has just been deleted.
    m_lastChunk = nullptr;
    if (SpikeManager* spikes = SpikeManager::FindLevelSpikes())
        spikes->Clear();
}

// Queries.

float Level::GetDistance() const
{
    // The scroll runs towards negative x, hence the absolute value. With a divisor of 32, a scroll
    // of -3200 from an origin of 0 is a distance of 100.
    return Divide(std::fabs(m_scroll.x - m_distanceOrigin), Settings::DISTANCE_DIVISOR);
}

// Being stopped wins over the rest. The bike's extra is held as units per frame, so it is
// multiplied by 60 to give units per second: an extra of 2 adds 120 to the starting minimum.
float Level::Velocity() const
{
    if (m_stopped)
        return 0.0f;
    if (m_bikeExtra > 0.0f)
        return m_bikeExtra * 60.0f + Settings::LEVEL_VELOCITY_START_MIN;
    return m_velocity;
}

int Level::GetAbsoluteDistance() const
{
    // During a transition the distance is frozen at the value that triggered it, so the ground
    // still scrolling under the beam does not count.
    if (m_transitioning)
        return LevelDistance::Add(m_transitionDistance, m_accumulatedDistance);
    int d = ClampedInt(GetDistance());
    // Once the white-out ends, the stretch is already in the accumulated distance while the scroll
    // has yet to restart. Taking the transition distance off keeps it from counting twice: 1010
    // against 1000 counts as 10.
    if (d > ClampedInt(Settings::TRANSITION_DISTANCE))
        d -= ClampedInt(Settings::TRANSITION_DISTANCE);
    return LevelDistance::Add(d, m_accumulatedDistance);
}

// The scroll plus whichever of the shake, the recoil and the stomp are active. Those three move
// the view only and never feed back into the scroll, so they do not affect the distance.
_Vector2<float> Level::GetAllOffsets() const
{
    _Vector2<float> o(m_scroll.x, 0.0f);
    if (m_shakeActive)
    {
        o.x += m_shakeOffset.x;
        o.y += m_shakeOffset.y;
    }
    if (m_recoilActive)
    {
        o.x += m_recoilOffset.x;
        o.y += m_recoilOffset.y;
    }
    if (IsStomping())
        o.y += m_stompOffset;
    return o;
}

// Swaps the scroll for the slower sign offset but keeps the shake, recoil and stomp, so signs jolt
// along with the ground.
_Vector2<float> Level::GetAllSignOffsets() const
{
    _Vector2<float> o = GetAllOffsets();
    o.x += m_signOffset - m_scroll.x;
    return o;
}

// The jolts alone, with the scroll taken out again, for things placed in screen coordinates.
_Vector2<float> Level::GetDrawOffsets() const
{
    _Vector2<float> o = GetAllOffsets();
    o.x -= m_scroll.x;
    return o;
}

bool Level::IsValidChunk(const LevelChunk* chunk) const
{
    return LevelChunks::IsValidChunk(m_chunks, chunk);
}

bool Level::CollidedWithChunk(GameContext&, GameRect& rect, GameRect* out, Actor* actor)
{
    return LevelChunks::CollidedWithChunk(m_chunks, m_scroll, rect, out, actor);
}

LevelChunk* Level::GetChunkUnderPlayer(GameContext&, GameRect& rect)
{
    return LevelChunks::GetChunkUnderPlayer(m_chunks, m_scroll, rect);
}

LevelChunk* Level::AboveChunk(GameContext&, float x)
{
    return LevelChunks::AboveChunk(m_chunks, x);
}

LevelChunk* Level::GetChunkAtOffset(GameContext&, float x)
{
    return LevelChunks::GetChunkAtOffset(m_chunks, x);
}

// Effects started by actors.

void Level::StartShake(float milliseconds)
{
    // Replaces a shake in progress and starts from amplitude 0. It also clears m_shakeGrowing, so
    // a caller that wants the shake to swell sets that flag after this call, as UpdateNormalPlay
    // does.
    m_shakeActive = true;
    m_shakeGrowing = false;
    m_shakeOffset = _Vector2<float>(0.0f, 0.0f);
    m_shakeTime = milliseconds;
    m_shakeAmplitude = 0.0f;
    m_shakePhase = 0.0f;
}

void Level::StopShake()
{
    m_shakeActive = false;
    m_shakeOffset = _Vector2<float>(0.0f, 0.0f);
}

// Kicks the view twice as far sideways as vertically. The first offset shows at once; Update then
// alternates it with rest and ends the recoil.
void Level::Recoil(float amount)
{
    m_recoilActive = true;
    m_recoilOffset = _Vector2<float>(2.0f * amount, amount);
    m_recoilAmplitude = m_recoilOffset;
    m_recoilTimer = 2;
    m_recoilCount = 0;
}

// The time is a count of 40 frames, not milliseconds; Update takes one off each frame and works
// out the offset from what is left.
void Level::Stomp(GameContext&)
{
    m_stompTime = 40.0f;
    m_stompOffset = 0.0f;
    ++m_stompCount;
}

// The colour's alpha byte becomes the peak of the flash rather than its first value: the flash
// starts invisible and UpdateScreenFlash raises and lowers it along half a sine wave.
void Level::StartScreenFlash(Colour colour, float milliseconds)
{
    const uint32_t argb = colour.PlatformColour();
    m_flashColour[0] = static_cast<uint8_t>(argb >> 16);
    m_flashColour[1] = static_cast<uint8_t>(argb >> 8);
    m_flashColour[2] = static_cast<uint8_t>(argb);
    m_flashPeak = static_cast<uint8_t>(argb >> 24);
    m_flashAlphaByte = 0;
    m_flashAlpha = 0.0f;
    m_flashElapsed = 0.0f;
    m_flashDuration = milliseconds;
}

void Level::SetExit(GameContext& game)
{
    // Several causes may end a run; the guard lets the first one start the fade and book the run,
    // so RunComplete is not called twice from here.
    if (m_exited)
        return;
    m_exited = true;
    game.GetFade().FadeToBlack(32.0f);
    // Only a run of the play state is booked; a level stepped on its own has no state to tell.
    if (game.GetEnteredState() == GameContext::StatePlayGame && Singleton<PlayGame>::Exists())
        Singleton<PlayGame>::instance->RunComplete(game);
}

// The start of a run.

int Level::ChooseFirstEnvironment(int requested)
{
    // A valid request is taken as it is. Anything outside the table, such as -1, leads to the
    // weighted draw.
    int environment = requested;
    if (environment < 0 || environment >= c_environmentCount)
    {
        // With this set, environments 0 and 3 are the candidates, and both the total and the walk
        // below leave the others out. The two loops must agree, or the drawn number could fall
        // past the last span.
        const bool poppers = Settings::POPPERS_ONLY != 0.0f;
        int total = 0;
        for (int e = 0; e < 5; ++e)
        {
            if (!poppers || e == 0 || e == 3)
                total += std::max(0, s_environmentWeights[e]);
        }
        environment = poppers ? 0 : 0;
        // With every weight 0 nothing can be drawn: the first candidate stands.
        if (total > 0)
        {
            // Each candidate owns a span as long as its weight. With weights 100, 25, 100, 100 and
            // 100 the total is 425, and a draw of 110 falls in environment 1, which owns 100 to
            // 124.
            const int r = static_cast<int>(static_cast<uint32_t>(MathHelper::mt.genrand_int31()) %
                                           static_cast<uint32_t>(total));
            int start = 0;
            for (int e = 0; e < 5; ++e)
            {
                if (poppers && e != 0 && e != 3)
                    continue;
                const int w = std::max(0, s_environmentWeights[e]);
                if (r >= start && r < start + w)
                {
                    environment = e;
                    break;
                }
                start += w;
            }
        }
        if (static_cast<float>(LevelDistance::Add(m_accumulatedDistance, m_transitionDistance)) <
                Settings::LEVEL_BIAS_DISTANCE &&
            Settings::LEVEL_BIAS != -1.0f)
            environment = std::clamp(static_cast<int>(Settings::LEVEL_BIAS), 0, c_environmentCount - 1);
    }
    // The environment taken drops to 25 and the others gain 25 up to 100, so it needs three runs
    // or transitions that choose something else to be back at full weight.
    for (int e = 0; e < 5; ++e)
    {
        if (e == environment)
            s_environmentWeights[e] = 25;
        else
            s_environmentWeights[e] = std::min(100, s_environmentWeights[e] + 25);
    }
    return environment;
}

void Level::ChooseNextEnvironment()
{
    int next = -1;
    // A bias of -1 is off. Below the bias distance it applies outright and the percent roll is
    // skipped; beyond that distance the roll decides. It can name the environment already showing.
    if (Settings::LEVEL_BIAS != -1.0f &&
        (static_cast<float>(LevelDistance::Add(m_accumulatedDistance, m_transitionDistance)) < Settings::LEVEL_BIAS_DISTANCE ||
         static_cast<float>(MathHelper::PercentRoll()) < Settings::LEVEL_BIAS_PROBABILITY))
    {
        next = std::clamp(static_cast<int>(Settings::LEVEL_BIAS), 0, c_environmentCount - 1);
    }
    else if (Settings::POPPERS_ONLY != 0.0f)
    {
        const int w0 = std::max(0, s_environmentWeights[0]);
        const int w3 = std::max(0, s_environmentWeights[3]);
        const int total = std::max(1, w0 + w3);
        const int r = static_cast<int>(static_cast<uint32_t>(MathHelper::mt.genrand_int31()) %
                                       static_cast<uint32_t>(total));
        // Environment 3 owns the low end of the range: with weights 100 for 0 and 25 for 3, draws
        // 0 to 24 give 3 and 25 to 124 give 0. With both at 0 the total is held at 1, which avoids
        // a division by zero and gives 0.
        next = r < w3 ? 3 : 0;
    }
    else
    {
        int total = 0;
        for (int e = 0; e < 5; ++e)
        {
            if (e != m_environment)
                total += std::max(0, s_environmentWeights[e]);
        }
        // Every other weight at 0 cannot be drawn from: the first other environment is taken, so
        // the loop below always ends.
        if (total <= 0)
        {
            next = m_environment == 0 ? 1 : 0;
        }
        else
        {
            // The total and the walk both leave out the current environment, so a draw lands on a
            // different one; the attempt limit bounds the loop regardless.
            for (int attempt = 0; attempt < 64 && (next < 0 || next == m_environment); ++attempt)
            {
                const int r = static_cast<int>(static_cast<uint32_t>(MathHelper::mt.genrand_int31()) %
                                               static_cast<uint32_t>(total));
                int start = 0;
                for (int e = 0; e < 5; ++e)
                {
                    if (e == m_environment)
                        continue;
                    const int w = std::max(0, s_environmentWeights[e]);
                    if (r >= start && r < start + w)
                    {
                        next = e;
                        // Drops to 0 and misses the increase below, so it has to earn its weight
                        // back 25 at a time.
                        s_environmentWeights[e] = 0;
                        break;
                    }
                    start += w;
                }
            }
            if (next < 0 || next == m_environment)
                next = m_environment == 0 ? 1 : 0;
        }
    }
    for (int e = 0; e < 5; ++e)
    {
        if (e != next)
            s_environmentWeights[e] = std::min(100, s_environmentWeights[e] + 25);
    }
    // Only recorded here. The old environment goes on being drawn until UpdateTransitionComplete
    // makes this one current.
    m_nextEnvironment = next;
}

// Draw reads these handles rather than the environment number, so this has to be called after each
// change of m_environment for the pictures to follow.
void Level::TakeEnvironmentTextures()
{
    const int e = std::clamp(m_environment, 0, c_environmentCount - 1);
    m_currentFar[0] = m_far[e];
    m_currentFar[1] = m_far[e];
    m_currentMid[0] = m_mid[e][0];
    m_currentMid[1] = m_mid[e][1];
    m_currentWallA = m_wallA[e];
    m_currentWallB = m_wallB[e];
}

void Level::ResetRunRandomDraws()
{
    // The generator's sequence after the opening depends on these two draws.
    MathHelper::mt.genrand_real1();
    MathHelper::mt.genrand_int31();
    // Half a window to the left of zero: a window 568 wide starts the scroll at -284. Both callers
    // generate their ground before this, so the two draws above come after those of the generator.
    m_scroll = _Vector2<float>(-g_logicalWindowSize.width / 2.0f, 0.0f);
    m_midOffset = 0.0f;
    m_farOffset = 0.0f;
    m_velocity = Settings::LEVEL_VELOCITY_MIN;
    m_exited = false;
    m_stopped = false;
    m_foregroundActive = false;
    m_foregroundTexture.Clear();
    m_foregroundCountdown = 3000.0f;
}

void Level::Load(GameContext& game, int environment)
{
    m_tutorial = ControlsTutorialDue(game);
    // A lesson left from its pause menu resumed it on the way out: its shifted view is not the
    // next run's.
    if (!m_tutorial)
        game.m_screenOffset = _Vector2<float>(0.0f, 0.0f);
    m_speedUpCount = 0;
    // A saved run brings its own baselines, so they are reset only for a fresh one.
    if (!loadingGameState)
        ResetRunBaselines(game);
    GameReserveRunAttributes();
    // Seeding comes before the environment, the pickup distances and the ground are drawn, so the
    // generator's sequence for the run follows from the frame counter at this moment.
    MathHelper::mt.init_genrand(static_cast<uint32_t>(game.GetFrameCounter()));

    m_environment = ChooseFirstEnvironment(environment);
    // The two stay equal until a transition picks the next environment.
    m_nextEnvironment = m_environment;

    LevelChunk::chunk_value = 0;
    m_beamState = 0;
    // UpdateScroll and the transitions raise these during a run, so a new run takes them back from
    // their starting values. This comes before m_velocity is set below, which reads the minimum.
    Settings::LEVEL_VELOCITY_MAX = Settings::LEVEL_VELOCITY_START_MAX;
    Settings::LEVEL_VELOCITY_MIN = Settings::LEVEL_VELOCITY_START_MIN;
    Settings::MONSTER_PROBABILITY = Settings::MONSTER_PROBABILITY_START;
    Settings::MONSTER_SPEC_PROBAB = Settings::MONSTER_SPEC_PROBAB_START;
    Settings::GAME_DT_ADDITIVE = Settings::GAME_DT_INCREMENTS;
    // Before any crate or pickup of the new run is placed.
    WeaponPickup::ResetRun();

    // Generation state.
    m_cursor = 0.0f;
    m_groundHeight = Settings::SKY_MODE != 0.0f ? -64.0f : Settings::HEIGHT_MAX;
    m_previousHeight = m_groundHeight;
    // Forgets the last run's chunk so that generation does not continue from it.
    m_lastChunk = nullptr;
    m_nextPieceType = LevelChunk::PieceMiddle;
    m_safePhase = 1;
    m_zoneCounter = 0;
    m_extraSafeChunks = 0;
    m_heightZone = m_spikesZone = m_poisonZone = 0;
    m_zoneKind = 0;
    m_featureOffset = 0;
    m_stepUpPlaced = m_stepDownPlaced = m_gapPlaced = 0;
    m_noGap = 0;
    m_raiseHeight = 0;
    m_spikesStarted = 0;
    m_spikesLeft = 0;
    m_poisonStarted = m_poisonPending = 0;
    m_monsterIndex = 0;
    m_specialCount = 0;
    m_lastMonster = nullptr;
    m_lastBomb = nullptr;
    m_bombChance = 0.0f;
    m_bombCount = 0;
    m_heartPending = m_heartPlaced = m_cratePlaced = 0;
    m_onBike = Hero::GetWeapon() == 5;
    m_velocity = Settings::LEVEL_VELOCITY_MIN;
    m_flashDuration = 0.0f;
    m_flashAlpha = 0.0f;
    m_flashAlphaByte = 0;
    m_shakeActive = false;
    m_shakeOffset = _Vector2<float>(0.0f, 0.0f);
    // The ramp angle is in degrees and scales the speed by its sine: 90 means full speed, and it
    // falls while the hero rides the bike.
    m_rampAngle = 90;
    m_bikeExtra = 0.0f;
    m_coinCounter = 100;
    m_distanceOrigin = 0.0f;
    m_accumulatedDistance = 0;
    m_transitionDistance = 0;
    m_transitioning = false;
    m_transitionShakeStarted = false;
    m_safeBonus = 0.0f;
    m_dangerBonus = 0.0f;
    m_signOffset = 0.0f;
    RollPickupDistances();
    m_nextHeartDistance = RollDistance(Settings::HEART_DISTANCE_MIN, Settings::HEART_DISTANCE_MAX, 0.0f);
    m_nextCollectibleDistance = m_nextHeartDistance;
    // The music fade has three states: 0 fades out, 1 fades in and 2 is idle. UpdateNormalPlay
    // starts a fade-out from 2 alone, so a run has to begin there.
    m_musicFadeState = 2;
    m_musicFadeFrames = 0;
    if (Settings::MUSIC_ENABLED)
        Plinth::SoundManagerPAM::GetInstance().SetMusicVolume(1.0f);
    m_tint = Colour(0xFFFFFFFFu);

    // The buttons start opaque in the tutorial and at half alpha otherwise.
    m_jumpColour = m_tutorial ? Colour(0xFFFFFFFFu) : Colour(0x80FFFFFFu);
    m_fireColour = m_jumpColour;
    // 128 matches the alpha 0x80 above, so the buttons begin to fade only as Update counts the
    // pulse down.
    m_jumpPulse = m_tutorial ? 0 : 128;
    m_firePulse = m_jumpPulse;
    m_mode = Mode_NormalPlay;
    m_tutorialPulse = 0;
    m_tutorialJumped = false;
    m_tutorialFired = false;

    UpdatePowerUpList("None");
    m_shakeActive = false;

    RollMonsterSlots();
    // With a probability of 30 a roll above 70 gives this environment its special monster.
    m_specialMonster =
        MathHelper::PercentRoll() > static_cast<int>(100.0f - Settings::MONSTER_SPEC_PROBAB) ? 1 : 0;
    m_levelEffect.reset(LevelEffect::CreateNewLevelEffect(m_environment));
    InitGapSpikeProbability(game);
    LevelChunk::prev_middle = -1;
    TakeEnvironmentTextures();

    // The tutorial goes straight to the ordinary generator, while a normal run opens with its own
    // first chunks. With a saved run being loaded neither is called.
    if (!loadingGameState)
    {
        if (m_tutorial)
            GenerateLevelChunks(game);
        else
            GenerateFirstLevelChunks(game);
    }

    Coin::ResetCoinStats();
    ResetRunRandomDraws();
    StartRunScreens(game);
}

void Level::RollPickupDistances()
{
    // The first weapon distance is fixed and converted from distance to world units; the power-up
    // distance is rolled between its limits.
    const float start = Settings::POWERUP_DISTANCE_START;
    m_nextWeaponDistance = ClampedUnsigned(start * Settings::DISTANCE_DIVISOR);
    m_nextPowerUpDistance =
        RollDistance(Settings::POWERUP_DISTANCE_MIN, Settings::POWERUP_DISTANCE_MAX, 0.0f);
}

// The frame.

void Level::Update(GameContext& game)
{
    // A fixed step per frame, not measured time. UpdateScroll raises the additive part as the run
    // goes on, so timers and movement both quicken slightly.
    const float dt = Settings::GAME_DT_ADDITIVE + 0.016f;
    if (!m_tutorial)
    {
        if (m_jumpPulse > 0)
            --m_jumpPulse;
        if (m_firePulse > 0)
            --m_firePulse;
    }
    // After the exit nothing in the run moves any more. The frame only waits for the fade to black
    // to finish and then asks for the main menu.
    if (m_exited)
    {
        if (!game.GetFade().IsRunning())
            game.SetTask(GameContext::StateMainMenu);
        return;
    }

    if (m_shakeActive)
    {
        m_shakeTime -= dt * 1000.0f;
        if (m_shakeTime < 0.0f)
        {
            StopShake();
        }
        else
        {
            // The phase moves 1.5 radians a frame, so the view jumps up and down rather than
            // swaying. A growing shake gains 15 units a second, which is 0.24 a frame at a step of
            // 0.016.
            m_shakeOffset.y = std::sin(m_shakePhase) * m_shakeAmplitude;
            m_shakePhase += 1.5f;
            if (m_shakeGrowing)
                m_shakeAmplitude += dt * 15.0f;
        }
    }

    if (m_recoilActive)
    {
        // The timer counts 2, 1, 0, so the offset is reconsidered every third frame. The kick
        // holds until the sixth frame, the view rests until the ninth, and there the third count
        // ends the recoil at zero.
        const int before = m_recoilTimer--;
        if (before <= 0)
        {
            m_recoilTimer = 2;
            ++m_recoilCount;
            m_recoilOffset = (m_recoilCount % 2) != 0 ? m_recoilAmplitude : _Vector2<float>(0.0f, 0.0f);
            if (m_recoilCount > 2)
            {
                m_recoilOffset = _Vector2<float>(0.0f, 0.0f);
                m_recoilActive = false;
            }
        }
    }

    if (m_stompTime > 0.0f)
    {
        m_stompTime = std::max(0.0f, m_stompTime - 1.0f);
        const float t = m_stompTime;
        // The view is pushed to -2, -4 and -6 in the first three frames and then returns in a
        // straight line over the other 37. The factor is 6 / 37, so the two parts join at -6
        // without a jump.
        m_stompOffset = t >= 37.0f ? (3.0f - (t - 37.0f)) * -2.0f : t * -0.16216215f;
    }

    BeamUpdate();
    UpdateScreenFlash(dt);

    if (m_musicFadeFrames > 0)
    {
        --m_musicFadeFrames;
        if (Settings::MUSIC_ENABLED)
        {
            // The counter falls in both directions. Fading in, 45 frames left gives 1 - 45 / 90 =
            // 0.5 and the last frame gives 1; fading out, the last frame gives 0.
            const float f = static_cast<float>(m_musicFadeFrames);
            Plinth::SoundManagerPAM::GetInstance().SetMusicVolume(m_musicFadeState == 1 ? f / -90.0f + 1.0f
                                                                                        : f / 90.0f);
        }
        // Back to idle once the music is up again, which allows the next fade-out.
        if (m_musicFadeFrames == 0 && m_musicFadeState == 1)
            m_musicFadeState = 2;
    }

    if (m_levelEffect)
        m_levelEffect->Update(game);
    if (m_environment == 5)
    {
        for (auto& beam : m_skyBeams)
            beam->Update(dt);
    }

    // A handler that changes the mode does so for the next frame, so each transition mode gets at
    // least one frame of its own.
    switch (m_mode)
    {
    case Mode_NormalPlay:
        UpdateNormalPlay(game);
        break;
    case Mode_TransitionStart:
        UpdateTransitionStart(game);
        break;
    case Mode_TransitionUpdate:
        UpdateTransitionUpdate(game);
        break;
    case Mode_TransitionUpdate2:
        UpdateTransitionUpdate2(game);
        break;
    case Mode_TransitionComplete:
        UpdateTransitionComplete(game);
        break;
    default:
        // An unknown mode falls back to normal play; the play step itself is missed for this one
        // frame.
        m_mode = Mode_NormalPlay;
        break;
    }

    ParticleManager::Update(game);

    if (m_tutorial)
    {
        Input* input = game.GetInput();
        if (input != nullptr)
        {
            if (input->IsJumpPressed(game))
                m_tutorialJumped = true;
            if (input->IsFireHeld(game))
                m_tutorialFired = true;
        }
        // Both actions have to be tried before the lesson ends. Until then the origin follows the
        // scroll, so the distance stays at 0 and the first stretch is not used up by the lesson.
        if (m_tutorialJumped && m_tutorialFired)
            FinishTutorial(game, true);
        else
            m_distanceOrigin = m_scroll.x;
    }
    else if (m_gameShake > 0)
    {
        m_gameShake = std::max(0, m_gameShake - 2);
    }
    UpdateRunScreens(game);
}

// Runs the teleport beam. In state 1 it moves down a tenth of the window height in each of 10
// frames; state 2 holds it for 15 frames and widens it for 15. With the counters at 10 and 30 it
// is back at state 0 after 42 calls, which is what UpdateTransitionUpdate waits for.
void Level::BeamUpdate()
{
    if (m_beamState == 1)
    {
        if (m_beamCounter1-- > 0)
        {
            m_beamY -= g_logicalWindowSize.height / 10.0f;
        }
        else
        {
            Hero::SetDrawOnTop(true);
            Hero::SetTint(Colour::Black);
            m_beamState = 2;
        }
    }
    else if (m_beamState == 2)
    {
        const int before = m_beamCounter2--;
        if (before > 0)
        {
            // The last 15 frames add 64 each, taking the width from 32.5 to 992.5.
            if (before <= 15)
                m_beamWidth += 64.0f;
        }
        else
        {
            Hero::SetDrawOnTop(false);
            Hero::SetTint(Colour::Black);
            m_beamState = 0;
        }
    }
}

void Level::UpdateScreenFlash(float dt)
{
    if (m_flashDuration > 0.0f)
    {
        m_flashElapsed += dt * 1000.0f;
        // A transition cuts a flash short, since the beam and the white-out take the screen over.
        // Clearing the duration is what marks the flash as finished.
        if (m_flashElapsed >= m_flashDuration || m_transitioning)
        {
            m_flashDuration = 0.0f;
            m_flashElapsed = 0.0f;
            m_flashAlpha = 0.0f;
            m_flashAlphaByte = 0;
            m_flashPeak = 0;
        }
        else
        {
            // Half a sine wave over the duration. For a peak of 128 lasting 200 ms, the alpha at
            // 50 ms is about 90, and it reaches 128 at 100 ms.
            m_flashAlpha = std::sin(m_flashElapsed / m_flashDuration * c_pi) * m_flashPeak;
            m_flashAlphaByte = static_cast<uint8_t>(std::clamp(m_flashAlpha, 0.0f, 255.0f));
        }
        // Also runs on the frame the flash ends: the alpha is then 0 and the duration 0, so the
        // hero gets his white tint back and leaves the top layer. During the flash he darkens as
        // the screen brightens.
        const int a = m_flashAlphaByte;
        Hero::SetTint(Rgba(255 - a, 255 - a, 255 - a, 255));
        Hero::SetDrawOnTop(m_flashDuration > 0.0f);
    }
}

// The work shared by normal play and the first three transition modes, so the ground keeps rolling
// under the beam and the white-out. Scrolling is only requested here; UpdateScroll carries it out
// and clears the request.
void Level::ModeCommon(GameContext& game)
{
    m_scrollRequested = true;
    UpdateChunks(game);
    if (SpikeManager* spikes = SpikeManager::FindLevelSpikes())
        spikes->Update(game);
    // After UpdateChunks, so a chunk that has left is gone, and its node back in the pool, before
    // new ones are linked.
    GenerateLevelChunks(game);
    UpdateForeground(game);
}

void Level::UpdateNormalPlay(GameContext& game)
{
    ModeCommon(game);
    // The tutorial has no distance of its own, so the approach to a transition does not concern
    // it.
    if (m_tutorial)
        return;
    const float d = GetDistance();
    const float transition = Settings::TRANSITION_DISTANCE;
    // The approach comes in stages. With a transition at 1000 the music begins to fade at 950, the
    // growing shake starts at 990 and the mode changes at 1000.
    if (d >= transition - Settings::DISTANCE_DIVISOR)
    {
        Hero::StartSteam();
        if (d >= transition - 10.0f && !m_transitionShakeStarted)
        {
            m_transitionShakeStarted = true;
            StartShake(10000.0f);
            m_shakeGrowing = true;
        }
    }
    if (d >= transition)
    {
        m_mode = Mode_TransitionStart;
        // Kept for the whole transition: it is the distance shown meanwhile and the amount booked
        // at its end.
        m_transitionDistance = ClampedInt(d);
    }
    else if (d >= transition - 50.0f && m_musicFadeState == 2)
    {
        // Leaving state 2 keeps the fade from being started again on each of the following frames.
        m_musicFadeState = 0;
        m_musicFadeFrames = 90;
    }
}

// Lasts a single frame: it sets up the beam, rolls the next heart and reports the distance
// achievements, then leaves the waiting to UpdateTransitionUpdate.
void Level::UpdateTransitionStart(GameContext& game)
{
    ModeCommon(game);
    Hero::SetTransitioning();
    m_mode = Mode_TransitionUpdate;
    m_transitioning = true;
    game.SetEnvironmentTransition(true);
    m_onBike = Hero::GetWeapon() == 5;
    m_heartPending = 0;
    m_heartPlaced = 0;
    const float m = m_cursor + 1.5f * g_logicalWindowSize.width;
    // Measured from one and a half windows past the generation cursor.
    m_nextHeartDistance = RollDistance(Settings::HEART_DISTANCE_MIN, Settings::HEART_DISTANCE_MAX, m);
    // World positions start again at 0 in the next environment, so the length of this stretch is
    // taken off. The sum is done in floats because it can fall below zero, where an unsigned value
    // would wrap round.
    const float collectible = static_cast<float>(m_nextCollectibleDistance) -
                              Settings::TRANSITION_DISTANCE * Settings::DISTANCE_DIVISOR;
    m_nextCollectibleDistance = ClampedUnsigned(collectible);
    const int total = LevelDistance::Add(m_accumulatedDistance, ClampedInt(GetDistance()));
    GameUnlockAchievement("DISTANCE", total);
    if (Hero::HasNeverFired())
        GameUnlockAchievement("NO_FIRE", total);
    if (Hero::HasNeverBeenHurt())
        GameUnlockAchievement("NO_HARM", total);
    // Remembered before Hero::ReInit runs in UpdateTransitionComplete, which puts the hearts back
    // from here.
    m_savedHearts = Hero::GetHearts();
    m_beamState = 1;
    m_beamCounter1 = 10;
    m_beamCounter2 = 30;
    m_beamY = 352.0f;
    m_beamWidth = 32.5f;
    if (game.GetGameSound() != nullptr)
    {
        game.GetGameSound()->PlayEffect(107, 1);
        game.GetGameSound()->PlayEffect(45, 1);
    }
    ClearTouches(game);
}

void Level::UpdateTransitionUpdate(GameContext& game)
{
    ModeCommon(game);
    ClearTouches(game);
    // Only the frame on which the beam has finished goes further, so the speed and odds below are
    // raised once per transition.
    if (m_beamState != 0)
        return;
    StopShake();
    // Milliseconds. At a step of 0.016 the white-out lasts 32 frames.
    m_whiteOut = 500.0f;
    m_mode = Mode_TransitionUpdate2;
    // Sets the speed band of the next environment. With an old maximum of 600 and a step of 40 it
    // becomes 520 to 640. Past FALL_OFF_SPEED the step is divided, so a factor of 2 gives 560 to
    // 620; a factor of 0 gives a step of 0.
    int s = static_cast<int>(Settings::LEVEL_VELOCITY_EXTREMES_STEP);
    if (Settings::LEVEL_VELOCITY_MAX > Settings::FALL_OFF_SPEED)
        s = static_cast<int>(Divide(static_cast<float>(s), Settings::FALL_OFF_FACTOR));
    const float oldMax = Settings::LEVEL_VELOCITY_MAX;
    Settings::LEVEL_VELOCITY_MIN = oldMax - 2.0f * static_cast<float>(s);
    Settings::LEVEL_VELOCITY_MAX = oldMax + static_cast<float>(s);
    Settings::MONSTER_PROBABILITY += Settings::MONSTER_PROBABILITY_INCREMENT;
    Settings::MONSTER_SPEC_PROBAB += Settings::MONSTER_SPEC_PROBAB_INCREMENT;
    m_safeBonus += Settings::SAFE_SIZE_INCREMENT;
    m_dangerBonus += Settings::DANGER_SIZE_INCREMENT;
    m_tint = Colour(0xFFFFFFFFu);
    ParticleManager::Clear();
    ChooseNextEnvironment();
    // Later stretches are 1000 long, whatever the first one was. The distance shown is frozen at
    // this point, so the change does not disturb it.
    Settings::TRANSITION_DISTANCE = 1000.0f;
    Plinth::SoundManagerPAM::GetInstance().SongSwitchPlay(GameSound::GetMusicForLevel(m_nextEnvironment));
}

void Level::UpdateTransitionUpdate2(GameContext& game)
{
    ModeCommon(game);
    const float dt = Settings::GAME_DT_ADDITIVE + 0.016f;
    m_whiteOut -= dt * 1000.0f;
    if (m_whiteOut < 0.0f)
    {
        game.GetFade().SetWhite();
        game.GetFade().FadeToNormal(64.0f);
        m_mode = Mode_TransitionComplete;
        m_transitioning = false;
        game.SetEnvironmentTransition(false);
        // Booked in the same frame as m_transitioning is cleared. GetAbsoluteDistance stops adding
        // the frozen distance at that moment, so doing one without the other would drop the
        // stretch or count it twice.
        m_accumulatedDistance = LevelDistance::Add(m_accumulatedDistance, m_transitionDistance);
        m_musicFadeState = 1;
        m_musicFadeFrames = 90;
        m_beamState = 0;
    }
    ClearTouches(game);
}

// Rebuilds the world for the next environment in one frame: old chunks and actors go first, then
// the generation state returns to its start, and new ground is generated only after the
// environment, speed, odds and pickups are set.
void Level::UpdateTransitionComplete(GameContext& game)
{
    m_scrollRequested = true;
    Unload();
    ActorManager::ClearExcludingPlayer();
    Hero::ReInit();
    // The hero comes through with no more hearts than he had when the transition began, whatever
    // ReInit gave him.
    const int hearts = std::min(Hero::GetHearts(), m_savedHearts);
    Hero::SetHearts(hearts, m_savedHearts);
    Hero::ShowTeleport();
    m_coinCounter = 100;
    m_cursor = 0.0f;
    m_groundHeight = Settings::HEIGHT_MIN;
    m_previousHeight = m_groundHeight;
    m_heightZone = m_spikesZone = m_poisonZone = 0;
    m_zoneKind = 0;
    m_spikesStarted = 0;
    m_spikesLeft = 0;
    m_poisonStarted = m_poisonPending = 0;
    m_velocity = Settings::LEVEL_VELOCITY_MIN;
    // Traced before the assignment below, while both the old and the new number are still at hand.
    TraceRunEvent(RunEvent::Environment, m_environment, m_nextEnvironment);
    m_environment = m_nextEnvironment;
    m_zoneCounter = 0;
    m_safePhase = 1;
    m_monsterIndex = 0;
    m_specialCount = 0;
    m_signOffset = 0.0f;
    m_nextPieceType = LevelChunk::PieceNone;
    m_transitionShakeStarted = false;
    m_lastChunk = nullptr;
    m_distanceOrigin = 0.0f;
    m_heartPending = m_heartPlaced = 0;
    RollPickupDistances();
    UpdatePowerUpList("None");
    m_onBike = Hero::GetWeapon() == 5;
    RollMonsterSlots();
    m_specialMonster =
        MathHelper::PercentRoll() > static_cast<int>(100.0f - Settings::MONSTER_SPEC_PROBAB) ? 1 : 0;
    InitGapSpikeProbability(game);
    m_levelEffect.reset(LevelEffect::CreateNewLevelEffect(m_environment));
    TakeEnvironmentTextures();
    LevelChunk::prev_middle = -1;
    GenerateLevelChunks(game);
    // The old environment's sign went with its actors.
    m_marker = nullptr;
    if (CanPlaceDistanceMarker(game))
        PlaceBestDistanceMarker(game);
    // Puts the scroll back to its start, so the distance restarts with the new ground.
    ResetRunRandomDraws();
    m_mode = Mode_NormalPlay;
    ClearTouches(game);
    m_coinPatterns->rightEdge = 0;
    Coin::ResetCoinStats();
}

void Level::UpdateChunks(GameContext& game)
{
    // Removal waits until the walk is over, because freeing a node would lose its next link. At
    // most one chunk goes per frame, the last in list order that reported it was done.
    ChunkNode* leaving = nullptr;
    for (ChunkNode* node = m_chunks.GetHead(); node != nullptr; node = node->next)
    {
        if (node->value->Update(game, m_scroll))
            leaving = node;
    }
    if (leaving != nullptr)
        RemoveChunk(leaving);
}

// The interpolator looks its nodes up by chunk address, so its node is removed while the chunk
// still exists. The list node goes back to the pool and the chunk itself is deleted last.
void Level::RemoveChunk(ChunkNode* node)
{
    LevelChunk* chunk = node->value;
    m_interpolator->RemoveChunkNode(chunk);
    if (m_lastChunk == chunk)
        m_lastChunk = nullptr;
    m_chunks.RemoveNode(node);
    m_nodePool.Give(node);
    delete chunk;
}

// The distance a frame covers, worked out without changing any state, for layers that move in
// proportion to the ground. While the bike's extra lasts, the result does not fall below that
// extra plus the starting speed.
float Level::Step(GameContext&) const
{
    const float dt = Settings::GAME_DT_ADDITIVE + 0.016f;
    float step = m_velocity * dt;
    if (m_bikeExtra > 0.0f)
    {
        const float floor = m_bikeExtra + Settings::LEVEL_VELOCITY_START_MIN * dt;
        if (Hero::GetWeapon() == 5)
            step = std::max(floor, step * std::sin(static_cast<float>(m_rampAngle) * c_pi / 180.0f));
        else
            step = std::max(step, floor);
    }
    return step;
}

void Level::UpdateForeground(GameContext& game)
{
    const float W = g_logicalWindowSize.width;
    const float dt = Settings::GAME_DT_ADDITIVE + 0.016f;
    // One foreground piece at a time: while it crosses the screen at three times the ground's
    // step, the countdown to the next stands still.
    if (m_foregroundActive)
    {
        if (!m_stopped)
            m_foregroundX -= 3.0f * Step(game);
        const float width = m_foregroundTexture ? TextureWidthInUnits(m_foregroundTexture) : 0.0f;
        // Positions are centres, so the piece is out of sight once its centre is half a window
        // plus half its own width left of the middle. A missing texture counts as width 0.
        if (m_foregroundX < -(W / 2.0f + width / 2.0f))
        {
            m_foregroundActive = false;
            m_foregroundTexture.Clear();
        }
        return;
    }
    // No new piece starts in the last 100 before a transition, and the countdown holds too; one
    // already crossing was handled above.
    if (GetDistance() >= Settings::TRANSITION_DISTANCE - 100.0f)
        return;
    m_foregroundCountdown -= dt * 1000.0f;
    if (m_foregroundCountdown >= 0.0f)
        return;
    const auto random = [] { return static_cast<uint32_t>(MathHelper::mt.genrand_int31()); };
    // Between 3 and 6 seconds in whole steps, shortened by 1.5 ms for each unit of speed above the
    // minimum: a draw of 2 at 100 above it gives 2000 + 3000 - 150 = 4850 ms.
    m_foregroundCountdown = static_cast<float>(random() % 4) * 1000.0f + 3000.0f +
                            (m_velocity - Settings::LEVEL_VELOCITY_MIN) * -1.5f;
    const int e = std::clamp(m_environment, 0, c_environmentCount - 1);
    m_foregroundTexture = MathHelper::PercentRoll() > 69 ? m_foregroundA[e] : m_foregroundB[e];
    m_foregroundActive = true;
    const float width = m_foregroundTexture ? TextureWidthInUnits(m_foregroundTexture) : 0.0f;
    // Half its own width beyond the right edge, so it slides in rather than appearing.
    m_foregroundX = W / 2.0f + width;
    m_foregroundY = -100.0f - static_cast<float>(random() % 3) * 20.0f;
}

void Level::UpdateScroll(GameContext&, float)
{
    // A frame that asked for no scroll leaves everything below alone. The request is used up even
    // when the level is stopped, so it does not carry over to the frame that starts moving again.
    if (!m_scrollRequested)
        return;
    m_scrollRequested = false;
    if (m_stopped)
        return;
    const float dt = Settings::GAME_DT_ADDITIVE + 0.016f;
    float step = dt * m_velocity;
    const float startMin = Settings::LEVEL_VELOCITY_START_MIN;
    if (Hero::GetWeapon() == 5 && !m_tutorial)
    {
        const float t = static_cast<float>(Hero::GetBikeRoundTime());
        const float period = static_cast<float>(Hero::GetBikeSwellPeriod()) * 10.0f;
        // The first frame on the bike takes the current step apart into the starting speed and the
        // extra, so mounting causes no jump; later frames add a swell that follows the round time.
        if (m_bikeExtra == 0.0f)
            m_bikeExtra = step - dt * startMin;
        else
            m_bikeExtra += std::sin(Divide(t, period) * c_pi / 2.0f) * Settings::BIKE_SPEED_INCREASE;
        // Falls from 90 to 0 in 45 frames, fading out the ordinary speed while the bike's own
        // takes over. The test keeps the unsigned value from wrapping below 0.
        m_rampAngle = static_cast<uint8_t>(m_rampAngle >= 2 ? m_rampAngle - 2 : 0);
        step = std::max(m_bikeExtra + dt * startMin,
                        step * std::sin(static_cast<float>(m_rampAngle) * c_pi / 180.0f));
    }
    else
    {
        // Off the bike the extra drains by 12 increments a frame instead of vanishing, so the
        // speed eases back.
        if (m_bikeExtra > 0.0f)
            m_bikeExtra = std::max(0.0f, m_bikeExtra - 12.0f * Settings::BIKE_SPEED_INCREASE);
        m_rampAngle = 90;
        step = std::max(step, dt * startMin + m_bikeExtra);
    }
    // Scales the ground covered, not m_velocity, so the acceleration and the speed limit below are
    // unaffected.
    step *= Settings::SPEED_MULTIPLIER;
    m_scroll.x -= step;

    const float W = g_logicalWindowSize.width;
    // Distant layers move more slowly: a step of 6.4 shifts the middle layer by 0.2 and the far
    // one by 0.05. The front fog moves faster than the ground, which places it nearer the viewer.
    m_midOffset = Wrap(m_midOffset - step / 32.0f, -567.0f, 1134.0f);
    m_farOffset = Wrap(m_farOffset - step / 128.0f, -567.0f, 1134.0f);
    m_backFog = Wrap(m_backFog - 0.22f * step, -W, W);
    m_frontFogA = Wrap(m_frontFogA - 1.3f * step, -W, W);
    m_frontFogB = Wrap(m_frontFogB - 2.0f * step, -W, W);
    // The phases feed a sine in Draw, so wrapping at a full turn keeps them small without a
    // visible jump.
    m_fogPhaseA = Wrap(m_fogPhaseA + 1.01f * dt, 0.0f, 2.0f * c_pi);
    m_fogPhaseB = Wrap(m_fogPhaseB + 1.17f * dt, 0.0f, 2.0f * c_pi);

    if (!m_tutorial)
    {
        // The acceleration is LEVEL_VELOCITY_STEP times the middle of the current speed band over
        // the middle of the starting band. A starting middle of 300 and a current one of 600
        // double it.
        const float bandMiddle = Settings::LEVEL_VELOCITY_MIN +
                                 (Settings::LEVEL_VELOCITY_MAX - Settings::LEVEL_VELOCITY_MIN) / 2.0f;
        const float startMiddle = startMin + (Settings::LEVEL_VELOCITY_START_MAX - startMin) / 2.0f;
        m_velocity += dt * Divide(bandMiddle, Divide(startMiddle, Settings::LEVEL_VELOCITY_STEP));
        // Half the ground's step, which is why signs drift past more slowly than the ground.
        m_signOffset -= step / 2.0f;
        Settings::GAME_DT_ADDITIVE += Settings::GAME_DT_INCREMENTS;

        // A distance past an int's range (absurd tuning) speeds nothing up.
        const float distance = GetDistance();
        // One speed-up per full 1000 of distance, at most one a frame: 2300 gives 2, which speeds
        // up while the count is still below that. It also lifts the maximum, so the added speed is
        // not cut off below.
        if (distance < 2.0e9f && static_cast<int>(distance) / 1000 > m_speedUpCount)
        {
            Settings::LEVEL_VELOCITY_MAX += Settings::LEVEL_VELOCITY_EXTREMES_STEP;
            m_velocity += Settings::LEVEL_VELOCITY_EXTREMES_STEP;
            Settings::MONSTER_PROBABILITY += Settings::MONSTER_PROBABILITY_INCREMENT;
            ++m_speedUpCount;
            UpdatePowerUpList("None");
        }
    }
    // The limit comes last, after the additions above. A non-zero FAST_START pins the speed to a
    // multiple of the maximum from the first frame, and a negative one uses the maximum itself.
    if (m_velocity > Settings::LEVEL_VELOCITY_MAX || Settings::FAST_START != 0.0f)
        m_velocity =
            (Settings::FAST_START > 0.0f ? Settings::FAST_START : 1.0f) * Settings::LEVEL_VELOCITY_MAX;
}

// Drawing.

void Level::Draw(GameContext& game)
{
    // Drawing also steps the button timers, the tutorial pulse, the tint and the tab hints, so it
    // is meant to run once a frame; without a batch none of them move.
    Batch* batch = game.GetBatch();
    if (batch == nullptr)
        return;
    const float W = g_logicalWindowSize.width;
    const float H = g_logicalWindowSize.height;
    const auto add = [batch](int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, float x, float y,
                             Colour colour, float w, float h, float v0, float v1)
    {
        if (!texture)
            return;
        batch->Add(layer, texture, _Vector2<float>(x, y), colour, w, h, 0.0f, 1.0f, v0, v1, 0.0f,
                   Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    };

    batch->Begin();

    // The two background layers, each tiled twice at 568 units across the band the screen shows.
    const float v0 = 0.5f - H / 1024.0f;
    // Samples a band centred on the texture's middle, so a taller window shows more of the picture
    // instead of stretching it: a height of 320 uses 0.1875 to 0.8125.
    const float v1 = 0.5f + H / 1024.0f;
    // Places the second tile next to the first with half a unit of overlap to hide the seam, and
    // brings it round to the other side when it passes the edge: an offset of 100 gives 667.5,
    // which becomes -467.5.
    const auto second = [](float offset)
    {
        float x = offset + 568.0f - 0.5f;
        if (x > 567.0f)
            x -= 1135.0f;
        else if (x < -567.0f)
            x += 1135.0f;
        return x;
    };
    add(0, m_currentFar[0], m_farOffset, 0.0f, m_tint, 568.0f, H, v0, v1);
    add(0, m_currentFar[1], second(m_farOffset), 0.0f, m_tint, 568.0f, H, v0, v1);
    if (m_environment == 5)
    {
        // The sky beams do not go through this batch, so the far layer is flushed first to lie
        // behind them.
        batch->Draw(0);
        m_skyBeams[0]->Draw();
        m_skyBeams[3]->Draw();
    }
    if (Settings::SKY_MODE == 0.0f)
    {
        add(0, m_currentMid[0], m_midOffset, 0.0f, m_tint, 568.0f, H, v0, v1);
        if (m_currentMid[0] && m_currentMid[1])
            add(0, m_currentMid[1], second(m_midOffset), 0.0f, m_tint, 568.0f, H, v0, v1);
    }
    // The actors queue after the backgrounds: a layer draws its textures in the order it first
    // meets them, and what the actors put in layer 0 (the fliers, the record sign) belongs in front
    // of the sky, not under it.
    ActorManager::Draw(game);
    batch->Draw(0);
    DrawMarkerText(game);

    const int fog = static_cast<int>(Settings::FOG_TYPE);
    if (fog >= 1 && fog <= 3)
    {
        const Plinth::SmartPtr<Plinth::Texture2D>& back = fog == 3 ? m_fog[4] : m_fog[0];
        const Colour tint = fog == 1   ? Rgba(128, 224, 128, 255)
                            : fog == 2 ? Colour::White
                                       : Rgba(128, 128, 128, 128);
        const float h = static_cast<float>(static_cast<int>(H + 100.0f));
        // The offset stays between -W and 0, so this copy and the one a window to its left cover
        // the screen between them. With W at 568 and an offset of -200 the centres are 368 and
        // -200.
        add(0, back, m_backFog + W, 0.0f, tint, W, h, 0.0f, 1.0f);
        add(0, back, m_backFog, 0.0f, tint, W, h, 0.0f, 1.0f);
        batch->Draw(0);
    }

    MagicParticlesDraw(12);

    for (ChunkNode* node = m_chunks.GetHead(); node != nullptr; node = node->next)
    {
        if (node->value->IsVisible())
            node->value->Draw(game, m_scroll);
    }
    batch->Draw();
    if (SpikeManager* spikes = SpikeManager::FindLevelSpikes())
        spikes->Draw(game);
    ParticleManager::Draw(game);
    // The trails go straight to the 2D renderer, so the spikes and particles queued above go first.
    batch->Draw();
    Gloopling::DrawAllTrails(game);

    // The teleport beam and the white-out.
    if (m_beamState == 1 || m_beamState == 2)
    {
        // The picture changes to plain white in the same frame as BeamUpdate first widens it, when
        // the counter reaches 14.
        const bool beam = m_beamState == 1 || m_beamCounter2 > 14;
        add(9, beam ? m_beamTexture : m_whiteTexture, -150.0f, m_beamY, Colour::White, m_beamWidth, 512.0f,
            0.0f, 1.0f);
    }
    if (m_mode == Mode_TransitionUpdate2 && m_whiteOut > 0.0f)
        add(9, m_whiteTexture, 0.0f, 0.0f, Colour::White, W, H, 0.0f, 1.0f);
    if (m_flashDuration > 0.0f && !m_transitioning)
    {
        const float alpha = std::sin(Divide(m_flashElapsed, m_flashDuration) * c_pi) * m_flashPeak;
        add(7, m_whiteTexture, 0.0f, 0.0f,
            Rgba(m_flashColour[0], m_flashColour[1], m_flashColour[2], static_cast<int>(alpha)), W, H, 0.0f,
            1.0f);
    }
    batch->Draw();
    DrawShotsAndTrails(game);
    if (m_levelEffect)
        m_levelEffect->Draw(game);
    batch->Draw();

    if (fog >= 1 && fog <= 3)
    {
        const Plinth::SmartPtr<Plinth::Texture2D>* a = &m_fog[1];
        const Plinth::SmartPtr<Plinth::Texture2D>* b = &m_fog[2];
        Colour ca = Rgba(110, 224, 100, 196);
        Colour cb = Rgba(80, 200, 80, 196);
        if (fog == 2)
        {
            a = &m_fog[3];
            b = &m_fog[4];
            // The alpha swings around 235 by 50, from 185 up to 285, so the top is cut at 255.
            ca = Rgba(255, 255, 255, std::min(255, static_cast<int>(235.0f + 50.0f * std::sin(m_fogPhaseA))));
            cb = Rgba(255, 255, 255, std::min(255, static_cast<int>(235.0f + 50.0f * std::sin(m_fogPhaseB))));
        }
        else if (fog == 3)
        {
            a = &m_fog[1];
            b = &m_fog[4];
            ca = Rgba(224, 224, 192, 160);
            cb = Rgba(160, 128, 128, 160);
        }
        add(10, *a, m_frontFogA + W, 0.0f, ca, W, H, 0.0f, 1.0f);
        add(10, *a, m_frontFogA, 0.0f, ca, W, H, 0.0f, 1.0f);
        add(10, *b, m_frontFogB + W, 0.0f, cb, W, H, 0.0f, 1.0f);
        add(10, *b, m_frontFogB, 0.0f, cb, W, H, 0.0f, 1.0f);
        batch->Draw(10);
    }

    if (m_foregroundActive && Settings::SKY_MODE == 0.0f && m_foregroundTexture)
    {
        // Only the vertical shake is added, since the foreground keeps its own horizontal
        // position.
        const float y = m_foregroundY + (m_shakeActive ? m_shakeOffset.y : 0.0f);
        add(3, m_foregroundTexture, m_foregroundX, y, Colour::White, TextureWidthInUnits(m_foregroundTexture),
            TextureHeightInUnits(m_foregroundTexture), 0.0f, 1.0f);
        batch->Draw(3);
    }
    // The hero over everything else, in a batch of its own: his quads are flushed here, since the
    // next frame's Begin would otherwise throw them away.
    if (m_transitioning || Hero::GetDrawOnTop())
    {
        Hero::Draw();
        batch->Draw();
    }

    // The buttons' pulses and press timers.
    m_tutorialPulse = static_cast<uint8_t>(m_tutorialPulse >= 100 ? 0 : m_tutorialPulse + 1);
    // These stay above 0 for a few frames after a button is let go, which keeps a short tap
    // visible as a smaller button.
    if (m_jumpTimer > 0)
        --m_jumpTimer;
    if (m_fireTimer > 0)
        --m_fireTimer;
    // Each button's alpha falls towards its pulse, five a frame, and never below nothing.
    for (auto [colour, pulse] : {std::pair<Colour*, uint8_t>{&m_jumpColour, m_jumpPulse},
                                 std::pair<Colour*, uint8_t>{&m_fireColour, m_firePulse}})
    {
        const uint32_t c = colour->PlatformColour();
        const int alpha = static_cast<int>(c >> 24);
        // The step of five can pass the pulse by a little: 128 against a pulse of 126 becomes 123
        // and waits there until the pulse is lower still.
        if (alpha > pulse)
            *colour = Colour((static_cast<uint32_t>(std::max(0, alpha - 5)) << 24) | (c & 0x00FFFFFFu));
    }
    Input* input = game.GetInput();
    if (input != nullptr && !game.IsInputLocked())
    {
        if (input->IsJumpHeld(game))
            m_jumpTimer = 6;
        // A press takes 85 off the pulse, so the button fades sooner for a player who is using it:
        // 128 becomes 43, then 0.
        if (input->IsJumpPressed(game))
            m_jumpPulse = static_cast<uint8_t>(std::max(0, m_jumpPulse - 85));
        if (input->IsFireHeld(game))
            m_fireTimer = 6;
        if (input->IsFirePressed(game))
            m_firePulse = static_cast<uint8_t>(std::max(0, m_firePulse - 85));
    }

    WriteTabHints(game);

    // The background tint returns to white.
    const int blue = static_cast<int>(m_tint.PlatformColour() & 0xFFu);
    // Tints are greys, so blue stands for all three channels. A black tint is white again after
    // four frames: 64, 128, 192, 255.
    const int grey = std::min(255, blue + 64);
    m_tint = Rgba(grey, grey, grey, 255);
}

// The two touch halves' hints: which action each half does, its picture and colour, and whether
// it is pressed; in the tutorial the half of an action not yet done pulses and says what it does.
void Level::WriteTabHints(GameContext&)
{
    // Half 0 is written to the Tab1 keys and half 1 to Tab2; the alternate controls only swap
    // which action sits in which half.
    const bool swapped = Settings::ALTERNATE_CONTROLS != 0.0f;
    const int jumpHalf = swapped ? 1 : 0;
    const int fireHalf = 1 - jumpHalf;
    TabHints next;
    next.written = true;
    next.enabled[jumpHalf] = m_tutorial && !m_tutorialJumped;
    next.enabled[fireHalf] = m_tutorial && !m_tutorialFired;
    next.text[jumpHalf] = "TAP TO JUMP";
    next.text[fireHalf] = "TAP TO SHOOT";
    next.texture[jumpHalf] = "btn_jump.png";
    next.texture[fireHalf] = "btn_shoot.png";
    // The pulse counts 0 to 100, so the button is small for 60 frames and full size for 41.
    const bool pulsing = m_tutorialPulse <= 59;
    struct Half
    {
        int index;
        Colour colour;
        int16_t timer;
        bool done;
    };
    for (const Half& half : {Half{jumpHalf, m_jumpColour, m_jumpTimer, m_tutorialJumped},
                             Half{fireHalf, m_fireColour, m_fireTimer, m_tutorialFired}})
    {
        const uint32_t c = half.colour.PlatformColour();
        const bool teaching = m_tutorial && !half.done;
        // A button being taught is shown opaque, whatever its faded colour says.
        const unsigned alpha = teaching ? 255u : (c >> 24) & 0xFFu;
        std::snprintf(next.colour[half.index], sizeof next.colour[half.index], "%u, %u, %u, %u", (c >> 16) & 0xFFu,
                      (c >> 8) & 0xFFu, c & 0xFFu, alpha);
        if (teaching)
            next.scale[half.index] = pulsing ? "0.9, 0.9, 0.9" : "1, 1, 1";
        else
            next.scale[half.index] = half.timer > 0 ? "0.9, 0.9, 0.9" : "1, 1, 1";
    }

    TabHints& last = m_tabHints;
    static const char* const c_enabled[2] = {"Tab1TutorialEnabled", "Tab2TutorialEnabled"};
    static const char* const c_text[2] = {"Tab1TutorialText", "Tab2TutorialText"};
    static const char* const c_texture[2] = {"Tab1ButtonTexture", "Tab2ButtonTexture"};
    static const char* const c_colour[2] = {"Tab1ButtonColour", "Tab2ButtonColour"};
    static const char* const c_scale[2] = {"Tab1ButtonScale", "Tab2ButtonScale"};
    // Compares with what was last written, so an unchanged frame returns before the data source is
    // touched. The colours are character buffers and need strcmp, since comparing them directly
    // would compare addresses.
    bool changed = !last.written;
    for (int i = 0; i < 2 && !changed; ++i)
        changed = last.enabled[i] != next.enabled[i] || last.text[i] != next.text[i] ||
                  last.texture[i] != next.texture[i] || last.scale[i] != next.scale[i] ||
                  std::strcmp(last.colour[i], next.colour[i]) != 0;
    if (!changed)
        return;
    // Written values are shown data changing, booked apart from the frame's own allocations.
    const Plinth::DataChangeScope change;
    static const Plinth::AsciiString s_inGame("InGame");
    Plinth::Lattice::DataSourceModifier root =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource(s_inGame)->GetModifier();
    for (int i = 0; i < 2; ++i)
    {
        root[c_enabled[i]] = Json::Value(next.enabled[i]);
        root[c_text[i]] = Json::Value(next.text[i]);
        root[c_texture[i]] = Json::Value(next.texture[i]);
        root[c_colour[i]] = Json::Value(next.colour[i]);
        root[c_scale[i]] = Json::Value(next.scale[i]);
    }
    // Remembered only after the writes, so the next comparison is against what the screen was
    // really given.
    last = next;
}

// The run state.

namespace
{
// Puts values at fixed byte offsets. The callers name the stored type, so the width in the record
// does not depend on the member's own type; the offset plus that width must stay within the
// buffer.
class RecordWriter
{
public:
    explicit RecordWriter(uint8_t* record) : m_record(record) {}
    template <typename T>
    void Put(size_t offset, T value)
    {
        // Copying bytes works at offsets that are not aligned for the type.
        std::memcpy(m_record + offset, &value, sizeof value);
    }

private:
    uint8_t* m_record;
};
} // namespace

// Writes the record, the chunk count, the chunks in list order and then the spikes; a reader has
// to take them in the same order. The first failed write returns false and leaves what was already
// written in the file.
bool Level::SaveState(Plinth::File* file) const
{
    if (file == nullptr)
        return false;
    // Zeroed first, so the gaps between fields hold the same bytes in each save. Moving an offset
    // or changing a width alters the format.
    uint8_t record[c_levelRecordSize] = {};
    RecordWriter w(record);
    // The speed and odds settings belong to the record because the run changes them; their
    // starting values would not restore its pace.
    w.Put<float>(0, Settings::GAME_DT_ADDITIVE);
    w.Put<float>(4, Settings::LEVEL_VELOCITY_MIN);
    w.Put<float>(8, Settings::LEVEL_VELOCITY_MAX);
    w.Put<int32_t>(12, static_cast<int32_t>(Settings::HEART_COUNT));
    w.Put<float>(16, Settings::MONSTER_PROBABILITY);
    w.Put<float>(20, Settings::MONSTER_SPEC_PROBAB);
    w.Put<int32_t>(24, m_environment);
    w.Put<float>(28, m_dangerBonus);
    w.Put<float>(32, m_velocity);
    w.Put<float>(36, m_cursor);
    w.Put<float>(40, m_groundHeight);
    w.Put<float>(44, m_scroll.x);
    w.Put<float>(48, m_distanceOrigin);
    w.Put<float>(52, m_signOffset);
    // A single byte; the next field starts at 60, which keeps the four-byte fields on multiples of
    // four.
    w.Put<uint8_t>(56, m_stopped ? 1 : 0);
    w.Put<int32_t>(60, m_mode);
    w.Put<int32_t>(64, m_accumulatedDistance);
    w.Put<uint8_t>(68, m_heartPlaced);
    w.Put<uint8_t>(69, m_cratePlaced);
    w.Put<uint32_t>(72, m_nextHeartDistance);
    w.Put<uint32_t>(76, m_nextWeaponDistance);
    w.Put<int32_t>(80, m_transitionDistance);
    w.Put<int32_t>(84, m_beamCounter1);
    w.Put<int32_t>(88, m_beamCounter2);
    w.Put<float>(92, m_beamY);
    w.Put<float>(96, m_beamWidth);
    w.Put<int32_t>(100, m_beamState);
    w.Put<int32_t>(104, m_safePhase);
    w.Put<int32_t>(108, m_nextPieceType);
    w.Put<int32_t>(112, m_zoneKind);
    w.Put<int32_t>(116, m_zoneCounter);
    w.Put<int32_t>(120, m_featureOffset);
    w.Put<uint8_t>(124, m_stepUpPlaced);
    w.Put<uint8_t>(125, m_spikesZone);
    w.Put<uint8_t>(126, m_poisonZone);
    w.Put<int32_t>(128, LevelChunk::prev_middle);
    w.Put<int32_t>(132, LevelChunk::chunk_value);
    w.Put<uint8_t>(136, static_cast<uint8_t>(m_musicFadeState));
    w.Put<uint8_t>(137, m_rampAngle);
    w.Put<int32_t>(140, m_nextEnvironment);
    w.Put<int32_t>(144, m_musicFadeFrames);
    w.Put<int16_t>(148, m_jumpTimer);
    w.Put<int16_t>(150, m_fireTimer);
    w.Put<float>(152, m_bikeExtra);
    w.Put<float>(156, m_flashDuration);
    w.Put<float>(160, m_flashElapsed);
    w.Put<uint8_t>(164, m_flashColour[0]);
    w.Put<uint8_t>(165, m_flashColour[1]);
    w.Put<uint8_t>(166, m_flashColour[2]);
    w.Put<uint8_t>(167, m_flashAlphaByte);
    w.Put<uint8_t>(168, m_noGap);
    w.Put<int32_t>(172, m_extraSafeChunks);
    w.Put<int32_t>(176, m_savedHearts);
    w.Put<int32_t>(180, static_cast<int32_t>(Settings::WEAPON_LEVEL_PICKUP_COUNT));
    w.Put<uint8_t>(184, m_flashPeak);
    if (!file->Write(record, sizeof record))
        return false;
    // Written ahead of the chunks so that a reader knows how many follow.
    const int32_t count = static_cast<int32_t>(m_chunks.GetCount());
    if (!file->Write(&count, sizeof count))
        return false;
    for (ChunkNode* node = m_chunks.GetHead(); node != nullptr; node = node->next)
    {
        if (!node->value->SaveState(file))
            return false;
    }
    return SpikeManager::GetLevelSpikes().SaveState(file);
}
