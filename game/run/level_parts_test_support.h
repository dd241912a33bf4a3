#pragma once

// For the tests of the level's chunks, coins and overlays: actors that only remember what they
// were asked, a level host with settable answers, and a strip of linked chunks.

#include "engine/render/texture.h"
#include "game/core/game_interfaces.h"
#include "game/run/level_chunk.h"
#include "game/run/level_host.h"

#include <json/value.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace LevelPartsTest
{
struct FakeActor
{
    int type = 0;
    float x = 0.0f;
    float y = 0.0f;
    LevelChunk* chunk = nullptr;
    bool initialised = false;
    LevelActorTemplate actorTemplate;
    bool bigHead = false;
    bool coin = false;
    int column = -1;
    float time = 0.0f;
    std::string name;
    // Whether the manager still holds it, and how often it was destroyed.
    bool held = true;
    int destroyed = 0;
    float sizes[2] = {0.0f, 0.0f};
};

// The actor manager of the tests: every created actor stays in `actors` (stable addresses).
struct FakeActors
{
    std::deque<FakeActor> actors;
    int monsterType = 3;
    float sizeOfNew[2] = {0.0f, 0.0f};
    FakeActor* hero = nullptr;

    static FakeActors*& Current()
    {
        static FakeActors* s_current = nullptr;
        return s_current;
    }
    static FakeActor* Of(const Actor* actor) { return reinterpret_cast<FakeActor*>(const_cast<Actor*>(actor)); }
    static Actor* Handle(FakeActor* actor) { return reinterpret_cast<Actor*>(actor); }

    FakeActor& Add(int type, float x, float y)
    {
        actors.emplace_back();
        actors.back().type = type;
        actors.back().x = x;
        actors.back().y = y;
        return actors.back();
    }
    std::vector<FakeActor*> OfType(int type)
    {
        std::vector<FakeActor*> found;
        for (FakeActor& actor : actors)
            if (actor.type == type)
                found.push_back(&actor);
        return found;
    }

    void Install()
    {
        Current() = this;
        GameActorsInterface table;
        table.CreateActor = [](int type) -> Actor* {
            FakeActor& actor = Current()->Add(type, 0.0f, 0.0f);
            actor.sizes[0] = Current()->sizeOfNew[0];
            actor.sizes[1] = Current()->sizeOfNew[1];
            return Handle(&actor);
        };
        table.InitActor = [](Actor* actor, const LevelActorTemplate* actorTemplate) {
            Of(actor)->initialised = true;
            if (actorTemplate != nullptr)
                Of(actor)->actorTemplate = *actorTemplate;
        };
        table.SetActorPosition = [](Actor* actor, float x, float y) {
            Of(actor)->x = x;
            Of(actor)->y = y;
        };
        table.GetActorPosition = [](const Actor* actor, float* x, float* y) {
            *x = Of(actor)->x;
            *y = Of(actor)->y;
        };
        table.GetActorType = [](const Actor* actor) { return Of(actor)->type; };
        table.GetActorSize = [](const Actor* actor, int query) { return Of(actor)->sizes[query & 1]; };
        table.SetActorChunk = [](Actor* actor, LevelChunk* chunk) { Of(actor)->chunk = chunk; };
        table.GetActorChunk = [](const Actor* actor) { return Of(actor)->chunk; };
        table.DestroyActor = [](Actor* actor) { ++Of(actor)->destroyed; };
        table.IsValidActor = [](const Actor* actor) { return Of(actor)->held; };
        table.GetFirstActor = [](int type) -> Actor* {
            std::vector<FakeActor*> found = Current()->OfType(type);
            return found.empty() ? nullptr : Handle(found.front());
        };
        table.GetActorsOfType = [](int type, Actor** out, int capacity) {
            std::vector<FakeActor*> found = Current()->OfType(type);
            for (int i = 0; i < capacity && i < static_cast<int>(found.size()); ++i)
                out[i] = Handle(found[static_cast<size_t>(i)]);
            return static_cast<int>(found.size());
        };
        table.GetMonsterTypeToSpawn = [](int) { return Current()->monsterType; };
        table.SetBigHead = [](Actor* actor, bool on) { Of(actor)->bigHead = on; };
        table.SetUpCoin = [](Actor* coin, int column, float time, const char* name) {
            Of(coin)->coin = true;
            Of(coin)->column = column;
            Of(coin)->time = time;
            Of(coin)->name = name;
        };
        SetGameActorsInterface(table);
    }
    ~FakeActors()
    {
        SetGameActorsInterface(GameActorsInterface());
        Current() = nullptr;
    }
};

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

// The online settings the tests answer with.
inline Json::Value& OnlineSettings()
{
    static Json::Value s_settings(Json::objectValue);
    return s_settings;
}

inline void InstallOnlineSettings()
{
    GameEconomyInterface economy;
    economy.GetSettings = []() -> const Json::Value& { return OnlineSettings(); };
    SetGameEconomyInterface(economy);
}
} // namespace LevelPartsTest
