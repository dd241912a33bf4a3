/*
 * Checks how bound properties follow their data sources, from the conversion of single values up
 * to a whole tree of components. The first tests use Provider, a parent that answers GetDataSource
 * from memory, with a BoundTarget below it that climbs one level to reach the JSON. The
 * ScreenBindingTest fixture uses a real screen, data-source components and sources from
 * DataSourceManager. Writing to a source does not change a property by itself: the tests then run
 * a bind, through OnDataSourceChanged, loading, or the UpdateDataSources step that UpdatePass
 * performs over the tree.
 */
#include "engine/ui/core/component.h"

#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"

#include <json/value.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;
using namespace Plinth::Lattice;

using Name = UIPropertyMapEntryGeneric::Name;

// One property of every kind the conversions treat differently.
class BoundTarget : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    // The values given to Init are the ones a missing bound value brings back. For text and amount
    // they differ from an empty string and zero, so that a restored default cannot be mistaken for
    // a cleared property.
    BoundTarget()
    {
        flag.Init(this, Name("flag"), false);
        text.Init(this, Name("text"), AsciiString("default"));
        amount.Init(this, Name("amount"), 1.5f);
        count.Init(this, Name("count"), 0);
        units.Init(this, Name("units"), 0u);
        tint.Init(this, Name("tint"), Colour::White);
        offset.Init(this, Name("offset"), _Vector2<float>(0.0f, 0.0f));
        angle.Init(this, Name("angle"), ComponentRotation());
    }
    UIProperty<bool> flag;
    UIProperty<AsciiString> text;
    UIProperty<float> amount;
    UIProperty<int> count;
    UIProperty<unsigned int> units;
    UIProperty<Colour> tint;
    UIProperty<_Vector2<float>> offset;
    UIProperty<ComponentRotation> angle;
};
UIComponentTypeInfo BoundTarget::TypeInfo("BindingTestTarget", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                          new Entities::EntityBuilder<BoundTarget>("BindingTestTarget"));

// A reference with no DataSource behind it, whose JSON a test writes straight into data. Such a
// write does not move the modify count, so a test that wants a component to look out of date has
// to call IncrementModifyCount as well.
class FixedReference : public DataSourceReferenceBase
{
public:
    DataSource* GetDataSource() const override { return nullptr; }
    const Json::Value& GetData() const override { return data; }
    const AsciiString& GetIDFromOwner() const override { return AsciiString::EmptyString; }
    Json::Value data;
};

// Answers the name "Data" with its own reference and counts every lookup that reaches it.
class Provider : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    // Component::GetDataSource passes a lookup on to the parent, so a lookup by a child ends here.
    // A name other than Data gives null without going further up.
    const IDataSourceReference* GetDataSource(const AsciiString& name) override
    {
        // Counted before the name is compared, so lookups that fail are included.
        ++lookups;
        return name.Equals(AsciiString("Data")) ? reference.GetPtr() : nullptr;
    }
    SmartPtr<FixedReference> reference = new FixedReference();
    int lookups = 0;
};
UIComponentTypeInfo Provider::TypeInfo("BindingTestProvider", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                       new Entities::EntityBuilder<Provider>("BindingTestProvider"));

// With a null parent the component stays a root that the caller has to destroy. It is returned
// even when the parent does not accept it, which the check of the stray data source relies on.
template <typename T>
T* Make(const char* id, Component* parent)
{
    T* c = CreateEntity<T>();
    c->SetId(AsciiString(id));
    if (parent)
        parent->AddChild(c, HierarchyChangeReason::Insert);
    return c;
}

// The first call creates the component's binding set and later calls add to it, so one component
// can collect several bindings.
void Bind(Component* component, const char* property, const char* path)
{
    if (!component->GetDataBindings())
        component->SetDataBindings(SmartPtr<DataSourceComponentBinding>(new DataSourceComponentBinding(component)));
    component->GetDataBindings()->SetBinding(AsciiString(property), Deserialize<DataSourcePath>(path));
}

