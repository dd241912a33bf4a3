/*
 * Exercises the entity tree through a small entity type that counts callbacks: unique ids, child
 * order, path search, walks, enabled state, loading, cloning, property order, scene roots, raw
 * blobs and renaming. Most tests build a tree with Make, which creates an entity, names it and
 * then attaches it, and end by destroying the topmost entity. Entities that never got a parent are
 * destroyed one by one. The editor header is shared by all entities, so a test that marks it has
 * to put it back.
 */
#include "engine/ui/core/game_core_entity.h"

#include "engine/core/file.h"
#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/entity_asset.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/entity_unknown.h"
#include "engine/ui/core/scene_root.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

// Counts the change reports of its enabled entry and the loading callbacks.
class WatchedEntity : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    // Runs after the base constructor, so this record is the one that stays. An entity without an
    // id takes its name from it, and the clone test compares against it.
    WatchedEntity() { SetTypeInfo(&TypeInfo); }
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override
    {
        // Compares the entry's address, so changes to other properties are not counted.
        if (entry == GetEnabledEntry())
            ++enabledReports;
        GameCoreEntity::OnPropertyChanged(entry);
    }
    void OnFinishedLoading() override
    {
        ++finished;
        GameCoreEntity::OnFinishedLoading();
    }
    // Needs no call to the base, whose version is empty, unlike the two overrides above.
    void PostLoad() override { ++postLoads; }
    int enabledReports = 0;
    int finished = 0;
    int postLoads = 0;
};
// Naming the base record here is what makes GetInheritsFrom(GameCoreEntity::TypeInfo) hold for
// this type. The builder lets the record create instances by itself.
UIComponentTypeInfo WatchedEntity::TypeInfo("WatchedEntity", GenerateCustomTypeId(), 1, nullptr,
                                            &GameCoreEntity::TypeInfo,
                                            new Entities::EntityBuilder<WatchedEntity>("WatchedEntity"));

// The id is set before the entity is attached, because AddChild settles clashes with the id it
// finds. The result may therefore carry another id than the one passed. A null id leaves the
// entity unnamed, and without a parent the caller has to destroy it.
WatchedEntity* Make(const char* id, GameCoreEntity* parent = nullptr)
{
    WatchedEntity* e = CreateEntity<WatchedEntity>();
    if (id)
        e->SetId(AsciiString(id));
    if (parent)
        parent->AddChild(e, HierarchyChangeReason::Insert);
    return e;
}

