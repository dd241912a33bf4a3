/*
 * Exercises the property map and its typed entries: storing and looking up values, change reports,
 * frame-bound modifiers, cloning, backups and pooled origins. Tests that need an owner create
 * entities through EntityHolder, which destroys them when the test ends; the others use
 * free-standing maps and entries. Change reports are counted through ReportingEntity, whose list
 * is cleared before the step under test so that set-up does not count. Two tests lean on
 * process-wide state: the modifier test moves frames on with Timing::Update, and the clash test
 * captures stderr and needs its log message not to have been raised earlier in the process.
 */
#include "engine/ui/core/property_map.h"

#include "engine/core/timing.h"
#include "engine/ui/core/entity_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;
using Name = UIPropertyMap::Name;

// Records every change report its map raises.
class ReportingEntity : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    ReportingEntity() { SetTypeInfo(&TypeInfo); }
    // Records first and then forwards, so the base class still does its own handling. The tests
    // only count the recorded pointers and never follow them, so an entry may go away while it is
    // still listed.
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override
    {
        reports.push_back(entry);
        GameCoreEntity::OnPropertyChanged(entry);
    }
    std::vector<const UIPropertyMapEntryGeneric*> reports;
};
UIComponentTypeInfo ReportingEntity::TypeInfo("ReportingEntity", GenerateCustomTypeId(), 1, nullptr,
                                              &GameCoreEntity::TypeInfo,
                                              new Entities::EntityBuilder<ReportingEntity>("ReportingEntity"));

// Declares one property of the same name as another test type, but as a float.
class ClashingEntity : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    ClashingEntity()
    {
        SetTypeInfo(&TypeInfo);
        // The int entry has to exist before Init runs, so that the float member finds its name
        // already taken by another type.
        GetPropertyMap().SetProperty<int>(Name("clashing"), 5);
        m_clashing.Init(this, Name("clashing"), 1.5f);
    }
    UIProperty<float> m_clashing;
};
UIComponentTypeInfo ClashingEntity::TypeInfo("ClashingEntity", GenerateCustomTypeId(), 1, nullptr,
                                             &GameCoreEntity::TypeInfo,
                                             new Entities::EntityBuilder<ClashingEntity>("ClashingEntity"));

// Owns the entities a test makes and destroys them in creation order at the end of the scope, also
// when a failed ASSERT leaves the test early.
struct EntityHolder
{
    template <typename T>
    T* Make()
    {
        T* e = CreateEntity<T>();
        entities.push_back(e);
        return e;
    }
    ~EntityHolder()
    {
        for (GameCoreEntity* e : entities)
            DestroyEntity(e);
    }
    std::vector<GameCoreEntity*> entities;
};

TEST(PropertyMap, ChangeReports)
{
    EntityHolder holder;
    ReportingEntity* e = holder.Make<ReportingEntity>();
    UIPropertyMap& map = e->GetPropertyMap();
    UIPropertyMapEntry<bool>* flag = nullptr;
    ASSERT_TRUE(map.SetProperty<bool>(Name("flag"), true, &flag));
    UIPropertyMapEntry<float>* number = nullptr;
    ASSERT_TRUE(map.SetProperty<float>(Name("number"), 0.0f, &number));
    // Creating the two entries may have raised reports of its own, which must not count towards
    // the first step.
    e->reports.clear();

    struct Step
    {
        const char* what;
        // The captureless generic lambdas in the table convert to this plain function pointer,
        // which fixes their auto* parameters to the bool and float entries.
        void (*apply)(UIPropertyMapEntry<bool>*, UIPropertyMapEntry<float>*);
        size_t reports;
    };
    // The steps share two entries, so each count depends on the value left by the step before. The
    // flag starts true, so only the write of false reports. The number starts at 0, which equals
    // -0; NaN equals nothing, itself included, so both NaN writes report, and 2 reports only the
    // first time.
    const Step steps[] = {
        {"same bool", [](auto* b, auto*) { b->SetValue(true); }, 0},
        {"other bool", [](auto* b, auto*) { b->SetValue(false); }, 1},
        {"zero to minus zero", [](auto*, auto* f) { f->SetValue(-0.0f); }, 0},
        {"nan", [](auto*, auto* f) { f->SetValue(std::nanf("")); }, 1},
        {"nan again", [](auto*, auto* f) { f->SetValue(std::nanf("")); }, 1},
        {"a number", [](auto*, auto* f) { f->SetValue(2.0f); }, 1},
        {"the same number", [](auto*, auto* f) { f->SetValue(2.0f); }, 0},
    };
    for (const Step& step : steps)
    {
        e->reports.clear();
        step.apply(flag, number);
        EXPECT_EQ(e->reports.size(), step.reports) << step.what;
    }
    // A free-standing entry has no owner to tell.
    UIPropertyMapEntry<int> loose;
    loose.SetValue(3);
    EXPECT_EQ(loose.GetValue(), 3);
}

