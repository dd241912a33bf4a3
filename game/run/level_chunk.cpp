/*
 * Carries one piece of the scrolling strip through its life: construction on pooled memory,
 * labelling by its neighbours, collision, culling, monster drops, drawing and saving. A chunk
 * finds its neighbours through its list node, so neighbour-based answers are meaningful only once
 * it is linked. Update decides visibility from the scroll; Draw and the actor collision search
 * then rely on that flag. The free functions at the end walk a chunk list from its head and, where
 * they look for a chunk, stop at the first match. Piece ids and the last middle picture are static
 * counters shared by all chunks, so construction order matters.
 */
#include "game/core/game_context.h"
#include "game/run/level_chunk.h"

#include "engine/core/colour.h"
#include "engine/core/file.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/memory_pool.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster.h"
#include "game/run/level_host.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

// The picture variant of the chunk constructed last, whatever its type; the next middle piece must
// differ from it.
int LevelChunk::prev_middle = 0;
// The id that pieces of the current stretch share. An end piece or a gap takes it and moves it on:
// from 7, a start and its middles get 7, the end gets 7 and leaves 8, and a gap then gets 8 and
// leaves 9.
int LevelChunk::chunk_value = 0;

namespace
{
// Raw room for one chunk: the pool hands out memory, and the chunk's own constructor and
// destructor run on it, so no slot is ever constructed twice or destroyed twice.
struct ChunkSlot
{
    // Without alignas a byte array could sit at an address unfit for a LevelChunk.
    alignas(LevelChunk) unsigned char bytes[sizeof(LevelChunk)];
};

MemoryPool<ChunkSlot> s_chunkPool;

bool DescriptionIs(const std::string& description, const char* text)
{
    return strcasecmp(description.c_str(), text) == 0;
}

bool HasCloudSpikesOrCrate(const LevelChunk& chunk)
{
    return chunk.poisonType != 0 || chunk.spikeType != 0 || chunk.crate != nullptr;
}

// Whether a neighbour stops a count of safe chunks.
bool StopsSafeCount(LevelChunk& chunk, bool hazardsAllowed, bool cloudsOnly)
{
    // With cloudsOnly set, hazardsAllowed has no say, and edges, slopes and spikes are all passed
    // over.
    if (cloudsOnly)
        return chunk.poisonType != 0;
    // Asking builds and stores the description, so a count also settles the text of the chunks it
    // inspects.
    const std::string& description = chunk.GetDescription();
    if (DescriptionIs(description, "start") || DescriptionIs(description, "end") ||
        DescriptionIs(description, "slope"))
        return true;
    return !hazardsAllowed && HasCloudSpikesOrCrate(chunk);
}

void PutInt(unsigned char* out, int32_t value)
{
    // Copied bytewise because the record buffer has no int alignment; the value keeps the
    // machine's byte order.
    std::memcpy(out, &value, 4);
}

void PutFloat(unsigned char* out, float value)
{
    std::memcpy(out, &value, 4);
}
} // namespace

LevelChunk::LevelChunk(const Plinth::SmartPtr<Plinth::Texture2D>& wallA, const Plinth::SmartPtr<Plinth::Texture2D>& wallB,
                       int kind, int pieceType)
    : m_wallA(wallA), m_wallB(wallB), m_kind(kind), m_pieceType(pieceType)
{
    if (pieceType == PieceEnd || kind == KindGap)
    {
        m_id = chunk_value++;
        m_end = 1;
    }
    else
    {
        m_id = chunk_value;
    }

    if (pieceType == PieceMiddle)
    {
        // The draw gives 1 or 2 and repeats until it differs from the last chunk's variant, so two
        // middles built in a row never show the same picture.
        do
        {
            m_middleVariant = MathHelper::mt.genrand_int31() % 2 + 1;
        } while (m_middleVariant == prev_middle);
    }
    else if (pieceType == PieceStart)
    {
        m_start = 1;
    }
    prev_middle = m_middleVariant;

    // The end piece's width is negative, the same turn SetEndPiece makes on a piece built as
    // another type. Code that needs the real width must not read it from here.
    m_spriteSize = _Vector2<float>(pieceType == PieceEnd ? -64.0f : 64.0f, 256.0f);

    // The roll is made for gaps too, so every chunk uses up one. Only pieces that get wall A may
    // later become slopes.
    if (MathHelper::PercentRoll() > 50)
    {
        m_canSlope = 1;
        m_spriteTexture = m_wallA;
    }
    else
    {
        m_spriteTexture = m_wallB;
    }
}

