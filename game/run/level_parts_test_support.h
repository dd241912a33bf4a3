#pragma once

// For the tests of the level's chunks, coins and overlays: a level host with settable answers, a
// strip of linked chunks and the online settings they read. The actors are the real ones
// (RunTest::RealActors).

#include "engine/render/texture.h"
#include "game/core/game_interfaces.h"
#include "game/economy/economy_test_support.h"
#include "game/run/level_chunk.h"
#include "game/run/level_host.h"

#include <json/value.h>

#include <vector>

namespace LevelPartsTest
{
// A level host whose answers the test sets.
class FakeHost : public LevelHost
{
public:
    int environment = 0;
    bool tutorial = false;
    float velocity = 0.0f;
    _Vector2<float> offsets{0.0f, 0.0f};
    _Vector2<float> drawOffsets{0.0f, 0.0f};
    bool bombsNearby = false;
    Actor* lastZombie = nullptr;

    FakeHost() { SetLevelHost(this); }
    ~FakeHost() { SetLevelHost(nullptr); }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    int GetEnvironment() const override { return environment; }
    bool IsTutorial() const override { return tutorial; }
    float Velocity() const override { return velocity; }
    _Vector2<float> GetAllOffsets() const override { return offsets; }
    _Vector2<float> GetDrawOffsets() const override { return drawOffsets; }
    bool AreBombsNearby(int) override { return bombsNearby; }
    void SetLastZombie(Actor* monster) override { lastZombie = monster; }
};

// Chunks linked left to right as the level links them, 64 units apart from `x`.
class Strip
{
public:
    explicit Strip(float x = 0.0f) : m_x(x) {}
    ~Strip()
    {
        m_list.Clear();
        for (LevelChunk* chunk : m_chunks)
            delete chunk;
    }
    Strip(const Strip&) = delete;
    Strip& operator=(const Strip&) = delete;

    LevelChunk& Add(int kind, int piece, float height = -128.0f, int width = 64)
    {
        LevelChunk* chunk = new LevelChunk(Plinth::SmartPtr<Plinth::Texture2D>(), Plinth::SmartPtr<Plinth::Texture2D>(),
                                           kind, piece);
        chunk->x = m_x;
        chunk->startHeight = height;
        chunk->SetSegmentHeight(height);
        if (kind == LevelChunk::KindGap)
            chunk->SetWidthValue(width);
        m_x += kind == LevelChunk::KindGap ? 32.0f * static_cast<float>(width) : 64.0f;
        chunk->node = m_list.AddTail(chunk);
        m_chunks.push_back(chunk);
        return *chunk;
    }
    LevelChunk& Ground(float height = -128.0f) { return Add(LevelChunk::KindGround, LevelChunk::PieceMiddle, height); }
    LevelChunk& Gap(int halves, float height = -128.0f)
    {
        return Add(LevelChunk::KindGap, LevelChunk::PieceGap, height, halves);
    }
    // Takes the chunk out of the list, as the level does when it scrolls away, and frees it.
    void Remove(LevelChunk& chunk)
    {
        m_list.RemoveNode(chunk.node);
        chunk.node = nullptr;
        for (size_t i = 0; i < m_chunks.size(); ++i)
            if (m_chunks[i] == &chunk)
                m_chunks.erase(m_chunks.begin() + static_cast<long>(i));
        delete &chunk;
    }

    LevelChunk::ChunkList& List() { return m_list; }
    LevelChunk& operator[](size_t index) { return *m_chunks[index]; }
    size_t Size() const { return m_chunks.size(); }

private:
    float m_x;
    LevelChunk::ChunkList m_list;
    std::vector<LevelChunk*> m_chunks;
};

// The online settings the tests answer with: the economy's own, changed in place.
inline Json::Value& OnlineSettings()
{
    return EconomyTest::OnlineSettings();
}
} // namespace LevelPartsTest
