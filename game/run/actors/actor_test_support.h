#pragma once

// For the actors' tests: a small actor of any type id that records what is asked of it, and a file
// system whose one file keeps what is written up to a byte budget.

#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "game/run/actors/actor.h"
#include "game/run/budget_file_system_test_support.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ActorsTest
{
// Lines such as "update 3#2" (event, type, serial), shared by every fixture actor.
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> s_events;
    return s_events;
}

class FixtureActor : public Actor
{
public:
    explicit FixtureActor(int32_t actorType) : Actor(actorType), serial(++s_serial) { ++s_alive; }
    ~FixtureActor() override { --s_alive; }

    void Init(ActorTemplate*) override { Log("init"); }
    void Destroy() override
    {
        Log("destroy");
        kill = true;
    }
    void Update(GameContext& game) override
    {
        Log("update");
        if (onUpdate)
            onUpdate(game, *this);
    }
    void Draw(GameContext&) override { Log("draw"); }
    // Writes `record` when set; fails when `failSave` is.
    bool SaveState(Plinth::File* file) override
    {
        if (failSave)
            return false;
        return record.empty() || file->Write(record.data(), static_cast<unsigned>(record.size()));
    }

    std::string Name() const { return std::to_string(type) + "#" + std::to_string(serial); }
    void Log(const char* what) { Events().push_back(std::string(what) + " " + Name()); }

    // Made from the actor heap; null when the heap refuses it.
    static FixtureActor* Make(int32_t actorType) { return new FixtureActor(actorType); }

    int serial;
    std::function<void(GameContext&, FixtureActor&)> onUpdate;
    std::string record;
    bool failSave = false;

    static inline int s_serial = 0;
    static inline int s_alive = 0;
};

using BudgetFileSystem = GameTest::BudgetFileSystem;

// Little-endian int32 words as bytes, for golden records.
inline std::string Words(std::initializer_list<int32_t> words)
{
    std::string bytes;
    for (int32_t word : words)
    {
        const uint32_t u = static_cast<uint32_t>(word);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
    return bytes;
}
} // namespace ActorsTest
