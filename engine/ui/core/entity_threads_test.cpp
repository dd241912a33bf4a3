/*
 * Runs the entity library from several threads at once and checks that its shared tables, trees
 * and marks stay consistent. One test interns the same names in parallel, one hands finished trees
 * from workers to a destroying main thread, and one loads XML beside a thread that keeps using its
 * own entity. Threads are joined before their results are compared or the last entity is
 * destroyed.
 */
#include "engine/ui/core/entity_system.h"

#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/entity_serializer_xml.h"
#include "engine/ui/core/id_string.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;
using namespace Plinth::Lattice::Internal;

TEST(EntityThreads, NamesInternedFromFourThreadsShareEntries)
{
    constexpr int c_threads = 4;
    constexpr int c_names = 500;
    // Sized before any thread starts; each thread then appends only to its own inner vector, which
    // needs no lock.
    std::vector<std::vector<const IDStringTableEntry*>> seen(c_threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < c_threads; ++t)
    {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < c_names; ++i)
            {
                // Each thread spells the names in its own letter case.
                std::string text = "ThreadedName" + std::to_string(i);
                // Threads 1 and 3 intern THREADEDNAME7 where 0 and 2 intern ThreadedName7. The
                // property table must give all four the same entry, while the component id must
                // keep the spelling it was given.
                if (t % 2)
                    for (char& c : text)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                IDString<PropertyNameTable> name(text.c_str());
                seen[t].push_back(name.GetEntry());
                IDString<ComponentIdTable> id(text.c_str());
                EXPECT_STREQ(id.c_str(), text.c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < c_threads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

// Three workers build 300 parents each, so the main thread must destroy 900; every parent takes
// its one child along, and children are not counted.
TEST(EntityThreads, WorkersBuildWhileTheMainThreadDestroys)
{
    constexpr int c_workers = 3;
    constexpr int c_perWorker = 300;
    std::mutex handOff;
    std::vector<GameCoreEntity*> built;
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < c_workers; ++w)
    {
        workers.emplace_back([&] {
            for (int i = 0; i < c_perWorker; ++i)
            {
                GameCoreEntity* parent = CreateEntity<DrawLayer>();
                GameCoreEntity* child = CreateEntity<DrawLayer>();
                // A tree changes under the entity lock once other threads can see its parts.
                GameCore::Internal::GetCriticalSection().Enter();
                parent->AddChild(child, HierarchyChangeReason::Insert);
                GameCore::Internal::GetCriticalSection().Leave();
                // Taken only after the entity lock is released. The main thread does not hold the
                // two together either, so they cannot deadlock against each other.
                std::lock_guard<std::mutex> lock(handOff);
                built.push_back(parent);
            }
            ++done;
        });
    }
    int destroyed = 0;
    // Finished workers are not enough to stop on, because their last parents may still be waiting
    // in built.
    while (done.load() < c_workers || destroyed < c_workers * c_perWorker)
    {
        std::vector<GameCoreEntity*> batch;
        {
            std::lock_guard<std::mutex> lock(handOff);
            batch.swap(built);
        }
        for (GameCoreEntity* e : batch)
        {
            // Held across the checks and the destruction as one step; DestroyEntity enters the
            // same lock again inside it.
            GameCore::Internal::GetCriticalSection().Enter();
            EXPECT_EQ(e->GetValidChildCount(), 1u);
            EXPECT_EQ(static_cast<DrawLayer*>(e)->GetLayerIndex(), -1);
            DestroyEntity(e);
            GameCore::Internal::GetCriticalSection().Leave();
            ++destroyed;
        }
        if (batch.empty())
            std::this_thread::yield();
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(destroyed, c_workers * c_perWorker);
}

TEST(EntityThreads, LoaderThreadsMarkTheirOwnEntriesOnly)
{
    // The loader finds types by the names in the XML, so their builders are filed before it
    // starts.
    RegisterEntityTypes();
    GameCoreEntity* mine = CreateEntity<DrawLayer>();
    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::thread loader([&] {
        const std::string text = "<DrawLayer id=\"l\"><property name=\"extra\" data=\"1\" type=\"int\" />"
                                 "<GameCoreEntity id=\"c\" /></DrawLayer>";
        while (!stop.load())
        {
            GameCoreEntity* loaded = Serialization::EntitySerializerXML::LoadFromMemory(text.data(), text.size());
            EXPECT_NE(loaded, nullptr);
            // A failed load gives null, which DestroyEntity ignores, so the failure is reported
            // and the loop goes on.
            DestroyEntity(loaded);
            ++loads;
        }
    });
    // Runs at least 20000 rounds, and longer if needed until 20 loads have finished, so the two
    // threads really overlap.
    for (int i = 0; i < 20000 || loads.load() < 20; ++i)
    {
        // The loaded mark lives in each entry, and the shared editor header's marks are atomic.
        EXPECT_TRUE(mine->GetEnabledEntry()->IsUnchangedSinceBackup());
        EXPECT_FALSE(mine->IsSelected());
        mine->SetEditorHeaderDirty();
    }
    stop = true;
    loader.join();
    DestroyEntity(mine);
}
} // namespace
