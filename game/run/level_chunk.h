#pragma once

#include "engine/core/list.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/core/game_rect.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

class Actor;
class GameContext;

// The vertical adjustment of the chunk art per environment.
inline constexpr int level_pos_adjust[6] = {10, 0, 0, 0, 0, 0};

// One piece of the run's ground: a 64-unit column of wall art with its top at the ground height,
// or a gap of a number of 32-unit halves. Chunks come from a fixed pool of 60 (the general heap
// once it is dry), are linked into the level's list by the level, and keep the actors spawned on
// them. Main thread only.
class LevelChunk
{
public:
    using ChunkList = Plinth::List<LevelChunk*>;
    using ChunkNode = ChunkList::Node;

    enum Kind : int
    {
        KindGround = 0,
        KindGap = 1,
    };
    enum Piece : int
    {
        PieceNone = -1,
        PieceStart = 0,
        PieceMiddle = 1,
        PieceEnd = 2,
        PieceGap = 3,
    };

    static constexpr int c_poolSize = 60;
    static constexpr int c_spawnSlots = 8;
    static constexpr size_t c_saveRecordSize = 56;

    LevelChunk(const Plinth::SmartPtr<Plinth::Texture2D>& wallA, const Plinth::SmartPtr<Plinth::Texture2D>& wallB,
               int kind, int pieceType);
    ~LevelChunk();
    LevelChunk(const LevelChunk&) = delete;
    LevelChunk& operator=(const LevelChunk&) = delete;

    // From the pool while it has chunks, else from the general heap; a chunk goes back where it
    // came from.
    static void* operator new(size_t size);
    static void operator delete(void* memory);
    static bool HeapCreate();
    // False, keeping the pool, while any of its chunks is still out.
    static bool HeapDestroy();
    // Chunks the pool can still hand out.
    static unsigned GetPoolFreeCount();
    static bool IsPoolChunk(const LevelChunk* chunk);

    void SetSegmentHeight(float height) { m_height = height; }
    void SetBeginPiece(bool on) { m_slopeFoot = on; }
    // True on a chunk that may slope makes it a slope; anything else mirrors the art.
    void SetEndPiece(bool on);
    void SetPieceType(int pieceType);

    // A ninth actor is not recorded.
    void AddSpawned(Actor* actor);
    // Destroys the recorded actors the actor manager still holds, then forgets them all.
    void KillSpawned();
    Actor* GetSpawned(int slot) const { return slot >= 0 && slot < c_spawnSlots ? m_spawned[slot] : nullptr; }

    int Left() const;
    // Also kept as the above flag.
    bool AboveChunk(float worldX);
    bool WithinChunk(float worldX) const;
    // For a gap the highest of its own and its neighbours' heights, else its own.
    float GetAdjustedHeight() const;

    // Whether this chunk and the n next toward the direction (0 earlier, 1 later) carry no
    // spikes or cloud and are neither start pieces, gaps nor slopes. The list's end, another
    // direction or n below 0 answers true.
    bool AreChunksSafe(int n, int direction) const;
    // Consecutive chunks before (after) this one that a picture or a hazard may span.
    int NumSafeChunksLeft(bool hazardsAllowed, bool cloudsOnly) const;
    int NumSafeChunksRight(bool hazardsAllowed, bool cloudsOnly) const;

    // Computed once, from the neighbours at the time of the first call.
    const std::string& GetDescription();
    GameRect GetCollisionRect() const;
    bool IsColliding(GameRect& rect, _Vector2<float>& scroll, GameRect* out, bool skipSlopes);
    // True once the chunk has left the screen to the left and may be removed.
    bool Update(GameContext& game, _Vector2<float>& scroll);
    void Draw(GameContext& game, _Vector2<float>& scroll);
    // Where the chunk's piece starts across the wall art, a quarter wide: start and end pieces at
    // 0, middle variants at 0.25 and 0.5, slope feet at 0.25, slopes at 0.75.
    float GetArtU() const;
    // Its 56-byte record of the saved run.
    bool SaveState(Plinth::File* file) const;

