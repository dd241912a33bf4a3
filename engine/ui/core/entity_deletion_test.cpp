/*
 * Tests the ways an entity can go: deleted at once, queued while deletes have to wait, or parked
 * under a graveyard entity. The entities made here log their ids on destruction in a global list,
 * which the tests compare with the expected order. The fixture installs a query that reads a
 * global flag; a test raises the flag to make destroys queue, then lowers it and flushes. Other
 * tests check what deletion and detaching do to weak references, exclusive lists and the orphan
 * list.
 */
#include "engine/ui/core/entity_system.h"

#include "engine/ui/core/game_core_entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

bool g_defer = false;
std::vector<std::string> g_destroyed;

// Logs its destruction so the order of a subtree's deletion can be checked.
class LoggedEntity : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    LoggedEntity() { SetTypeInfo(&TypeInfo); }
    // Logs the id held at this moment, so an entity renamed while queued appears under its changed
    // name.
    ~LoggedEntity() override { g_destroyed.push_back(GetId()._GetPtr()); }
};
UIComponentTypeInfo LoggedEntity::TypeInfo("LoggedEntity", GenerateCustomTypeId(), 1, nullptr,
                                           &GameCoreEntity::TypeInfo,
                                           new Entities::EntityBuilder<LoggedEntity>("LoggedEntity"));

class EntityDeletion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_defer = false;
        g_destroyed.clear();
        GameCore::Internal::SetGameDeferEntityDeletesQuery([] { return g_defer; });
    }
    void TearDown() override
    {
        // The flag has to drop before the flush, which does nothing while deletes are deferred.
        // Otherwise queued entities would carry over into the next test.
        g_defer = false;
        GameCore::Internal::FlushEntityDeleteQueue();
        GameCore::Internal::SetGameDeferEntityDeletesQuery(nullptr);
    }
    static LoggedEntity* Make(const char* id, GameCoreEntity* parent = nullptr)
    {
        LoggedEntity* e = CreateEntity<LoggedEntity>();
        e->SetId(AsciiString(id));
        if (parent)
            parent->AddChild(e, HierarchyChangeReason::Insert);
        return e;
    }
};

TEST_F(EntityDeletion, DeferredDestroyRenamesQueuesAndKeepsTheTree)
{
    LoggedEntity* parent = Make("parent");
    LoggedEntity* first = Make("X", parent);
    LoggedEntity* second = Make("Y", parent);
    LoggedEntity* grandchild = Make("Z", first);
    g_defer = true;
    // Each starts as the opposite of what is expected, so the checks below prove that the call
    // wrote both.
    bool byGame = false, byUI = true;
    EXPECT_TRUE(GameCore::Internal::ShouldDeferEntityDeletes(byGame, byUI));
    EXPECT_TRUE(byGame);
    EXPECT_FALSE(byUI);

    DestroyEntity(first);
    DestroyEntity(second);
    // Destroying a queued entity again neither renames nor queues it a second time: X keeps number
    // 0 and the queue holds two entries.
    DestroyEntity(first);
    EXPECT_STREQ(first->GetId()._GetPtr(), "X_(to be deleted no:0)");
    // An entity marked for deletion refuses a new id.
    first->SetId(AsciiString("renamed"));
    EXPECT_STREQ(first->GetId()._GetPtr(), "X_(to be deleted no:0)");
    EXPECT_STREQ(second->GetId()._GetPtr(), "Y_(to be deleted no:1)");
    EXPECT_EQ(GameCore::Internal::GetEntityDeleteQueue().Size(), 2u);
    // Descendants are marked along with the destroyed entity but are neither renamed nor queued
    // themselves.
    EXPECT_TRUE(grandchild->IsMarkedForDeletion());
    EXPECT_STREQ(grandchild->GetId()._GetPtr(), "Z");
    // The parent link survives until the flush, while the parent's child lookup already skips
    // marked children.
    EXPECT_EQ(first->GetParent(), parent);
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    EXPECT_TRUE(g_destroyed.empty());

    // Still deferred: the flush waits.
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_TRUE(g_destroyed.empty());

    g_defer = false;
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_TRUE(GameCore::Internal::GetEntityDeleteQueue().IsEmpty());
    // The queue is worked through in order, and within an entry children go first: Z before X,
    // then Y.
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"Z", "X_(to be deleted no:0)", "Y_(to be deleted no:1)"}));
    EXPECT_TRUE(parent->GetChildren().empty());
    DestroyEntity(parent);
}