// Follows the valid siblings, so children marked for deletion are left out. The ids are copied
// into strings and stay usable after the entities are gone.
std::vector<std::string> ChildIds(const GameCoreEntity* parent)
{
    std::vector<std::string> ids;
    for (GameCoreEntity* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
        ids.push_back(c->GetId()._GetPtr());
    return ids;
}

TEST(Entity, ChildIdsStayUnique)
{
    struct Case
    {
        std::vector<const char*> existing;
        const char* added;
        const char* expected;
    };
    // The clash ignores case, but the new id keeps the added spelling. "X_2" meets x_2, drops its
    // number and tries X_1, X_2 and X_3, of which the last is free. "Button_7" restarts at 1 and
    // doesn't go on to 8. In "a_-1" and "a_" the ending is not a plain number, so the whole name
    // is kept and "_1" is appended.
    const Case cases[] = {
        {{"Button", "Button_1"}, "Button", "Button_2"},
        {{"button_7"}, "Button_7", "Button_1"},
        {{"a_-1"}, "a_-1", "a_-1_1"},
        {{"a_"}, "a_", "a__1"},
        {{"Free"}, "Other", "Other"},
        {{"x", "x_1", "x_2"}, "X_2", "X_3"},
    };
    for (const Case& c : cases)
    {
        // A new parent per case keeps the ids of one row from clashing with those of the next.
        GameCoreEntity* parent = Make("parent");
        for (const char* id : c.existing)
            Make(id, parent);
        GameCoreEntity* added = Make(c.added, parent);
        EXPECT_STREQ(added->GetId()._GetPtr(), c.expected) << c.added;
        DestroyEntity(parent);
    }
    // Without an id the type name is used, and it goes through the same clash rule: the second one
    // finds "WatchedEntity" taken and gets "_1".
    GameCoreEntity* parent = Make("parent");
    GameCoreEntity* unnamed = CreateEntity<WatchedEntity>();
    GameCoreEntity* unnamedToo = CreateEntity<WatchedEntity>();
    parent->AddChild(unnamed, HierarchyChangeReason::Insert);
    parent->AddChild(unnamedToo, HierarchyChangeReason::Insert);
    EXPECT_STREQ(unnamed->GetId()._GetPtr(), "WatchedEntity");
    EXPECT_STREQ(unnamedToo->GetId()._GetPtr(), "WatchedEntity_1");
    DestroyEntity(parent);
}

TEST(Entity, InsertAndMoveBounds)
{
    GameCoreEntity* parent = Make("parent");
    Make("a", parent);
    Make("b", parent);
    GameCoreEntity* c = Make("c", parent);
    // Three children are present, so 100 is cut to position 3, the end.
    EXPECT_EQ(parent->InsertChildAt(Make("d"), 100), 3u);
    EXPECT_EQ(parent->InsertChildAt(Make("front"), 0), 0u);
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"front", "a", "b", "c", "d"}));

    // The largest unsigned value asks for the end, while the 6 further down is simply out of range
    // for five children and leaves the order alone.
    parent->MoveChildTo(c, 0xFFFFFFFFu);
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"front", "a", "b", "d", "c"}));
    parent->MoveChildTo(c, 1);
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"front", "c", "a", "b", "d"}));
    parent->MoveChildTo(c, 6);
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"front", "c", "a", "b", "d"}));
    // Has no parent, so the move must neither adopt it nor disturb the list.
    GameCoreEntity* stranger = Make("stranger");
    parent->MoveChildTo(stranger, 0);
    EXPECT_EQ(stranger->GetParent(), nullptr);

    // Raw links and the vector agree with the valid list.
    std::vector<std::string> raw;
    for (GameCoreEntity* e = parent->GetFirstChildInternal(); e; e = e->GetNextSiblingInternal())
        raw.push_back(e->GetId()._GetPtr());
    EXPECT_EQ(raw, ChildIds(parent));
    std::vector<std::string> backwards;
    // Walks from the last child and inserts at the front, which gives forward order again if the
    // backward links are right.
    for (GameCoreEntity* e = parent->GetLastChild(); e; e = e->GetPreviousSibling())
        backwards.insert(backwards.begin(), e->GetId()._GetPtr());
    EXPECT_EQ(backwards, ChildIds(parent));
    EXPECT_EQ(parent->GetValidChildCount(), 5u);

    // Both ways of adding refuse a marked entity. It never belongs to the parent, which is why it
    // is destroyed separately below.
    GameCoreEntity* marked = Make("marked");
    marked->SetMarkedForDeletionInternal();
    EXPECT_EQ(parent->InsertChildAt(marked, 0), 0xFFFFFFFFu);
    parent->AddChild(marked, HierarchyChangeReason::Insert);
    EXPECT_EQ(marked->GetParent(), nullptr);
    DestroyEntity(marked);
    DestroyEntity(stranger);
    DestroyEntity(parent);
}