// A name keeps the type that first claimed it, and look-ups ignore case.
TEST(PropertyMap, TypedClashesAndLookUps)
{
    UIPropertyMap map;
    UIPropertyMapEntry<float>* number = nullptr;
    ASSERT_TRUE(map.SetProperty<float>(Name("visible"), 1.5f, &number));
    // Starts as a non-null dummy so that the null check below proves a refused SetProperty writes
    // the out pointer instead of leaving it alone. The dummy address is never dereferenced.
    UIPropertyMapEntry<int>* asInt = reinterpret_cast<UIPropertyMapEntry<int>*>(0x1);
    EXPECT_FALSE(map.SetProperty<int>(Name("visible"), 7, &asInt));
    EXPECT_EQ(asInt, nullptr);
    EXPECT_EQ(number->GetValue(), 1.5f);
    // A typed look-up under the wrong type gives null, not the float entry seen as an int.
    EXPECT_EQ(map.GetProperty<int>(AsciiString("visible")), nullptr);
    EXPECT_EQ(map.GetProperty<float>(AsciiString("Visible")), number);
    EXPECT_EQ(map.GetProperty(AsciiString("VISIBLE")), number);
    EXPECT_EQ(map.GetPropertyInternal(Name("Visible")), number);
    EXPECT_EQ(map.GetProperty(AsciiString("missing")), nullptr);
    EXPECT_EQ(map.GetSize(), 1u);
    // Indexing by an unknown name adds a slot without an entry: the size grows from 1 to 2, yet
    // looking the name up still gives null.
    map[Name("fresh")];
    EXPECT_EQ(map.GetSize(), 2u);
    EXPECT_EQ(map.GetProperty(AsciiString("fresh")), nullptr);
}

// A modifier set in frame n holds in n and n+1 and has lapsed in n+2, while the unmodified value
// stays false throughout.
TEST(PropertyMap, ModifiersLastTwoFrames)
{
    EntityHolder holder;
    ReportingEntity* e = holder.Make<ReportingEntity>();
    e->FinishLoading(true);
    UIProperty<bool>* property = new UIProperty<bool>();
    property->Init(e, Name("modified"), false);
    e->reports.clear();

    Timing::Update();
    Timing::Update();
    property->SetModifierValue(true);
    EXPECT_EQ(e->reports.size(), 1u);
    struct Frame
    {
        bool value;
        bool active;
    };
    const Frame frames[] = {{true, true}, {true, true}, {false, false}, {false, false}};
    for (int frame = 0; frame < 4; ++frame)
    {
        EXPECT_EQ(property->GetValue(), frames[frame].value) << "frame n+" << frame;
        EXPECT_EQ(property->GetEntry()->HasActiveModifier(), frames[frame].active) << "frame n+" << frame;
        EXPECT_FALSE(property->GetEntry()->GetUnmodifiedValue()) << "frame n+" << frame;
        if (frame == 1)
        {
            // The entity saw the modifier and tells listeners once it lapses.
            e->reports.clear();
            // In n+1 the modifier is still active, so the update has nothing to report.
            e->UpdatePropertyModifiers();
            EXPECT_TRUE(e->reports.empty());
        }
        if (frame == 2)
        {
            // By n+2 the value has fallen back from true to false without any setter call; this
            // update is what raises the single report.
            e->reports.clear();
            e->UpdatePropertyModifiers();
            EXPECT_EQ(e->reports.size(), 1u);
        }
        // Moving on at the end of the body means that pass 0 checks the same frame in which the
        // modifier was set.
        Timing::Update();
    }
    // The order matters: the map lets go of the entry before the property that contains it is
    // deleted, and the holder destroys the entity last.
    e->GetPropertyMap().Clear();
    delete property;
}