// Spawned actors are held by plain pointers and are not destroyed with the chunk; KillSpawned does
// that.
LevelChunk::~LevelChunk() = default;

void* LevelChunk::operator new(size_t size)
{
    // Another size, such as a derived class's, or a dry pool falls through to the ordinary heap,
    // so running out of slots does not fail the allocation.
    if (size == sizeof(LevelChunk))
    {
        if (ChunkSlot* slot = s_chunkPool.Take())
            return slot;
    }
    return ::operator new(size);
}

void LevelChunk::operator delete(void* memory)
{
    if (memory == nullptr)
        return;
    ChunkSlot* slot = static_cast<ChunkSlot*>(memory);
    // The address decides where the memory returns to, since operator new may have used either
    // source. The destructor has already run by now.
    if (s_chunkPool.Contains(slot))
    {
        s_chunkPool.Give(slot);
        return;
    }
    ::operator delete(memory);
}

bool LevelChunk::HeapCreate()
{
    return s_chunkPool.Create("Level chunk pool", c_poolSize);
}

// Chunks that came from the ordinary heap are not counted and do not hold the pool back.
bool LevelChunk::HeapDestroy()
{
    // A chunk still out would hand its memory back to a freed block: the pool then stays.
    if (s_chunkPool.GetFreeCount() != s_chunkPool.GetCapacity())
        return false;
    s_chunkPool.Destroy();
    return true;
}

unsigned LevelChunk::GetPoolFreeCount()
{
    return static_cast<unsigned>(s_chunkPool.GetFreeCount());
}

bool LevelChunk::IsPoolChunk(const LevelChunk* chunk)
{
    return s_chunkPool.Contains(reinterpret_cast<const ChunkSlot*>(chunk));
}

void LevelChunk::SetEndPiece(bool on)
{
    // A piece that can slope keeps its width and becomes a slope, with its description fixed at
    // once. Otherwise the sign of the width flips, whatever the argument, so a second call turns
    // 64, then -64, back to 64.
    if (on && m_canSlope != 0)
    {
        m_slope = 1;
        m_description = "slope";
        return;
    }
    m_spriteSize.x = -m_spriteSize.x;
}

void LevelChunk::SetPieceType(int pieceType)
{
    // Becoming an end draws a fresh id from the counter, replacing the one given at construction.
    // The sprite's width is left alone here; SetEndPiece turns it.
    m_pieceType = pieceType;
    if (pieceType == PieceEnd)
    {
        m_id = chunk_value++;
        m_end = 1;
    }
    else
    {
        m_start = 1;
    }
}

void LevelChunk::AddSpawned(Actor* actor)
{
    // The actor takes the first empty slot. When all are full it is not recorded, and KillSpawned
    // will not reach it.
    for (Actor*& slot : m_spawned)
    {
        if (slot == nullptr)
        {
            slot = actor;
            return;
        }
    }
}

void LevelChunk::KillSpawned()
{
    for (Actor*& slot : m_spawned)
    {
        // An actor may have gone since it was recorded, so the manager is asked before the pointer
        // is used.
        if (slot != nullptr && ActorManager::IsValidActor(slot))
            slot->Destroy();
        slot = nullptr;
    }
}

int LevelChunk::Left() const
{
    // For ground x is the middle of 64 units: x 100 gives 68. A gap also starts 32 units left of
    // its x, however wide it is.
    return TruncateToInt(x - 32.0f);
}

