#pragma once

// For the ground monsters' tests: the monsters' rig with a long flat floor under the screen, and
// the classes placed on it as the level places them (hidden ones with the template's second flag).

#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/monster_test_support.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace GroundTest
{
// The floor's ground value: monsters stand at y = 24.
constexpr float c_floor = -80.0f;
constexpr float c_standingY = c_floor + 104.0f;

// A file system whose one file reads back the given bytes and takes no writes.
class BytesFileSystem : public Plinth::IFileSystem
{
public:
    explicit BytesFileSystem(std::string bytes) : m_bytes(std::move(bytes)) {}

    bool FileExists(const char*) override { return true; }
    unsigned int FileSize(const char*) override { return static_cast<unsigned>(m_bytes.size()); }
    bool GetFileData(const char*, void**, unsigned int*, bool&) override { return false; }
    Plinth::IFile* OpenFile(const char*, unsigned int) override { return new Stream(*this); }
    bool RemoveDirectory(const char*) override { return false; }

private:
    class Stream : public Plinth::IFile
    {
    public:
        explicit Stream(BytesFileSystem& owner) : Plinth::IFile(&owner), m_fs(owner) {}
        unsigned int Size() override { return static_cast<unsigned>(m_fs.m_bytes.size()); }
        bool Close() override { return true; }
        bool Read(void* buffer, unsigned int length) override
        {
            if (m_at + length > m_fs.m_bytes.size())
                return false;
            std::memcpy(buffer, m_fs.m_bytes.data() + m_at, length);
            m_at += length;
            return true;
        }
        bool Write(const void*, unsigned int) override { return false; }
        bool Seek(unsigned int, int, bool) override { return false; }
        unsigned int Tell() override { return static_cast<unsigned>(m_at); }

    private:
        BytesFileSystem& m_fs;
        size_t m_at = 0;
    };
    std::string m_bytes;
};

class GroundRig : public MonsterTest::MonsterRig
{
public:
    // Floor from level x -512 to +512 (past both screen edges); the level does not scroll.
    GroundRig()
    {
        Ground(-512.0f, 16, c_floor);
        // Speeds of 40 to 200 a second, and the trigger distances the tests place against.
        Settings::MONSTER_MIN_SPEED = 0.0f;
        Settings::MONSTER_MAX_SPEED = 200.0f;
        Settings::ZOMBIE_X_OFFSET_MIN = Settings::ZOMBIE_X_OFFSET_MAX = 100.0f;
        Settings::DEMON_X_OFFSET_MIN = Settings::DEMON_X_OFFSET_MAX = 100.0f;
        Settings::YETI_X_OFFSET_MIN = Settings::YETI_X_OFFSET_MAX = 100.0f;
        Settings::DEMON_EMERGE_SPEED = 100.0f;
        Settings::DEMON_EMERGE_TIME = 12.0f;
        Settings::DEMON_DAMAGE_MOD = 1.0f;
        Settings::YETI_EMERGE_SPEED_MIN = 300.0f;
        Settings::YETI_SPEED_MOD = 1.0f;
    }

    LevelChunk* ChunkAt(float x) { return level->GetChunkAtOffset(game, x); }

    // A class's monster made through the factory, initialised on the floor at level x (which is
    // also its screen x: the level does not scroll). `hidden` sets the template's second flag;
    // `big` makes it a big head first.
    template <class T>
    T* Make(float x, bool hidden = false, bool big = false)
    {
        Actor* actor = ActorManager::Create(T::c_actorType);
        if (actor == nullptr)
            return nullptr;
        T* monster = static_cast<T*>(actor);
        if (big)
        {
            const float probability = Settings::BIGHEAD_PROBABILITY;
            Settings::BIGHEAD_PROBABILITY = 100.0f;
            monster->SetBigHead(true);
            Settings::BIGHEAD_PROBABILITY = probability;
        }
        ActorTemplate from;
        from.index = level->GetEnvironment();
        from.context = ChunkAt(x);
        from.secondFlag = hidden;
        monster->Init(&from);
        monster->position = _Vector2<float>(x, c_standingY);
        return monster;
    }

    // Frames until the monster's state is `state`, or the manager has deleted it (a dead monster
    // goes in the update that makes it dead), at most `budget`; the frames taken.
    int StepUntil(const Monster& monster, int32_t state, int budget)
    {
        int frames = 0;
        while (ActorManager::IsValidActor(&monster) && monster.state != state && frames < budget)
        {
            Step();
            ++frames;
        }
        return frames;
    }

    // Whether the manager still holds an actor of the type.
    static int CountOf(int type)
    {
        int count = 0;
        while (ActorManager::GetActor(type, -1, count) != nullptr)
            ++count;
        return count;
    }
};
} // namespace GroundTest