TEST(PropertyMap, CloneBySlotAndByName)
{
    UIPropertyMap source;
    source.SetProperty<int>(Name("a"), 1);
    source.SetProperty<float>(Name("b"), 2.0f);
    source.SetProperty<bool>(Name("c"), true);
    // Gives the source a backup of 1, so the clone can be checked for carrying the backup along
    // with the value.
    source.GetProperty<int>(AsciiString("a"))->BackupValue();

    // The first two names sit in the same slots as in the source, while "c" is absent and has to
    // be added by the clone.
    UIPropertyMap sameLeading;
    sameLeading.SetProperty<int>(Name("a"), 10);
    sameLeading.SetProperty<float>(Name("b"), 20.0f);
    sameLeading.CloneProperties(source);
    ASSERT_EQ(sameLeading.GetSize(), 3u);
    EXPECT_EQ(sameLeading.GetProperty<int>(AsciiString("a"))->GetValue(), 1);
    EXPECT_EQ(sameLeading.GetProperty<int>(AsciiString("a"))->GetBackupValue(), 1);
    EXPECT_EQ(sameLeading.GetProperty<float>(AsciiString("b"))->GetValue(), 2.0f);
    EXPECT_TRUE(sameLeading.GetProperty<bool>(AsciiString("c"))->GetValue());
    // The added entry is a copy belonging to the target, not the source's entry shared between two
    // maps.
    EXPECT_EQ(sameLeading.GetProperty(AsciiString("c"))->GetParent(), &sameLeading);
    EXPECT_NE(sameLeading.GetProperty(AsciiString("c")), source.GetProperty(AsciiString("c")));

    // Other order and a type clash: every name is looked up on its own.
    UIPropertyMap reordered;
    // Of the four entries, "c" is overwritten with true, "b" keeps its string because the source
    // holds a float, and "z" and "y" are untouched. Only "a" is new, which makes five.
    reordered.SetProperty<bool>(Name("c"), false);
    reordered.SetProperty<AsciiString>(Name("b"), AsciiString("text"));
    reordered.SetProperty<int>(Name("z"), 9);
    reordered.SetProperty<int>(Name("y"), 8);
    reordered.CloneProperties(source);
    EXPECT_TRUE(reordered.GetProperty<bool>(AsciiString("c"))->GetValue());
    EXPECT_STREQ(reordered.GetProperty<AsciiString>(AsciiString("b"))->GetValue()._GetPtr(), "text");
    EXPECT_EQ(reordered.GetProperty<int>(AsciiString("a"))->GetValue(), 1);
    EXPECT_EQ(reordered.GetProperty<int>(AsciiString("z"))->GetValue(), 9);
    EXPECT_EQ(reordered.GetSize(), 5u);
}

// An entry that lives inside a UIProperty is listed in the map but not owned by it, so Clear must
// drop it without deleting it.
TEST(PropertyMap, ClearSparesMemberEntries)
{
    EntityHolder holder;
    ReportingEntity* e = holder.Make<ReportingEntity>();
    UIProperty<int> member;
    member.Init(e, Name("memberValue"), 4);
    e->GetPropertyMap().SetProperty<int>(Name("heapValue"), 5);
    EXPECT_EQ(e->GetPropertyMap().GetProperty(AsciiString("memberValue")), member.GetEntry());
    e->GetPropertyMap().Clear();
    EXPECT_EQ(e->GetPropertyMap().GetSize(), 0u);
    // Writing and reading after Clear shows that the member's entry outlived its place in the map.
    member.SetValue(6);
    EXPECT_EQ(member.GetValue(), 6);
}

TEST(PropertyMap, MemberBindsToAnExistingEntryOfItsType)
{
    EntityHolder holder;
    ReportingEntity* e = holder.Make<ReportingEntity>();
    UIPropertyMapEntry<int>* existing = nullptr;
    e->GetPropertyMap().SetProperty<int>(Name("shared"), 1, &existing);
    UIProperty<int> member;
    // The name differs only in case and the type agrees, so the member adopts the existing entry
    // instead of bringing its own. The initial 3 replaces the stored 1 and also becomes the
    // backup, hence no change is seen since then.
    member.Init(e, Name("Shared"), 3);
    EXPECT_EQ(member.GetEntry(), existing);
    EXPECT_EQ(existing->GetValue(), 3);
    EXPECT_TRUE(existing->IsUnchangedSinceBackup());
}

TEST(PropertyMap, MemberOfAClashingTypeKeepsAWorkingEntry)
{
    EntityHolder holder;
    // Capturing has to start before the first instance is made, because the clash is logged from
    // the constructor.
    testing::internal::CaptureStderr();
    ClashingEntity* a = holder.Make<ClashingEntity>();
    ClashingEntity* b = holder.Make<ClashingEntity>();
    const std::string log = testing::internal::GetCapturedStderr();
    // Logged once for the name, not once per instance.
    const size_t first = log.find("\"clashing\"");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("\"clashing\"", first + 1), std::string::npos) << log;
    // Each instance keeps a float of its own beside the map's int. The second still reads 1.5
    // after the first was set to 2.5, and the map's 5 survives both writes.
    for (ClashingEntity* e : {a, b})
    {
        ASSERT_NE(e->m_clashing.GetEntry(), nullptr);
        EXPECT_EQ(e->m_clashing.GetValue(), 1.5f);
        e->m_clashing.SetValue(2.5f);
        EXPECT_EQ(e->m_clashing.GetValue(), 2.5f);
        EXPECT_EQ(e->GetPropertyMap().GetProperty<int>(AsciiString("clashing"))->GetValue(), 5);
    }
}