// Reads a property as serialized text, which lets one table compare properties of different types.
// The name must be that of an existing property, since the entry is used directly.
std::string Shown(Component* component, const char* property)
{
    return component->GetPropertyMap().GetProperty(AsciiString(property))->ToSerializedString()._GetPtr();
}

// What the manager's update walk will do for data sources: the enabled components in pre-order,
// each checked when it is reached.
void UpdatePass(Component* root)
{
    for (Component* c = root; c;)
    {
        // A disabled component is skipped with everything below it; its Enabled binding is watched
        // by its parent's UpdateDataSources instead. As the check is made on arrival, a child that
        // its parent has just enabled is still updated in the same pass.
        if (!c->IsEnabled())
        {
            c = static_cast<Component*>(c->GetIterateNextSkipChildren(root));
            continue;
        }
        c->UpdateDataSources();
        c = c->GetIterateNext(root);
    }
}

TEST(ComponentDataBindingTest, ConvertsEachKindIntoEachPropertyType)
{
    // For typed properties the expected text comes from Serialize, so those cases do not depend on
    // how a number is written. For text it is spelled out, because there the formatting itself is
    // being checked.
    struct Case
    {
        const char* property;
        Json::Value value;
        std::string expected;
    };
    const double nan = std::nan("");
    // An array becomes a bool by its size and not its content: the array named one holds a single
    // 0 and still gives true.
    Json::Value empty(Json::arrayValue);
    Json::Value one(Json::arrayValue);
    one.append(0);
    // Reals are truncated towards zero and held at the limits, so 3.9 gives 3 and 1e12 gives
    // 2147483647, while NaN gives 0. Integers keep their low 32 bits instead: 4294967295 becomes
    // -1 in count, -1 becomes 4294967295 in units, and 0x100000005 becomes 5. The lowest int is
    // written as -2147483647 - 1 because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    const Case cases[] = {
        {"count", Json::Value(3.9), Serialize(3)._GetPtr()},
        {"count", Json::Value(-3.9), Serialize(-3)._GetPtr()},
        {"count", Json::Value(1e12), Serialize(2147483647)._GetPtr()},
        {"count", Json::Value(-1e12), Serialize(-2147483647 - 1)._GetPtr()},
        {"count", Json::Value(nan), Serialize(0)._GetPtr()},
        {"count", Json::Value(Json::Int64(4294967295LL)), Serialize(-1)._GetPtr()},
        {"count", Json::Value(true), Serialize(1)._GetPtr()},
        {"count", Json::Value("42"), Serialize(42)._GetPtr()},
        {"units", Json::Value(-1), Serialize(4294967295u)._GetPtr()},
        {"units", Json::Value(3.9), Serialize(3u)._GetPtr()},
        {"units", Json::Value(-3.9), Serialize(0u)._GetPtr()},
        {"units", Json::Value(1e12), Serialize(4294967295u)._GetPtr()},
        {"units", Json::Value(nan), Serialize(0u)._GetPtr()},
        {"units", Json::Value(Json::UInt64(0x100000005ULL)), Serialize(5u)._GetPtr()},
        {"text", Json::Value(true), "1"},
        {"text", Json::Value(2.5), "2.500000"},
        {"text", Json::Value(-42), "-42"},
        {"text", Json::Value(Json::UInt64(18446744073709551615ULL)), "18446744073709551615"},
        {"text", Json::Value("as is"), "as is"},
        {"flag", Json::Value("no"), Serialize(false)._GetPtr()},
        {"flag", Json::Value("0.0"), Serialize(false)._GetPtr()},
        {"flag", Json::Value("yes"), Serialize(true)._GetPtr()},
        {"flag", empty, Serialize(false)._GetPtr()},
        {"flag", one, Serialize(true)._GetPtr()},
        {"flag", Json::Value(0.0), Serialize(false)._GetPtr()},
        {"flag", Json::Value(2), Serialize(true)._GetPtr()},
        {"amount", Json::Value(2), Serialize(2.0f)._GetPtr()},
        {"amount", Json::Value(true), Serialize(1.0f)._GetPtr()},
        {"amount", Json::Value("2.5"), Serialize(2.5f)._GetPtr()},
        {"tint", Json::Value("0x80FF0000"), Serialize(Colour(0x80FF0000u))._GetPtr()},
        {"offset", Json::Value("1,2"), Serialize(_Vector2<float>(1.0f, 2.0f))._GetPtr()},
    };
    for (const Case& c : cases)
    {
        // A new pair for each case, so that a value left by one conversion cannot make the next
        // one pass.
        Provider* provider = Make<Provider>("Provider", nullptr);
        BoundTarget* target = Make<BoundTarget>("Target", provider);
        provider->reference->data["v"] = c.value;
        Bind(target, c.property, "@(Data).v");
        target->OnDataSourceChanged();
        EXPECT_EQ(Shown(target, c.property), c.expected) << c.property << " <- " << c.value.toStyledString();
        DestroyEntity(provider);
    }
}