TEST(Entity, FindEntityPaths)
{
    GameCoreEntity* root = Make("root");
    GameCoreEntity* a = Make("a", root);
    GameCoreEntity* b = Make("b", a);
    GameCoreEntity* x = Make("x", b);
    // The same id as the deeper x is allowed, since ids are unique among siblings and not across
    // the tree.
    GameCoreEntity* otherX = Make("x", root);
    struct Case
    {
        GameCoreEntity* from;
        const char* path;
        GameCoreEntity* expected;
    };
    // From root, "@x" finds the direct child although a, with an x further down, comes first: the
    // children are checked before the search goes deeper. From a the same path reaches the deeper
    // x. "^root" on root is null because an ancestor search starts at the parent. Names match
    // without case, a leading "." changes nothing, and a step that fails ends the search.
    const Case cases[] = {
        {root, "a.b", b},        {root, "A.B", b},       {b, "^root", root},   {root, "^root", nullptr},
        {root, "@x", otherX},    {a, "@x", x},           {root, "a.parent", root}, {root, "a.this", a},
        {root, "a.nothing", nullptr}, {root, "", nullptr}, {root, ".a", a},    {b, "^a", a},
        {root, "a@x", x},        {x, "^^a", a},          {root, "missing.b", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->FindEntity(AsciiString(c.path)), c.expected) << c.path;
    EXPECT_EQ(x->GetPathFromRoot(), "root.a.b.x");
    EXPECT_EQ(root->GetPathFromRoot(), "root");
    DestroyEntity(root);
}

TEST(Entity, WalksSurviveChildrenMarkedDuringThem)
{
    GameCoreEntity* parent = Make("parent");
    for (const char* id : {"a", "b", "c", "d"})
        Make(id, parent);
    std::vector<std::string> visited;
    for (GameCoreEntity* c = parent->GetFirstChild(); c; c = c->GetNextSibling())
    {
        visited.push_back(c->GetId()._GetPtr());
        // The second visit stands on b. Marking b itself and the c ahead of it checks that the
        // walk neither stops nor visits c, and goes on to d.
        if (visited.size() == 2)
        {
            c->SetMarkedForDeletionInternal();
            parent->GetChild(AsciiString("c"))->SetMarkedForDeletionInternal();
        }
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(ChildIds(parent), (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(parent->GetValidChildCount(), 2u);
    // A marked child can no longer be found by id, though it has not been destroyed yet.
    EXPECT_EQ(parent->GetChild(AsciiString("b")), nullptr);

    std::vector<std::string> preOrder;
    GameCoreEntity* tree = Make("tree");
    GameCoreEntity* t1 = Make("t1", tree);
    Make("t11", t1);
    Make("t2", tree);
    // Starting at the tree's own root gives its first child, so the root is not among the visited
    // ones. Null ends the loop after t2.
    for (GameCoreEntity* e = tree->GetIterateNext(tree); e; e = e->GetIterateNext(tree))
        preOrder.push_back(e->GetId()._GetPtr());
    EXPECT_EQ(preOrder, (std::vector<std::string>{"t1", "t11", "t2"}));
    DestroyEntity(tree);
    DestroyEntity(parent);
}

TEST(Entity, EnabledFlipsReportOncePerDescendant)
{
    WatchedEntity* root = Make("root");
    WatchedEntity* child = Make("child", root);
    WatchedEntity* grandchild = Make("grandchild", child);
    WatchedEntity* offChild = Make("off", root);
    offChild->SetEnabled(false);
    // Switching "off" off was itself a change, so the counters start again from zero here.
    for (WatchedEntity* e : {root, child, grandchild, offChild})
        e->enabledReports = 0;

    // Each entity whose effective state flips reports once, however deep it lies.
    root->SetEnabled(false);
    EXPECT_EQ(root->enabledReports, 1);
    EXPECT_EQ(child->enabledReports, 1);
    EXPECT_EQ(grandchild->enabledReports, 1);
    // Already off on its own account: nothing flips.
    EXPECT_EQ(offChild->enabledReports, 0);
    EXPECT_FALSE(grandchild->IsEnabled());
    // The parent's state does not overwrite the child's own value, which is how the child comes
    // back on by itself when root does.
    EXPECT_TRUE(grandchild->GetEnabledEntry()->GetValue());

    root->SetEnabled(true);
    EXPECT_TRUE(grandchild->IsEnabled());
    EXPECT_FALSE(offChild->IsEnabled());
    // One report for going off and one for coming back on.
    EXPECT_EQ(grandchild->enabledReports, 2);
    DestroyEntity(root);
}

TEST(Entity, FinishLoadingRecursesOnceAndReachesLateChildren)
{
    WatchedEntity* root = Make("root");
    WatchedEntity* child = Make("child", root);
    WatchedEntity* grandchild = Make("grandchild", child);
    root->FinishLoading(true);
    // The second call must do nothing; the counts of 1 below would be 2 if loaded entities were
    // finished again.
    root->FinishLoading(true);
    for (WatchedEntity* e : {root, child, grandchild})
    {
        EXPECT_TRUE(e->IsLoaded());
        EXPECT_EQ(e->finished, 1);
        EXPECT_EQ(e->postLoads, 1);
    }
    WatchedEntity* late = Make("late", grandchild);
    EXPECT_FALSE(late->IsLoaded());
    // Root is already loaded, so the call stops there and does not get down to the new entity.
    root->FinishLoading(true);
    EXPECT_FALSE(late->IsLoaded());
    // The late child is finished by whoever loads it next; its loaded ancestors stay as they are.
    late->FinishLoading(true);
    EXPECT_TRUE(late->IsLoaded());
    EXPECT_EQ(late->finished, 1);
    DestroyEntity(root);
}

TEST(Entity, CloneCopiesIdPropertiesEventsAndChildren)
{
    GameCoreEntity* root = Make("root");
    root->GetPropertyMap().SetProperty<int>(UIPropertyMap::Name("score"), 12);
    // The event has to be put in place first, since the next line reaches through GetEvent to set
    // its text.
    root->GetEventMap()[GameCoreEntity::EventName("onTap")].SetEventPtr(new EntityTextEvent(), true);
    root->GetEventMap()[GameCoreEntity::EventName("onTap")].GetEvent()->SetText(AsciiString("PlaySound(tap)"));
    GameCoreEntity* child = Make("child", root);
    // Gives the child a value that differs from the default, so the check on the clone can't pass
    // with a freshly built child.
    child->SetEnabled(false);
    GameCoreEntity* clone = root->Clone();
    // Asserted and not just expected, because the lines after it dereference the clone.
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetId()._GetPtr(), "root");
    EXPECT_EQ(clone->GetPropertyMap().GetProperty<int>(AsciiString("score"))->GetValue(), 12);
    EXPECT_STREQ(clone->GetEventMap()[GameCoreEntity::EventName("onTap")].GetEvent()->GetText()._GetPtr(),
                 "PlaySound(tap)");
    GameCoreEntity* clonedChild = clone->GetChild(AsciiString("child"));
    ASSERT_NE(clonedChild, nullptr);
    // The clone must have a child of its own; sharing one would leave two parents for it.
    EXPECT_NE(clonedChild, child);
    EXPECT_FALSE(clonedChild->GetEnabledEntry()->GetValue());
    EXPECT_EQ(clone->GetTypeInfo(), &WatchedEntity::TypeInfo);
    DestroyEntity(clone);
    DestroyEntity(root);
}

TEST(Entity, PrototypeOrdersEveryInstanceAlike)
{
    DrawLayer* first = CreateEntity<DrawLayer>();
    DrawLayer* second = CreateEntity<DrawLayer>();
    // The loop below tests the end of the first map alone, so equal sizes are what keeps the
    // second iterator in range.
    ASSERT_EQ(first->GetPropertyMap().GetSize(), second->GetPropertyMap().GetSize());
    auto a = first->GetPropertyMap().Begin();
    auto b = second->GetPropertyMap().Begin();
    for (; a != first->GetPropertyMap().End(); ++a, ++b)
    {
        // The name entries are the same objects in the same order, while the values differ in
        // address: instances share the layout and not the storage.
        EXPECT_EQ(a->first.GetEntry(), b->first.GetEntry());
        EXPECT_NE(a->second.entry, b->second.entry);
        EXPECT_EQ(a->second.owned, 0);
    }
    EXPECT_EQ(first->GetLayerIndex(), -1);
    // The typed getter and the lookup by name must see the same value.
    EXPECT_EQ(first->GetPropertyMap().GetProperty<int>(AsciiString("LayerIndex"))->GetValue(), -1);
    DestroyEntity(first);
    DestroyEntity(second);
}

TEST(Entity, SceneRootsPlaceholdersAndAssets)
{
    GameCoreEntity* built = SceneRoot::TypeInfo.CreateNew();
    ASSERT_NE(built, nullptr);
    EXPECT_STREQ(built->GetId()._GetPtr(), "$ROOT_Unknown$");
    // Setting the type on a built root leaves its id unchanged, as the second check shows.
    static_cast<SceneRoot*>(built)->SetRootType(SceneRootType::Screen);
    EXPECT_STREQ(built->GetId()._GetPtr(), "$ROOT_Unknown$");
    GameCoreEntity* child = Make("child", built);
    EXPECT_TRUE(child->IsAttachedToRoot());
    GameCoreEntity* alone = Make("alone");
    EXPECT_FALSE(alone->IsAttachedToRoot());
    DestroyEntity(alone);
    DestroyEntity(built);

    EXPECT_EQ(SceneRootType::ToRootNodeIdString(SceneRootType::Screen), "$ROOT_Screen$");
    // 8 lies just past the named types and -1 before them; both fall back to "Unknown", while 7
    // still has a name.
    EXPECT_EQ(SceneRootType::ToString(8), "Unknown");
    EXPECT_EQ(SceneRootType::ToString(-1), "Unknown");
    EXPECT_EQ(SceneRootType::ToString(7), "BundleManager");

    Assets::EntityAsset asset(AsciiString("textures//a/../b.png"));
    EXPECT_STREQ(asset.GetAssetFilePath()._GetPtr(), PathNormalize(AsciiString("textures//a/../b.png"))._GetPtr());
    EXPECT_FALSE(asset.IsUnsaved());
    asset.SetUnsaved();
    EXPECT_TRUE(asset.IsUnsaved());

    Entities::EntityUnknown* unknown = CreateEntity<Entities::EntityUnknown>();
    // The zero in the middle matters: code that treated the blob as a C string would lose the last
    // two bytes.
    const unsigned char bytes[] = {1, 2, 3, 0, 5};
    DataStreamReader reader(bytes, sizeof(bytes), 0x04030201u);
    unknown->LoadCustomBlob(reader);
    unknown->SetUnknownType("MysteryType");
    GameCoreEntity* copy = unknown->Clone();
    DataStreamWriter writer(0x04030201u);
    copy->SaveCustomBlob(writer);
    // Asserted so that memcmp doesn't read past a shorter result.
    ASSERT_EQ(writer.GetSize(), sizeof(bytes));
    EXPECT_EQ(0, std::memcmp(writer.GetData(), bytes, sizeof(bytes)));
    EXPECT_STREQ(static_cast<Entities::EntityUnknown*>(copy)->GetUnknownType(), "MysteryType");
    DestroyEntity(copy);
    DestroyEntity(unknown);
}

TEST(Entity, QuickButtonsAndUnsavedMarks)
{
    WatchedEntity* parent = Make("parent");
    WatchedEntity* child = Make("child", parent);
    parent->SetEnabled(false);
    UIPropertyMapEntry<bool> copy;
    EXPECT_EQ(child->GetPropertyForQuickButton(Editor::QuickButtonEnabled, copy), child->GetEnabledEntry());
    // The copy holds the child's own value, true, while the button state next to it is false
    // because the parent is off.
    EXPECT_TRUE(copy.GetValue());
    EXPECT_FALSE(child->GetQuickButtonState(Editor::QuickButtonEnabled));
    EXPECT_EQ(child->GetPropertyForQuickButton(2, copy), nullptr);
    EXPECT_FALSE(child->GetQuickButtonState(2));
    // The editor header is one process-wide record: a mark on one entity shows on every one.
    child->SetUnsaved();
    EXPECT_TRUE(parent->IsUnsaved());
    // The record outlives this test, so the mark is taken off before other tests can see it.
    parent->GetEditorHeader()->m_unsaved = 0;
    DestroyEntity(parent);
}

TEST(Entity, SetIdComparesWithCaseAndHonoursCanRename)
{
    // Records the old ids in order. It has no type record of its own and goes by the one of
    // WatchedEntity.
    struct IdWatcher : WatchedEntity
    {
        void OnIdChanged(const AsciiString& old) override { olds.push_back(old._GetPtr()); }
        std::vector<std::string> olds;
    };
    // Lives on the stack, so it is not passed to DestroyEntity.
    IdWatcher watcher;
    watcher.SetId(AsciiString("name"));
    watcher.SetId(AsciiString("Name"));
    watcher.SetId(AsciiString("Name"));
    // Two changes for three calls: the first starts from the empty id, the second differs in case
    // alone, and the third is equal.
    EXPECT_EQ(watcher.olds, (std::vector<std::string>{"", "name"}));
    watcher.SetCanRename(false);
    watcher.SetId(AsciiString("Other"));
    EXPECT_STREQ(watcher.GetId()._GetPtr(), "Name");
}
} // namespace