TEST(PropertyMap, LoadedMarkIsPerEntry)
{
    UIPropertyMap map;
    UIPropertyMapEntryGeneric* loaded = map.SetOrCreateProperty(UIPropertyType::UIPT_int, Name("loaded"),
                                                                 AsciiString("12"));
    ASSERT_NE(loaded, nullptr);
    // The mark alone makes the entry count as changed, although its value was not written again.
    // The entry created next to it stays unchanged until it is set from 3 to 4.
    loaded->SetLoadedValueMark(true);
    UIPropertyMapEntry<int>* created = nullptr;
    map.SetProperty<int>(Name("created"), 3, &created);
    EXPECT_FALSE(loaded->IsUnchangedSinceBackup());
    EXPECT_TRUE(created->IsUnchangedSinceBackup());
    created->SetValue(4);
    EXPECT_FALSE(created->IsUnchangedSinceBackup());
    // Both still share the one placeholder header.
    EXPECT_EQ(loaded->GetEditorHeader(), created->GetEditorHeader());
    EXPECT_STREQ(loaded->GetEditorHeader()->m_description.c_str(),
                 "Placeholder Header Instance. Used in non-editor builds.");
    EXPECT_STREQ(loaded->GetEditorHeader()->m_category.c_str(), "Miscellaneous");
}

TEST(PropertyMap, EntriesByTextAndType)
{
    UIPropertyMap map;
    EXPECT_EQ(map.SetOrCreateProperty(UIPropertyType::UIPT_Invalid, Name("bad"), AsciiString("1")), nullptr);
    UIPropertyMapEntryGeneric* colour =
        map.SetOrCreateProperty(UIPropertyType::UIPT_colour, Name("tint"), AsciiString("255,0,0,128"));
    ASSERT_NE(colour, nullptr);
    EXPECT_STREQ(colour->ToSerializedString()._GetPtr(), "255,0,0,128");
    EXPECT_TRUE(colour->IsUnchangedSinceBackup());
    // The name already holds a colour, so asking for an int under it gives null and leaves the
    // colour in place.
    EXPECT_EQ(map.SetOrCreateProperty(UIPropertyType::UIPT_int, Name("tint"), AsciiString("1")), nullptr);
    // With a matching type the existing entry is found, whatever the case of the name, and its
    // value is rewritten from the text. A named colour is opaque, so "red" equals "255,0,0,255".
    EXPECT_EQ(map.SetOrCreateProperty(UIPropertyType::UIPT_colour, Name("TINT"), AsciiString("red")), colour);
    EXPECT_TRUE(colour->SerializedEquals(AsciiString("255,0,0,255")));

    UIPropertyMapEntry<float> number;
    UIPropertyMapEntry<int> whole;
    whole.SetValue(3);
    // A copy between different types is refused and leaves both values as they were.
    EXPECT_FALSE(number.CopyValueFrom(whole));
    EXPECT_EQ(number.GetValue(), 0.0f);
    EXPECT_EQ(whole.GetValue(), 3);
    // The clone has no parent and belongs to the caller, who must delete it.
    UIPropertyMapEntryGeneric* clone = whole.CloneEntry();
    EXPECT_EQ(clone->GetType(), UIPropertyType::UIPT_int);
    EXPECT_EQ(static_cast<UIPropertyMapEntry<int>*>(clone)->GetValue(), 3);
    EXPECT_EQ(clone->GetParent(), nullptr);
    delete clone;
}

TEST(PropertyMap, PooledOriginsAndBackups)
{
    UIPropertyMapEntry<int> origin;
    // Leaves the origin with value 8 and backup 7, so the two can be told apart after pooling.
    origin.SetValue(7);
    origin.BackupValue();
    origin.SetValue(8);
    UIPropertyMapEntry<int> pooled;
    EXPECT_FALSE(pooled.ApplyPooledOrigin());
    // Setting the origin takes over value and backup at once, without a separate ApplyPooledOrigin
    // call.
    pooled.SetPooledOrigin(origin);
    EXPECT_EQ(pooled.GetValue(), 8);
    EXPECT_EQ(pooled.GetBackupValue(), 7);
    pooled.RestoreBackupValue();
    EXPECT_EQ(pooled.GetValue(), 7);
    UIPropertyMapEntry<float> other;
    // An origin of another type is not accepted, so there is still nothing to apply.
    other.SetPooledOrigin(origin);
    EXPECT_FALSE(other.ApplyPooledOrigin());
    EXPECT_EQ(pooled.GetMemoryAllocationsSize(), 0u);
    // By the next read the handler's 42 has replaced the restored 7. The entry's reported
    // allocation size also goes from 0 to 40, a fixed figure that fails here if the cost of a
    // handler changes.
    pooled.SetLazyLoadHandler(UIPropertyMapEntry<int>::LazyLoadHandler([](int& v) { v = 42; }));
    EXPECT_EQ(pooled.GetValue(), 42);
    EXPECT_EQ(pooled.GetMemoryAllocationsSize(), 40u);
}
} // namespace