bool LevelChunk::AboveChunk(float worldX)
{
    // Always tests 64 units around x, for gaps too, and remembers the answer in m_above. Both
    // borders count, so a point on a shared border is above both neighbours.
    const bool above = worldX >= x - 32.0f && worldX <= x + 32.0f;
    m_above = above ? 1 : 0;
    return above;
}

bool LevelChunk::WithinChunk(float worldX) const
{
    const float left = static_cast<float>(Left());
    // A gap's width value counts half chunks: value 6 at x 100 covers 68 to 260, both ends
    // included.
    const float width = m_kind == KindGap ? static_cast<float>(m_widthValue) * 32.0f : 64.0f;
    return left <= worldX && worldX <= left + width;
}

float LevelChunk::GetAdjustedHeight() const
{
    if (m_kind != KindGap)
        return m_height;
    // A gap answers with the highest of itself and its two neighbours: own 0, left 32 and right 64
    // give 64.
    float highest = m_height;
    if (const LevelChunk* previous = Previous(); previous != nullptr && previous->m_height > highest)
        highest = previous->m_height;
    if (const LevelChunk* next = Next(); next != nullptr && next->m_height > highest)
        highest = next->m_height;
    return highest;
}

bool LevelChunk::AreChunksSafe(int n, int direction) const
{
    // A negative count or an unknown direction is answered as safe without looking.
    if (n < 0 || (direction != 0 && direction != 1))
        return true;
    const LevelChunk* chunk = this;
    // This chunk is tested as well, so n = 2 looks at three chunks. Running off the list's end
    // counts as safe. Crates and end pieces are not considered.
    for (int i = 0; i <= n && chunk != nullptr; ++i)
    {
        if (chunk->spikeType != 0 || chunk->poisonType != 0 || chunk->m_pieceType == PieceStart ||
            chunk->m_kind == KindGap || chunk->m_slope != 0)
            return false;
        chunk = direction == 0 ? chunk->Previous() : chunk->Next();
    }
    return true;
}

int LevelChunk::NumSafeChunksLeft(bool hazardsAllowed, bool cloudsOnly) const
{
    // This chunk itself is not counted: with a start and two plain middles to its left the answer
    // is 2.
    int count = 0;
    for (LevelChunk* chunk = Previous(); chunk != nullptr; chunk = chunk->Previous())
    {
        if (StopsSafeCount(*chunk, hazardsAllowed, cloudsOnly))
            break;
        ++count;
    }
    return count;
}

int LevelChunk::NumSafeChunksRight(bool hazardsAllowed, bool cloudsOnly) const
{
    int count = 0;
    for (LevelChunk* chunk = Next(); chunk != nullptr; chunk = chunk->Next())
    {
        if (StopsSafeCount(*chunk, hazardsAllowed, cloudsOnly))
            break;
        ++count;
    }
    return count;
}

LevelChunk* LevelChunk::Previous() const
{
    return node != nullptr && node->previous != nullptr ? node->previous->value : nullptr;
}

LevelChunk* LevelChunk::Next() const
{
    return node != nullptr && node->next != nullptr ? node->next->value : nullptr;
}

