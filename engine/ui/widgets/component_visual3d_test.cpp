// The 3D visual: untied a plain visual that recomputes its transform every frame; tied to an entity
// the game draws, placed by the game's transforms; its world properties written into the entity.
#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/widgets/component_visual3d.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <cmath>

namespace
{
using namespace Plinth;

// A world entity with the three entries a tie writes into.
class WorldEntity : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    // A tie looks the entity's entries up by the names position, angles and scale, so these must
    // not change. The start values are zero or one, which lets a vector written by the visual
    // stand out.
    WorldEntity()
    {
        position.Init(this, UIPropertyMapEntryGeneric::Name("position"), _Vector3<float>(0.0f, 0.0f, 0.0f));
        angles.Init(this, UIPropertyMapEntryGeneric::Name("angles"), _Vector3<float>(0.0f, 0.0f, 0.0f));
        scale.Init(this, UIPropertyMapEntryGeneric::Name("scale"), _Vector3<float>(1.0f, 1.0f, 1.0f));
    }
    UIProperty<_Vector3<float>> position;
    UIProperty<_Vector3<float>> angles;
    UIProperty<_Vector3<float>> scale;
};
UIComponentTypeInfo WorldEntity::TypeInfo("Visual3dWorldEntity", GenerateCustomTypeId(), 1, nullptr,
                                          &Component::TypeInfo,
                                          new GameCore::Entities::EntityBuilder<WorldEntity>("Visual3dWorldEntity"));

// The fixture game: draws one entity, with four transforms that tell each other apart.
GameCore::GameCoreEntity* g_drawn = nullptr;
// Has the manager's query type, so SetUp can install it for the length of a test. False means the
// entity is not drawn, and the four outputs stay as the caller passed them. A null g_drawn matches
// no entity.
bool FixtureGameTransforms(GameCore::GameCoreEntity& entity, UIComponentTransform& first, UIComponentTransform& second,
                           UIComponentTransform& third, UIComponentTransform& fourth)
{
    if (&entity != g_drawn)
        return false;
    // The first transform plays no part in the expected placement. Its offset of 1000 and scale of
    // 9 would throw a visual that mixed it in far outside the tolerance of ExpectSame.
    first = UIComponentTransform(_Vector3<float>(1000.0f, 0.0f, 0.0f), 0.0f, _Vector3<float>(9.0f, 9.0f, 9.0f));
    second = UIComponentTransform(_Vector3<float>(10.0f, 20.0f, 0.0f), 0.0f, _Vector3<float>(2.0f, 2.0f, 1.0f));
    // The turn here and the uneven scale in the fourth (1 in x, 0.5 in y) do not commute, so
    // multiplying the two in the wrong order gives a different matrix.
    third = UIComponentTransform(_Vector3<float>(0.0f, 0.0f, 0.0f), 90.0f, _Vector3<float>(1.0f, 1.0f, 1.0f));
    fourth = UIComponentTransform(_Vector3<float>(-3.0f, 5.0f, 7.0f), 0.0f, _Vector3<float>(1.0f, 0.5f, 1.0f));
    return true;
}

class Visual3d : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        // The display's size gives the UI its view-projection, whose inverse a tied visual uses.
        DisplayManager* display = DisplayManager::GetInstance();
        m_savedViewport = display->GetViewport();
        m_savedNative[0] = display->GetNativeWidth();
        m_savedNative[1] = display->GetNativeHeight();
        display->SetNativeResolution(1000, 500);
        WidgetFixture::SetUp();
        m_savedQuery = UserInterfaceManager::GetEntityTransformsQuery();
        UserInterfaceManager::SetEntityTransformsQuery(&FixtureGameTransforms);
        screen = LoadScreen("ComponentScreen", "world");
        ASSERT_NE(screen, nullptr);
        screen->SetEnabled(true);
    }
    // Undoes SetUp in reverse: the query, the base fixture, then the display. g_drawn is a global
    // and would otherwise carry the address of this test's entity into the next test.
    void TearDown() override
    {
        UserInterfaceManager::SetEntityTransformsQuery(m_savedQuery);
        g_drawn = nullptr;
        WidgetFixture::TearDown();
        // The display is the process's: the tests after this one see the size it had before.
        DisplayManager* display = DisplayManager::GetInstance();
        display->SetNativeResolution(m_savedNative[0], m_savedNative[1]);
        display->SetWindowSize(m_savedViewport.y0, m_savedViewport.y1, m_savedViewport.x0, m_savedViewport.x1);
    }
    // Adds a component of the named type to the screen with a fixed position, scale and size. Two
    // components made this way share a layout, so a difference in their absolute transforms comes
    // from their type. T has to fit the type name, as the static_cast is not checked at run time.
    template <typename T>
    T* Make(const char* type)
    {
        T* made = static_cast<T*>(manager.CreateComponent(nullptr, AsciiString(type), AsciiString("v")));
        made->SetPosition(_Vector3<float>(30.0f, 40.0f, 0.0f));
        made->SetScale(_Vector3<float>(2.0f, 3.0f, 1.0f));
        made->SetSize(_Vector2<float>(50.0f, 20.0f));
        screen->AddChild(made, GameCore::HierarchyChangeReason::Detach);
        made->FinishLoading(true);
        return made;
    }
    static void ExpectSame(const UIComponentTransform& a, const UIComponentTransform& b)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(a.ToMtx44().m[i], b.ToMtx44().m[i], 1e-3f) << "element " << i;
    }
    // The manager updates once per frame of the clock.
    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }

    ComponentScreenWidget* screen = nullptr;
    UserInterfaceManager::EntityTransformsQuery m_savedQuery = nullptr;
    DisplayManager::Viewport m_savedViewport{};
    int m_savedNative[2] = {};
};