TEST(ComponentDataBindingTest, AMissingValueRestoresScalarsAndKeepsVectorsAndColours)
{
    Provider* provider = Make<Provider>("Provider", nullptr);
    BoundTarget* target = Make<BoundTarget>("Target", provider);
    // The properties are moved off their defaults first; otherwise a value that was restored and
    // one that was never touched would look the same.
    target->amount.SetValue(7.0f);
    target->text.SetValue(AsciiString("shown"));
    target->count.SetValue(9);
    target->tint.SetValue(Colour::Red);
    target->offset.SetValue(_Vector2<float>(3.0f, 4.0f));
    for (const char* property : {"amount", "text", "count", "tint", "offset"})
        Bind(target, property, "@(Data).missing");
    // The path reaches null. For float, string and int that calls RestoreBackupValue, so amount
    // goes from 7 back to 1.5. Colours and vectors go through SetFromText, which writes nothing
    // because null has no text.
    target->OnDataSourceChanged();
    EXPECT_EQ(target->amount.GetValue(), 1.5f);
    EXPECT_STREQ(target->text.GetValue()._GetPtr(), "default");
    EXPECT_EQ(target->count.GetValue(), 0);
    EXPECT_EQ(target->tint.GetValue().PlatformColour(), Colour::Red.PlatformColour());
    EXPECT_EQ(target->offset.GetValue().x, 3.0f);
    DestroyEntity(provider);
}

TEST(ComponentDataBindingTest, EachSourceIsLookedUpOncePerBindAndRegisteredWhenFound)
{
    Provider* provider = Make<Provider>("Provider", nullptr);
    BoundTarget* target = Make<BoundTarget>("Target", provider);
    provider->reference->data["a"] = 1;
    provider->reference->data["b"] = "two";
    Bind(target, "count", "@(Data).a");
    Bind(target, "text", "@(Data).b");
    Bind(target, "amount", "@(Elsewhere).c");
    Bind(target, "nosuchproperty", "@(Data).a");
    target->OnDataSourceChanged();
    // Four bindings name two sources, and each source is asked for once: Data is reused for its
    // later bindings, and the null found for Elsewhere is remembered too. The binding to
    // nosuchproperty is resolved and then dropped, as there is no such entry.
    EXPECT_EQ(provider->lookups, 2);
    EXPECT_EQ(target->count.GetValue(), 1);
    EXPECT_STREQ(target->text.GetValue()._GetPtr(), "two");
    // Only Data is recorded, because a source that was not found has no count to compare.
    ASSERT_EQ(target->GetDataSourceDependencies().GetSize(), 1u);
    EXPECT_FALSE(target->DataSourcesOutOfDate());

    // A second registration keeps the smaller count; a moved count makes the component stale.
    provider->reference->IncrementModifyCount();
    // The slot holds 1 and the count is now 2. RegisterDependentDataSource tests slot - 1u >=
    // count, here 0 >= 2, and so keeps 1. Taking 2 would hide the change from the properties bound
    // before it.
    target->RegisterDependentDataSource(SmartPtr<const IDataSourceReference>(provider->reference.GetPtr()));
    EXPECT_EQ(*target->GetDataSourceDependencies().Find(provider->reference.GetPtr()), 1u);
    EXPECT_TRUE(target->DataSourcesOutOfDate());
    // UpdateDataSources clears the recorded references before it binds again. The new slot starts
    // at 0, where 0 - 1u wraps to the largest value and lets the count 2 in; with the old slot
    // kept, the component would stay out of date.
    target->UpdateDataSources();
    EXPECT_FALSE(target->DataSourcesOutOfDate());
    EXPECT_EQ(*target->GetDataSourceDependencies().Find(provider->reference.GetPtr()), 2u);

    // Without an ancestor that provides sources every binding sees null.
    BoundTarget* orphan = Make<BoundTarget>("Orphan", nullptr);
    // The 5 shows that the bind really wrote: with no parent to ask, the lookup gives null and
    // count returns to its default 0.
    orphan->count.SetValue(5);
    Bind(orphan, "count", "@(Data).a");
    orphan->OnDataSourceChanged();
    EXPECT_EQ(orphan->count.GetValue(), 0);
    EXPECT_TRUE(orphan->GetDataSourceDependencies().IsEmpty());
    DestroyEntity(orphan);
    DestroyEntity(provider);
}