const std::string& LevelChunk::GetDescription()
{
    // The text is worked out once and then kept. Spikes, poison, slope and neighbours must be in
    // place before the first call, because later changes do not alter it.
    if (!m_description.empty())
        return m_description;
    LevelChunk* previous = Previous();
    LevelChunk* next = Next();

    if (m_kind == KindGap)
    {
        if (firstGap != 0)
            m_description = "firstgap";
        else if (previous != nullptr && next != nullptr && previous->m_height < next->m_height)
            m_description = "gapup";
        else if (previous != nullptr && next != nullptr && previous->m_height > next->m_height)
            m_description = "gapdown";
        else
            m_description = "gap";
        return m_description;
    }

    std::string description;
    if (m_pieceType == PieceStart)
        description = "start";
    else if (m_pieceType == PieceEnd)
        description = "end";
    else
    {
        // An edge is a middle with a start up to three chunks behind or an end up to three ahead.
        // After a start, the first three middles are edges; the fourth is a middle if no end is
        // that near.
        bool nearEdge = false;
        const LevelChunk* back = previous;
        for (int i = 0; i < 3 && back != nullptr && !nearEdge; ++i, back = back->Previous())
            nearEdge = back->m_pieceType == PieceStart;
        const LevelChunk* ahead = next;
        for (int i = 0; i < 3 && ahead != nullptr && !nearEdge; ++i, ahead = ahead->Next())
            nearEdge = ahead->m_pieceType == PieceEnd;
        description = nearEdge ? "edge" : "middle";
    }

    // From here the first matching case replaces the piece's own word, so a start piece carrying
    // spikes reads as a spike and a slope outranks everything.
    if (m_slope != 0)
        description = "slope";
    else if (spikeType == 1)
        description = "spike";
    else if (spikeType == 2)
        description = "firstspikes";
    else if (poisonType == 1)
        description = "poisonlow";
    else if (poisonType == 2)
        description = "poisonhigh";
    else if ((previous != nullptr && previous->spikeType != 0) || (next != nullptr && next->spikeType != 0))
        description = "hazard";
    else if (!LevelIsTutorial() && description == "middle")
    {
        // k counts the chunks between this one and the nearest slope behind: the piece right after
        // it is "afterslope0", the next "afterslope1". Reaching a start first leaves "middle". The
        // walk describes, and so fixes, the chunks behind as it goes.
        int k = 0;
        for (LevelChunk* back = previous; back != nullptr; back = back->Previous(), ++k)
        {
            const std::string& text = back->GetDescription();
            if (text == "start")
                break;
            if (text == "slope")
            {
                char buffer[32];
                std::snprintf(buffer, sizeof(buffer), "afterslope%d", k);
                description = buffer;
                break;
            }
        }
    }
    m_description = description;
    return m_description;
}

GameRect LevelChunk::GetCollisionRect() const
{
    const _Vector2<float> offsets = LevelAllOffsets();
    // Moves from world units around the screen's centre to a rectangle measured from its corner.
    // With a window 480 wide, x plus offset 100 gives left 68 + 240 = 308. Only the horizontal
    // offset is applied.
    const int left = TruncateToInt(x + offsets.x - 32.0f) + TruncateToInt(g_logicalWindowSize.width / 2.0f);
    // The rectangle's y grows downwards, so the height is negated: height 0 in a window 320 high
    // gives top -128 + 160 = 32.
    const int top = TruncateToInt(-128.0f - m_height) + TruncateToInt(g_logicalWindowSize.height / 2.0f);
    // The constructor takes top, left, bottom, right.
    GameRect rect(top, left, top + 256, left + 64);
    // A gap's box stays 64 wide whatever its width value.
    if (m_kind == KindGap)
        return rect;
    switch (m_pieceType)
    {
    case PieceStart:
        rect.Resize(64, 32, 0, 0);
        break;
    case PieceMiddle:
        rect.Resize(64, 0, 0, 0);
        break;
    case PieceEnd:
        rect.Resize(64, 0, 0, -8);
        break;
    default:
        break;
    }
    return rect;
}

bool LevelChunk::IsColliding(GameRect& rect, _Vector2<float>&, GameRect* out, bool skipSlopes)
{
    if (m_kind == KindGap)
        return false;
    GameRect c = GetCollisionRect();
    bool colliding = false;
    if (m_pieceType == PieceStart || m_pieceType == PieceEnd)
    {
        colliding = rect.Intersect(c);
    }
    else if (m_pieceType == PieceMiddle && m_slope == 0)
    {
        colliding = rect.Intersect(c);
    }
    else if (m_slope != 0)
    {
        // Callers that skip slopes pass straight through them; others must first touch the full
        // box.
        if (skipSlopes || !rect.Intersect(c))
            return false;
        const int environment = LevelEnvironment();
        // In these environments the surface is a diagonal: each unit further right needs one more
        // unit of depth. With c.right 364, c.top 96 and rect.left 350, the left side is 18, so a
        // bottom of 120 (24 deep) hits and 110 (14 deep) does not.
        if (environment == 0 || environment == 3 || environment == 5)
            colliding = rect.left - c.right + 32 < rect.bottom - c.top;
        else
            colliding = rect.left < c.left + 10;
        // A miss on the surface gets a second try against a box reaching 32 higher and ending 32
        // further left. If that hits, it is the box reported through out.
        if (!colliding)
        {
            c = GameRect(c.top - 32, c.left, c.bottom, c.right - 32);
            colliding = rect.Intersect(c);
        }
    }
    if (colliding && out != nullptr)
        *out = c;
    return colliding;
}