TEST_F(EntityDeletion, ImmediateDestroyRemovesChildrenBeforeParents)
{
    LoggedEntity* root = Make("root");
    LoggedEntity* a = Make("a", root);
    Make("a1", a);
    Make("a2", a);
    Make("b", root);
    bool callbackSawParent = false;
    // The callback is a plain function pointer and can't capture, so it reaches the test's locals
    // through these statics.
    static LoggedEntity* s_root;
    s_root = root;
    static bool* s_saw;
    s_saw = &callbackSawParent;
    a->SetDestroyingCallback(GameCoreEntity::DestroyingCallback(
        +[](GameCoreEntity* e) { *s_saw = e->GetParent() == s_root; }));
    DestroyEntity(root);
    // Depth first, siblings in the order they were added: a1 and a2 go before a, and root comes
    // last.
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"a1", "a2", "a", "b", "root"}));
    EXPECT_TRUE(callbackSawParent);
    DestroyEntity(nullptr);
}

TEST_F(EntityDeletion, QueuedEntityDestroyedAtOnceOnceNoLongerDeferred)
{
    LoggedEntity* e = Make("e");
    g_defer = true;
    DestroyEntity(e);
    EXPECT_EQ(GameCore::Internal::GetEntityDeleteQueue().Size(), 1u);
    g_defer = false;
    // Being queued does not hold the entity back: with the flag down, this call deletes it
    // immediately.
    DestroyEntity(e);
    EXPECT_EQ(g_destroyed.size(), 1u);
    // Its slot was unbound: the queue keeps only an empty slot.
    EXPECT_EQ((*GameCore::Internal::GetEntityDeleteQueue().Begin())->GetEntity(), nullptr);
    // The flush passes over the empty slot, so nothing is deleted twice.
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(g_destroyed.size(), 1u);
}

TEST_F(EntityDeletion, GraveyardParksInsteadOfDeleting)
{
    LoggedEntity* graveyard = Make("graveyard");
    LoggedEntity* parent = Make("parent");
    LoggedEntity* parked = Make("parked", parent);
    UIPropertyMapEntry<int>* score = nullptr;
    parked->GetPropertyMap().SetProperty<int>(UIPropertyMap::Name("score"), 1, &score);
    // Raised from 1 to 5, so that reading 1 after the parking shows the property was reset.
    score->SetValue(5);
    parked->SetGraveyard(graveyard);
    DestroyEntity(parked);
    EXPECT_TRUE(g_destroyed.empty());
    EXPECT_EQ(parked->GetParent(), graveyard);
    EXPECT_EQ(score->GetValue(), 1);
    // Parking uses up the graveyard setting, so an entity is spared only once.
    EXPECT_EQ(parked->GetGraveyard(), nullptr);
    // Parked once; the next destroy deletes it.
    DestroyEntity(parked);
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"parked"}));

    LoggedEntity* deferredPark = Make("deferredPark");
    deferredPark->SetGraveyard(graveyard);
    g_defer = true;
    DestroyEntity(deferredPark);
    // It will be parked rather than deleted, so it waits in the queue unmarked.
    EXPECT_FALSE(deferredPark->IsMarkedForDeletion());
    EXPECT_EQ(GameCore::Internal::GetEntityDeleteQueue().Size(), 1u);
    g_defer = false;
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(deferredPark->GetParent(), graveyard);
    DestroyEntity(graveyard);
    DestroyEntity(parent);
}

TEST_F(EntityDeletion, QueuedDescendantsGoWithTheirQueuedAncestor)
{
    LoggedEntity* graveyard = Make("graveyard");
    LoggedEntity* parent = Make("P");
    LoggedEntity* child = Make("C", parent);
    child->SetGraveyard(graveyard);
    g_defer = true;
    // The child's graveyard queues it while deletes wait, and the parent's marking then marks it.
    DestroyEntity(parent);
    ASSERT_EQ(GameCore::Internal::GetEntityDeleteQueue().Size(), 2u);
    EXPECT_TRUE(child->IsMarkedForDeletion());
    g_defer = false;
    GameCore::Internal::FlushEntityDeleteQueue();
    // Once marked, the child is deleted with its parent instead of being parked. It kept its plain
    // id, and the parent is number 0 although the queue held two entries, so only a renamed entity
    // takes a number.
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"C", "P_(to be deleted no:0)"}));
    EXPECT_TRUE(GameCore::Internal::GetEntityDeleteQueue().IsEmpty());
    DestroyEntity(graveyard);
}