    LevelChunk* Previous() const;
    LevelChunk* Next() const;

    bool IsGap() const { return m_kind == KindGap; }
    int GetKind() const { return m_kind; }
    int GetPieceType() const { return m_pieceType; }
    int GetMiddleVariant() const { return m_middleVariant; }
    int GetId() const { return m_id; }
    int GetWidthValue() const { return m_widthValue; }
    void SetWidthValue(int width) { m_widthValue = width; }
    float GetHeight() const { return m_height; }
    _Vector2<float> GetSpriteSize() const { return m_spriteSize; }
    _Vector2<float> GetLastDrawnPosition() const { return m_lastDrawn; }
    bool IsVisible() const { return m_visible != 0; }
    bool IsEnd() const { return m_end != 0; }
    bool IsStart() const { return m_start != 0; }
    bool CanSlope() const { return m_canSlope != 0; }
    bool IsSlope() const { return m_slope != 0; }
    bool IsSlopeFoot() const { return m_slopeFoot != 0; }
    bool WasAbove() const { return m_above != 0; }
    const Plinth::SmartPtr<Plinth::Texture2D>& GetSpriteTexture() const { return m_spriteTexture; }

    // The variant of the last middle piece made, and the counter of end and gap ids.
    static int prev_middle;
    static int chunk_value;

    // Set and read by the level's generation and the coin placement.
    int spikeType = 0;
    int poisonType = 0;
    Actor* crate = nullptr;
    uint8_t firstGap = 0;
    uint8_t reserved = 0;
    ChunkNode* node = nullptr;
    int coins = 0;
    float x = 0.0f;
    float startHeight = 0.0f;
    // -1 none, 1 a monster drops in when the chunk comes into view, 0 cleared.
    int dropper = -1;
    // 1 when that half lies in a danger zone.
    int halfDanger[2] = {-1, -1};
    _Vector2<float> coinAnchor;
    int effectsMask = 0;

private:
    // Drops in the monster the environment sends, or asks to be retried next frame.
    void DropMonster(GameContext& game, float screenX, int half);

    Plinth::SmartPtr<Plinth::Texture2D> m_spriteTexture;
    Plinth::SmartPtr<Plinth::Texture2D> m_wallA;
    Plinth::SmartPtr<Plinth::Texture2D> m_wallB;
    _Vector2<float> m_lastDrawn;
    _Vector2<float> m_spriteSize;
    int m_kind = KindGround;
    int m_widthValue = 64;
    int m_pieceType = PieceMiddle;
    int m_middleVariant = 0;
    int m_id = 0;
    float m_height = 0.0f;
    uint8_t m_visible = 0;
    uint8_t m_end = 0;
    uint8_t m_start = 0;
    uint8_t m_canSlope = 0;
    uint8_t m_slope = 0;
    uint8_t m_slopeFoot = 0;
    uint8_t m_above = 0;
    Actor* m_spawned[c_spawnSlots] = {};
    std::string m_description;
};

// The level's queries over its chunk list, oldest chunk first, each stopping at the first hit.
namespace LevelChunks
{
// Clears the actor's current chunk, then tests the visible ground chunks, slopes skipped unless
// the actor is a bomb; the first hit becomes the actor's chunk.
bool CollidedWithChunk(const LevelChunk::ChunkList& list, _Vector2<float>& scroll, GameRect& rect, GameRect* out,
                       Actor* actor);
LevelChunk* GetChunkUnderPlayer(const LevelChunk::ChunkList& list, _Vector2<float>& scroll, GameRect& rect);
LevelChunk* AboveChunk(const LevelChunk::ChunkList& list, float worldX);
LevelChunk* GetChunkAtOffset(const LevelChunk::ChunkList& list, float worldX);
bool IsValidChunk(const LevelChunk::ChunkList& list, const LevelChunk* chunk);
// The actor's current chunk while it is still in the list, else null: a removed chunk may have
// gone back to the pool or, when it came from the heap, been freed.
LevelChunk* ActorChunk(const LevelChunk::ChunkList& list, const Actor* actor);
} // namespace LevelChunks