bool LevelChunk::Update(GameContext& game, _Vector2<float>& scroll)
{
    const int half = TruncateToInt(g_logicalWindowSize.width / 2.0f);
    const float width = m_kind == KindGap ? static_cast<float>(m_widthValue) * 32.0f : 64.0f;
    // True tells the caller the chunk's right side is more than 64 units past the left screen
    // edge. With half 240 the limit is -304: ground centred at -340 ends at -308 and is done,
    // while a gap of width value 6 there still reaches -180.
    if (scroll.x + static_cast<float>(Left()) + width < static_cast<float>(-half - 64))
    {
        m_visible = 0;
        return true;
    }
    const float screenX = x + scroll.x;
    // Visibility goes by x alone, so a wide gap can be hidden here while its far side still keeps
    // it in the list.
    if (screenX < static_cast<float>(-half - 64) || screenX > static_cast<float>(half + 64))
    {
        m_visible = 0;
        return false;
    }
    m_visible = 1;

    // A dropper of 1 is a drop still owed. It is spent on the first visible frame, even when a
    // nearby bomb cancels the drop.
    if (dropper != 1 || (GetLevelHost() != nullptr && GetLevelHost()->AreBombsNearby(TruncateToInt(screenX))))
    {
        dropper = -1;
        return false;
    }
    // Cleared before the call, because DropMonster sets it back to 1 when it wants another try.
    dropper = -1;
    if (m_slope != 0 || m_slopeFoot != 0 || Settings::BIKE_MONSTER_PROBABILITY == 0.0f)
        return false;
    DropMonster(game, screenX, half);
    return false;
}