TEST_F(EntityDeletion, WeakReferencesReadNullAfterDeletion)
{
    LoggedEntity* target = Make("target");
    GameCoreEntityWeakPtr<LoggedEntity> first(target);
    auto* middle = new GameCoreEntityWeakPtr<LoggedEntity>(target);
    GameCoreEntityWeakPtr<LoggedEntity> last(target);
    // New references go in at the head, so the chain reads last, middle, first.
    EXPECT_EQ(target->GetWeakRefHead(), &last);
    // Destroying a reference in the middle relinks its neighbours.
    delete middle;
    EXPECT_EQ(last.GetNext(), &first);
    EXPECT_EQ(first.GetPrevious(), &last);
    last.Detach();
    EXPECT_EQ(target->GetWeakRefHead(), &first);
    // Linked again after the detach, so that deletion has two references to clear.
    last.Set(target);
    DestroyEntity(target);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(last.Get(), nullptr);
}

TEST_F(EntityDeletion, ExclusiveListsMoveEntitiesAndLeaveEmptySlots)
{
    LoggedEntity* e = Make("e");
    EntityExclusiveList one;
    EntityExclusiveList two;
    one.Add(e, DuplicateAction::Ignore);
    one.Add(e, DuplicateAction::Ignore);
    EXPECT_EQ(one.Size(), 1u);
    // Ignore applies only within one list. Adding to a second list moves the entity and leaves the
    // first list its slot, now empty, which still counts in the size.
    two.Add(e, DuplicateAction::Ignore);
    EXPECT_EQ(one.Size(), 1u);
    EXPECT_FALSE(one.IsEmpty());
    EXPECT_EQ((*one.Begin())->GetEntity(), nullptr);
    EXPECT_EQ((*two.Begin())->GetEntity(), e);
    // Rebind within the same list empties the old slot and appends a new one, so one entity
    // accounts for two slots.
    two.Add(e, DuplicateAction::Rebind);
    ASSERT_EQ(two.Size(), 2u);
    EXPECT_EQ(two.Begin()[0]->GetEntity(), nullptr);
    EXPECT_EQ(two.Begin()[1]->GetEntity(), e);
    two.Clear();
    EXPECT_TRUE(two.IsEmpty());
    EXPECT_EQ(e->GetExclusiveSlot(), nullptr);
    two.Add(e, DuplicateAction::Ignore);
    DestroyEntity(e);
    EXPECT_EQ((*two.Begin())->GetEntity(), nullptr);
}

TEST_F(EntityDeletion, OrphansUnloadWhenTheyStayWithoutParent)
{
    LoggedEntity* parent = Make("parent");
    LoggedEntity* orphan = Make("orphan", parent);
    LoggedEntity* grandchild = Make("grandchild", orphan);
    parent->FinishLoading(true);
    orphan->SetUnloadWhenOrphaned(true);
    orphan->DetachFromParent();
    EXPECT_EQ(GameCore::Internal::GetOrphanEntities().Size(), 1u);
    GameCore::Internal::UnloadOrphanedEntities();
    EXPECT_TRUE(GameCore::Internal::GetOrphanEntities().IsEmpty());
    // Unloading reaches the orphan's children but leaves the orphan itself loaded.
    EXPECT_FALSE(grandchild->IsLoaded());
    EXPECT_TRUE(orphan->IsLoaded());
    DestroyEntity(orphan);
    DestroyEntity(parent);
}

TEST_F(EntityDeletion, ClearChildrenDestroysTheValidOnes)
{
    LoggedEntity* parent = Make("parent");
    Make("a", parent);
    Make("b", parent);
    parent->ClearChildren();
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    DestroyEntity(parent);
}
} // namespace