// Menu (screen) > Player (data source) > Stats (data source) > Panel > Label, Door (disabled)
class ScreenBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DataSourceManager& manager = DataSourceManager::GetInstance();
        player = manager.GetSource(AsciiString("BindingTestPlayer"));
        stats = manager.GetSource(AsciiString("BindingTestStats"));
        {
            // The braces end the modifier, and with it the burst of writes, before any component
            // is created.
            DataSourceModifier root = player->GetModifier();
            root["name"] = Json::Value("Ada");
            root["unlocked"] = Json::Value(false);
        }
        stats->GetModifier()["level"] = Json::Value(3);

        // Player, Stats and Panel are all added directly to the screen, and Label and Door to the
        // panel, so a lookup by either of them climbs two levels.
        screen = Make<ComponentScreen>("Menu", nullptr);
        Make<ComponentDataSource>("Player", screen)->SetDataSource(AsciiString("BindingTestPlayer"));
        Make<ComponentDataSource>("Stats", screen)->SetDataSource(AsciiString("BindingTestStats"));
        panel = Make<Component>("Panel", screen);
        label = Make<BoundTarget>("Label", panel);
        door = Make<BoundTarget>("Door", panel);
        Bind(label, "text", "@(Player).name");
        Bind(label, "count", "@(Stats).level");
        // Disabled from the start and bound to a member that is false, so loading leaves the door
        // as it is until a test unlocks it.
        door->SetEnabled(false);
        Bind(door, "Enabled", "@(Player).unlocked");
        Bind(door, "text", "@(Player).name");
    }
    void TearDown() override
    {
        DestroyEntity(screen);
        DataSourceManager::GetInstance().Destroy();
    }

    SmartPtr<DataSource> player;
    SmartPtr<DataSource> stats;
    ComponentScreen* screen = nullptr;
    Component* panel = nullptr;
    BoundTarget* label = nullptr;
    BoundTarget* door = nullptr;
};