TEST_F(Visual3d, UntiedItIsAPlainVisualThatRecomputesEveryFrame)
{
    ComponentVisual* plain = Make<ComponentVisual>("ComponentVisual");
    ComponentVisual3d* visual = Make<ComponentVisual3d>("componentvisual3d");
    ASSERT_EQ(visual->GetTypeInfo(), &ComponentVisual3d::TypeInfo);
    Frame();
    ExpectSame(visual->GetAbsoluteTransform(), plain->GetAbsoluteTransform());
    // The counts are taken after one frame, so the first computation of each transform is not part
    // of the comparison. Three more frames must then add 0 to the plain visual and exactly 3 to
    // the other.
    const uint32_t plainCount = plain->GetLocalToWorldCount();
    const uint32_t count = visual->GetLocalToWorldCount();
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(plain->GetLocalToWorldCount(), plainCount) << "nothing moved";
    EXPECT_EQ(visual->GetLocalToWorldCount(), count + 3);
    // Its world properties have nothing to drive.
    visual->GetPropertyMap().GetProperty<_Vector3<float>>(AsciiString("worldEntityScale"))->SetValue(
        _Vector3<float>(4.0f, 4.0f, 4.0f));
    Frame();
    ExpectSame(visual->GetAbsoluteTransform(), plain->GetAbsoluteTransform());
}

TEST_F(Visual3d, TiedItStandsWhereTheGameDrawsTheEntity)
{
    ComponentVisual* plain = Make<ComponentVisual>("ComponentVisual");
    ComponentVisual3d* visual = Make<ComponentVisual3d>("ComponentVisual3d");
    WorldEntity* entity = static_cast<WorldEntity*>(WorldEntity::TypeInfo.CreateNew());
    visual->SetWorldEntity(entity);
    Frame();
    // The game does not draw it (yet): the plain visual's transform.
    ExpectSame(visual->GetAbsoluteTransform(), plain->GetAbsoluteTransform());

    g_drawn = entity;
    Frame();
    UIComponentTransform unused, t2, t3, t4;
    ASSERT_TRUE(FixtureGameTransforms(*entity, unused, t2, t3, t4));
    // The expected matrix is built in order: the local transform, y mirrored, the game's second to
    // fourth transforms, then the inverse view-projection.
    const UIComponentTransform flip(_Vector3<float>(0.0f, 0.0f, 0.0f), 0.0f, _Vector3<float>(1.0f, -1.0f, 1.0f));
    UIComponentTransform expected = UIComponentTransform::Multiply(visual->GetLocalTransform(), flip);
    expected = UIComponentTransform::Multiply(expected, t2);
    expected = UIComponentTransform::Multiply(expected, t3);
    expected = UIComponentTransform::Multiply(expected, t4);
    // Checked before the last multiplication, so an unusable inverse stops the test here with its
    // own message and not as a list of matrix mismatches.
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(std::isfinite(manager.GetViewProjectionInverse().ToMtx44().m[i])) << "no view-projection";
    expected = UIComponentTransform::Multiply(expected, manager.GetViewProjectionInverse());
    ExpectSame(visual->GetAbsoluteTransform(), expected);

    // The entity is gone: back to the plain visual's transform, reading nothing of it.
    GameCore::DestroyEntity(entity);
    // A destroyed entity waits in a queue until this flush. Without it the weak reference could
    // still return the entity in the next check.
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(visual->GetWorldEntity(), nullptr);
    Frame();
    ExpectSame(visual->GetAbsoluteTransform(), plain->GetAbsoluteTransform());
    // With the entity gone, this write must stay inside the visual, because the linked entries
    // were part of the entity. No value is checked; the step passes by getting through the frame.
    visual->GetPropertyMap().GetProperty<_Vector3<float>>(AsciiString("worldEntityPosition"))->SetValue(
        _Vector3<float>(1.0f, 2.0f, 3.0f));
    Frame();
}

TEST_F(Visual3d, ItsWorldPropertiesDriveTheEntitysEntries)
{
    ComponentVisual3d* visual = Make<ComponentVisual3d>("ComponentVisual3d");
    WorldEntity* entity = static_cast<WorldEntity*>(WorldEntity::TypeInfo.CreateNew());
    visual->SetWorldEntity(entity);
    struct Case
    {
        const char* property;
        UIProperty<_Vector3<float>> WorldEntity::*entry;
    } cases[] = {
        {"worldEntityPosition", &WorldEntity::position},
        {"worldEntityAngles", &WorldEntity::angles},
        {"worldEntityScale", &WorldEntity::scale},
    };
    float value = 1.0f;
    for (const Case& c : cases)
    {
        // The vectors are (1, 2, 3), (11, 12, 13) and (21, 22, 23), so a swap of axes or of
        // properties shows up. The entry is read straight after SetValue with no Frame between, so
        // the write has to happen in the property change itself.
        const _Vector3<float> v(value, value + 1.0f, value + 2.0f);
        visual->GetPropertyMap().GetProperty<_Vector3<float>>(AsciiString(c.property))->SetValue(v);
        const _Vector3<float>& written = (entity->*c.entry).GetValue();
        EXPECT_EQ(written.x, v.x) << c.property;
        EXPECT_EQ(written.y, v.y) << c.property;
        EXPECT_EQ(written.z, v.z) << c.property;
        value += 10.0f;
    }
    // Only the changed property's entry moves.
    EXPECT_EQ(entity->scale.GetValue().x, 21.0f);
    EXPECT_EQ(entity->position.GetValue().x, 1.0f);
    GameCore::DestroyEntity(entity);
}
} // namespace
