#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/critical_section.h"
#include "engine/core/timing.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_scene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

// Deletes its children from inside the scene update, where deletes wait for the queue.
class Pruner : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void Update(float dt) override
    {
        Component::Update(dt);
        for (Component* c = GetFirstChild(); c; c = c->GetNextSibling())
            DestroyEntity(c);
    }
};
UIComponentTypeInfo Pruner::TypeInfo("UpdatePruner", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                     new Entities::EntityBuilder<Pruner>("UpdatePruner"));

// A worker builds entities the way screen loads do, the entity lock before the scene lock, while the
// main thread's updates delete components: both orders must agree or the two deadlock.
TEST(ManagerUpdateThreads, UpdatesThatDeleteAgreeOnTheLockOrderWithAWorkerBuildingEntities)
{
    UserInterfaceManager manager;
    manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
    ComponentScreen* screen =
        manager.CreateComponent<ComponentScreen>(manager.GetRootComponent(), AsciiString("S"));
    Pruner* pruner = manager.CreateComponent<Pruner>(screen, AsciiString("pruner"));

    std::atomic<bool> stop{false};
    std::atomic<int> built{0};
    // Kept until the worker has stopped: destroying them tells the manager, which is the main
    // thread's.
    std::vector<Component*> made;
    std::thread worker(
        [&]()
        {
            while (!stop.load() && made.size() < 5000)
            {
                ScopedLock entities(GameCore::Internal::GetCriticalSection());
                ScopedLock scene(Lattice::GetCriticalSectionUpdateScene());
                made.push_back(CreateEntity<Component>());
                built.fetch_add(1);
            }
        });

    for (int frame = 0; frame < 200; ++frame)
    {
        manager.CreateComponent<Component>(pruner, AsciiString("leaf"));
        Timing::Update();
        manager.Update(0.016f);
        EXPECT_EQ(pruner->GetFirstChild(), nullptr) << frame;
    }
    while (built.load() == 0)
        std::this_thread::yield();
    stop.store(true);
    worker.join();
    for (Component* c : made)
        DestroyEntity(c);
}
} // namespace