TEST_F(ScreenBindingTest, ALabelShowsItsNameAfterLoadAndANewOneOneUpdateAfterABurst)
{
    // Loading finishes every component, and a component's PostLoad is its first bind.
    screen->FinishLoading(true);
    EXPECT_STREQ(label->text.GetValue()._GetPtr(), "Ada");
    EXPECT_EQ(label->count.GetValue(), 3);
    UpdatePass(screen);

    {
        DataSourceModifier root = player->GetModifier();
        root["name"] = Json::Value("Grace");
        root["title"] = Json::Value("Admiral");
        root["scores"].Append(Json::Value(1));
        root["scores"].Append(Json::Value(2));
    }
    // Replaced without an announcement: only a rebind for another reason shows it.
    Json::Value newStats;
    // SetData leaves the label's recorded count for Stats valid, so level 4 alone would not cause
    // a rebind.
    newStats["level"] = 4;
    stats->SetData(newStats);
    // The burst is over, yet the old name still shows: properties are written in the update pass,
    // not by the announcement.
    EXPECT_STREQ(label->text.GetValue()._GetPtr(), "Ada");

    UpdatePass(screen);
    EXPECT_STREQ(label->text.GetValue()._GetPtr(), "Grace");
    // The moved count of Player makes the label out of date, and OnDataSourceChanged then goes
    // through all its bindings, so the new level arrives along with the name.
    EXPECT_EQ(label->count.GetValue(), 4);
    // The rebind started from a cleared list, which holds Player and Stats once each.
    EXPECT_EQ(label->GetDataSourceDependencies().GetSize(), 2u);
}

TEST_F(ScreenBindingTest, ADisabledChildIsEnabledByItsBindingBeforeItsOwnUpdate)
{
    screen->FinishLoading(true);
    EXPECT_FALSE(door->IsEnabled());
    // Loading binds disabled components too, so the text is filled in although the door has not
    // been enabled.
    EXPECT_STREQ(door->text.GetValue()._GetPtr(), "Ada");
    UpdatePass(screen);
    EXPECT_FALSE(door->IsEnabled());

    {
        DataSourceModifier root = player->GetModifier();
        root["unlocked"] = Json::Value(true);
        root["name"] = Json::Value("Grace");
    }
    // The parent's update refreshes only the binding that can enable the child.
    panel->UpdateDataSources();
    // The panel has no bindings of its own, but as an enabled component it looks at its disabled
    // children. The door's recorded count for Player is behind and its Enabled path now gives
    // true, so that one property is written.
    EXPECT_TRUE(door->IsEnabled());
    EXPECT_STREQ(door->text.GetValue()._GetPtr(), "Ada");
    // Enabled, it is updated itself and rebinds the rest.
    door->UpdateDataSources();
    // Writing Enabled left the door's recorded counts alone, so its own update still finds them
    // behind and runs the full bind. Had they been refreshed there, the text would stay at Ada.
    EXPECT_STREQ(door->text.GetValue()._GetPtr(), "Grace");
}

TEST_F(ScreenBindingTest, TheScreenAnswersWithItsDataSourceChildren)
{
    EXPECT_NE(screen->GetDataSource(AsciiString("Player")), nullptr);
    // Ids are matched without regard to case. The panel below is also a child of the screen, but
    // being no data source it gives null.
    EXPECT_NE(screen->GetDataSource(AsciiString("player")), nullptr);
    EXPECT_EQ(screen->GetDataSource(AsciiString("Panel")), nullptr);
    EXPECT_EQ(screen->GetDataSource(AsciiString("Nothing")), nullptr);
    // The lookup climbs from the label through the panel and gives the same reference object, not
    // a copy.
    EXPECT_EQ(label->GetDataSource(AsciiString("Player")), screen->GetDataSource(AsciiString("Player")));
    const DataSourceReferenceMap all = label->GetDataSources();
    ASSERT_EQ(all.size(), 2u);
    // Ordered as ids are: shorter first.
    EXPECT_STREQ(all.begin()->first._GetPtr(), "Stats");
    const IDataSourceReference* found = all.at(AsciiString("Player"));
    EXPECT_STREQ(found->GetIDFromOwner()._GetPtr(), "Player");
    EXPECT_EQ(found->GetDataSource(), player.GetPtr());
    EXPECT_EQ(found->GetData()["name"], Json::Value("Ada"));

    // A data source lives only directly under a screen.
    ComponentDataSource* stray = Make<ComponentDataSource>("Stray", panel);
    EXPECT_EQ(stray->GetParent(), nullptr);
    // The refused component belongs to no tree, so destroying the screen in TearDown would not
    // reach it.
    DestroyEntity(stray);
}