void LevelChunk::DropMonster(GameContext& game, float screenX, int half)
{
    const int environment = LevelEnvironment();
    // Chosen anew on each try, so a postponed drop may come back as another type.
    const int type = Monster::GetMonsterTypeToSpawn(environment);
    if (type < ActorZombie || type > ActorGloopling)
        return;
    const float edge = static_cast<float>(half + 64);
    const float ground = m_height + 104.0f;
    float dropX = x;
    float dropY = ground;
    void* sound = nullptr;
    switch (type)
    {
    case ActorZombie:
        // Waits until the chunk is 80 units inside the edge: with half 240 the edge is 304, and
        // the drop waits while screenX is above 224.
        if (screenX + 80.0f > edge)
        {
            dropper = 1;
            return;
        }
        break;
    case ActorDemon:
        if (screenX + Settings::DEMON_OFFSET > edge)
        {
            dropper = 1;
            return;
        }
        break;
    case ActorVampire:
    case ActorMummy:
    {
        const bool vampire = type == ActorVampire;
        const float low = vampire ? Settings::VAMP_X_OFFSET_MIN : Settings::MUMMY_X_OFFSET_MIN;
        const float high = vampire ? Settings::VAMP_X_OFFSET_MAX : Settings::MUMMY_X_OFFSET_MAX;
        const Actor* hero = ActorManager::GetActor(ActorPlayer, -1, 0);
        const float heroX = hero != nullptr ? hero->GetPosition().x : 0.0f;
        // These two are placed relative to the hero, not the chunk: offsets 100 to 200 with a draw
        // of 0.25 give heroX + 125. Without a hero, world x 0 is the base.
        dropX = heroX + low + static_cast<float>(MathHelper::mt.genrand_real1()) * (high - low);
        // Starts 20 units above the top of the screen.
        dropY = g_logicalWindowSize.height / 2.0f + 20.0f;
        if (GameSound* gameSound = game.GetGameSound())
        {
            Plinth::PlinthSound* played = gameSound->PlayEffect(vampire ? 8 : 5, 0);
            // Only the mummy's sound is handed on through the template; the vampire's is played
            // and let go.
            if (!vampire)
                sound = played;
        }
        break;
    }
    case ActorYeti:
        break;
    case ActorGloopling:
        if (screenX + Settings::GLOOPLING_OFFSET > edge)
        {
            dropper = 1;
            return;
        }
        break;
    default:
        return;
    }

    Actor* monster = ActorManager::Create(type);
    // The drop is already spent, so a failed creation is not tried again.
    if (monster == nullptr)
        return;
    // No roll is made here: a probability below 100 has no effect unless this type is forced. The
    // flag is set before Init runs.
    if (Settings::BIGHEAD_PROBABILITY >= 100.0f || Settings::FORCE_BIGHEAD_TYPE == static_cast<float>(type))
        static_cast<Monster*>(monster)->SetBigHead(true);
    ActorTemplate actorTemplate;
    actorTemplate.index = environment;
    actorTemplate.context = this;
    actorTemplate.context2 = sound;
    actorTemplate.secondFlag = true;
    monster->Init(&actorTemplate);
    if (type == ActorGloopling)
    {
        // The ghost is placed by its corner: centre it on the chunk.
        const float size = monster->GetPlacementSize(1);
        dropX = x - size / 2.0f;
        dropY = ground - size / 2.0f;
    }
    // Written after Init, so this position replaces any that Init set.
    monster->position = _Vector2<float>(dropX, dropY);
    if (LevelHost* host = GetLevelHost())
        host->SetLastZombie(monster);
}

