// Builders are called from loading workers while the main thread deletes components.

#include "engine/core/critical_section.h"
#include "engine/ui/core/component_type_info.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/widgets/builtin_components.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;

TEST(BuiltInComponentThreads, TypesAreBuiltOnFourThreadsWhileTheMainThreadDestroysComponents)
{
    Lattice::InstallWidgets();
    const std::vector<const UIComponentTypeInfo*>& records = Lattice::BuiltInComponentTypes();
    constexpr int c_perThread = 40;
    std::mutex lock;
    std::vector<GameCore::GameCoreEntity*> made;
    std::atomic<int> building{4};
    std::atomic<int> wrongRecords{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
    {
        workers.emplace_back([&, t] {
            for (int i = 0; i < c_perThread; ++i)
            {
                const UIComponentTypeInfo* record = records[size_t(t + i) % records.size()];
                const GameCore::Entities::IEntityBuilder* builder =
                    Lattice::ComponentBuilderManager::GetInstance().GetBuilder(record->GetName().GetValue());
                GameCore::GameCoreEntity* entity = builder != nullptr ? builder->CreateEntity() : nullptr;
                if (entity == nullptr || entity->GetTypeInfo() != record)
                    ++wrongRecords;
                if (entity != nullptr)
                {
                    std::lock_guard<std::mutex> hold(lock);
                    made.push_back(entity);
                }
            }
            --building;
        });
    }
    int destroyed = 0;
    while (building.load() > 0 || !made.empty())
    {
        std::vector<GameCore::GameCoreEntity*> batch;
        {
            std::lock_guard<std::mutex> hold(lock);
            batch.swap(made);
        }
        for (GameCore::GameCoreEntity* entity : batch)
            GameCore::DestroyEntity(entity);
        destroyed += int(batch.size());
        GameCore::Internal::FlushEntityDeleteQueue();
        std::this_thread::yield();
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrongRecords.load(), 0);
    EXPECT_EQ(destroyed, 4 * c_perThread);
}
} // namespace