TEST_F(ScreenBindingTest, TheDataSourceComponentMovesItsCountOnEveryRebinding)
{
    ComponentDataSource* component =
        Component::TryCast<ComponentDataSource>(screen->FindChildComponent(AsciiString("Player")));
    ASSERT_NE(component, nullptr);
    const IDataSourceReference* reference = component->GetDataSourceReference();
    ASSERT_NE(reference, nullptr);
    unsigned int count = reference->GetModifyCount();
    // Stores the count it has just read, so each check covers only what happened since the
    // previous call.
    auto moved = [&]() {
        const unsigned int now = reference->GetModifyCount();
        const bool result = now != count;
        count = now;
        return result;
    };

    player->GetModifier()["name"] = Json::Value("Grace");
    EXPECT_TRUE(moved());
    component->SetDataSource(AsciiString("BindingTestPlayer"));
    // Setting the name that is already bound is no rebinding, so components that depend on this
    // one are not made to bind again.
    EXPECT_FALSE(moved());
    component->SetDataSource(AsciiString(ComponentDataSource::c_overriddenByCode));
    // The marker name, given as a string, leaves the current source bound; it is the overload
    // taking a source that replaces it.
    EXPECT_FALSE(moved());
    EXPECT_EQ(component->GetBoundSource(), player.GetPtr());

    SmartPtr<DataSource> byCode = new DataSource();
    component->SetDataSource(byCode);
    EXPECT_TRUE(moved());
    // A source set directly has no name from the manager to report, so the marker stands in its
    // place.
    EXPECT_STREQ(component->GetDataSourceName()._GetPtr(), ComponentDataSource::c_overriddenByCode);
    // The old source no longer reaches the component.
    player->GetModifier()["name"] = Json::Value("Hopper");
    EXPECT_FALSE(moved());

    component->SetDataSource(AsciiString("BindingTestStats"));
    EXPECT_TRUE(moved());
    EXPECT_EQ(component->GetBoundSource(), stats.GetPtr());
    EXPECT_STREQ(component->GetDataSourceName()._GetPtr(), "BindingTestStats");

    // Holders of the reference outlive the component safely.
    SmartPtr<const IDataSourceReference> held(reference);
    DestroyEntity(component);
    EXPECT_EQ(held->GetDataSource(), nullptr);
    EXPECT_TRUE(held->GetData().isNull());
    // The count moves when the component goes, so a component that recorded the old count finds
    // itself out of date and binds again, now to null.
    EXPECT_NE(held->GetModifyCount(), count);
    // Stats outlives the component that listened to it, and this announcement must no longer reach
    // it.
    stats->GetModifier()["level"] = Json::Value(5);
}
// Destroys a data-source component from inside its source's announcement, ahead of the component's
// own listener.
struct Destroyer
{
    void OnModified(const DataSource&)
    {
        if (victim)
            DestroyEntity(victim);
        // Cleared so that the second announcement does not destroy the component again, and so
        // that the test can see that the listener ran.
        victim = nullptr;
    }
    Component* victim = nullptr;
};

TEST_F(ScreenBindingTest, ADataSourceComponentDestroyedDuringTheAnnouncementIsNotCalled)
{
    SmartPtr<DataSource> shared = new DataSource();
    Destroyer destroyer;
    // Added before SetDataSource connects the component to the same source, which puts this
    // listener ahead of the component's own.
    shared->GetModifiedEvent().Add(DataSource::ModifiedEvent::DelegateType(&destroyer, &Destroyer::OnModified));
    ComponentDataSource* component = Make<ComponentDataSource>("Shared", screen);
    component->SetDataSource(shared);
    destroyer.victim = component;
    // The temporary modifier ends with the statement and announces the write, so the component is
    // destroyed while its source is still going through its listeners.
    shared->GetModifier()["x"] = Json::Value(1);
    EXPECT_EQ(destroyer.victim, nullptr);
    EXPECT_EQ(screen->GetDataSource(AsciiString("Shared")), nullptr);
    // A further announcement checks that the destroyed component has left no listener behind.
    shared->GetModifier()["x"] = Json::Value(2);
}
} // namespace