void LevelChunk::Draw(GameContext& game, _Vector2<float>& scroll)
{
    if (m_kind != KindGround || m_visible == 0)
        return;
    const int environment = LevelEnvironment();
    const int adjust = environment >= 0 && environment < 6 ? level_pos_adjust[environment] : 0;
    const _Vector2<float> offsets = LevelDrawOffsets();
    const _Vector2<float> position(x + scroll.x + offsets.x, m_height + static_cast<float>(adjust) + offsets.y);

    // The wall texture is four columns, each a quarter of its width.
    const float uFrom = GetArtU();
    const float uTo = uFrom + 0.25f;

    if (Batch* batch = game.GetBatch())
    {
        batch->Add(c_levelChunkLayer, m_spriteTexture, position, Colour::White, m_spriteSize.x, m_spriteSize.y, uFrom,
                   uTo, 0.0f, 1.0f, 0.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
                   Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
        if (IsiPadResolution())
        {
            // Tablet screens are taller: the wall's foot strip continues it downwards.
            const _Vector2<float> strip(position.x, position.y - (m_spriteSize.y / 2.0f + 16.0f));
            // The strip is 32 high and shows the last eighth of the texture, which is 32 of the
            // 256 units, so its scale matches the wall above.
            batch->Add(c_levelChunkLayer, m_spriteTexture, strip, Colour::White, m_spriteSize.x, 32.0f, uFrom, uTo,
                       0.875f, 1.0f, 0.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
                       Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
        }
    }
    m_lastDrawn = position;
}

float LevelChunk::GetArtU() const
{
    // Slope comes first, then its foot, which shares the column of middle variant 1. Variants 1
    // and 2 give 0.25 and 0.5; starts and ends use column 0.
    if (m_slope != 0)
        return 0.75f;
    if (m_slopeFoot != 0)
        return 0.25f;
    if (m_pieceType == PieceMiddle)
        return 0.25f * static_cast<float>(m_middleVariant);
    return 0.0f;
}

bool LevelChunk::SaveState(Plinth::File* file) const
{
    if (file == nullptr)
        return false;
    // Zeroed first, so the unused bytes 49 to 51 are written as zeros. The offsets are the saved
    // layout: moving a field changes the format.
    unsigned char record[c_saveRecordSize] = {};
    PutFloat(record + 0, x);
    PutFloat(record + 4, startHeight);
    PutFloat(record + 8, m_spriteSize.x);
    PutFloat(record + 12, m_spriteSize.y);
    PutInt(record + 16, m_kind);
    PutInt(record + 20, m_widthValue);
    PutInt(record + 24, m_pieceType);
    PutInt(record + 28, m_middleVariant);
    PutInt(record + 32, m_id);
    PutFloat(record + 36, m_height);
    PutInt(record + 40, dropper);
    record[44] = m_end;
    record[45] = m_start;
    record[46] = m_canSlope;
    record[47] = m_slope;
    record[48] = m_slopeFoot;
    PutInt(record + 52, effectsMask);
    return file->Write(record, static_cast<unsigned int>(c_saveRecordSize));
}

namespace LevelChunks
{
bool CollidedWithChunk(const LevelChunk::ChunkList& list, _Vector2<float>& scroll, GameRect& rect, GameRect* out,
                       Actor* actor)
{
    // Cleared before the search, so after a miss the actor holds no chunk from an earlier frame.
    if (actor != nullptr)
        actor->chunk = nullptr;
    // Slopes stop only bombs here; a call without an actor passes through them too.
    const bool skipSlopes = actor == nullptr || actor->type != ActorBomb;
    for (LevelChunk::ChunkNode* node = list.GetHead(); node != nullptr; node = node->next)
    {
        LevelChunk* chunk = node->value;
        if (chunk == nullptr || chunk->IsGap() || !chunk->IsVisible())
            continue;
        if (chunk->IsColliding(rect, scroll, out, skipSlopes))
        {
            if (actor != nullptr)
                actor->chunk = chunk;
            return true;
        }
    }
    return false;
}

LevelChunk* GetChunkUnderPlayer(const LevelChunk::ChunkList& list, _Vector2<float>& scroll, GameRect& rect)
{
    for (LevelChunk::ChunkNode* node = list.GetHead(); node != nullptr; node = node->next)
    {
        // Unlike CollidedWithChunk, this tests slopes and ignores the visible flag.
        if (node->value != nullptr && node->value->IsColliding(rect, scroll, nullptr, false))
            return node->value;
    }
    return nullptr;
}

LevelChunk* AboveChunk(const LevelChunk::ChunkList& list, float worldX)
{
    for (LevelChunk::ChunkNode* node = list.GetHead(); node != nullptr; node = node->next)
    {
        // The search ends at the first match, so chunks after it keep the m_above they had.
        if (node->value != nullptr && node->value->AboveChunk(worldX))
            return node->value;
    }
    return nullptr;
}

LevelChunk* GetChunkAtOffset(const LevelChunk::ChunkList& list, float worldX)
{
    for (LevelChunk::ChunkNode* node = list.GetHead(); node != nullptr; node = node->next)
    {
        // Gaps count at their full width here, and a point on a shared border goes to the chunk
        // earlier in the list.
        if (node->value != nullptr && node->value->WithinChunk(worldX))
            return node->value;
    }
    return nullptr;
}

bool IsValidChunk(const LevelChunk::ChunkList& list, const LevelChunk* chunk)
{
    if (chunk == nullptr)
        return false;
    for (LevelChunk::ChunkNode* node = list.GetHead(); node != nullptr; node = node->next)
    {
        // Only addresses are compared and the candidate is never read, so a pointer to a deleted
        // chunk may be asked about.
        if (node->value == chunk)
            return true;
    }
    return false;
}

LevelChunk* ActorChunk(const LevelChunk::ChunkList& list, const Actor* actor)
{
    // The actor must not be null. Its chunk pointer can outlive the chunk, so it is returned only
    // while the list still holds it.
    LevelChunk* chunk = actor->chunk;
    return IsValidChunk(list, chunk) ? chunk : nullptr;
}
} // namespace LevelChunks
